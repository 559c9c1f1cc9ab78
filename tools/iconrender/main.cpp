// Renders the SVG button images to the PNG files the windows load by name.
// Usage: gridwatch-iconrender OUTPUT_FOLDER INPUT.svg...
#include <QGuiApplication>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
  // Must be set before QGuiApplication is constructed, because that is when Qt picks its platform
  // plugin; offscreen needs no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER INPUT.svg...\n", argv[0]);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  int failures = 0;
  for (int i = 2; i < argc; ++i) {
    const QString in = QString::fromLocal8Bit(argv[i]);
    QSvgRenderer svg(in);
    if (!svg.isValid()) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      // A bad input is counted and skipped, so one run reports them all and still exits with 1.
      ++failures;
      continue;
    }
    QImage image(svg.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show through wherever the drawing is
    // transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    svg.render(&p);
    p.end();
    // Only the last suffix is dropped: "a.b.svg" becomes "a.b.png".
    const QString target = out + QLatin1Char('/') + QFileInfo(in).completeBaseName() + QStringLiteral(".png");
    if (!image.save(target)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
