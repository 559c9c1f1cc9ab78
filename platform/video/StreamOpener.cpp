#include "platform/video/StreamOpener.h"

#include <QString>

#include "platform/DiagnosticLog.h"

namespace gw {
namespace {

QString errorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

class FfmpegStreamOpener final : public StreamOpener {
 public:
  explicit FfmpegStreamOpener(std::string rtspTransport) : rtspTransport_(std::move(rtspTransport)) {}

  ff::FormatContextPtr open(const std::string& url, const AVIOInterruptCB& interrupt) override {
    ff::FormatContextPtr context(avformat_alloc_context());
    if (!context) return nullptr;
    context->interrupt_callback = interrupt;

    ff::Dictionary options;
    // By default RTP comes interleaved on the RTSP connection: one TCP stream, nothing lost or
    // reordered on the way, so no reorder queue waits for missing packets and no firewall hole
    // is needed.
    options.set("rtsp_transport", rtspTransport_.c_str());
    // The probe stops as soon as every stream has its parameters (one decoded picture and one
    // audio frame); these bounds only matter for a stream that never shows them. They leave
    // room for an MPEG-4 key frame and an AMR frame, which arrive within the first second.
    options.set("probesize", "262144");
    options.set("analyzeduration", "1000000");
    // Nothing here uses the frame rate the probe would otherwise estimate from 20 pictures.
    options.set("fpsprobesize", "0");
    // "nobuffer" is not set on purpose: it drops the packets read while probing, the first
    // key frame among them, and the picture would then wait for the next key frame.

    AVFormatContext* raw = context.release();
    const int opened = avformat_open_input(&raw, url.c_str(), nullptr, options.slot());
    // avformat_open_input frees the context on failure and sets raw to null. An interrupted
    // open (stop, pause or deadline) is the worker's to report, not a fault of the camera; some
    // demuxers report it as damaged data rather than as AVERROR_EXIT, so ask the callback.
    if (opened < 0 && (opened == AVERROR_EXIT || interrupt.callback(interrupt.opaque)))
      return nullptr;
    if (opened < 0) {
      logf("movie: cannot open %s: %s", qUtf8Printable(redactUrl(QString::fromStdString(url))),
           qUtf8Printable(errorText(opened)));
      return nullptr;
    }
    context.reset(raw);
    const int probed = avformat_find_stream_info(context.get(), nullptr);
    if (probed < 0 && (probed == AVERROR_EXIT || interrupt.callback(interrupt.opaque)))
      return nullptr;
    if (probed < 0) {
      logf("movie: no stream information from %s: %s",
           qUtf8Printable(redactUrl(QString::fromStdString(url))),
           qUtf8Printable(errorText(probed)));
      return nullptr;
    }
    return context;
  }

 private:
  const std::string rtspTransport_;
};

}  // namespace

std::unique_ptr<StreamSource> StreamOpener::openSource(const std::string& url,
                                                       const AVIOInterruptCB& interrupt) {
  ff::FormatContextPtr input = open(url, interrupt);
  return input ? formatSource(std::move(input)) : nullptr;
}

std::shared_ptr<StreamOpener> StreamOpener::ffmpeg(const std::string& rtspTransport) {
  static const auto tcp = std::make_shared<FfmpegStreamOpener>("tcp");
  if (rtspTransport == "tcp") return tcp;
  return std::make_shared<FfmpegStreamOpener>(rtspTransport);
}

}  // namespace gw
