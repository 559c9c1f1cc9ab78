// What the recordings window reads that any program could have written: the motion log (its
// lines), the recordings' facts cache, the list of alarm recordings, and the names of the files
// in the recording folder. The first byte picks the reader. Whatever the bytes, nothing may crash or read out of bounds, and what comes
// out must keep the readers' promises: events of the asked positions within the asked time,
// cache entries with absolute paths and sane sizes that read back as they were written.
#include <cstdint>
#include <cstdlib>

#include "recording/AlarmMarks.h"
#include "recording/lookback/FactsCache.h"
#include "recording/lookback/MotionLogLines.h"
#include "recording/lookback/RecordingName.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
  switch (data[0] % 4) {
    case 0: {
      gw::MotionLogQuery query;
      query.positions = {1, 3};
      query.fromMs = 1299283200000;  // 5 March 2011 and the day after, UTC
      query.toMs = query.fromMs + 2 * 86400000;
      gw::MotionLogRead out;
      gw::parseMotionLog(bytes, query, {"AM", "vorm."}, {"PM", "nachm."}, out);
      if (out.unparsed < 0 || out.otherCameras < 0 || int(out.events.size()) > gw::kMotionLogMaxEvents) std::abort();
      for (const gw::MotionEvent& e : out.events)
        if (!query.positions.contains(e.slot) || e.atMs < query.fromMs || e.atMs >= query.toMs) std::abort();
      break;
    }
    case 1: {
      int dropped = 0;
      const std::vector<gw::CachedFacts> entries = gw::parseFactsCache(bytes, &dropped);
      for (const gw::CachedFacts& f : entries)
        if (!f.path.startsWith('/') || f.size < 0 || f.width < 0 || f.height < 0 || f.width > 65536 ||
            f.videoCodec.size() > 32)
          std::abort();
      int again = 0;
      if (gw::parseFactsCache(gw::formatFactsCache(entries), &again).size() != entries.size() || again != 0)
        std::abort();
      break;
    }
    case 2: {
      // A name in the pattern is exactly the name the recorder gives: camera "-" number extension.
      const QString name = QString::fromUtf8(bytes);
      if (const auto parsed = gw::parseRecordingName(name)) {
        const QString again = parsed->camera + '-' + QString::number(parsed->number) + (parsed->matroska ? ".mkv" : ".mpg");
        if (parsed->number < 1 || again != name) std::abort();
      }
      break;
    }
    default: {
      for (const QString& path : gw::AlarmMarks::parse(bytes))
        if (!path.startsWith('/')) std::abort();
      break;
    }
  }
  return 0;
}
