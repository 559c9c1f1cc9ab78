/*
 * Runs searches and sessions over one transport. Requests are built in the shared m_Outgoing
 * buffer, put into network order and sent; replies are then picked out by short polls that skip
 * datagrams with the wrong category, type or addresses. Discovery gathers devices until m_Stop is
 * set, while session calls wait at most m_Timeout and record their outcome in m_LastError. A
 * session must be created before its handle can be used for reads, writes or closing.
 */
#include "ndcp/NDCPClientProtocol.h"

#include <cstring>
#include <ctime>

#include "ndcp/CLogger.h"
#include "platform/TerminalText.h"

namespace gw::ndcp {

NDCPClientProtocol* NDCPClientProtocol::Singleton = nullptr;

namespace {
// A camera's text as it goes into the discovery log: someone may print the log on a terminal.
std::string EscapedForLog(const char* text) { return gw::escapeForTerminal(text); }
}  // namespace

const char* NdcpErrorText(int code) {
  switch (code) {
    case kNdcpOk: return "success";
    case kNdcpBadIndex: return "device index outside the list of found cameras";
    case kNdcpFailureStatus: return "the camera answered with a failure status, or its reply was malformed";
    case kNdcpBadArguments: return "bad arguments";
    case kNdcpNoSession: return "no open session has that handle";
    case kNdcpNotSent: return "the request could not be sent, or its values did not fit, or the reply could not be parsed";
    case kNdcpTimeout: return "no matching reply within the reply timeout, or the camera reported status 0x43";
    case kNdcpStatus3: return "the camera reported status 3";
    default: return "unknown error";
  }
}

// Creation and deletion take no lock, so the first call and DestroyObject must not overlap other
// uses of the engine.
NDCPClientProtocol* NDCPClientProtocol::GetInstance() {
  if (Singleton == nullptr) Singleton = new NDCPClientProtocol();
  return Singleton;
}

void NDCPClientProtocol::DestroyObject() {
  delete Singleton;
  Singleton = nullptr;
}

NDCPClientProtocol::NDCPClientProtocol() {
  // The transport is looked up only here, so it must be registered before the engine is created.
  m_Adapter = UnderlayProtocolAdapter::GetAdapter();
  // A failed start shows later as -10 from every send.
  if (m_Adapter != nullptr) (void)m_Adapter->Startup();
  m_LocalMac = MAC_ADDRESS{};
  // The size is in bytes and leaves room for one element, so just one interface address can become
  // the local address that replies are matched against.
  int size = sizeof(MAC_ADDRESS);
  UnderlayProtocolAdapter::GetMACAdress(&m_LocalMac, size);
  m_Stop.store(false);
}

NDCPClientProtocol::~NDCPClientProtocol() {
  if (m_Adapter != nullptr) (void)m_Adapter->Shutdown();
}

std::uint32_t NDCPClientProtocol::GetTickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Cutting to 32 bits is harmless because callers subtract unsigned values: from 0xFFFFFFFE to 3
  // still gives 5 seconds.
  return static_cast<std::uint32_t>(static_cast<unsigned long long>(now.tv_sec) & 0xFFFFFFFFu);
}

// Returns -2 without a transport, -7 when the poll ran out, or else what Recv returned. Callers
// pass the result to NdcpIsMessage, so failures and short datagrams are skipped alike.
int NDCPClientProtocol::PollReceive(void* buffer, int capacity) {
  const int ready = m_Adapter != nullptr ? m_Adapter->WaitReadable(kPollMilliseconds) : -2;
  if (ready < 0) {
    // No transport: nothing can arrive. Sleep the poll out so that the loop stays cheap.
    timespec pause{0, kPollMilliseconds * 1000000L};
    nanosleep(&pause, nullptr);
    return -2;
  }
  if (ready == 0) return -7;
  return m_Adapter->Recv(buffer, capacity);
}

