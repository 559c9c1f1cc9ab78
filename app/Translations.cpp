#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace gw {

bool loadTranslations(const QLocale& locale, const QString& folder) {
  // They live as long as the application: a translator must outlast every text it gives.
  auto* qt = new QTranslator(QCoreApplication::instance());
  if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(qt);
  auto* own = new QTranslator(QCoreApplication::instance());
  if (!own->load(locale, QStringLiteral("gridwatch"), QStringLiteral("_"), folder)) return false;
  return QCoreApplication::installTranslator(own);
}

}  // namespace gw
