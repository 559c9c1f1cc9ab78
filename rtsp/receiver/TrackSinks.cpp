#include "rtsp/receiver/TrackSinks.h"

#include "rtsp/receiver/TrackHeaders.h"

#include <sys/time.h>

#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace gw::rtsp {

namespace {

bool is(const char* a, const char* b) { return a != nullptr && strcasecmp(a, b) == 0; }

timeval now() {
  timeval t;
  gettimeofday(&t, nullptr);
  return t;
}

// A LIVE555 file sink that says once when a frame was cut by its buffer, and how many were cut
// in all when it closes, instead of a line for every cut frame.
template <class Base>
class CutReporting : public Base {
 public:
  template <class... Args>
  CutReporting(std::string label, Args&&... args) : Base(std::forward<Args>(args)...), label_(std::move(label)) {}
  ~CutReporting() override {
    if (cuts_ > 1)
      this->envir() << "Frames cut on \"" << label_.c_str() << "\": " << cuts_ << " in all\n";
  }

 protected:
  void afterGettingFrame(unsigned frameSize, unsigned truncated, timeval presentationTime) override {
    if (truncated > 0 && cuts_++ == 0)
      this->envir() << "Frame cut on \"" << label_.c_str() << "\": " << truncated
                    << " bytes beyond the file sink's buffer of " << this->fBufferSize << " bytes were lost\n";
    Base::afterGettingFrame(frameSize, 0, presentationTime);
  }

 private:
  std::string label_;
  unsigned cuts_ = 0;
};

// Plain sink (constructor made reachable for CutReporting).
class PlainSink : public FileSink {
 public:
  PlainSink(UsageEnvironment& env, FILE* file, unsigned bufferSize) : FileSink(env, file, bufferSize, nullptr) {}
};

class AmrSink : public AMRAudioFileSink {
 public:
  AmrSink(UsageEnvironment& env, FILE* file, unsigned bufferSize) : AMRAudioFileSink(env, file, bufferSize, nullptr) {}
};

// Every AAC frame behind its ADTS header.
class AdtsSink : public FileSink {
 public:
  AdtsSink(UsageEnvironment& env, FILE* file, unsigned bufferSize, AdtsConfig config)
      : FileSink(env, file, bufferSize, nullptr), config_(config) {}

  void addData(unsigned char const* data, unsigned size, timeval presentationTime) override {
    const auto header = adtsHeader(config_, size);
    if (!header) return;  // cannot be framed; a player would lose sync on it
    FileSink::addData(header->data(), unsigned(header->size()), presentationTime);
    FileSink::addData(data, size, presentationTime);
  }

 private:
  AdtsConfig config_;
};

std::optional<AdtsConfig> aacConfig(MediaSubsession& sub) {
  const char* config = sub.fmtp_config();
  if (config == nullptr || *config == '\0') return std::nullopt;
  unsigned size = 0;
  std::unique_ptr<unsigned char[]> asc;
  if (is(sub.codecName(), "MPEG4-GENERIC")) {
    const char* mode = sub.attrVal_str("mode");
    if (!is(mode, "AAC-hbr") && !is(mode, "AAC-lbr")) return std::nullopt;
    asc.reset(parseGeneralConfigStr(config, size));
  } else {
    // MP4A-LATM: only with the configuration out of band; the frames are then raw AAC once
    // the LATM length field is left off.
    if (sub.attrVal_str("cpresent")[0] == '\0' || sub.attrVal_int("cpresent") != 0) return std::nullopt;
    asc.reset(parseStreamMuxConfigStr(config, size));
  }
  return adtsConfigFrom(asc.get(), size);
}

}  // namespace

std::string trackFileSuffix(MediaSubsession& sub) { return isTimedTrack(sub) ? ".mkv" : ""; }

TrackSink createTrackSink(UsageEnvironment& env, MediaSubsession& sub, FILE* file, SessionOrigin& origin,
                          unsigned bufferSize) {
  const std::string label = std::string(sub.mediumName()) + "/" + sub.codecName();
  // The codec name alone says how the data is framed (the media kind adds nothing).
  const char* codec = sub.codecName();

  if (TimedTrackSink* timed = TimedTrackSink::createNew(env, sub, file, origin, bufferSize))
    return {timed, "matroska", timed->outcome()};
  if ((is(codec, "AMR") || is(codec, "AMR-WB")))
    return {new CutReporting<AmrSink>(label, env, file, bufferSize), "amr", nullptr};
  if ((is(codec, "MPEG4-GENERIC") || is(codec, "MP4A-LATM"))) {
    if (const auto config = aacConfig(sub)) {
      if (is(codec, "MP4A-LATM") && sub.rtpSource() != nullptr)
        static_cast<MPEG4LATMAudioRTPSource*>(sub.rtpSource())->omitLATMDataLengthField();
      return {new CutReporting<AdtsSink>(label, env, file, bufferSize, *config), "aac", nullptr};
    }
  }

  FileSink* sink = new CutReporting<PlainSink>(label, env, file, bufferSize);
  if (is(codec, "MP4V-ES")) {
    // A decoder needs the stream's configuration before the first frame.
    if (sub.fmtp_config() != nullptr && *sub.fmtp_config() != '\0') {
      unsigned size = 0;
      std::unique_ptr<unsigned char[]> config(parseGeneralConfigStr(sub.fmtp_config(), size));
      if (config) sink->addData(config.get(), size, now());
    }
    return {sink, "m4v", nullptr};
  }
  if (is(codec, "JPEG")) return {sink, "mjpeg", nullptr};
  if ((is(codec, "PCMU") || is(codec, "PCMA"))) {
    const unsigned rate = sub.rtpTimestampFrequency() ? sub.rtpTimestampFrequency() : 8000;
    const unsigned channels = sub.numChannels() ? sub.numChannels() : 1;
    const auto header = auHeader(is(codec, "PCMU") ? 1 : 27, rate, channels);
    sink->addData(header.data(), unsigned(header.size()), now());
    return {sink, "au", nullptr};
  }
  return {sink, {}, nullptr};
}

}  // namespace gw::rtsp
