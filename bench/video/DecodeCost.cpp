// decode_cost: where the CPU of one picture goes between the decoder and the tile. Decodes a
// file (one thread, as the movies do) and times, per picture, the decode with and without the
// loop filter and the conversion into a tile-sized RGB32 image by several swscale routes;
// prints each step's mean CPU milliseconds and, for the routes, the PSNR of the tile against
// the best-quality route (area filter from the fully decoded picture).
//
//   decode_cost FILE [--tile 309x174] [--frames 300] [--cold N] [--band-lines N]
//
// The routes run one after the other on the same picture, so all but the first find it in the
// cache; --cold N runs route N (counted from 0 in the printed list) first instead, straight
// after the decodes, which is how the movies meet their pictures (its tile is not compared).
// A third decoder runs the movies' own route: PictureShrinker shrinking the picture in bands
// while it is decoded (chunks of --band-lines lines, 64 as in the movies; 0: the whole picture
// after the decode), timed together with the decode and the conversion; DECODE_COST_POINT=1
// makes it point-sample.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "media/FfmpegHandles.h"
#include "media/decode/PictureShrinker.h"

namespace {
namespace ff = gw::ff;

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bytes;  // RGB32
};

// Scales `frame` to the tile; with `everyOtherLine`, swscale sees only the even lines (half the
// lines to filter horizontally, the vertical filter spanning half as many).
double scale(const AVFrame& frame, int width, int height, int flags, bool everyOtherLine, Image& out,
             SwsContext*& cache, bool viaYuv = false, SwsContext** second = nullptr) {
  const int srcHeight = everyOtherLine ? frame.height / 2 : frame.height;
  const double t0 = cpuMs();
  cache = sws_getCachedContext(cache, frame.width, srcHeight, AVPixelFormat(frame.format), width, height,
                               viaYuv ? AVPixelFormat(frame.format) : AV_PIX_FMT_RGB32, flags, nullptr, nullptr,
                               nullptr);
  const std::uint8_t* planes[4] = {frame.data[0], frame.data[1], frame.data[2], nullptr};
  int strides[4] = {frame.linesize[0], frame.linesize[1], frame.linesize[2], 0};
  if (everyOtherLine)
    for (int& s : strides) s *= 2;
  out.width = width;
  out.height = height;
  out.bytes.resize(size_t(width) * size_t(height) * 4);
  std::uint8_t* dst[4] = {out.bytes.data(), nullptr, nullptr, nullptr};
  const int dstStrides[4] = {width * 4, 0, 0, 0};
  if (!viaYuv) {
    sws_scale(cache, planes, strides, 0, srcHeight, dst, dstStrides);
    return cpuMs() - t0;
  }
  // Scaled in YUV first, then converted at the tile's size.
  static std::vector<std::uint8_t> yuv;
  const int cw = (width + 1) / 2, ch = (height + 1) / 2;
  yuv.resize(size_t(width) * size_t(height) + 2 * size_t(cw) * size_t(ch));
  std::uint8_t* mid[4] = {yuv.data(), yuv.data() + width * height, yuv.data() + width * height + cw * ch, nullptr};
  const int midStrides[4] = {width, cw, cw, 0};
  sws_scale(cache, planes, strides, 0, srcHeight, mid, midStrides);
  *second = sws_getCachedContext(*second, width, height, AVPixelFormat(frame.format), width, height,
                                 AV_PIX_FMT_RGB32, SWS_POINT, nullptr, nullptr, nullptr);
  sws_scale(*second, mid, midStrides, 0, height, dst, dstStrides);
  return cpuMs() - t0;
}

double psnr(const Image& a, const Image& b) {
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.bytes.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = double(a.bytes[i]) - double(b.bytes[i]);
    sum += d * d;
    ++n;
  }
  const double mse = sum / double(n);
  return mse <= 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

struct Route {
  const char* name;
  int flags;
  bool everyOtherLine;
  bool viaYuv = false;
  double ms = 0;
  double psnrSum = 0;
};

struct Decoder {
  ff::FormatContextPtr input;
  ff::CodecContextPtr codec;
  int stream = -1;
};

