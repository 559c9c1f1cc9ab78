#pragma once
// Steps of the end-to-end tests that drive the program's windows in their own process.
#include "search/SearchCameraObject.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QList>
#include <QString>

#include <cstdlib>

namespace gw::test {

// Runs the event loop until `done` holds or `ms` pass; returns whether it holds.
template <class Pred>
bool waitFor(Pred done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

// A picture of the whole screen into $GW_SCREENSHOT_DIR/NAME.png, when that is set and there is
// a display (for the README's pictures).
inline void screenshot(const char* name) {
  const char* dir = std::getenv("GW_SCREENSHOT_DIR");
  if (!dir || !std::getenv("DISPLAY")) return;
  waitFor([] { return false; }, 700);  // let the windows paint
  QProcess::execute(QStringLiteral("import"),
                    {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("%1/%2.png").arg(dir, name)});
}

// The row of the search's results that holds `ip`, -1 when none does.
inline int rowOf(const QList<SearchCameraObject>& list, const QString& ip) {
  for (int i = 0; i < list.size(); ++i)
    if (list[i].camera.camhost() == ip) return i;
  return -1;
}

}  // namespace gw::test
