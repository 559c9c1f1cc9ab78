#pragma once
// What a host field (the camera manager's add-by-hand, the per-camera settings panel, the
// search results' edit) accepts: a host name ("camera.local", "door-2", an internationalised
// name) or an IP address (IPv4 "192.0.2.10", IPv6 "fe80::1" or "[fe80::1]"). Nothing else:
// no scheme, port, path, query, user name or password, no spaces. The text goes into stream
// and web addresses as it stands, so anything more would change which server is asked, and
// as whom.
#include <QString>

namespace gw {

bool isHostNameOrAddress(const QString& text);

// The sentence a form shows when it refuses a host field.
QString hostFieldRefusal();

}  // namespace gw
