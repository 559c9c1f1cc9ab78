// Every text the program shows goes through Qt's translation functions: the template the build
// makes holds the texts of every kind of source (code, window layouts, texts marked where no Qt
// is), and a translation is loaded by the locale.
#include "app/Translations.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QXmlStreamReader>

#include <set>
#include <utility>

using namespace gw;

namespace {

// (context, source) of every message in a .ts file.
std::set<std::pair<QString, QString>> messages(const QString& path) {
  std::set<std::pair<QString, QString>> out;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return out;
  QXmlStreamReader xml(&file);
  QString context;
  while (!xml.atEnd()) {
    if (!xml.readNextStartElement()) continue;
    if (xml.name() == QLatin1String("name"))
      context = xml.readElementText();
    else if (xml.name() == QLatin1String("source"))
      out.insert({context, xml.readElementText()});
  }
  return out;
}

}  // namespace

TEST(Translations, TheTemplateHoldsTheTextsOfEveryKindOfSource) {
  const auto found = messages(QString::fromLocal8Bit(qgetenv("GW_TRANSLATION_TEMPLATE")));
  ASSERT_GT(found.size(), 300u) << "no template, or a nearly empty one";
  const std::pair<const char*, const char*> expected[] = {
      {"gw::QTPlayerViewSubclass", "Camera tile %1: %2"},                         // tr() in a widget
      {"gw::GridwatchApplicationController", "Are you sure you want to quit %1 %2"},
      {"CamViewScreen", "Connect the selected camera"},                           // a window layout
      {"gw::OpenError", "Camera does not answer"},                                // marked, no Qt there
      {"gw::CommandLine", "unknown option"},                                      // before the application
      {"gw::Accessibility", "Close this message"},
      {"gw::CamsViewController", "Motion alarms are on again"},
      {"gw::RecordingsWindow", "Export…"},                                         // marked for a later tr()
  };
  for (const auto& [context, source] : expected)
    EXPECT_TRUE(found.count({QString::fromLatin1(context), QString::fromUtf8(source)})) << context << ": " << source;
}

TEST(Translations, TheLocaleChoosesTheTranslation) {
  const QString folder = QString::fromLocal8Bit(qgetenv("GW_TEST_TRANSLATIONS"));
  EXPECT_FALSE(loadTranslations(QLocale(QStringLiteral("fr_FR")), folder)) << "there is no French one";
  EXPECT_EQ(QCoreApplication::translate("gw::OpenError", "Camera does not answer"), "Camera does not answer");
  ASSERT_TRUE(loadTranslations(QLocale(QStringLiteral("de_DE")), folder));
  EXPECT_EQ(QCoreApplication::translate("gw::OpenError", "Camera does not answer"), "Kamera antwortet nicht");
  EXPECT_EQ(QCoreApplication::translate("gw::CommandLine", "show this help and exit"), "diese Hilfe zeigen und beenden");
}
