// The one concrete transport: every message is a UDP broadcast to port 33360, replies are
// received on that port from any sender.
#pragma once

#include "ndcp/UnderlayProtocolAdapter.h"

namespace gw::ndcp {

class UDPAdapter : public UnderlayProtocolAdapter {
public:
  static UDPAdapter* GetInstance();
  static void DestroyObject();

  // 0 when started (or when bind/non-blocking failed: the adapter then stays closed),
  // -1 when already started, -7 when no socket could be created.
  int Startup() override;
  int Shutdown() override;
  int Send(const void* data, int length) override;
  int Recv(void* buffer, int capacity) override;
  int WaitReadable(int milliseconds) override;
  ~UDPAdapter() override;

private:
  UDPAdapter();
  UDPAdapter(const UDPAdapter&) = delete;
  UDPAdapter& operator=(const UDPAdapter&) = delete;

  static UDPAdapter* m_Instance;

  // Both fields belong to the thread that drives the engine; Shutdown runs on another thread
  // only after that one has finished with the engine.
  int m_Socket = -1;
  bool m_Started = false;
};

}  // namespace gw::ndcp
