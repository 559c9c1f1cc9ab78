// Company and product names from Config.txt: "Company =" value ";" then "Product =" value ";".
#include "settings/Common.h"

#include "platform/DiagnosticLog.h"
#include "platform/ResourceFolder.h"

#include <QFile>
#include <QStringDecoder>

namespace gw {

namespace {

const QString kCompanyLabel = QStringLiteral("Company =");
const QString kProductLabel = QStringLiteral("Product =");

// The file's text in the encoding its byte-order mark names, else UTF-8, else Latin-1.
std::optional<QString> readConfigText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  if (const auto bom = QStringConverter::encodingForData(data)) {
    QStringDecoder decoder(*bom);
    return QString(decoder.decode(data));
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(data);
  if (utf8.hasError()) text = QString::fromLatin1(data);
  return text;
}

class Scanner {
 public:
  explicit Scanner(const QString& text) : text_(text) {}

  // Skips blanks and line breaks, then consumes label if the text continues with it.
  bool label(const QString& label) {
    skipBlanks();
    if (QStringView(text_).mid(pos_).startsWith(label, Qt::CaseInsensitive)) {
      pos_ += label.size();
      return true;
    }
    return false;
  }

  // Skips blanks and line breaks, then takes everything up to the next ";" (kept blanks
  // included) and consumes the ";".
  QString value() {
    skipBlanks();
    qsizetype end = text_.indexOf(QLatin1Char(';'), pos_);
    if (end < 0) end = text_.size();
    const QString v = text_.mid(pos_, end - pos_);
    pos_ = qMin(end + 1, text_.size());
    return v;
  }

 private:
  void skipBlanks() {
    while (pos_ < text_.size() && text_[pos_].isSpace()) ++pos_;
  }
  const QString& text_;
  qsizetype pos_ = 0;
};

}  // namespace

std::optional<QString> Common::getCompanyName() {
  const auto text = readConfigText(resourcePath(QStringLiteral("Config.txt")));
  if (!text) return QStringLiteral("Kelvo");
  if (text->isEmpty()) return std::nullopt;
  Scanner scan(*text);
  if (!scan.label(kCompanyLabel)) return std::nullopt;
  const QString company = scan.value();
  logLine(QStringLiteral("company = %1").arg(company));
  return company;
}

std::optional<QString> Common::getProductName() {
  const QString path = resourcePath(QStringLiteral("Config.txt"));
  logLine(path);
  const auto text = readConfigText(path);
  if (!text) return QStringLiteral("Gridwatch");
  if (text->isEmpty()) return std::nullopt;
  Scanner scan(*text);
  if (scan.label(kCompanyLabel)) scan.value();
  if (!scan.label(kProductLabel)) return std::nullopt;
  const QString product = scan.value();
  logLine(QStringLiteral("product = %1").arg(product));
  return product;
}

}  // namespace gw