bool openDecoder(const char* file, bool skipLoopFilter, Decoder& d, gw::PictureShrinker* bands = nullptr) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, file, nullptr, nullptr) < 0) return false;
  d.input.reset(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) return false;
  d.stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (d.stream < 0) return false;
  const AVCodecParameters* p = raw->streams[d.stream]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(p->codec_id);
  d.codec.reset(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(d.codec.get(), p);
  d.codec->thread_count = 1;
  d.codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
  if (skipLoopFilter) d.codec->skip_loop_filter = AVDISCARD_ALL;
  if (std::getenv("DECODE_COST_FAST")) d.codec->flags2 |= AV_CODEC_FLAG2_FAST;
  if (bands) bands->attach(*d.codec);
  return avcodec_open2(d.codec.get(), codec, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: decode_cost FILE [--tile WxH] [--frames N] [--cold N]\n");
    return 2;
  }
  int tileW = 309, tileH = 174, maxFrames = 300, bandLines = 64;
  std::size_t cold = 0;  // a route timed straight after the decodes, as the movies scale
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--tile")) std::sscanf(argv[i + 1], "%dx%d", &tileW, &tileH);
    if (!std::strcmp(argv[i], "--frames")) maxFrames = std::atoi(argv[i + 1]);
    if (!std::strcmp(argv[i], "--cold")) cold = std::size_t(std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--band-lines")) bandLines = std::atoi(argv[i + 1]);
  }
  av_log_set_level(AV_LOG_ERROR);
  std::vector<Route> routes = {
      {"area (reference)", SWS_AREA, false},
      {"fast bilinear", SWS_FAST_BILINEAR, false},
      {"bilinear", SWS_BILINEAR, false},
      {"point", SWS_POINT, false},
      {"fast bilinear, every other line", SWS_FAST_BILINEAR, true},
      {"area, every other line", SWS_AREA, true},
      {"fast bilinear via YUV", SWS_FAST_BILINEAR, false, true},
      {"area via YUV", SWS_AREA, false, true},
      {"area via YUV, every other line", SWS_AREA, true, true},
      {"bilinear via YUV, every other line", SWS_BILINEAR, true, true},
      {"bilinear via YUV", SWS_BILINEAR, false, true},
      {"fast bilinear via YUV, every other line", SWS_FAST_BILINEAR, true, true},
      {"point via YUV", SWS_POINT, false, true},
  };
  // Decoded twice in step: with the loop filter and without, to compare both cost and pictures.
  if (cold >= routes.size()) cold = 0;
  // A third decoder in step hands its pictures to the movies' shrinker in bands as it decodes
  // them (where the decoder can), which is timed together with the decode.
  Decoder full, skipped, banded;
  gw::PictureShrinker shrinker(std::getenv("DECODE_COST_POINT") ? SWS_POINT : SWS_FAST_BILINEAR, bandLines);
  if (!openDecoder(argv[1], false, full) || !openDecoder(argv[1], true, skipped) ||
      !openDecoder(argv[1], false, banded, bandLines > 0 ? &shrinker : nullptr)) {
    std::fprintf(stderr, "decode_cost: cannot decode %s\n", argv[1]);
    return 1;
  }
  ff::PacketPtr packet = ff::makePacket();
  ff::FramePtr frame = ff::makeFrame(), frameSkipped = ff::makeFrame(), frameBanded = ff::makeFrame();
  SwsContext* bandConvert = nullptr;
  double bandedMs = 0, bandPsnr = 0, bandAgainstWhole = 0;
  Image bandTile, wholeTile;
  std::vector<SwsContext*> caches(routes.size() + 1, nullptr), seconds(routes.size(), nullptr);
  double decodeMs = 0, decodeSkippedMs = 0, skipPsnr = 0;
  int frames = 0;
  Image reference, out, skippedTile, coldTile;
  while (frames < maxFrames && av_read_frame(full.input.get(), packet.get()) >= 0) {
    if (packet->stream_index != full.stream) {
      av_packet_unref(packet.get());
      continue;
    }
    double t0 = cpuMs();
    avcodec_send_packet(full.codec.get(), packet.get());
    const bool got = avcodec_receive_frame(full.codec.get(), frame.get()) == 0;
    decodeMs += cpuMs() - t0;
    t0 = cpuMs();
    avcodec_send_packet(skipped.codec.get(), packet.get());
    const bool gotSkipped = avcodec_receive_frame(skipped.codec.get(), frameSkipped.get()) == 0;
    decodeSkippedMs += cpuMs() - t0;
    t0 = cpuMs();
    avcodec_send_packet(banded.codec.get(), packet.get());
    const bool gotBanded = avcodec_receive_frame(banded.codec.get(), frameBanded.get()) == 0;
    if (gotBanded) {
      // The rest of the band route: the small picture (or, when the bands did not cover this
      // one, the whole shrink) converted into the tile.
      bool fullRange = false;
      const AVPixelFormat format = gw::plainFormat(AVPixelFormat(frameBanded->format), fullRange);
      if (const AVFrame* small = shrinker.shrink(*frameBanded, format, {tileW, tileH})) {
        bandConvert = sws_getCachedContext(bandConvert, tileW, tileH, AV_PIX_FMT_YUV420P, tileW, tileH,
                                           AV_PIX_FMT_RGB32, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        bandTile.width = tileW;
        bandTile.height = tileH;
        bandTile.bytes.resize(size_t(tileW) * size_t(tileH) * 4);
        std::uint8_t* dst[4] = {bandTile.bytes.data(), nullptr, nullptr, nullptr};
        const int dstStrides[4] = {tileW * 4, 0, 0, 0};
        sws_scale(bandConvert, small->data, small->linesize, 0, tileH, dst, dstStrides);
      }
    }
    bandedMs += cpuMs() - t0;
    av_packet_unref(packet.get());
    if (!got || !gotSkipped || !gotBanded) continue;
    ++frames;
    // The cold route first, before the other routes bring the picture into the cache.
    if (cold > 0)
      routes[cold].ms += scale(*frame, tileW, tileH, routes[cold].flags, routes[cold].everyOtherLine,
                               coldTile, caches[cold], routes[cold].viaYuv, &seconds[cold]);
    for (std::size_t r = 0; r < routes.size(); ++r) {
      if (cold > 0 && r == cold) continue;  // timed above; its tile is not compared
      routes[r].ms += scale(*frame, tileW, tileH, routes[r].flags, routes[r].everyOtherLine,
                            r == 0 ? reference : out, caches[r], routes[r].viaYuv, &seconds[r]);
      if (r > 0) routes[r].psnrSum += psnr(reference, out);
    }
    // The band route against the area reference and against the same shrink of the whole picture.
    bandPsnr += psnr(reference, bandTile);
    if (cold != 6) {
      scale(*frame, tileW, tileH, SWS_FAST_BILINEAR, false, wholeTile, caches[6], true, &seconds[6]);
      bandAgainstWhole += psnr(wholeTile, bandTile);
    }
    av_frame_unref(frameBanded.get());
    scale(*frameSkipped, tileW, tileH, SWS_AREA, false, skippedTile, caches.back());
    skipPsnr += psnr(reference, skippedTile);
    av_frame_unref(frame.get());
    av_frame_unref(frameSkipped.get());
  }
  sws_freeContext(bandConvert);
  for (SwsContext* c : caches) sws_freeContext(c);
  for (SwsContext* c : seconds) sws_freeContext(c);
  if (frames == 0) return 1;
  std::printf("%d pictures of %dx%d to a %dx%d tile, CPU ms per picture (one thread)\n", frames,
              full.codec->width, full.codec->height, tileW, tileH);
  std::printf("  decode                      %7.3f\n", decodeMs / frames);
  std::printf("  decode, no loop filter      %7.3f   tile PSNR %.1f dB against the full decode\n",
              decodeSkippedMs / frames, skipPsnr / frames);
  for (const Route& r : routes) {
    std::printf("  scale: %-28s %7.3f", r.name, r.ms / frames);
    if (cold > 0 && &r == &routes[cold])
      std::printf("   (timed first)");
    else if (&r != &routes.front())
      std::printf("   PSNR %.1f dB", r.psnrSum / frames);
    std::printf("\n");
  }
  std::printf("  decode with the shrink in bands, and the conversion %7.3f   PSNR %.1f dB",
              bandedMs / frames, bandPsnr / frames);
  if (cold != 6) std::printf(" (%.1f dB against the whole shrink)", bandAgainstWhole / frames);
  std::printf("\n  pictures from bands %llu, shrunk whole %llu\n", (unsigned long long)shrinker.fromBands(),
              (unsigned long long)shrinker.whole());
  return 0;
}
