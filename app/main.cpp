#include "app/GridwatchApplicationController.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("gridwatch"));
  QApplication::setDesktopFileName(QStringLiteral("gridwatch"));
  QApplication::setQuitOnLastWindowClosed(false);
  gw::GridwatchApplicationController controller;
  controller.awakeFromNib();
  return app.exec();
}
