#include "recording/FeedWriter.h"

#include "media/decode/KeyPicture.h"
#include "media/source/StreamSource.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace gw {

namespace {

using namespace std::chrono_literals;

// How long a wait for the next packet or for room in the pipe lasts before the end request is
// looked at again.
constexpr auto kPoll = 100ms;
// A reconnection's first packet follows the last one written this much later.
constexpr std::int64_t kGapUs = 40000;
constexpr int kPipeBuffer = 64 * 1024;
// How far a picture's decoding may come before its presentation: more than any camera's
// B-frames reorder (two or three pictures at the lowest rates).
constexpr std::int64_t kReorderWindowMs = 500;

QString tr(const char* text) { return QCoreApplication::translate("FeedWriter", text); }

QString errorText(int error) {
  std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
  av_strerror(error, text.data(), text.size());
  return QString::fromUtf8(text.data());
}

struct PipeOutput {
  int fd = -1;
  const std::atomic<bool>* stop = nullptr;
};

// Writes all of it into the pipe, waiting for room in slices so an end request is heard; a
// reader that went away (the transcoder ended) ends the writing.
int writeToPipe(void* opaque, std::uint8_t* data, int size) {
  auto* out = static_cast<PipeOutput*>(opaque);
  int done = 0;
  while (done < size) {
    const ssize_t n = ::write(out->fd, data + done, std::size_t(size - done));
    if (n > 0) {
      done += int(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return AVERROR(errno);
    if (*out->stop) return AVERROR_EXIT;
    pollfd p{out->fd, POLLOUT, 0};
    ::poll(&p, 1, int(kPoll.count()));
  }
  return size;
}

bool sameStream(const AVCodecParameters* a, const AVCodecParameters* b) {
  if (!a || !b) return a == b;
  return a->codec_id == b->codec_id && a->width == b->width && a->height == b->height &&
         a->sample_rate == b->sample_rate;
}

// The key picture decoded, for its size: a codec without a parser that tells it (MJPEG over RTP
// gives its size in every packet's header, which the receiver leaves behind).
void sizeFromDecoding(AVCodecParameters& parameters, const AVPacket& key) {
  if (const ff::FramePtr frame = decodeKeyPicture(parameters, key)) {
    parameters.width = frame->width;
    parameters.height = frame->height;
  }
}

// The size from the parser, else from decoding the key picture.
void sizeFromPicture(AVCodecParameters& parameters, const AVPacket& key) {
  sizeFromParser(parameters, key.data, key.size);
  if (parameters.width <= 0 || parameters.height <= 0) sizeFromDecoding(parameters, key);
}

// One output file (or pipe) in Matroska.
class MatroskaOut {
 public:
  ~MatroskaOut() { close(); }

  QString open(const FeedWriter::Output& output, const FeedStreams& streams, const AVPacket& first,
               const std::atomic<bool>& stop) {
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "matroska", nullptr) < 0 || !raw)
      return tr("The Matroska writer is missing");
    context_ = raw;
    const AVCodecParameters* kinds[2] = {streams.video.get(), streams.audio.get()};
    for (int kind = 0; kind < 2; ++kind) {
      if (!kinds[kind]) continue;
      AVStream* st = avformat_new_stream(context_, nullptr);
      if (!st || avcodec_parameters_copy(st->codecpar, kinds[kind]) < 0) return tr("Out of memory");
      st->codecpar->codec_tag = 0;
      if (kind == StreamSource::kVideo && (st->codecpar->width <= 0 || st->codecpar->height <= 0))
        sizeFromPicture(*st->codecpar, first);
      st->time_base = AVRational{1, 1000};
      index_[kind] = st->index;
    }
    ff::Dictionary options;
    // A cluster at least every second: the file grows steadily, and a recording that stopped
    // growing has really stopped.
    options.set("cluster_time_limit", "1000");
    if (output.fd >= 0) {
      pipe_ = {output.fd, &stop};
      auto* buffer = static_cast<std::uint8_t*>(av_malloc(kPipeBuffer));
      if (!buffer) return tr("Out of memory");
      io_ = avio_alloc_context(buffer, kPipeBuffer, 1, &pipe_, nullptr, writeToPipe, nullptr);
      if (!io_) {
        av_free(buffer);
        return tr("Out of memory");
      }
      context_->pb = io_;
      context_->flags |= AVFMT_FLAG_CUSTOM_IO;
      options.set("live", "1");  // a pipe cannot be gone back over for the index
    } else {
      const QByteArray url = "file:" + output.path.toUtf8();
      if (const int e = avio_open(&context_->pb, url.constData(), AVIO_FLAG_WRITE); e < 0)
        return tr("Cannot open %1: %2").arg(output.path, errorText(e));
    }
    context_->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    context_->flush_packets = 1;
    if (const int e = avformat_write_header(context_, options.slot()); e < 0)
      return tr("Cannot write the recording: %1").arg(errorText(e));
    headerWritten_ = true;
    avio_flush(context_->pb);
    return {};
  }

  int streamIndex(int kind) const { return kind >= 0 && kind < 2 ? index_[kind] : -1; }

  // `us`: the packet's presentation time in microseconds from the file's start. Pictures keep
  // theirs as received, so those of a stream with B-frames stay in display order when they come
  // in decoding order; the muxer is given a decoding time that only grows and never passes the
  // presentation time (a reorder window behind it). Sound has no reordering: its times only grow.
  int write(AVPacket& packet, int kind, std::int64_t us) {
    const int index = streamIndex(kind);
    if (index < 0) return 0;
    std::int64_t pts = us / 1000;
    std::int64_t dts = pts;
    // Not below the file's start: the muxer would shift every track to make up for it.
    if (kind == StreamSource::kVideo) dts = std::max<std::int64_t>(0, pts - kReorderWindowMs);
    if (lastDts_[kind] != AV_NOPTS_VALUE) dts = std::max(dts, lastDts_[kind] + 1);
    // Only a picture far behind those before it (beyond any reordering) has to move.
    pts = std::max(pts, dts);
    lastDts_[kind] = dts;
    const AVRational base = context_->streams[index]->time_base;
    packet.stream_index = index;
    packet.pts = av_rescale_q(pts, {1, 1000}, base);
    packet.dts = av_rescale_q(dts, {1, 1000}, base);
    packet.duration = 0;
    packet.pos = -1;
    packet.flags &= ~AV_PKT_FLAG_DISCARD;
    return av_write_frame(context_, &packet);
  }

  std::int64_t bytes() const { return context_ && context_->pb ? avio_tell(context_->pb) : 0; }

  void close() {
    if (!context_) return;
    if (headerWritten_) av_write_trailer(context_);
    if (io_) {
      avio_flush(io_);
      av_freep(&io_->buffer);
      avio_context_free(&io_);
      context_->pb = nullptr;
    } else if (context_->pb) {
      avio_closep(&context_->pb);
    }
    avformat_free_context(context_);
    context_ = nullptr;
  }

 private:
  AVFormatContext* context_ = nullptr;
  AVIOContext* io_ = nullptr;
  PipeOutput pipe_;
  bool headerWritten_ = false;
  int index_[2] = {-1, -1};
  std::int64_t lastDts_[2] = {AV_NOPTS_VALUE, AV_NOPTS_VALUE};
};

// The writers whose threads may still run. Qt's X11 platform ends the program with exit() when
// the connection to the X server breaks, past every owner of a writer: an exit handler then
// finishes each file (its index and length), as the end of the program's main loop does.
constexpr auto kExitGrace = std::chrono::seconds(3);
std::mutex registryMutex;
std::set<FeedWriter*>& registry() {
  static auto* writers = new std::set<FeedWriter*>;  // never destroyed: the exit handler reads it
  return *writers;
}

void finishAtExit() {
  std::lock_guard lock(registryMutex);
  for (FeedWriter* w : registry()) w->stop();
  const auto deadline = std::chrono::steady_clock::now() + kExitGrace;
  for (FeedWriter* w : registry())
    while (!w->finished() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  for (FeedWriter* w : registry()) w->joinIfFinished();
}

void registerWriter(FeedWriter* w) {
  static const bool exitHandlerInstalled = std::atexit(finishAtExit) == 0;
  (void)exitHandlerInstalled;
  std::lock_guard lock(registryMutex);
  registry().insert(w);
}

void unregisterWriter(FeedWriter* w) {
  std::lock_guard lock(registryMutex);
  registry().erase(w);
}

}  // namespace

FeedWriter::FeedWriter(std::shared_ptr<FeedSubscription> feed, Output output,
                       std::function<void(const QString&)> done)
    : feed_(std::move(feed)), output_(std::move(output)), done_(std::move(done)), thread_([this] { run(); }) {
  registerWriter(this);
}

FeedWriter::~FeedWriter() {
  unregisterWriter(this);
  stop();
  if (thread_.joinable()) thread_.join();
}

void FeedWriter::joinIfFinished() {
  if (finished_ && thread_.joinable()) thread_.join();
}

void FeedWriter::stop() {
  stop_ = true;
  feed_->close();
}

void FeedWriter::run() {
  // A transcoder that went away makes a write into its pipe fail (EPIPE); the signal that
  // comes with it is this thread's, and ignored here.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
  if (output_.fd >= 0) ::fcntl(output_.fd, F_SETFL, ::fcntl(output_.fd, F_GETFL) | O_NONBLOCK);

  QString why;
  MatroskaOut out;
  std::shared_ptr<const FeedStreams> streams;  // those the file was begun with
  std::uint64_t connection = 0;
  std::int64_t originUs = 0;                   // subtracted from the connection's timestamps
  std::int64_t lastUs = -1;                    // the newest time written
  bool open = false;
  bool awaitStart = true;                      // a connection's first packet not taken yet
  while (!stop_) {
    std::optional<FeedPacket> p = feed_->next(std::chrono::duration_cast<std::chrono::milliseconds>(kPoll));
    if (!p) continue;
    AVPacket& packet = *p->packet;
    const FeedStreams& now = *p->streams;
    const int kind = packet.stream_index;
    if (packet.pts == AV_NOPTS_VALUE) continue;
    const bool video = kind == StreamSource::kVideo;
    if (now.connection != connection) {
      if (open && !sameStream(streams->video.get(), now.video.get())) {
        why = tr("The camera's stream changed");
        break;
      }
      connection = now.connection;
      awaitStart = true;
    }
    if (awaitStart) {
      // From a key picture on (or, without picture, from the first sound).
      const bool starts = now.video ? video && (packet.flags & AV_PKT_FLAG_KEY) : !video && now.audio;
      if (!starts) continue;
      if (!open) {
        why = out.open(output_, now, packet, stop_);
        if (!why.isEmpty()) break;
        open = true;
        streams = p->streams;
      }
      const AVRational base = video ? now.videoTimeBase : now.audioTimeBase;
      originUs = av_rescale_q(packet.pts, base, AV_TIME_BASE_Q) - (lastUs < 0 ? 0 : lastUs + kGapUs);
      awaitStart = false;
    }
    // A sound the file was not begun with has no track in it.
    if (!video && !streams->audio) continue;
    const AVRational base = video ? now.videoTimeBase : now.audioTimeBase;
    const std::int64_t us = av_rescale_q(packet.pts, base, AV_TIME_BASE_Q) - originUs;
    if (us < 0) continue;  // sound from before the first picture
    lastUs = std::max(lastUs, us);
    if (const int e = out.write(packet, kind, us); e < 0) {
      if (e != AVERROR_EXIT) why = tr("Cannot write the recording: %1").arg(errorText(e));
      break;
    }
    ++packets_;
    bytes_ = std::uint64_t(std::max<std::int64_t>(0, out.bytes()));
  }
  out.close();
  if (output_.fd >= 0) ::close(output_.fd);
  finished_ = true;
  if (done_) done_(stop_ && why.isEmpty() ? QString() : why);
}

}  // namespace gw
