// Client side of NDCP: discovery into a device map, sessions with configuration reads and
// writes, and the last error. One object per process.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "ndcp/NDCPTypes.h"
#include "ndcp/UnderlayProtocolAdapter.h"

namespace gw::ndcp {

// Error codes: 0 or a positive count for success, a negative code for failure.
enum NdcpError : int {
  kNdcpOk = 0,
  kNdcpBadIndex = -1,
  kNdcpFailureStatus = -7,
  kNdcpBadArguments = -8,
  kNdcpNoSession = -9,
  kNdcpNotSent = -10,
  kNdcpTimeout = -11,
  kNdcpStatus3 = -12,
};

// Text for an error code, for people reading a command line or a log.
const char* NdcpErrorText(int code);

class NDCPClientProtocol {
public:
  static NDCPClientProtocol* GetInstance();
  static void DestroyObject();

  // --- message operations ---
  int MakePacket(const MAC_ADDRESS* destination, unsigned char category, unsigned short msgType,
                 unsigned short code, const unsigned short* ids, const char* texts, int count);
  int MakePacket(unsigned short handle, unsigned char category, unsigned short msgType,
                 unsigned short code, const unsigned short* ids, const char* texts, int count);
  static int hton_packet(NDCP_MESSAGE* msg);
  static int ntoh_packet(NDCP_MESSAGE* msg);
  static bool GetDeviceInfoFromPacket(const NDCP_MESSAGE* msg, DEVICE_INFO* info);
  int GetDeviceConfFromPacket(const NDCP_MESSAGE* msg, CONFIG* config);
  static bool SetDeviceConfToBuffer(char* buffer, int bufferLength, const unsigned short* ids,
                                    int count, const CONFIG* config);

  // --- discovery and devices ---
  // Collects discovery replies until stopped. Replies are merged as they arrive: one entry per
  // device, a device being its link address (the reply's srcMac) together with its IP text;
  // the entry keeps the first reply's details. At most kMaxDevices devices are kept; replies
  // of further devices are dropped (the log says so once). A stop made while no Discovery
  // runs is kept for the next one, which then returns 0 at once without sending; Discovery
  // consumes the stop when it returns.
  int Discovery(const unsigned short* ids, const char* texts, int count);
  int DiscoveryStop();
  int GetDeviceCount() const;
  // The index-th device (1-based) in the order of first reply; constant time.
  int GetDeviceInfo(int index, DEVICE_INFO* out) const;
  int EmptyDeviceMap();

  // How many devices one discovery keeps: far more than a network of cameras holds, few
  // enough that a flood of invented devices costs nothing to keep and to read.
  static constexpr int kMaxDevices = 256;

  // --- sessions ---
  unsigned short CreateSession(const MAC_ADDRESS* camera, const char* user, const char* password);
  int CloseSession(unsigned short handle);
  int SetDeviceConf(unsigned short handle, const unsigned short* ids, int count, CONFIG* config);
  int GetDeviceConf(unsigned short handle, const unsigned short* ids, int count, CONFIG* config);
  int GetSessionDesc(unsigned short handle, SESSION_DESC* out);
  unsigned short AddSessionDesc(const SESSION_DESC& desc);
  int RemoveSessionDesc(unsigned short handle);

  int SetTimeout(unsigned long seconds);
  int GetNDCPError() const { return m_LastError; }
  const MAC_ADDRESS& LocalAddress() const { return m_LocalMac; }
  // The outgoing buffer (requests are built here by MakePacket).
  const NDCP_MESSAGE* OutgoingMessage() const { return reinterpret_cast<const NDCP_MESSAGE*>(m_Outgoing); }

  // Whole seconds of a monotonic clock; only differences are used.
  static std::uint32_t GetTickCount();

  // How long one poll may sleep waiting for a datagram. Short, so that a stop request and a
  // reply timeout are noticed quickly, long enough that an idle search costs next to nothing.
  static constexpr int kPollMilliseconds = 30;

  virtual ~NDCPClientProtocol();

private:
  NDCPClientProtocol();
  NDCPClientProtocol(const NDCPClientProtocol&) = delete;
  NDCPClientProtocol& operator=(const NDCPClientProtocol&) = delete;

  int BuildPacket(const std::uint8_t* dst, std::uint16_t sessionId, unsigned char category,
                  unsigned short msgType, unsigned short code, const unsigned short* ids,
                  const char* texts, int count);
  int SendRequest(int length);
  int SendRequest(unsigned short handle, unsigned short command, const unsigned short* ids,
                  const char* texts, int count, NDCP_MESSAGE* reply, int capacity);
  int WaitForConnectResponse(const MAC_ADDRESS* camera, NDCP_MESSAGE* reply, int capacity);
  int WaitForDataResponse(unsigned short handle, NDCP_MESSAGE* reply, int capacity);
  // One poll: waits briefly for a datagram, then receives it. The received byte count, or a
  // negative value when nothing came.
  int PollReceive(void* buffer, int capacity);
  int Fail(int code) { m_LastError = code; return code; }

  static NDCPClientProtocol* Singleton;

  // Every field but m_Stop belongs to the thread that calls the engine (the search's worker
  // thread while Discovery runs). m_Stop is also written by DiscoveryStop from another thread.
  UnderlayProtocolAdapter* m_Adapter = nullptr;  // not owned
  unsigned long m_Timeout = 15;
  std::atomic<bool> m_Stop{false};
  MAC_ADDRESS m_LocalMac{};
  int m_LastError = 0;
  std::vector<DEVICE_INFO> m_Devices;         // in the order of first reply
  std::unordered_set<std::string> m_DeviceKeys;  // srcMac bytes + IP text of each entry
  std::map<std::uint16_t, SESSION_DESC> m_Sessions;
  alignas(NDCP_MESSAGE) std::uint8_t m_Outgoing[kNdcpOutgoingSize]{};
};

}  // namespace gw::ndcp
