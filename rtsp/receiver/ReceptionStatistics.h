#pragma once
// Reception statistics of a receiving session: one record per subsession that has an RTP
// source, measured at a fixed interval, and the printout made when the session ends.
// Used on the event-loop thread only.
#include "media/source/live/Live555Handles.h"

#include <sys/time.h>

#include <vector>

namespace gw::rtsp {

class ReceptionStatistics {
 public:
  static constexpr unsigned kIntervalMs = 1000;

  // Starts a record for every subsession of `session` that has an RTP source.
  void begin(MediaSession& session, const timeval& now);
  // One measurement of every record.
  void measure(const timeval& now);
  // The statistics block; subsessions without a record are left out.
  void print(UsageEnvironment& env, MediaSession* session) const;
  void clear() { records_.clear(); }

 private:
  struct Totals {
    double kBytes = 0;
    unsigned received = 0;
    unsigned expected = 0;
  };
  struct Record {
    RTPSource* source = nullptr;
    timeval measurementStart{};
    timeval lastMeasurement{};
    double kbitsPerSecondMin = 1e20;
    double kbitsPerSecondMax = 0;
    double kBytesTotal = 0;
    double packetLossFractionMin = 1.0;
    double packetLossFractionMax = 0;
    unsigned packetsReceived = 0;  // at the last measurement
    unsigned packetsExpected = 0;  // at the last measurement
  };
  static Totals totalsOf(RTPSource& source);
  const Record* recordFor(RTPSource* source) const;

  std::vector<Record> records_;
};

}  // namespace gw::rtsp
