/*
 * Turns the simulator's command-line switches into a running NDCP responder. The option group lets
 * GLib write parsed values straight into a CamsimNdcpOptions, so parsing must finish before
 * StartCamsimNdcp reads them. That function turns the fault text into switches and builds one
 * camera record per simulated camera from the host's link address, a base port and a name prefix.
 * The list then goes to StartNdcpResponder, which returns the running responder or null.
 */
#include "camsim/CamsimNdcp.h"

#include <cstdlib>
#include <cstring>

#include "HostAddresses.h"

namespace gw::camsim {

// GLib's option parser allocates these strings, so they are released with g_free, which accepts
// null for switches that were not given.
CamsimNdcpOptions::~CamsimNdcpOptions() {
  g_free(bind);
  g_free(model);
  g_free(location);
  g_free(faults);
}

// The entries hold the addresses of fields in options, so that object must stay in place until
// parsing is over. The array itself can be local because GLib copies the entries into the group.
GOptionGroup* CamsimNdcpOptionGroup(CamsimNdcpOptions* options) {
  const GOptionEntry entries[] = {
      {"ndcp", 0, 0, G_OPTION_ARG_NONE, &options->enabled,
       "Answer NDCP discovery and sessions on UDP 33360 for every camera (inside a test network namespace)", nullptr},
      {"ndcp-bind", 0, 0, G_OPTION_ARG_STRING, &options->bind,
       "Address to bind UDP 33360 on (default 0.0.0.0, which also receives broadcasts)", "ADDR"},
      {"ndcp-model", 0, 0, G_OPTION_ARG_STRING, &options->model, "Model text of the cameras (default KELVO:ONYX)",
       "TEXT"},
      {"ndcp-location", 0, 0, G_OPTION_ARG_STRING, &options->location, "Location text of the cameras (default Lab)",
       "TEXT"},
      {"ndcp-faults", 0, 0, G_OPTION_ARG_STRING, &options->faults,
       "Misbehave for tests: twice, other-destination, other-source, malformed, overlong, silent, late=MS, data-status=N",
       "LIST"},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  GOptionGroup* group = g_option_group_new("ndcp", "NDCP discovery responder", "Show the NDCP options", nullptr, nullptr);
  g_option_group_add_entries(group, entries);
  return group;
}

bool ParseNdcpFaults(const std::string& text, NdcpFaults& faults, std::string* error) {
  std::size_t start = 0;
  // For "twice,silent" the first pass ends at 5 and restarts at 6; the second finds no comma, ends
  // at 12 and sets start to 13, past the size, which stops the loop.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    const std::size_t eq = item.find('=');
    const std::string key = item.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
    char* stop = nullptr;
    const long number = std::strtol(value.c_str(), &stop, 0);
    // Base 0 also takes hexadecimal, so "0x43" is 67. The upper limit, 6553500, keeps the later
    // casts to int in range.
    const bool numeric = !value.empty() && *stop == '\0' && number >= 0 && number <= 0xFFFF * 100;
    if (key == "twice") faults.answerTwice = true;
    else if (key == "other-destination") faults.otherDestination = true;
    else if (key == "other-source") faults.otherSource = true;
    else if (key == "malformed") faults.malformed = true;
    else if (key == "overlong") faults.overlong = true;
    else if (key == "silent") faults.silent = true;
    else if (key == "late" && numeric) faults.lateMilliseconds = static_cast<int>(number);
    else if (key == "data-status" && numeric && number <= 0xFFFF) faults.dataStatus = static_cast<int>(number);
    else {
      // Switches from items before the unknown one stay set in faults.
      if (error != nullptr) *error = "unknown NDCP fault: " + item;
      return false;
    }
  }
  return true;
}

std::unique_ptr<NdcpResponder> StartCamsimNdcp(const CamsimNdcpOptions& options, int cameras,
                                               const std::string& host, int basePort,
                                               const std::string& user, const std::string& password,
                                               const std::string& namePrefix, std::string* error) {
  // Null without an error text means the responder was not asked for; the failure paths below fill
  // error when it is given.
  if (!options.enabled) return nullptr;
  NdcpFaults faults;
  if (options.faults != nullptr && !ParseNdcpFaults(options.faults, faults, error)) return nullptr;
  std::uint8_t hostMac[8];
  HostLinkAddress(hostMac);
  std::vector<NdcpCamera> list;
  for (int i = 0; i < cameras; ++i) {
    NdcpCamera camera;
    std::memcpy(camera.mac, hostMac, 8);
    // Only the fifth byte tells the cameras apart, and it wraps: from 0xFE, index 3 gets 0x01.
    camera.mac[4] = static_cast<std::uint8_t>(camera.mac[4] + i);
    camera.ip = host;
    camera.httpPort = static_cast<std::uint16_t>(basePort + i);
    camera.systemName = namePrefix + " " + std::to_string(i + 1);
    if (options.model != nullptr) camera.model = options.model;
    if (options.location != nullptr) camera.location = options.location;
    camera.user = user;
    camera.password = password;
    list.push_back(camera);
  }
  return StartNdcpResponder(list, faults, options.bind != nullptr ? options.bind : "0.0.0.0", error);
}

}  // namespace gw::camsim
