// The --ndcp options of gridwatch-camsim and the responder they start for its cameras.
#pragma once

#include <glib.h>

#include <memory>
#include <string>

#include "camsim/NdcpResponder.h"

namespace gw::camsim {

// Values of the option group; the strings belong to GLib's parser and are freed here.
struct CamsimNdcpOptions {
  gboolean enabled = FALSE;
  gchar* bind = nullptr;
  gchar* model = nullptr;
  gchar* location = nullptr;
  gchar* faults = nullptr;
  CamsimNdcpOptions() = default;
  CamsimNdcpOptions(const CamsimNdcpOptions&) = delete;
  CamsimNdcpOptions& operator=(const CamsimNdcpOptions&) = delete;
  ~CamsimNdcpOptions();
};

// --ndcp, --ndcp-bind, --ndcp-model, --ndcp-location, --ndcp-faults; `options` must outlive
// the parse. The parser takes the group over.
GOptionGroup* CamsimNdcpOptionGroup(CamsimNdcpOptions* options);

// The simulator's cameras as the responder describes them: camera i (0-based) answers with
// the IP text `host`, HTTP port basePort + i, system name namePrefix + " " + (i + 1), and
// the simulator's user name and password. Its link address is this host's Ethernet address
// with the fifth byte raised by i. Null when --ndcp was not given (no error) or on failure
// (`error` set).
std::unique_ptr<NdcpResponder> StartCamsimNdcp(const CamsimNdcpOptions& options, int cameras,
                                               const std::string& host, int basePort,
                                               const std::string& user, const std::string& password,
                                               const std::string& namePrefix, std::string* error);

// "twice,other-destination,other-source,malformed,overlong,silent,late=MS,data-status=N" -> faults.
bool ParseNdcpFaults(const std::string& text, NdcpFaults& faults, std::string* error);

}  // namespace gw::camsim