int NDCPClientProtocol::SendRequest(int length) {
  // The conversion happens in place, so the buffer must be rebuilt with MakePacket before another
  // send; a second call would convert the fields again.
  hton_packet(reinterpret_cast<NDCP_MESSAGE*>(m_Outgoing));
  const int sent = m_Adapter != nullptr ? m_Adapter->Send(m_Outgoing, length) : -2;
  if (sent != length) return Fail(kNdcpNotSent);
  return length;
}

// ---------------------------------------------------------------- discovery

namespace {

// The identity of a device in the device map: its link address and its IP text.
std::string DeviceKey(const DEVICE_INFO& info) {
  std::string key(reinterpret_cast<const char*>(info.deviceMac.address), sizeof info.deviceMac.address);
  key.append(info.ipAddress, strnlen(info.ipAddress, sizeof info.ipAddress));
  return key;
}

}  // namespace

// Both containers are emptied even when a kept stop ends the call at once, so the device list
// never shows results of an earlier search. There is no time limit: after a successful send only a
// stop ends the loop.
int NDCPClientProtocol::Discovery(const unsigned short* ids, const char* texts, int count) {
  m_Devices.clear();
  m_DeviceKeys.clear();
  // A stop that came before this call ends it before anything is sent.
  if (m_Stop.exchange(false)) return 0;
  CLogger* log = CLogger::GetCLoggerInstance();
  log->WriteToLogFile("\n Discovery  packet make called");

  const int length = MakePacket(static_cast<const MAC_ADDRESS*>(nullptr), kNdcpCategoryDiscovery,
                                kNdcpTypeDiscovery, 0, ids, texts, count);
  if (length < 0 || SendRequest(length) != length) {
    // A stop that arrived during the failed send is used up here; left set, it would end the next
    // search before it began.
    m_Stop.store(false);
    return Fail(kNdcpNotSent);
  }

  // Counted for the one summary line at the end; the log gets lines only for new devices, so
  // a flood of replies cannot grow it beyond a few per kept device.
  unsigned long replies = 0, dropped = 0;
  alignas(NDCP_MESSAGE) std::uint8_t buffer[4096];
  auto* msg = reinterpret_cast<NDCP_MESSAGE*>(buffer);
  std::memset(buffer, 0, sizeof buffer);
  // The flag is read before each poll, so on a quiet network a stop takes effect after about 30 ms
  // at most.
  while (!m_Stop.load()) {
    const int got = PollReceive(buffer, sizeof buffer);
    if (!NdcpIsMessage(buffer, got)) {
      // Clearing keeps the bytes of a longer datagram from lingering behind a shorter one that
      // follows.
      if (got > 0) std::memset(buffer, 0, sizeof buffer);
      continue;
    }
    // This must come after NdcpIsMessage, which expects payloadLength still in wire order.
    ntoh_packet(msg);
    // A discovery reply has type 0x01 | 0x80 = 0x81. The destination check leaves out replies
    // addressed to other clients.
    if (msg->category != kNdcpCategoryDiscovery || msg->msgType != (kNdcpTypeDiscovery | kNdcpReplyBit) ||
        std::memcmp(msg->dstMac, m_LocalMac.address, 8) != 0) {
      std::memset(buffer, 0, sizeof buffer);
      continue;
    }
    DEVICE_INFO info;
    if (!GetDeviceInfoFromPacket(msg, &info)) {
      std::memset(buffer, 0, sizeof buffer);
      continue;
    }
    ++replies;
    std::memset(buffer, 0, sizeof buffer);
    std::string key = DeviceKey(info);
    if (m_DeviceKeys.count(key) != 0) continue;  // a device already listed: keep its first reply
    // Tested after the duplicate check, so with 256 devices kept, a repeated reply from a listed
    // one is not counted as dropped. The old value of the counter limits the log line to the first
    // drop.
    if (m_Devices.size() >= static_cast<std::size_t>(kMaxDevices)) {
      if (dropped++ == 0)
        log->WriteToLogFile(" \nNDCPClientProtocol::Discovery, " + std::to_string(kMaxDevices) +
                            " devices kept, replies of further devices dropped");
      continue;
    }
    // Only the log gets the escaped text; the device list keeps what the camera sent.
    const std::string ip = EscapedForLog(info.ipAddress);
    log->WriteToLogFile(" \n ipaddr1 =  " + ip);
    if (m_Devices.empty()) log->WriteToLogFile(" \n ipaddr_MAP =  " + ip);
    // The key set and the list must grow together: the set answers the duplicate check, the list
    // keeps the order that indexes rely on.
    m_DeviceKeys.insert(std::move(key));
    m_Devices.push_back(info);
    log->WriteToLogFile((m_Devices.size() == 1 ? " \nNDCPClientProtocol::Discovery,nDevice =  "
                                               : " \nNDCPClientProtocol::Discovery,Device_else =  ") +
                        std::to_string(m_Devices.size()));
  }
  m_Stop.store(false);
  // The summary appears only if some reply added no device: 5 replies from 3 devices are logged, 3
  // from 3 are not.
  if (replies > m_Devices.size())
    log->WriteToLogFile(" \nNDCPClientProtocol::Discovery, " + std::to_string(replies) + " replies, " +
                        std::to_string(m_Devices.size()) + " devices, " + std::to_string(dropped) +
                        " replies of devices not kept");
  log->WriteToLogFile("Discovery loop Ended\n");
  return 0;
}

