/*
 * Samples the reception counters of each RTP source and prints them as a tab-separated report.
 * begin stores a baseline per source, measure compares new totals with the previous sample to
 * update the lowest and highest rate and loss, and print combines these records with fresh totals.
 * The records hold raw source pointers, so measure may run only while the session given to begin
 * exists.
 */
#include "rtsp/receiver/ReceptionStatistics.h"

#include <algorithm>

namespace gw::rtsp {

namespace {
double secondsBetween(const timeval& from, const timeval& to) {
  return double(to.tv_sec - from.tv_sec) + double(to.tv_usec - from.tv_usec) / 1e6;
}
}  // namespace

// Adds up all senders seen on the source. Passing True includes inactive ones; without them the
// totals could shrink between two samples.
ReceptionStatistics::Totals ReceptionStatistics::totalsOf(RTPSource& source) {
  Totals t;
  RTPReceptionStatsDB::Iterator senders(source.receptionStatsDB());
  while (RTPReceptionStats* stats = senders.next(True)) {
    t.kBytes += stats->totNumKBytesReceived();
    t.received += stats->totNumPacketsReceived();
    t.expected += stats->totNumPacketsExpected();
  }
  return t;
}

void ReceptionStatistics::begin(MediaSession& session, const timeval& now) {
  records_.clear();
  MediaSubsessionIterator it(session);
  while (MediaSubsession* sub = it.next()) {
    if (sub->rtpSource() == nullptr) continue;
    Record r;
    r.source = sub->rtpSource();
    r.measurementStart = r.lastMeasurement = now;
    // Packets that arrived before this point become part of the baseline, so they do not inflate
    // the first interval's rate.
    const Totals t = totalsOf(*r.source);
    r.kBytesTotal = t.kBytes;
    r.packetsReceived = t.received;
    r.packetsExpected = t.expected;
    records_.push_back(r);
  }
}

void ReceptionStatistics::measure(const timeval& now) {
  for (Record& r : records_) {
    const Totals t = totalsOf(*r.source);
    const double dt = secondsBetween(r.lastMeasurement, now);
    // Guards the division when no time has passed. For 250 kB in 2 s the rate is 8 * 250 / 2 =
    // 1000 kbit/s.
    if (dt > 0) {
      const double kbps = std::max(0.0, 8 * (t.kBytes - r.kBytesTotal) / dt);
      r.kbitsPerSecondMin = std::min(r.kbitsPerSecondMin, kbps);
      r.kbitsPerSecondMax = std::max(r.kbitsPerSecondMax, kbps);
    }
    const unsigned deltaExpected = t.expected - r.packetsExpected;
    const unsigned deltaReceived = t.received - r.packetsReceived;
    // With 100 packets expected and 97 received the loss is 0.03. An interval in which none were
    // expected counts as no loss.
    const double loss = deltaExpected > 0 ? 1.0 - double(deltaReceived) / double(deltaExpected) : 0.0;
    r.packetLossFractionMin = std::min(r.packetLossFractionMin, loss);
    r.packetLossFractionMax = std::max(r.packetLossFractionMax, loss);
    r.lastMeasurement = now;
    r.kBytesTotal = t.kBytes;
    r.packetsReceived = t.received;
    r.packetsExpected = t.expected;
  }
}

const ReceptionStatistics::Record* ReceptionStatistics::recordFor(RTPSource* source) const {
  for (const Record& r : records_)
    if (r.source == source) return &r;
  return nullptr;
}

void ReceptionStatistics::print(UsageEnvironment& env, MediaSession* session) const {
  env << "begin_QOS_statistics\n";
  if (session != nullptr) {
    MediaSubsessionIterator it(*session);
    while (MediaSubsession* sub = it.next()) {
      RTPSource* source = sub->rtpSource();
      const Record* r = source ? recordFor(source) : nullptr;
      // Sources without a record are left out, so a run that ends before begin prints only the
      // opening and closing lines.
      if (r == nullptr) continue;
      const Totals now = totalsOf(*source);
      env << "subsession\t" << sub->mediumName() << "/" << sub->codecName() << "\n";
      env << "num_packets_received\t" << now.received << "\n";
      // Duplicates can push received above expected. The cast turns the wrapped unsigned
      // difference into a negative count: 100 expected and 102 received print -2.
      env << "num_packets_lost\t" << int(now.expected - now.received) << "\n";

      // Runs to the last measurement rather than to now, matching kBytesTotal, which dates from
      // that same sample. The packet counts above are current.
      const double elapsed = secondsBetween(r->measurementStart, r->lastMeasurement);
      env << "elapsed_measurement_time\t" << elapsed << "\n";
      env << "kBytes_received_total\t" << r->kBytesTotal << "\n";
      env << "measurement_sampling_interval_ms\t" << kIntervalMs << "\n";
      if (r->kbitsPerSecondMax == 0) {
        env << "kbits_per_second_min\tunavailable\nkbits_per_second_ave\tunavailable\n"
               "kbits_per_second_max\tunavailable\n";
      } else {
        env << "kbits_per_second_min\t" << r->kbitsPerSecondMin << "\n";
        env << "kbits_per_second_ave\t" << (elapsed == 0 ? 0.0 : 8 * r->kBytesTotal / elapsed) << "\n";
        env << "kbits_per_second_max\t" << r->kbitsPerSecondMax << "\n";
      }

      // If no packet was ever expected, the average counts as total loss. The maximum below is
      // then forced to 100 as well, because measure records such intervals as 0.
      const double lossAverage =
          r->packetsExpected == 0
              ? 1.0
              : std::max(0.0, 1.0 - double(r->packetsReceived) / double(r->packetsExpected));
      env << "packet_loss_percentage_min\t" << 100 * r->packetLossFractionMin << "\n";
      env << "packet_loss_percentage_ave\t" << 100 * lossAverage << "\n";
      env << "packet_loss_percentage_max\t" << (lossAverage == 1 ? 100.0 : 100 * r->packetLossFractionMax) << "\n";

      RTPReceptionStatsDB::Iterator senders(source->receptionStatsDB());
      // The gap figures come from the first sender alone, unlike the sums above. A total gap of 2
      // s and 500000 us is 2500 ms, which over 100 packets averages 25 ms.
      if (RTPReceptionStats* first = senders.next(True)) {
        const timeval& gaps = first->totalInterPacketGaps();
        const double totalGapMs = double(gaps.tv_sec) * 1000 + double(gaps.tv_usec) / 1000;
        const unsigned packets = first->totNumPacketsReceived();
        env << "inter_packet_gap_ms_min\t" << first->minInterPacketGapUS() / 1000.0 << "\n";
        env << "inter_packet_gap_ms_ave\t" << (packets == 0 ? 0.0 : totalGapMs / packets) << "\n";
        env << "inter_packet_gap_ms_max\t" << first->maxInterPacketGapUS() / 1000.0 << "\n";
      }
    }
  }
  env << "end_QOS_statistics\n";
}

}  // namespace gw::rtsp
