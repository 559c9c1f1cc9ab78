#include "media/source/FileFacts.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "media/FfmpegHandles.h"

namespace gw {
namespace {

std::string errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The end of the last packet of the picture stream, read through the whole file, in ms from
// the container's start. For a file whose header names no length: Matroska written by a
// recorder that never wrote its trailer, or a file still growing.
std::int64_t scannedDurationMs(AVFormatContext& input, int video) {
  const AVStream& stream = *input.streams[video];
  for (unsigned i = 0; i < input.nb_streams; ++i)
    if (int(i) != video) input.streams[i]->discard = AVDISCARD_ALL;
  ff::PacketPtr packet = ff::makePacket();
  std::int64_t first = AV_NOPTS_VALUE;
  std::int64_t end = AV_NOPTS_VALUE;
  while (av_read_frame(&input, packet.get()) >= 0) {
    if (packet->stream_index == video) {
      const std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      if (ts != AV_NOPTS_VALUE) {
        if (first == AV_NOPTS_VALUE || ts < first) first = ts;
        end = std::max(end == AV_NOPTS_VALUE ? ts : end, ts + std::max<std::int64_t>(packet->duration, 0));
      }
    }
    av_packet_unref(packet.get());
  }
  if (end == AV_NOPTS_VALUE) return -1;
  const std::int64_t startUs = input.start_time != AV_NOPTS_VALUE ? input.start_time
                                                                  : av_rescale_q(first, stream.time_base, AV_TIME_BASE_Q);
  const std::int64_t endUs = av_rescale_q(end, stream.time_base, AV_TIME_BASE_Q);
  return std::max<std::int64_t>(0, (endUs - startUs) / 1000);
}

// Matroska written by ffmpeg names each track's end in a tag: "DURATION" = "HH:MM:SS.nnnnnnnnn".
std::int64_t taggedEndMs(const AVStream& stream) {
  const AVDictionaryEntry* tag = av_dict_get(stream.metadata, "DURATION", nullptr, 0);
  if (!tag) return -1;
  unsigned hours = 0, minutes = 0;
  double seconds = 0;
  if (std::sscanf(tag->value, "%u:%u:%lf", &hours, &minutes, &seconds) != 3 || minutes > 59 || seconds < 0 ||
      seconds >= 60 || hours > 100000)
    return -1;
  return (std::int64_t(hours) * 3600 + minutes * 60) * 1000 + std::int64_t(seconds * 1000.0 + 0.5);
}

std::int64_t pictureEndMs(const AVFormatContext& input, const AVStream& video) {
  const std::int64_t startMs = input.start_time == AV_NOPTS_VALUE ? 0 : input.start_time / 1000;
  const std::int64_t tagged = taggedEndMs(video);
  if (tagged >= 0) return std::max<std::int64_t>(0, tagged - startMs);
  if (video.duration != AV_NOPTS_VALUE && video.start_time != AV_NOPTS_VALUE)
    return std::max<std::int64_t>(0, av_rescale_q(video.start_time + video.duration, video.time_base, {1, 1000}) - startMs);
  return -1;
}

}  // namespace

FileFacts readFileFacts(const std::string& path) {
  FileFacts facts;
  AVFormatContext* raw = nullptr;
  ff::Dictionary options;
  // A recording's streams show their parameters in its first packets; a small probe keeps a
  // folder of thousands of files quick to read.
  options.set("probesize", "262144");
  options.set("analyzeduration", "1000000");
  options.set("fpsprobesize", "0");
  options.set("max_streams", "16");
  const int opened = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, options.slot());
  if (opened < 0) {
    facts.problem = "cannot read it as a movie: " + errorText(opened);
    return facts;
  }
  ff::FormatContextPtr input(raw);
  // Matroska's header names every track's codec and picture size and, once the trailer is
  // written, the length: decoding a picture to learn the same would cost five times as much.
  // An MPEG program stream has no header: its streams are found in its first packets.
  const bool headerSays = std::string_view(input->iformat->name).find("matroska") != std::string_view::npos;
  const int probed = headerSays ? 0 : avformat_find_stream_info(input.get(), nullptr);
  if (probed < 0) {
    facts.problem = "no stream information: " + errorText(probed);
    return facts;
  }
  facts.readable = true;
  const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audio = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
  if (audio >= 0) facts.audioCodec = avcodec_get_name(input->streams[audio]->codecpar->codec_id);
  if (video < 0) {
    facts.problem = "no picture stream";
    return facts;
  }
  const AVCodecParameters& picture = *input->streams[video]->codecpar;
  facts.videoCodec = avcodec_get_name(picture.codec_id);
  facts.width = picture.width;
  facts.height = picture.height;
  // A picture stream whose parameters never showed (no whole picture in the file) plays nothing.
  facts.hasVideo = picture.width > 0 && picture.height > 0;
  if (!facts.hasVideo) facts.problem = "no whole picture";
  // Matroska states its length in the header only once the recorder wrote its trailer; where
  // it did not, libavformat would guess from the bit rate, which is no use on a timeline.
  const bool stated = input->duration != AV_NOPTS_VALUE && input->duration > 0 &&
                      input->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE;
  if (stated) {
    facts.durationMs = input->duration / 1000;
    facts.pictureEndMs = pictureEndMs(*input, *input->streams[video]);
  } else {
    facts.durationMs = facts.pictureEndMs = scannedDurationMs(*input, video);
  }
  if (facts.pictureEndMs < 0 || facts.pictureEndMs > facts.durationMs) facts.pictureEndMs = facts.durationMs;
  return facts;
}

}  // namespace gw