// Only sets the flag and does not wait. The device list may be read from another thread once
// Discovery has returned.
int NDCPClientProtocol::DiscoveryStop() {
  m_Stop.store(true);
  return 0;
}

int NDCPClientProtocol::GetDeviceCount() const { return static_cast<int>(m_Devices.size()); }

int NDCPClientProtocol::GetDeviceInfo(int index, DEVICE_INFO* out) const {
  if (index < 1 || index > GetDeviceCount() || out == nullptr) return kNdcpBadIndex;
  *out = m_Devices[static_cast<std::size_t>(index - 1)];
  return 0;
}

int NDCPClientProtocol::EmptyDeviceMap() {
  m_Devices.clear();
  m_DeviceKeys.clear();
  return 0;
}

// ---------------------------------------------------------------- sessions

unsigned short NDCPClientProtocol::AddSessionDesc(const SESSION_DESC& desc) {
  // The map is sorted by handle, so the first gap is the lowest free handle: with 1, 2 and 4 in
  // use the loop stops at 3. After 65535 the 16-bit counter wraps to 0.
  std::uint16_t handle = 1;
  for (const auto& entry : m_Sessions) {
    if (entry.first != handle) break;
    ++handle;
  }
  // With all 65535 handles taken there is no free one: 0 is never a handle.
  if (handle == 0) return 0;
  m_Sessions[handle] = desc;
  return handle;
}

int NDCPClientProtocol::GetSessionDesc(unsigned short handle, SESSION_DESC* out) {
  const auto found = m_Sessions.find(handle);
  if (found == m_Sessions.end()) return Fail(kNdcpNoSession);
  // A null `out` is allowed and makes this a mere test that the session exists.
  if (out != nullptr) *out = found->second;
  m_LastError = 0;
  return 0;
}

int NDCPClientProtocol::RemoveSessionDesc(unsigned short handle) {
  if (m_Sessions.erase(handle) == 0) return Fail(kNdcpNoSession);
  m_LastError = 0;
  return 0;
}

int NDCPClientProtocol::SetTimeout(unsigned long seconds) {
  // With 0 the wait loops end before their first poll, so requests that need a reply report a
  // timeout.
  m_Timeout = seconds;
  m_LastError = 0;
  return 0;
}

