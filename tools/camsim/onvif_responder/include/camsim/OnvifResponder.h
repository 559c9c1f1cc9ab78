// The camera simulator's ONVIF side: WS-Discovery answers and a small SOAP device and media
// service per camera, so that Gridwatch's ONVIF path can be tested end to end here.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gw::camsim {

enum class OnvifAuth { UsernameToken, HttpDigest, None };

struct OnvifCamera {
  std::string endpoint{};  // "urn:uuid:…"
  std::string host{};    // numeric address the services are reached at
  int servicePort = 0;   // HTTP port of the device and media services
  std::string name{};
  std::string manufacturer = "Gridwatch";
  std::string model = "Camsim ONVIF";
  std::string firmware = "1.0";
  std::string serial{};
  std::string mainUri{};  // the main stream, mainWidth x mainHeight
  std::string subUri{};   // the sub stream, subWidth x subHeight
  std::string encoding = "MPEG4";  // as the profiles name the video codec
  std::string user = "admin";
  std::string password = "admin";
  // The profiles' sizes, and the sub stream's codec when it differs ("": `encoding`).
  int mainWidth = 640;
  int mainHeight = 480;
  int subWidth = 320;
  int subHeight = 240;
  std::string subEncoding{};
};

struct OnvifSettings {
  OnvifAuth auth = OnvifAuth::UsernameToken;
  long long clockOffsetSeconds = 0;  // the simulated cameras' clock runs this far ahead
  bool answerTwice = false;          // every ProbeMatch is sent twice
  int answerDelayMs = 0;             // each ProbeMatch leaves this long after its Probe came
  bool events = true;                // an event service with pull-point subscriptions
  int grantSeconds = 60;             // the longest subscription granted before a renewal
};

struct EventState;

// What a camera's event service has seen, for the control port.
struct OnvifEventCounts {
  int subscriptions = 0;  // alive now
  int created = 0;
  int renewals = 0;
  int pulls = 0;
  int waitingPulls = 0;
};

// Runs the services of `cameras` on a thread of its own: one HTTP listener per camera on
// host:servicePort, and a WS-Discovery listener on UDP 3702 that is opened only inside a test network
// namespace of tests/ndcp/netns-run (never in the machine's), joins 239.255.255.250 only on interfaces of the
// test network (192.0.2.0/24) and answers only senders there, so it never speaks to a real
// network. Stops and joins on destruction.
class OnvifResponder {
public:
  ~OnvifResponder();
  bool discoveryActive() const { return udp_ >= 0; }
  // Camera i (0-based) saw motion: every one of its subscriptions gets a motion message.
  // Callable from any thread.
  void ReportMotion(std::size_t camera);
  OnvifEventCounts EventCounts(std::size_t camera) const;

private:
  friend std::unique_ptr<OnvifResponder> StartOnvifResponder(std::vector<OnvifCamera>, OnvifSettings,
                                                             std::string*);
  OnvifResponder() = default;
  void Run();
  // False when the connection is kept: a pull that waits for motion.
  bool Serve(int fd, std::size_t camera);
  void AnswerProbe();
  void AnswerWaitingPulls(bool all);
  void SendDueAnswers();
  int MsUntilNextAnswer() const;  // the poll's wait: at most 50 ms

  struct WaitingPull {
    int fd;
    std::size_t camera;
    int subscription;
    std::chrono::steady_clock::time_point until;
  };

  struct PendingAnswer {
    std::chrono::steady_clock::time_point due;
    sockaddr_in to;
    std::string text;
  };

  std::vector<OnvifCamera> cameras_;
  OnvifSettings settings_;
  std::vector<int> listeners_;  // one per camera, owned
  mutable std::mutex eventsLock_;  // the event states: the responder's thread and the control port
  std::vector<std::unique_ptr<EventState>> events_;
  std::vector<WaitingPull> waiting_;  // the responder's thread only
  int udp_ = -1;                // owned; -1 when discovery is not active
  std::vector<PendingAnswer> pending_;  // delayed answers, in the order they are due; thread_'s own
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Null with `error` set when a port cannot be bound.
std::unique_ptr<OnvifResponder> StartOnvifResponder(std::vector<OnvifCamera> cameras, OnvifSettings settings,
                                                    std::string* error);

}  // namespace gw::camsim
