// Motion in the picture against the camera simulator's still scene (a fixed yard, sensor
// noise, the clock and the timestamp strip): the simulator's stream is decoded here as a
// movie's worker decodes it (one thread, low delay) and every picture goes to three detectors,
// one per sensitivity.
//
//   picture_motion_bench WIDTHxHEIGHT SECONDS [CROSSINGS] [CODEC] [LOWRES]
//
// It prints the detectors' CPU time per camera-second (thread CPU time of their looks only),
// how many times each sensitivity reported motion during SECONDS of the still scene (it must be
// none), then, for CROSSINGS objects sent across the picture on the simulator's motion command
// (4 s apart), the time from the command to each sensitivity's report, median and worst. The
// object's first picture leaves the simulator within one frame of the command; the times
// include the simulator's own ~60 ms before a picture goes out, and the decoding.
#include "CamsimProcess.h"
#include "media/FfmpegHandles.h"
#include "media/decode/PictureMotion.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using gw::PictureMotion;
using gw::PictureMotionSettings;

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Decoder {
  gw::ff::FormatContextPtr input;
  gw::ff::CodecContextPtr codec;
  int stream = -1;
  bool open(const std::string& url, int lowres) {
    AVFormatContext* raw = nullptr;
    gw::ff::Dictionary options;
    options.set("rtsp_transport", "tcp");
    if (avformat_open_input(&raw, url.c_str(), nullptr, options.slot()) < 0) return false;
    input.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return false;
    stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) return false;
    const AVCodecParameters* p = raw->streams[stream]->codecpar;
    const AVCodec* c = avcodec_find_decoder(p->codec_id);
    codec.reset(avcodec_alloc_context3(c));
    if (!codec || avcodec_parameters_to_context(codec.get(), p) < 0) return false;
    codec->thread_count = 1;
    codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
    codec->lowres = std::min(lowres, int(c->max_lowres));  // as a movie decodes for a small tile
    return avcodec_open2(codec.get(), c, nullptr) == 0;
  }
};

struct Watch {
  std::array<PictureMotion, 3> detectors;
  double lookSeconds = 0;
  std::uint64_t pictures = 0;
  std::array<int, 3> reports{};
  std::array<std::vector<Clock::time_point>, 3> reportTimes;
  Watch() {
    for (int s = 0; s < 3; ++s) {
      PictureMotionSettings settings;
      settings.sensitivity = PictureMotionSettings::Sensitivity(s);
      detectors[std::size_t(s)].setSettings(settings);
    }
  }
};

// Decodes until `until`, handing every picture to the detectors.
bool decodeUntil(Decoder& d, Watch& w, Clock::time_point until) {
  gw::ff::PacketPtr packet(av_packet_alloc());
  gw::ff::FramePtr frame(av_frame_alloc());
  while (Clock::now() < until) {
    if (av_read_frame(d.input.get(), packet.get()) < 0) return false;
    if (packet->stream_index == d.stream && avcodec_send_packet(d.codec.get(), packet.get()) == 0) {
      while (avcodec_receive_frame(d.codec.get(), frame.get()) == 0) {
        const Clock::time_point at = Clock::now();
        ++w.pictures;
        for (int s = 0; s < 3; ++s) {
          const double before = threadSeconds();
          const bool found = w.detectors[std::size_t(s)].look(*frame, at);
          w.lookSeconds += threadSeconds() - before;
          if (found) {
            ++w.reports[std::size_t(s)];
            w.reportTimes[std::size_t(s)].push_back(at);
          }
        }
        av_frame_unref(frame.get());
      }
    }
    av_packet_unref(packet.get());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: picture_motion_bench WIDTHxHEIGHT SECONDS [CROSSINGS] [CODEC] [LOWRES]\n");
    return 2;
  }
  int width = 0, height = 0;
  if (std::sscanf(argv[1], "%dx%d", &width, &height) != 2) return 2;
  const int seconds = std::atoi(argv[2]);
  const int crossings = argc > 3 ? std::atoi(argv[3]) : 20;
  const std::string codec = argc > 4 ? argv[4] : (width > 1000 ? "h264" : "mpeg4");
  const int lowres = argc > 5 ? std::atoi(argv[5]) : 0;
  gw::test::CamsimOptions o;
  o.width = width;
  o.height = height;
  o.codec = codec;
  o.audio = "none";
  o.extraArgs = {"--scene", "still"};
  gw::test::CamsimProcess sim(o);
  if (!sim.ready()) {
    std::fprintf(stderr, "simulator: %s\n", sim.error().c_str());
    return 1;
  }
  avformat_network_init();
  Decoder decoder;
  if (!decoder.open(sim.rtspUrl(1), lowres)) {
    std::fprintf(stderr, "cannot open %s\n", sim.rtspUrl(1).c_str());
    return 1;
  }
  Watch watch;
  const auto start = Clock::now();
  if (!decodeUntil(decoder, watch, start + std::chrono::seconds(seconds))) return 1;
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%dx%d %s, %d s of the still scene, %llu pictures\n", width, height, codec.c_str(), seconds,
              static_cast<unsigned long long>(watch.pictures));
  std::printf("detector CPU per camera-second: %.5f s (one detector; three ran)\n", watch.lookSeconds / 3 / elapsed);
  std::printf("alarms on the still scene: low %d, medium %d, high %d\n", watch.reports[0], watch.reports[1],
              watch.reports[2]);

  // The crossings, 4 s apart; each sensitivity's first report after each command (it reports
  // at most once a second, and an object crosses in two).
  std::array<std::vector<double>, 3> delays;
  for (int i = 0; i < crossings; ++i) {
    const auto commanded = Clock::now();
    if (!sim.triggerMotion(1)) return 1;
    if (!decodeUntil(decoder, watch, commanded + std::chrono::seconds(4))) return 1;
    for (int s = 0; s < 3; ++s)
      for (const Clock::time_point t : watch.reportTimes[std::size_t(s)])
        if (t >= commanded) {
          delays[std::size_t(s)].push_back(std::chrono::duration<double, std::milli>(t - commanded).count());
          break;
        }
  }
  const char* names[] = {"low", "medium", "high"};
  for (int s = 0; s < 3; ++s) {
    auto& d = delays[std::size_t(s)];
    std::sort(d.begin(), d.end());
    if (d.empty()) {
      std::printf("%s: none of %d crossings found\n", names[s], crossings);
      continue;
    }
    std::printf("%s: %zu of %d crossings found; command to alarm median %.0f ms, worst %.0f ms\n", names[s], d.size(),
                crossings, d[d.size() / 2], d.back());
  }
  return 0;
}