// Returns 0 on failure, with the reason in m_LastError. On success the handle is local to this
// engine and differs from the session id chosen by the camera, which is kept in the descriptor.
unsigned short NDCPClientProtocol::CreateSession(const MAC_ADDRESS* camera, const char* user, const char* password) {
  if (camera == nullptr) {
    Fail(kNdcpBadArguments);
    return 0;
  }
  if (user == nullptr) user = "";
  if (password == nullptr) password = "";
  char credentials[1024] = {};
  // The bound stops the scan at 1024 bytes, and a text that long then fails the check below.
  // Lengths 1000 and 22 just fit, since 1000 + 22 + 2 = 1024.
  const std::size_t userLength = strnlen(user, sizeof credentials);
  const std::size_t passwordLength = strnlen(password, sizeof credentials);
  // Both texts and their two NULs must fit the credentials buffer.
  if (userLength + passwordLength + 2 > sizeof credentials) {
    Fail(kNdcpBadArguments);
    return 0;
  }
  // The zeroed buffer supplies both NULs. For "ann" and "pw" the password starts at offset 4, and
  // the order matches that of `ids` below.
  std::memcpy(credentials, user, userLength);
  std::memcpy(credentials + userLength + 1, password, passwordLength);

  const unsigned short ids[2] = {kNdcpTlvUserName, kNdcpTlvPassword};
  const int length = MakePacket(camera, kNdcpCategorySession, kNdcpTypeConnect, 0, ids, credentials, 2);
  if (length > 0) (void)SendRequest(length);  // a failed send shows as a timeout

  alignas(NDCP_MESSAGE) std::uint8_t reply[4096] = {};
  auto* msg = reinterpret_cast<NDCP_MESSAGE*>(reply);
  if (WaitForConnectResponse(camera, msg, sizeof reply) != 0) return 0;

  SESSION_DESC desc{};
  desc.sessionId = msg->sessionId;
  desc.status = 0;
  // The reply travels from camera to client, so its destination is the local address and its
  // source is the camera.
  std::memcpy(desc.localMac, msg->dstMac, 8);
  std::memcpy(desc.deviceMac, msg->srcMac, 8);
  const unsigned short handle = AddSessionDesc(desc);
  // The successful wait left the error at 0, so a full session table has to be recorded here.
  if (handle == 0) Fail(kNdcpBadArguments);
  return handle;
}

int NDCPClientProtocol::WaitForConnectResponse(const MAC_ADDRESS* camera, NDCP_MESSAGE* reply, int capacity) {
  const std::uint32_t start = GetTickCount();
  // Whole seconds are compared, so a wait can end almost a second early: started at 10.9 s with a
  // timeout of 15, it ends at 25.0 s, after 14.1 s.
  while (static_cast<std::uint32_t>(GetTickCount() - start) < m_Timeout) {
    const int got = PollReceive(reply, capacity);
    if (!NdcpIsMessage(reply, got)) continue;
    ntoh_packet(reply);
    if (reply->category != kNdcpCategorySession || reply->msgType != (kNdcpTypeConnect | kNdcpReplyBit) ||
        std::memcmp(reply->srcMac, camera->address, 8) != 0 ||
        std::memcmp(reply->dstMac, m_LocalMac.address, 8) != 0)
      continue;
    // Drop whatever else is waiting (duplicate replies and the like), without waiting.
    alignas(NDCP_MESSAGE) std::uint8_t scratch[4096];
    // The adapter cannot be null here, since a message was just received through it. The limit of
    // 10000 ends the loop even if datagrams keep arriving.
    for (int drained = 0; drained < 10000 && m_Adapter->Recv(scratch, sizeof scratch) > 0; ++drained) {
    }
    // Fail also records success: with code 0 it clears m_LastError and returns 0.
    return Fail(reply->code == 0 ? kNdcpOk : kNdcpFailureStatus);
  }
  return Fail(kNdcpTimeout);
}

