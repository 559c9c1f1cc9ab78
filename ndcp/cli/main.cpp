// gridwatch-ndcp: shows what the local network answers to NDCP, and reads and writes a
// camera's configuration items through a session. Built on the library's plain functions.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "ndcp/NDCP.h"
#include "platform/TerminalText.h"

using namespace gw::ndcp;

namespace {

constexpr const char* kHelp =
    "usage:\n"
    "  gridwatch-ndcp discover [--seconds S]\n"
    "      Broadcasts a discovery request and listens for S seconds (default 15). Prints one\n"
    "      line per camera, in the order of first reply, cameras with the same IP address\n"
    "      merged: IP address, HTTP port, MAC text, model, system name, location (tab-separated).\n"
    "  gridwatch-ndcp get MAC --user U --password-file F [--timeout S] ID...\n"
    "      Opens a session with the camera whose link address is MAC (aa:bb:cc:dd:ee:ff) and\n"
    "      reads configuration items by id (decimal or 0x hex). Prints \"ID<tab>VALUE\" for each\n"
    "      item the camera returned.\n"
    "  gridwatch-ndcp set MAC --user U --password-file F [--timeout S] ID=VALUE...\n"
    "      Opens a session and writes the items (each value at most 63 bytes).\n"
    "  gridwatch-ndcp --help\n"
    "\n"
    "The password is read from the file F (its first line; \"-\" reads standard input), never\n"
    "from the command line. Note that NDCP sends it in the clear, in a broadcast. --timeout\n"
    "sets how many seconds to wait for each reply (default 15).\n"
    "On failure the library's error code and its meaning go to standard error and the exit\n"
    "status is 1 (2 for a wrong command line). Texts from cameras are printed with control\n"
    "characters and bytes that are not UTF-8 escaped (\\xNN, \\u{XXXX}; a backslash as \\\\).\n"
    "The library's log goes to $XDG_STATE_HOME/gridwatch/KelvoOutput.txt (by default\n"
    "~/.local/state/gridwatch/), or to the file named by GRIDWATCH_NDCP_LOG.\n";

// Returns the exit status, so a caller can report and leave in one statement; 2 marks a wrong
// command line, while LibraryError returns 1.
int UsageError(const std::string& why) {
  std::fprintf(stderr, "gridwatch-ndcp: %s\n(see gridwatch-ndcp --help)\n", why.c_str());
  return 2;
}

int LibraryError(const char* what, int code) {
  std::fprintf(stderr, "gridwatch-ndcp: %s failed: error %d: %s\n", what, code, NdcpErrorText(code));
  return 1;
}

// A camera's text in one column: tabs and line breaks would break the columns, and every other
// control or byte that is not UTF-8 is escaped so that a camera cannot drive the terminal.
std::string Field(const char* text) {
  std::string out(text);
  // Done before the escaping, so that a tab inside a name becomes a plain space and not an escape
  // sequence: "Gate", tab, "2" prints as "Gate 2".
  for (char& c : out)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return gw::escapeForTerminal(out);
}

std::optional<double> Seconds(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The number must take up the whole text, so "15s" is refused. Empty text needs its own test
  // because the end pointer then also stands on the NUL. Writing !(value >= 0) instead of value <
  // 0 refuses NaN as well.
  if (text.empty() || *end != '\0' || !(value >= 0) || value > 86400) return std::nullopt;
  return value;
}

std::optional<unsigned short> ItemId(const std::string& text) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 0);
  // The range is checked before the cast, which would otherwise wrap 65536 to 0. A number too
  // large for long comes back as the largest long and is refused here too.
  if (text.empty() || *end != '\0' || value < 0 || value > 65535) return std::nullopt;
  return static_cast<unsigned short>(value);
}

