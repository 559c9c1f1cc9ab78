/*
 * Turns termination signals into an ordinary call from the event loop. The constructor opens the
 * socket pair, stores its ends in two process-wide descriptors, which a plain signal handler can
 * reach, and installs the handler last. A notifier on the read end then runs readSignal. Because
 * the descriptors are shared, only one instance at a time can watch.
 */
#include "platform/QuitSignals.h"

#include "platform/DiagnosticLog.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gw {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int writeEnd = -1;  // the handler's end of the socket pair; -1 while none is installed
int readEnd = -1;

void onQuitSignal(int number) {
  // write() may change errno, which the interrupted code may be about to test.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  if (writeEnd >= 0) (void)!::write(writeEnd, &byte, 1);
  errno = saved;
}

void setHandler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

}  // namespace

QuitSignals::QuitSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
  int fds[2];
  // Non-blocking ends keep the handler from hanging on a full buffer and let readSignal's loop
  // stop once the socket is empty.
  if (writeEnd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
    logLine(QStringLiteral("Quit signals are not watched: no socket pair."));
    return;
  }
  readEnd = fds[0];
  writeEnd = fds[1];
  notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::readSignal);
  setHandler(onQuitSignal);
}

QuitSignals::~QuitSignals() {
  // An instance that gave up in the constructor owns neither descriptors nor handler.
  if (!notifier_) return;
  setHandler(SIG_DFL);
  delete notifier_;
  ::close(writeEnd);
  ::close(readEnd);
  writeEnd = readEnd = -1;
}

void QuitSignals::readSignal() {
  unsigned char byte = 0;
  bool got = false;
  while (::read(readEnd, &byte, 1) == 1) got = true;  // several signals at once: one quit
  if (!got) return;
  setHandler(SIG_DFL);  // a second signal ends the program at once
  logf("Signal %d received: quitting.", int(byte));
  if (onSignal_) onSignal_(int(byte));
}

}  // namespace gw