int NDCPClientProtocol::WaitForDataResponse(unsigned short handle, NDCP_MESSAGE* reply, int capacity) {
  if (handle == 0 || reply == nullptr || capacity <= 0) return Fail(kNdcpBadArguments);
  const auto found = m_Sessions.find(handle);
  if (found == m_Sessions.end()) return Fail(kNdcpNoSession);
  const SESSION_DESC session = found->second;
  const std::uint32_t start = GetTickCount();
  while (static_cast<std::uint32_t>(GetTickCount() - start) < m_Timeout) {
    const int got = PollReceive(reply, capacity);
    if (!NdcpIsMessage(reply, got)) continue;
    ntoh_packet(reply);
    if (reply->category != kNdcpCategorySession || reply->msgType != (kNdcpTypeData | kNdcpReplyBit) ||
        std::memcmp(reply->dstMac, m_LocalMac.address, 8) != 0 ||
        std::memcmp(reply->srcMac, session.deviceMac, 8) != 0)
      continue;
    // Any matching reply ends the wait, whatever its code. Code 0x43 gives the timeout error at
    // once, without waiting out m_Timeout.
    switch (reply->code) {
      case 0: return Fail(kNdcpOk);
      case 3: return Fail(kNdcpStatus3);
      case 0x43: return Fail(kNdcpTimeout);
      default: return Fail(kNdcpFailureStatus);
    }
  }
  return Fail(kNdcpTimeout);
}

int NDCPClientProtocol::SendRequest(unsigned short handle, unsigned short command, const unsigned short* ids,
                                    const char* texts, int count, NDCP_MESSAGE* reply, int capacity) {
  const int length = MakePacket(handle, kNdcpCategorySession, kNdcpTypeData, command, ids, texts, count);
  // MakePacket's own negative code is passed on unchanged, and nothing is sent.
  if (length < 0) return length;
  if (SendRequest(length) != length) return Fail(kNdcpNotSent);
  return Fail(WaitForDataResponse(handle, reply, capacity));
}

int NDCPClientProtocol::SetDeviceConf(unsigned short handle, const unsigned short* ids, int count, CONFIG* config) {
  if (m_Sessions.find(handle) == m_Sessions.end()) return Fail(kNdcpNoSession);
  alignas(NDCP_MESSAGE) char buffer[1024] = {};
  if (!SetDeviceConfToBuffer(buffer, sizeof buffer, ids, count, config)) return Fail(kNdcpNotSent);
  // One buffer holds first the values to write and then the reply. This works because the packet
  // is built in m_Outgoing and sent before the wait overwrites the buffer.
  return SendRequest(handle, kNdcpCommandWrite, ids, buffer, count, reinterpret_cast<NDCP_MESSAGE*>(buffer),
                     sizeof buffer);
}

int NDCPClientProtocol::GetDeviceConf(unsigned short handle, const unsigned short* ids, int count, CONFIG* config) {
  if (m_Sessions.find(handle) == m_Sessions.end()) return Fail(kNdcpNoSession);
  alignas(NDCP_MESSAGE) std::uint8_t reply[1024] = {};
  auto* msg = reinterpret_cast<NDCP_MESSAGE*>(reply);
  const int result = SendRequest(handle, kNdcpCommandRead, ids, nullptr, count, msg, sizeof reply);
  if (result != 0) return result;
  // The reply is in host order by now, as the wait converted it. A count of filled items is
  // returned as it is, so a positive result is a success.
  const int filled = GetDeviceConfFromPacket(msg, config);
  if (filled < 0) return Fail(kNdcpNotSent);
  return filled;
}

int NDCPClientProtocol::CloseSession(unsigned short handle) {
  if (m_Sessions.find(handle) == m_Sessions.end()) return Fail(kNdcpNoSession);
  // The packet is built while the session is still in the map, because it is addressed by handle.
  // The session is then forgotten whether or not the send works, and no reply is awaited.
  const int length = MakePacket(handle, kNdcpCategorySession, kNdcpTypeClose, 0, nullptr, nullptr, 0);
  m_Sessions.erase(handle);
  if (length > 0) (void)SendRequest(length);
  return 0;
}

}  // namespace gw::ndcp
