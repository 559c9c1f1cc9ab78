// The camera simulator's NDCP responder: answers discovery requests for a set of simulated
// cameras and serves their configuration sessions. Fault switches let tests make it misbehave.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace gw::camsim {

struct NdcpCamera {
  std::uint8_t mac[8] = {};      // link address; the last 2 bytes stay 0
  std::string ip = "127.0.0.1";  // as text, sent in the discovery reply
  std::string macText;           // empty: derived from `mac` as aa:bb:cc:dd:ee:ff
  std::string model = "KELVO:ONYX";
  std::string systemName = "Camera";
  std::string location = "Lab";
  std::uint16_t httpPort = 8080;
  std::string user = "admin";
  std::string password = "admin";
  std::map<std::uint16_t, std::string> items;  // configuration items, kept per camera
};

struct NdcpFaults {
  bool answerTwice = false;       // every discovery reply is sent twice
  bool otherDestination = false;  // replies carry another requester's link address
  bool otherSource = false;       // session replies carry another camera's link address
  bool malformed = false;         // discovery replies whose last TLV runs past the payload
  bool overlong = false;          // discovery replies with texts longer than the client's fields
  int lateMilliseconds = 0;       // every reply is sent this much later
  bool silent = false;            // nothing is ever answered
  int dataStatus = -1;            // >= 0: every data request is answered with this status
};

struct NdcpOutgoing {
  std::vector<std::uint8_t> bytes;
  int delayMilliseconds = 0;
};

// The protocol logic without sockets: one request datagram in, the replies to send out.
class NdcpResponderCore {
public:
  NdcpResponderCore(std::vector<NdcpCamera> cameras, NdcpFaults faults);
  std::vector<NdcpOutgoing> Handle(const std::uint8_t* data, std::size_t size);
  const std::vector<NdcpCamera>& Cameras() const { return cameras_; }

private:
  struct Session {
    std::size_t camera;
  };
  std::vector<std::uint8_t> DiscoveryReply(const NdcpCamera& camera, const std::uint8_t* requester) const;
  NdcpCamera* CameraAt(const std::uint8_t* mac, std::size_t* index);
  void ReplyDestination(const std::uint8_t* requester, std::uint8_t* out) const;

  std::vector<NdcpCamera> cameras_;
  NdcpFaults faults_;
  std::map<std::uint16_t, Session> sessions_;
  std::uint16_t nextSession_ = 0x0100;
};

// Runs a core on a UDP socket bound to port 33360 of `bindAddress` in a thread of its own,
// answering each request to its sender. Stops (and joins) on Stop() or destruction.
class NdcpResponder {
public:
  ~NdcpResponder();
  void Stop();

private:
  friend std::unique_ptr<NdcpResponder> StartNdcpResponder(std::vector<NdcpCamera>, NdcpFaults,
                                                            const std::string&, std::string*);
  NdcpResponder(int fd, std::vector<NdcpCamera> cameras, NdcpFaults faults);
  void Run();

  int fd_;                       // owned; used only by the thread until it is joined
  NdcpResponderCore core_;       // used only by the thread
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Binds UDP 33360 on `bindAddress` (0.0.0.0 to receive broadcasts: a socket bound to a
// unicast address does not see them) and starts answering. Null with `error` set on failure.
std::unique_ptr<NdcpResponder> StartNdcpResponder(std::vector<NdcpCamera> cameras, NdcpFaults faults,
                                                  const std::string& bindAddress = "0.0.0.0",
                                                  std::string* error = nullptr);

// "port=8080,model=KELVO:ONYX,name=Front,location=Hall,ip=192.0.2.11,mac=02:00:c0:00:02:0b,
// user=admin,password=pw,item=5:value" -> camera; false with `error` on an unknown key.
bool ParseNdcpCamera(const std::string& fields, NdcpCamera& camera, std::string* error);
bool ParseMac(const std::string& text, std::uint8_t (&mac)[8]);
std::string MacText(const std::uint8_t (&mac)[8]);

}  // namespace gw::camsim