bool ParseMac(const std::string& text, MAC_ADDRESS& mac) {
  unsigned b[6];
  char tail;
  // The separators are matched but not counted, so six conversions mean six bytes and nothing
  // after them. One more character, as in aa:bb:cc:dd:ee:ff0, fills tail and makes the count 7; a
  // missing byte makes it less than 6.
  if (std::sscanf(text.c_str(), "%2x%*1[:-]%2x%*1[:-]%2x%*1[:-]%2x%*1[:-]%2x%*1[:-]%2x%c", &b[0], &b[1], &b[2],
                  &b[3], &b[4], &b[5], &tail) != 6)
    return false;
  mac = MAC_ADDRESS{};
  for (int i = 0; i < 6; ++i) mac.address[i] = static_cast<std::uint8_t>(b[i]);
  mac.length = 6;
  return true;
}

// No value means that the file could not be opened. An empty file is no failure and gives an empty
// password.
std::optional<std::string> ReadPassword(const std::string& path) {
  std::string text;
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin.rdbuf()), {});
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Cutting at either character also handles lines that end in CR LF. Spaces are kept as part of
  // the password.
  const std::size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  return text;
}

int Discover(const std::vector<std::string>& args) {
  double seconds = 15;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--seconds" && i + 1 < args.size()) {
      const auto value = Seconds(args[++i]);
      if (!value) return UsageError("--seconds needs a number of seconds");
      seconds = *value;
    } else {
      return UsageError("unexpected argument to discover: " + args[i]);
    }
  }
  std::vector<DEVICE_INFO> cameras;
  Initialize();
  // Discovery blocks until it is stopped, so it runs on its own thread. The async policy is
  // required: a deferred task would not start before get(), and the waits below would return
  // without any search.
  auto worker = std::async(std::launch::async, [] { return Discovery(nullptr, nullptr, 0); });
  // Discovery ends at once when its request cannot be sent; otherwise at the stop, which the
  // engine keeps even if the worker has not reached Discovery yet. It returns within one poll.
  worker.wait_for(std::chrono::duration<double>(seconds));
  DiscoveryStop();
  if (worker.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    std::fprintf(stderr, "gridwatch-ndcp: the search did not stop\n");
    std::_Exit(1);  // the worker still uses the engine; it must not be destroyed under it
  }
  const int result = worker.get();
  // One pass; cameras with the same IP text are one line, with the first reply's details.
  std::unordered_set<std::string> seen;
  // The engine numbers its devices from 1, so the loop runs up to and including count. An entry
  // that cannot be read is skipped before its address is looked at.
  const int count = GetKnownDeviceCount();
  for (int i = 1; i <= count; ++i) {
    DEVICE_INFO info;
    if (GetDeviceInfo(i, &info) == 0 && seen.insert(info.ipAddress).second) cameras.push_back(info);
  }
  // Emptied before the result is checked, so this happens after a failed search too. The lines
  // below print from the copies in cameras.
  EmptyDeviceMap();
  if (result != 0) return LibraryError("discovery", result);
  for (const DEVICE_INFO& c : cameras)
    std::printf("%s\t%u\t%s\t%s\t%s\t%s\n", Field(c.ipAddress).c_str(), static_cast<unsigned>(c.httpPort),
                Field(c.macText).c_str(), Field(c.model).c_str(), Field(c.systemName).c_str(),
                Field(c.location).c_str());
  return 0;
}

struct SessionArgs {
  MAC_ADDRESS mac{};
  std::string user;
  std::string password;
  unsigned long timeout = 15;
  std::vector<std::string> items;
};

// Parses "MAC --user U --password-file F [--timeout S] ITEM...". Returns a usage error text.
std::string ParseSessionArgs(const std::vector<std::string>& args, SessionArgs& out) {
  if (args.empty() || !ParseMac(args[0], out.mac)) return "the first argument must be a link address aa:bb:cc:dd:ee:ff";
  std::optional<std::string> passwordFile;
  bool haveUser = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option at the very end has no value, matches none of the value branches and ends up as an
    // incomplete option. A value is taken as it stands, even when it begins with two dashes.
    const bool hasValue = i + 1 < args.size();
    if (a == "--user" && hasValue) {
      out.user = args[++i];
      haveUser = true;
    } else if (a == "--password-file" && hasValue) {
      passwordFile = args[++i];
    } else if (a == "--timeout" && hasValue) {
      const auto value = Seconds(args[++i]);
      if (!value || *value < 1) return "--timeout needs a whole number of seconds, at least 1";
      out.timeout = static_cast<unsigned long>(*value);
    } else if (a == "--password") {
      return "passwords are not taken on the command line; use --password-file";
    } else if (a.rfind("--", 0) == 0) {
      return "unknown or incomplete option " + a;
    } else {
      out.items.push_back(a);
    }
  }
  // Checked after the loop because the options may come in any order. haveUser is kept apart from
  // the name so that an explicitly empty user name is accepted. Both checks precede ReadPassword,
  // so a missing option is reported without waiting on standard input.
  if (!haveUser) return "--user is required";
  if (!passwordFile) return "--password-file is required";
  const auto password = ReadPassword(*passwordFile);
  if (!password) return "cannot read the password file " + *passwordFile;
  out.password = *password;
  if (out.items.empty()) return "no configuration items given";
  return {};
}

