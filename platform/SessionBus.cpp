#include "platform/SessionBus.h"

#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace gw {

bool sessionBusAvailable() {
  static const bool available = [] {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat st {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
  }();
  return available;
}

void preventSessionBusAutolaunch() {
  if (sessionBusAvailable()) return;
  // A path that cannot exist: every connection attempt fails at once, none starts a bus.
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/gridwatch-no-session-bus", 1);
}

}  // namespace gw
