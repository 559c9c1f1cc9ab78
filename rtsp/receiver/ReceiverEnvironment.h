#pragma once
// The receiver's usage environment: LIVE555's basic one, whose console output (the receiver's
// messages and, at verbosity 1, the RTSP exchanges) is gathered into lines, stripped of
// credentials, and handed to a line sink (standard error unless the owner gives another).
// Much of that text comes from the camera (its answers, SDP, codec names): every control byte
// and every byte that is not UTF-8 is escaped, except tabs, the line end (CR LF or LF) and the
// bells the receiver rings itself.
#include "media/source/live/Live555Handles.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::rtsp {

class ReceiverEnvironment : public BasicUsageEnvironment {
 public:
  // Receives each finished line, its line end included. Called on the event-loop thread.
  using LineSink = std::function<void(const std::string& line)>;

  static ReceiverEnvironment* createNew(TaskScheduler& scheduler, LineSink sink);

  UsageEnvironment& operator<<(char const* str) override;
  UsageEnvironment& operator<<(int i) override;
  UsageEnvironment& operator<<(unsigned u) override;
  UsageEnvironment& operator<<(double d) override;
  UsageEnvironment& operator<<(void* p) override;

  // Hands on a last line that has no line end yet.
  void flush();
  // Appends a bell character of the receiver's own (it is not escaped).
  void bell();

 protected:
  ReceiverEnvironment(TaskScheduler& scheduler, LineSink sink);
  ~ReceiverEnvironment() override;

 private:
  void append(std::string_view text);
  void emitLine(const std::string& line);

  std::string pending_;            // text of the line being written
  std::vector<std::size_t> bells_;  // offsets in pending_ of the receiver's own bells
  LineSink sink_;
};

}  // namespace gw::rtsp
