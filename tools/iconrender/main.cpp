// Renders the SVG button images to the PNG files the windows load by name, and the program's
// icon at the sizes the desktop's icon theme asks for.
// Usage: gridwatch-iconrender [--size N] OUTPUT_FOLDER INPUT.svg...
//   (--size N: N × N pixels; otherwise each image's own size)
#include <QGuiApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  int first = 1;
  int size = 0;
  if (argc > 2 && QByteArray(argv[1]) == "--size") {
    size = QByteArray(argv[2]).toInt();
    first = 3;
  }
  if (argc < first + 2 || (first == 3 && (size < 1 || size > 4096))) {
    std::fprintf(stderr, "usage: %s [--size N] OUTPUT_FOLDER INPUT.svg...\n", argv[0]);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[first]);
  int failures = 0;
  for (int i = first + 1; i < argc; ++i) {
    const QString in = QString::fromLocal8Bit(argv[i]);
    QSvgRenderer svg(in);
    if (!svg.isValid()) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      ++failures;
      continue;
    }
    QImage image(size ? QSize(size, size) : svg.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    svg.render(&p);
    p.end();
    const QString target = out + QLatin1Char('/') + QFileInfo(in).completeBaseName() + QStringLiteral(".png");
    if (!image.save(target)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
