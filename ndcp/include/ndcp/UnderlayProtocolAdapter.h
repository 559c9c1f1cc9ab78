// Transport seen by the NDCP engine: whole messages in and out, found by name in a registry.
#pragma once

#include <map>
#include <string>

#include "ndcp/NDCPTypes.h"

namespace gw::ndcp {

class UnderlayProtocolAdapter {
public:
  virtual int Startup() = 0;
  virtual int Shutdown() = 0;
  virtual int Send(const void* data, int length) = 0;
  virtual int Recv(void* buffer, int capacity) = 0;
  virtual ~UnderlayProtocolAdapter() = default;

  // Waits up to `milliseconds` for a message to become readable, so that the engine's
  // polling loops sleep instead of spinning. Returns 1 when readable, 0 when nothing came,
  // -2 when not started. The default (for adapters without a descriptor) does not wait.
  virtual int WaitReadable(int milliseconds);

  // Enters `adapter` under `name` unless that name is taken already. Not owned.
  static void RegisterClass(const std::string& name, UnderlayProtocolAdapter* adapter);
  // The adapter registered as "UDP", or null.
  static UnderlayProtocolAdapter* GetAdapter();
  // Removes `adapter` from the registry wherever it is entered (used when it is deleted, so
  // the registry never points at a destroyed object).
  static void Unregister(UnderlayProtocolAdapter* adapter);

  // Fills `addresses` with the link addresses of the machine's Ethernet interfaces, in the
  // system's order, as far as `size` (bytes, 10 per element) allows. Always returns 0.
  static int GetMACAdress(MAC_ADDRESS* addresses, int& size);

private:
  static std::map<std::string, UnderlayProtocolAdapter*> m_Registry;
};

}  // namespace gw::ndcp
