/*
 * Gathers what is streamed into the environment with << into whole lines and hands each on escaped
 * and redacted. The operators turn their value into text for append(), which cuts it at line feeds
 * and keeps an unfinished rest in pending_; emitLine() cleans a line and gives it to the sink, or
 * to standard error without one. bells_ holds offsets into pending_, so both must be emptied
 * together.
 */
#include "rtsp/receiver/ReceiverEnvironment.h"
#include "platform/DiagnosticLog.h"

#include "rtsp/common/TerminalText.h"

#include <QString>

#include <algorithm>
#include <cstdio>

namespace gw::rtsp {

ReceiverEnvironment* ReceiverEnvironment::createNew(TaskScheduler& scheduler, LineSink sink) {
  return new ReceiverEnvironment(scheduler, std::move(sink));
}

ReceiverEnvironment::ReceiverEnvironment(TaskScheduler& scheduler, LineSink sink)
    : BasicUsageEnvironment(scheduler), sink_(std::move(sink)) {}

// Hands on a last line that never got its line end; sink_ still exists here, as members go after
// the destructor's body.
ReceiverEnvironment::~ReceiverEnvironment() { flush(); }

void ReceiverEnvironment::emitLine(const std::string& line) {
  // Escaped piecewise around the receiver's own bells; the line end stays as it is.
  std::string_view body(line);
  std::string end;
  if (body.ends_with('\n')) {
    body.remove_suffix(1);
    end = "\n";
    if (body.ends_with('\r')) {
      body.remove_suffix(1);
      end = "\r\n";
    }
  }
  std::string escaped;
  std::size_t from = 0;
  // With "ab", a bell and "cd", the offset is 2: "ab" is escaped, the bell goes out raw, `from`
  // becomes 3 and "cd" follows after the loop. A bell character that arrived as text has no offset
  // here and is escaped.
  for (std::size_t at : bells_) {
    if (at >= body.size() || at < from) continue;
    escaped += escapedForTerminal(body.substr(from, at - from), "\t");
    escaped += '\a';
    from = at + 1;
  }
  escaped += escapedForTerminal(body.substr(std::min(from, body.size())), "\t");
  bells_.clear();
  // Redaction looks at the whole line, so a text streamed in several pieces is judged as one.
  const std::string clean = redactedText(QString::fromStdString(escaped)).toStdString() + end;
  if (sink_) {
    sink_(clean);
  } else {
    std::fwrite(clean.data(), 1, clean.size(), stderr);
    std::fflush(stderr);
  }
}

void ReceiverEnvironment::append(std::string_view text) {
  for (;;) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;
    pending_.append(text.substr(0, end + 1));
    emitLine(pending_);
    pending_.clear();
    text.remove_prefix(end + 1);
  }
  pending_.append(text);
}

void ReceiverEnvironment::bell() {
  bells_.push_back(pending_.size());
  pending_ += '\a';
}

void ReceiverEnvironment::flush() {
  if (pending_.empty()) return;
  emitLine(pending_);
  pending_.clear();
}

// Numbers are formatted as the basic environment prints them.
namespace {
template <class T>
std::string formatted(const char* format, T value) {
  char buffer[512];
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
  // snprintf returns the length the full text would have had: a longer text is held to the 511
  // characters stored, and an error gives an empty string.
  return std::string(buffer, n > 0 ? std::size_t(n) < sizeof buffer ? std::size_t(n) : sizeof buffer - 1 : 0);
}
}  // namespace

UsageEnvironment& ReceiverEnvironment::operator<<(char const* str) {
  append(str ? std::string_view(str) : std::string_view("(NULL)"));
  return *this;
}
UsageEnvironment& ReceiverEnvironment::operator<<(int i) {
  append(formatted("%d", i));
  return *this;
}
UsageEnvironment& ReceiverEnvironment::operator<<(unsigned u) {
  append(formatted("%u", u));
  return *this;
}
UsageEnvironment& ReceiverEnvironment::operator<<(double d) {
  append(formatted("%f", d));
  return *this;
}
UsageEnvironment& ReceiverEnvironment::operator<<(void* p) {
  append(formatted("%p", p));
  return *this;
}

}  // namespace gw::rtsp
