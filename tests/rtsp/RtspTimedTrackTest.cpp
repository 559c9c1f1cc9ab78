// The pieces of the receiver's track files that no camera run reaches on purpose: RTP time
// across a wrap and back steps, decoding times for pictures out of display order, the
// parameter sets of a picture, and the join's sentence for every track it leaves out.
#include "rtsp/receiver/TimedTrackFile.h"
#include "rtsp/receiver/TrackJoin.h"

#include <gtest/gtest.h>

namespace gw::rtsp {
namespace {

TEST(RtspTimedTrack, RtpTimeCountsOnAcrossAWrapAndStepsBackForABFrame) {
  RtpTimeline timeline;
  EXPECT_EQ(timeline.extend(0xFFFFF000u), 0);
  EXPECT_EQ(timeline.extend(0x00000800u), 0x1800);          // across the wrap
  EXPECT_EQ(timeline.extend(0x00000400u), 0x1400);          // a picture shown before the last
  EXPECT_EQ(timeline.extend(0x80000300u), 0x1400 + 0x7FFFFF00LL);  // just under half the clock: forward
}

TEST(RtspTimedTrack, DecodingTimesNeverPassThePresentationTimesNorGoBack) {
  // Decoding order of I P B B P B B with B-pyramid-like steps, then a picture far later than
  // the window allows (it arrives after pictures shown well after it).
  const std::int64_t pts[] = {0, 3, 1, 2, 6, 4, 5, 9, 7, 8, 20, 21, 22, 23, 24, 25, 26, 27, 28, 10};
  DecodeStamps stamps;
  std::int64_t lastDts = INT64_MIN;
  for (std::int64_t p : pts) {
    const auto s = stamps.next(p);
    SCOPED_TRACE(p);
    EXPECT_LE(s.dts, s.pts);
    EXPECT_GE(s.dts, lastDts);
    EXPECT_EQ(s.pts, std::max(p, s.dts));
    lastDts = s.dts;
  }
}

TEST(RtspTimedTrack, ParameterSetsOfAPicture) {
  struct Case {
    const char* name;
    AVCodecID codec;
    std::vector<std::uint8_t> picture;
    std::vector<std::uint8_t> sets;
  };
  const Case cases[] = {
      {"h264 sps pps idr, four- and three-byte start codes", AV_CODEC_ID_H264,
       {0, 0, 0, 1, 0x67, 1, 2, 0, 0, 0, 1, 0x68, 3, 0, 0, 1, 0x65, 9, 9},
       {0, 0, 0, 1, 0x67, 1, 2, 0, 0, 0, 1, 0x68, 3}},
      {"h264 slice only", AV_CODEC_ID_H264, {0, 0, 1, 0x41, 7, 7}, {}},
      {"h265 vps sps pps idr", AV_CODEC_ID_HEVC,
       {0, 0, 0, 1, 0x40, 1, 5, 0, 0, 0, 1, 0x42, 1, 6, 0, 0, 0, 1, 0x44, 1, 7, 0, 0, 0, 1, 0x26, 1, 8},
       {0, 0, 0, 1, 0x40, 1, 5, 0, 0, 0, 1, 0x42, 1, 6, 0, 0, 0, 1, 0x44, 1, 7}},
      {"a start code at the very end", AV_CODEC_ID_H264, {0, 0, 1, 0x67, 4, 0, 0, 1}, {0, 0, 0, 1, 0x67, 4}},
      {"no start code", AV_CODEC_ID_H264, {0x67, 1, 2, 3}, {}},
      {"another codec", AV_CODEC_ID_MPEG4, {0, 0, 1, 0x67, 1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(inBandParameterSets(c.codec, c.picture.data(), c.picture.size()), c.sets);
  }
}

TEST(RtspTimedTrack, TheJoinNamesEveryTrackItLeavesOutWithTheReason) {
  auto track = [](std::string path, std::string format, unsigned packets, bool timed = false, std::uint64_t frames = 0,
                  std::string error = {}) {
    WrittenTrack t;
    t.path = std::move(path);
    t.joinFormat = std::move(format);
    t.packetsReceived = packets;
    t.timed = timed;
    t.framesWritten = frames;
    t.writeError = std::move(error);
    return t;
  };
  const std::vector<WrittenTrack> tracks{
      track("cam1.movvideo-H264-1.mkv", "matroska", 500, true, 120),
      track("cam1.movaudio-G726-32-2", "", 90),
      track("cam1.movaudio-PCMU-3", "au", 0),
      track("cam1.movvideo-H265-4.mkv", "matroska", 40, true, 0),
      track("cam1.movaudio-OPUS-5.mkv", "matroska", 40, true, 3, "writing the file: No space left on device"),
      track("cam1.movvideo-MP4V-ES-6", "m4v", 300),
  };
  const JoinPlan plan = joinPlan(tracks, QStringLiteral("cam1"));
  EXPECT_EQ(plan.output, QStringLiteral("cam1.mkv"));
  EXPECT_EQ(plan.inputs, (QStringList{QStringLiteral("cam1.movvideo-H264-1.mkv"), QStringLiteral("cam1.movvideo-MP4V-ES-6")}));
  EXPECT_EQ(leftOutSentence(plan).toStdString(),
            "; left out: cam1.movaudio-G726-32-2 (a codec the join cannot read; the file keeps what arrived), "
            "cam1.movaudio-PCMU-3 (no data received), cam1.movvideo-H265-4.mkv (no key picture arrived), "
            "cam1.movaudio-OPUS-5.mkv (its file could not be written: writing the file: No space left on device)");
  // The timed track is read as Matroska with its times kept; the output path comes last,
  // from the caller.
  const QString args = plan.arguments.join(QLatin1Char(' '));
  EXPECT_TRUE(args.contains(QLatin1String("-copyts -f matroska -i cam1.movvideo-H264-1.mkv"))) << args.toStdString();
  EXPECT_TRUE(args.endsWith(QLatin1String("-map 0 -map 1 -c copy -f matroska"))) << args.toStdString();
  EXPECT_TRUE(leftOutSentence(joinPlan({tracks[0]}, QStringLiteral("cam1.mkv"))).isEmpty());
}

}  // namespace
}  // namespace gw::rtsp
