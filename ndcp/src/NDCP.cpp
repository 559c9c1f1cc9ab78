/*
 * Forwards the plain calls to one engine held in an atomic pointer. Calls that use the engine read
 * the pointer once and test that copy, so a change in between cannot turn a checked pointer into
 * null. Initialize publishes the engine and EmptyDeviceMap withdraws and deletes it. Without an
 * engine, fixed answers are given, and some of them are also kept for GetNDCPError.
 */
#include "ndcp/NDCP.h"

#include <atomic>

#include "ndcp/UDPAdapter.h"

namespace gw::ndcp {

namespace {
// The engine behind the plain functions. Atomic because DiscoveryStop reads it on another
// thread than the one that may be inside Initialize.
std::atomic<NDCPClientProtocol*> NDCP{nullptr};
// Last error of calls made while no engine exists (see NDCP.h).
int g_noEngineError = 0;

int NoEngine(int code) {
  g_noEngineError = code;
  return code;
}
}  // namespace

NDCPClientProtocol* Initialize() {
  // The adapter object is obtained first because the engine's constructor asks the registry for
  // its transport just once.
  UDPAdapter::GetInstance();
  NDCPClientProtocol* engine = NDCPClientProtocol::GetInstance();
  NDCP.store(engine);
  return engine;
}

int Discovery(unsigned short* ids, char* texts, int count) {
  NDCPClientProtocol* engine = NDCP.load();
  return engine != nullptr ? engine->Discovery(ids, texts, count) : NoEngine(kNdcpNotSent);
}

int DiscoveryStop() {
  NDCPClientProtocol* engine = NDCP.load();
  return engine != nullptr ? engine->DiscoveryStop() : 0;
}

int GetKnownDeviceCount() {
  NDCPClientProtocol* engine = NDCP.load();
  return engine != nullptr ? engine->GetDeviceCount() : 0;
}

int GetDeviceInfo(int index, DEVICE_INFO* info) {
  NDCPClientProtocol* engine = NDCP.load();
  return engine != nullptr ? engine->GetDeviceInfo(index, info) : kNdcpBadIndex;
}

void EmptyDeviceMap() {
  // The pointer is withdrawn before the deletion, so later calls find null. A call already inside
  // the engine, such as Discovery, must have returned first.
  NDCPClientProtocol* engine = NDCP.exchange(nullptr);
  if (engine == nullptr) return;
  engine->EmptyDeviceMap();
  NDCPClientProtocol::DestroyObject();
  g_noEngineError = 0;
}

int Connect(MAC_ADDRESS* camera, const char* user, const char* password) {
  NDCPClientProtocol* engine = NDCP.load();
  if (engine == nullptr) {
    // A return of 0 means no handle here, so the reason is available only through GetNDCPError.
    NoEngine(kNdcpNotSent);
    return 0;
  }
  return engine->CreateSession(camera, user, password);
}

int QuerySessionStatus(unsigned short handle) {
  NDCPClientProtocol* engine = NDCP.load();
  if (engine == nullptr) return NoEngine(kNdcpNoSession);
  SESSION_DESC desc{};
  const int result = engine->GetSessionDesc(handle, &desc);
  // A negative result means an unknown handle; otherwise the stored status is returned, which is 0
  // for sessions made by CreateSession.
  return result != 0 ? result : desc.status;
}

int CloseSession(unsigned short handle) {
  NDCPClientProtocol* engine = NDCP.load();
  return engine != nullptr ? engine->CloseSession(handle) : NoEngine(kNdcpNoSession);
}

int SetDeviceConf(unsigned short handle, unsigned short* ids, int count, CONFIG* config) {
  NDCPClientProtocol* engine = NDCP.load();
  return engine != nullptr ? engine->SetDeviceConf(handle, ids, count, config) : NoEngine(kNdcpNoSession);
}

int GetDeviceConf(unsigned short handle, unsigned short* ids, int count, CONFIG* config) {
  NDCPClientProtocol* engine = NDCP.load();
  return engine != nullptr ? engine->GetDeviceConf(handle, ids, count, config) : NoEngine(kNdcpNoSession);
}

int GetNDCPError() {
  NDCPClientProtocol* engine = NDCP.load();
  return engine != nullptr ? engine->GetNDCPError() : g_noEngineError;
}

}  // namespace gw::ndcp