int RunSession(bool write, const std::vector<std::string>& args) {
  SessionArgs s;
  if (const std::string why = ParseSessionArgs(args, s); !why.empty()) return UsageError(why);
  std::vector<unsigned short> ids;
  std::vector<CONFIG_ITEM> items;
  // Every item is parsed before a session is opened, so one bad item ends the command with nothing
  // sent to the camera.
  for (const std::string& item : s.items) {
    const std::size_t eq = item.find('=');
    // An equals sign must be present for set and absent for get: "get 5=x" and "set 5" are both
    // refused.
    if (write != (eq != std::string::npos)) return UsageError(write ? "expected ID=VALUE: " + item : "expected an ID: " + item);
    const auto id = ItemId(item.substr(0, eq));
    if (!id) return UsageError("bad configuration item id: " + item);
    // The value starts as all zeros and the length test below keeps at least the last byte free,
    // so the copied text stays NUL-terminated. Only the first equals sign splits: 7=a=b writes
    // "a=b" to item 7.
    CONFIG_ITEM entry{*id, 0, {}};
    if (write) {
      const std::string value = item.substr(eq + 1);
      if (value.size() >= sizeof entry.value) return UsageError("value longer than 63 bytes: " + item);
      std::memcpy(entry.value, value.data(), value.size());
    }
    ids.push_back(*id);
    items.push_back(entry);
  }
  // Points into the storage of items, so that vector must not grow or shrink from here until the
  // results have been printed.
  CONFIG config{static_cast<std::int32_t>(items.size()), items.data()};

  int status = 0;
  {
    // Set before Connect so that the chosen timeout already applies to opening the session.
    Initialize()->SetTimeout(s.timeout);
    const int handle = Connect(&s.mac, s.user.c_str(), s.password.c_str());
    if (handle == 0) {
      status = LibraryError("connect", GetNDCPError());
    } else {
      const auto h = static_cast<unsigned short>(handle);
      const int n = static_cast<int>(ids.size());
      const int result = write ? SetDeviceConf(h, ids.data(), n, &config) : GetDeviceConf(h, ids.data(), n, &config);
      // Only a negative result is an error. The failure is kept in status and not returned at
      // once, so that the session is still closed and the device map emptied.
      if (result < 0) status = LibraryError(write ? "writing configuration" : "reading configuration", result);
      CloseSession(h);
    }
    EmptyDeviceMap();
  }
  if (status != 0 || write) return status;
  for (const CONFIG_ITEM& item : items) {
    // Items that the camera left out go to standard error, which keeps standard output to ID and
    // value lines. They do not change the exit status.
    if (item.isSet == 1)
      std::printf("%u\t%s\n", static_cast<unsigned>(item.id), Field(item.value).c_str());
    else
      std::fprintf(stderr, "gridwatch-ndcp: item %u was not returned\n", static_cast<unsigned>(item.id));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> all(argv + 1, argv + argc);
  if (all.empty()) return UsageError("no command given");
  const std::string command = all[0];
  // The command word is dropped, so each command sees its own first argument at index 0;
  // ParseSessionArgs relies on this to find the link address.
  const std::vector<std::string> rest(all.begin() + 1, all.end());
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (command == "discover") return Discover(rest);
  if (command == "get") return RunSession(false, rest);
  if (command == "set") return RunSession(true, rest);
  return UsageError("unknown command " + command);
}
