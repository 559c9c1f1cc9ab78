#include "settings/Common.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>

#include "SettingsTestSupport.h"

using gw::Common;

namespace {

struct Names {
  std::optional<QString> company, product;
};

Names namesFor(const QByteArray* content) {
  QTemporaryDir dir;
  if (content) {
    QFile f(dir.filePath("Config.txt"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*content);
  }
  setenv("GRIDWATCH_RESOURCES", dir.path().toLocal8Bit().constData(), 1);
  return {Common::getCompanyName(), Common::getProductName()};
}

}  // namespace

TEST(ConfigNames, ScanningRules) {
  const std::optional<QString> none;
  const struct {
    const char* name;
    QByteArray content;
    std::optional<QString> company, product;
  } cases[] = {
      {"plain", "Company = Kelvo;\nProduct = Gridwatch;\n", "Kelvo", "Gridwatch"},
      {"blank before ;", "Company = Kelvo ;\nProduct = Grid watch;", "Kelvo ", "Grid watch"},
      {"line breaks skipped", "\n\n  Company =\n  Acme;\r\n\r\n Product = Viewer;", "Acme", "Viewer"},
      {"labels ignore case", "COMPANY = Acme;product = Viewer;", "Acme", "Viewer"},
      {"product first", "Product = Viewer;", none, "Viewer"},
      {"no product", "Company = Acme;", "Acme", none},
      {"no ; at end", "Company = Acme;Product = Viewer", "Acme", "Viewer"},
      {"empty value", "Company = ;Product = ;", "", ""},
      {"empty file", "", none, none},
      {"other text", "Hello", none, none},
      {"label without blank", "Company=Acme;", none, none},
      {"utf-8", "Company = K\xc3\xa9lvo;\nProduct = \xc3\x9c;", QString::fromUtf8("K\xc3\xa9lvo"),
       QString::fromUtf8("\xc3\x9c")},
      {"utf-16 with mark", QByteArray("\xff\xfe", 2) + QByteArray("C\0o\0m\0p\0a\0n\0y\0 \0=\0 \0A\0;\0", 24),
       "A", none},
  };
  for (const auto& c : cases) {
    const Names n = namesFor(&c.content);
    EXPECT_EQ(n.company, c.company) << c.name;
    EXPECT_EQ(n.product, c.product) << c.name;
  }
}

TEST(ConfigNames, MissingFileGivesBuiltInNamesAndFoundNamesAreLogged) {
  const Names missing = namesFor(nullptr);
  EXPECT_EQ(missing.company, QString("Kelvo"));
  EXPECT_EQ(missing.product, QString("Gridwatch"));

  StderrCapture log;
  const QByteArray content = "Company = Acme;\nProduct = Viewer;";
  namesFor(&content);
  const std::string text = log.text();
  EXPECT_NE(text.find("company = Acme"), std::string::npos) << text;
  EXPECT_NE(text.find("product = Viewer"), std::string::npos) << text;
  EXPECT_NE(text.find("Config.txt"), std::string::npos) << text;
}
