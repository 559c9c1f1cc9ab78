/*
 * Cuts a stretch of time out of a set of recordings and joins it into one file by copying packets,
 * without decoding them. piecesBetween turns two moments into file ranges that do not overlap, and
 * copyClip has a Copier walk them in order, taking the output's streams from the first file and
 * moving each piece's times so that the clip's clock runs on. ClipExport does this on a worker
 * thread into a partial file, renames it on success and hands the outcome back through finished().
 * The worker and its owner share the atomic cancel_, which must be cleared before a new thread
 * starts.
 */
#include "recording/lookback/ClipCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <deque>
#include <string_view>

#include "media/FfmpegHandles.h"
#include "platform/DiagnosticLog.h"
#include "platform/HandOff.h"

namespace gw {
namespace {

// An MPEG program stream seeks by estimate (see media/source/FormatSource.cpp): from this much
// before the moment, so that the key picture before it is read too.
constexpr qint64 kEstimateMarginMs = 1500;
// What may wait for the clip's start: the packets from one key picture to the next.
constexpr std::size_t kMaxWaiting = 8192;
// 256 MiB. This limit and the packet count work together: many tiny packets or a few huge ones can
// each end the copy with an error instead of filling memory.
constexpr std::int64_t kMaxWaitingBytes = std::int64_t(256) << 20;

QString ffmpegError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

// avformat_free_context does not close the file behind pb, so that comes first. pb is still null
// when openOutput failed before avio_open.
struct OutputDeleter {
  void operator()(AVFormatContext* c) const {
    if (c->pb && !(c->oformat->flags & AVFMT_NOFILE)) avio_closep(&c->pb);
    avformat_free_context(c);
  }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;

bool mpegHolds(AVCodecID id) {
  return id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_MPEG2VIDEO || id == AV_CODEC_ID_MP2 ||
         id == AV_CODEC_ID_MP3 || id == AV_CODEC_ID_AC3 || id == AV_CODEC_ID_PCM_DVD;
}

class Copier {
 public:
  // The pieces, the progress function and the cancel flag are held by reference and must outlive
  // the Copier; copyClip satisfies this by running a temporary within one call. Counting each
  // piece as at least 1 ms keeps total_ above zero for the division in copyPiece.
  Copier(const std::vector<ClipPiece>& pieces, const QString& output, bool matroska,
         const std::function<void(double)>& progress, const std::atomic<bool>& cancel)
      : pieces_(pieces), output_(output), matroska_(matroska), progress_(progress), cancel_(cancel) {
    for (const ClipPiece& p : pieces_) total_ += std::max<qint64>(1, p.toMs - p.fromMs);
  }

  // Runs once per Copier. The trailer can be written only after openOutput has written the header,
  // hence the check of out_ first. Resetting out_ then closes the file before success is reported,
  // so ClipExport can rename it.
  ClipResult run() {
    if (pieces_.empty()) return fail(QObject::tr("There is no recording between the marks."));
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
      if (!copyPiece(i)) return result_;
      done_ += std::max<qint64>(1, pieces_[i].toMs - pieces_[i].fromMs);
    }
    if (!out_) return fail(QObject::tr("There is no picture between the marks."));
    const int ended = av_write_trailer(out_.get());
    if (ended < 0) return fail(QObject::tr("The clip cannot be written: %1").arg(ffmpegError(ended)));
    out_.reset();
    result_.ok = true;
    return result_;
  }

 private:
  ClipResult fail(const QString& why) {
    result_.ok = false;
    result_.error = why;
    return result_;
  }

  // Sets both the cancelled flag and an error text, so a caller that looks at ok alone still sees
  // the clip as failed.
  bool stop() {
    if (!cancel_) return false;
    result_.cancelled = true;
    fail(QObject::tr("The export was cancelled."));
    return true;
  }

  // The output is made with the first piece's streams.
  bool openOutput(const AVStream* video, const AVStream* audio) {
    AVFormatContext* raw = nullptr;
    const QByteArray path = QFile::encodeName(output_);
    if (avformat_alloc_output_context2(&raw, nullptr, matroska_ ? "matroska" : "mpeg", path.constData()) < 0 || !raw) {
      fail(QObject::tr("The clip cannot be made."));
      return false;
    }
    out_.reset(raw);
    for (const AVStream* in : {video, audio}) {
      if (!in) continue;
      if (!matroska_ && !mpegHolds(in->codecpar->codec_id)) {
        fail(QObject::tr("%1 cannot go into an MPEG file without being re-encoded; export from recordings in the "
                         "MPEG format, or name the clip .mkv.")
                 .arg(QString::fromUtf8(avcodec_get_name(in->codecpar->codec_id))));
        return false;
      }
      AVStream* s = avformat_new_stream(out_.get(), nullptr);
      if (!s || avcodec_parameters_copy(s->codecpar, in->codecpar) < 0) {
        fail(QObject::tr("The clip cannot be made."));
        return false;
      }
      // The tag belongs to the source container and may be invalid in the other one; zero lets the
      // muxer choose its own.
      s->codecpar->codec_tag = 0;
      // Only a wish: avformat_write_header may replace the time base, which is why write()
      // rescales to the output stream's value at that moment.
      s->time_base = in->time_base;
      (in == video ? outVideo_ : outAudio_) = s->index;
      (in == video ? videoCodec_ : audioCodec_) = in->codecpar->codec_id;
    }
    const int opened = avio_open(&out_->pb, path.constData(), AVIO_FLAG_WRITE);
    if (opened < 0) {
      fail(QObject::tr("The clip cannot be written to %1: %2").arg(output_, ffmpegError(opened)));
      return false;
    }
    const int header = avformat_write_header(out_.get(), nullptr);
    if (header < 0) {
      fail(QObject::tr("The clip cannot be written: %1").arg(ffmpegError(header)));
      return false;
    }
    return true;
  }

  // Copies one piece, leaving its end in outClockUs_ for the next. False means that result_
  // already holds the reason. A piece in which no starting picture is found adds nothing and still
  // returns true.
  bool copyPiece(std::size_t index) {
    const ClipPiece& piece = pieces_[index];
    const QString name = QFileInfo(piece.path).fileName();
    AVFormatContext* raw = nullptr;
    ff::Dictionary options;
    options.set("probesize", "262144");
    // The "file:" prefix keeps a path with a colon in it from being taken for a protocol name.
    if (avformat_open_input(&raw, ("file:" + QFile::encodeName(piece.path).toStdString()).c_str(), nullptr,
                            options.slot()) < 0) {
      fail(QObject::tr("The recording %1 cannot be read.").arg(name));
      return false;
    }
    ff::FormatContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
      fail(QObject::tr("The recording %1 cannot be read.").arg(name));
      return false;
    }
    const int vi = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vi < 0) {
      fail(QObject::tr("The recording %1 has no picture.").arg(name));
      return false;
    }
    // Passing vi prefers sound that belongs with the chosen picture. A negative result is no
    // error: the piece is then copied without sound.
    const int ai = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, vi, nullptr, 0);
    const AVStream* video = input->streams[vi];
    const AVStream* audio = ai >= 0 ? input->streams[ai] : nullptr;
    if (!out_) {
      if (!openOutput(video, audio)) return false;
    } else if (video->codecpar->codec_id != videoCodec_ ||
               (audio && outAudio_ >= 0 && audio->codecpar->codec_id != audioCodec_)) {
      fail(QObject::tr("The recordings between the marks are of different kinds (%1 and %2): choose marks within "
                       "recordings of one kind.")
               .arg(QString::fromUtf8(avcodec_get_name(videoCodec_)),
                    QString::fromUtf8(avcodec_get_name(video->codecpar->codec_id))));
      return false;
    }
    // start_time is in microseconds, and piece positions count from the file's start, so this
    // offset links them to the timestamps. With start_time 540000 and fromMs 10000 in an MPEG
    // file, startMs is 540, seekTo 8500, and the seek aims at 9040 ms.
    const std::int64_t startMs = input->start_time == AV_NOPTS_VALUE ? 0 : input->start_time / 1000;
    const std::string_view format = input->iformat->name;
    const bool byEstimate = format == "mpeg" || format == "mpegts";
    const qint64 seekTo = piece.fromMs - (byEstimate ? kEstimateMarginMs : 0);
    if (byEstimate && seekTo <= 0) {
      // Within the first 1500 ms there is no room for the margin, so reading restarts at byte 0.
      avformat_seek_file(input.get(), -1, 0, 0, 0, AVSEEK_FLAG_BYTE);
    } else if (seekTo > 0) {
      const std::int64_t ts = av_rescale_q(startMs + seekTo, {1, 1000}, video->time_base);
      // The upper bound equals the target, so the seek should land at or before it. Its result is
      // not needed: wherever reading resumes, the loop below selects packets by their own times.
      avformat_seek_file(input.get(), vi, INT64_MIN, ts, ts, 0);
    }
    // The clip's first piece begins with the key picture at or before its start; a piece that
    // continues the one before begins with the first key picture from its start.
    const bool first = index == 0;
    std::deque<ff::PacketPtr> waiting;  // from the latest key picture at or before the start
    std::int64_t waitingBytes = 0;
    bool haveKey = false;
    bool started = false;
    ff::PacketPtr packet = ff::makePacket();
    // Clearing shiftSet_ makes the first picture written from this piece fix the new time shift,
    // so it must happen before the waiting packets are written.
    auto begin = [&]() -> bool {
      started = true;
      shiftSet_ = false;
      for (ff::PacketPtr& p : waiting)
        if (!write(*p, *input, vi, ai)) return false;
      waiting.clear();
      return true;
    };
    for (;;) {
      if (stop()) return false;
      const int read = av_read_frame(input.get(), packet.get());
      if (read < 0) break;  // the end, or damaged data: what came so far is the piece
      const int s = packet->stream_index;
      if (s != vi && s != ai) {
        av_packet_unref(packet.get());
        continue;
      }
      const AVStream& stream = *input->streams[s];
      const std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      // A packet without any time gets -1, which can neither start nor end the piece; write()
      // drops it later.
      const qint64 atMs = ts == AV_NOPTS_VALUE ? -1 : av_rescale_q(ts, stream.time_base, {1, 1000}) - startMs;
      const bool key = s == vi && (packet->flags & AV_PKT_FLAG_KEY);
      if (!started) {
        bool now = false;
        if (first) {
          // A later key picture still before the start makes the earlier group needless. With keys
          // at 6000 and 8000 and a start at 9000, the queue is emptied at 8000, and the first
          // picture past 9000 releases it, so the clip begins at 8000.
          if (key && atMs >= 0 && atMs <= piece.fromMs) {
            waiting.clear();
            waitingBytes = 0;
            haveKey = true;
          }
          if (s == vi && atMs > piece.fromMs) {
            // Past the start: from the key picture before it, or (none read) from this one on.
            now = haveKey || key;
          } else if (haveKey) {
            waitingBytes += packet->size;
            // The clone holds a reference to the packet's data, so the packet itself can be
            // emptied and reused for the next read.
            waiting.push_back(ff::PacketPtr(av_packet_clone(packet.get())));
            if (waiting.size() > kMaxWaiting || waitingBytes > kMaxWaitingBytes) {
              fail(QObject::tr("The recording %1 has no key picture where the clip begins.").arg(name));
              return false;
            }
            av_packet_unref(packet.get());
            continue;
          }
        } else {
          now = key && atMs >= piece.fromMs;
        }
        if (!now) {
          av_packet_unref(packet.get());
          continue;
        }
        // The waiting packets go out first; the packet that triggered the start then falls through
        // and is written after them.
        if (!begin()) return false;
      }
      // A picture past the end finishes the piece, whereas sound past the end is skipped and
      // reading goes on, since pictures still within the range may be stored after it.
      if (s == vi && atMs > piece.toMs) break;
      const bool written = (s == vi || atMs <= piece.toMs) ? write(*packet, *input, vi, ai) : true;
      av_packet_unref(packet.get());
      if (!written) return false;
      if (s == vi && atMs >= 0) progress_(double(done_ + std::clamp<qint64>(atMs - piece.fromMs, 0, piece.toMs - piece.fromMs)) / double(total_));
    }
    if (!started && !waiting.empty() && !begin()) return false;  // the piece ends before its start was passed
    // The next piece starts where the last picture ended. The maximum keeps the clock from going
    // back when this piece wrote no picture.
    outClockUs_ = std::max(outClockUs_, pieceEndUs_);
    return true;
  }

  // One packet into the clip, its time moved so the clip's time runs on from the piece before.
  bool write(AVPacket& packet, const AVFormatContext& input, int vi, int ai) {
    // True means "carry on", also for a packet that was left out; false is kept for a muxer error.
    // The packet is changed in place, so it cannot be written a second time.
    const bool isVideo = packet.stream_index == vi;
    const int target = isVideo ? outVideo_ : outAudio_;
    if (target < 0 || (!isVideo && packet.stream_index != ai)) return true;
    const AVRational from = input.streams[packet.stream_index]->time_base;
    const std::int64_t ts = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    if (ts == AV_NOPTS_VALUE) return true;
    const std::int64_t atUs = av_rescale_q(ts, from, AV_TIME_BASE_Q);
    if (!shiftSet_) {
      if (!isVideo) return true;  // sound before the piece's first picture has nothing to go with
      // Places the piece's first picture at the clip's current clock. If that picture is at
      // 12000000 us and the clock at 5000000, the shift is -7000000, which is -630000 ticks in a
      // 90 kHz stream.
      shiftUs_ = outClockUs_ - atUs;
      shiftSet_ = true;
    }
    const std::int64_t shift = av_rescale_q(shiftUs_, AV_TIME_BASE_Q, from);
    if (packet.pts != AV_NOPTS_VALUE) packet.pts += shift;
    if (packet.dts != AV_NOPTS_VALUE) packet.dts += shift;
    // Sound that would fall before the clip's zero is dropped. AV_NOPTS_VALUE is the lowest 64-bit
    // number, so sound that has only a dts goes the same way.
    if (!isVideo && packet.pts < 0) return true;
    const std::int64_t endUs = atUs + shiftUs_ + av_rescale_q(std::max<std::int64_t>(packet.duration, 0), from, AV_TIME_BASE_Q);
    // Pictures can be stored out of display order, so the latest end counts, not that of the last
    // packet. Sound is left out, so a longer sound track does not delay the next piece.
    if (isVideo) pieceEndUs_ = std::max(pieceEndUs_, endUs);
    AVStream* out = out_->streams[target];
    // Must come before the order check, because rounding can make two times equal: ticks 60 and
    // 100 at 90 kHz both become 1 in milliseconds.
    av_packet_rescale_ts(&packet, from, out->time_base);
    packet.stream_index = target;
    packet.pos = -1;
    std::int64_t& last = lastDts_[isVideo ? 0 : 1];
    if (packet.dts != AV_NOPTS_VALUE) {
      if (last != AV_NOPTS_VALUE && packet.dts <= last) return true;  // out of order: dropped
      last = packet.dts;
    }
    // The muxer takes over the packet's data and may hold it back to interleave the streams;
    // av_write_trailer flushes what is left. The packet comes back blank, so the caller's unref
    // does no harm.
    const int written = av_interleaved_write_frame(out_.get(), &packet);
    if (written < 0) {
      fail(QObject::tr("The clip cannot be written: %1").arg(ffmpegError(written)));
      return false;
    }
    return true;
  }

  const std::vector<ClipPiece>& pieces_;
  const QString output_;
  const bool matroska_;
  const std::function<void(double)>& progress_;
  const std::atomic<bool>& cancel_;
  OutputPtr out_;
  int outVideo_ = -1;
  int outAudio_ = -1;
  AVCodecID videoCodec_ = AV_CODEC_ID_NONE;
  AVCodecID audioCodec_ = AV_CODEC_ID_NONE;
  // The last dts written per output stream, picture first and sound second, in the output's time
  // base. It is kept across pieces, so overlapping sound at a join is dropped too.
  std::int64_t lastDts_[2] = {AV_NOPTS_VALUE, AV_NOPTS_VALUE};
  std::int64_t shiftUs_ = 0;     // added to the piece's times (set by its first picture)
  bool shiftSet_ = false;
  std::int64_t outClockUs_ = 0;   // where the next piece begins in the clip's time
  std::int64_t pieceEndUs_ = 0;   // the end of the last picture written
  qint64 total_ = 0;
  qint64 done_ = 0;
  ClipResult result_;
};

}  // namespace

// The marks may come in either order. With recordings spanning 0 to 60 s and 50 to 110 s and marks
// at 30 and 100 s, the result is 30 to 60 s of the first and 10 to 50 s of the second. Time that
// no recording covers gets no piece, so the clip closes up over it.
std::vector<ClipPiece> piecesBetween(const std::vector<Recording>& recordings, qint64 fromMs, qint64 toMs) {
  std::vector<Recording> sorted;
  for (const Recording& r : recordings)
    if (r.playable() && r.durationMs > 0) sorted.push_back(r);
  std::sort(sorted.begin(), sorted.end(), [](const Recording& a, const Recording& b) { return a.startMs < b.startMs; });
  std::vector<ClipPiece> pieces;
  qint64 cursor = std::min(fromMs, toMs);
  const qint64 end = std::max(fromMs, toMs);
  for (const Recording& r : sorted) {
    if (cursor >= end) break;
    if (r.endMs() <= cursor || r.startMs >= end) continue;
    const qint64 a = std::max(cursor, r.startMs), b = std::min(end, r.endMs());
    if (b <= a) continue;
    pieces.push_back({r.path, a - r.startMs, b - r.startMs, r.size});
    cursor = b;
  }
  return pieces;
}

ClipResult copyClip(const std::vector<ClipPiece>& pieces, const QString& outputPath, bool matroska,
                    const std::function<void(double)>& progress, const std::atomic<bool>& cancel) {
  return Copier(pieces, outputPath, matroska, progress, cancel).run();
}

ClipExport::ClipExport(QObject* parent) : QObject(parent) { qRegisterMetaType<gw::ClipResult>(); }

ClipExport::~ClipExport() {
  cancel_ = true;
  join();
}

void ClipExport::join() {
  // Assigning to or destroying a std::thread that is still joinable ends the program, so start()
  // and the destructor both come through here.
  if (thread_.joinable()) thread_.join();
}

// True means that finished() reports the outcome. For an existing target without `replace` it is
// emitted before start() returns, with no thread begun.
bool ClipExport::start(std::vector<ClipPiece> pieces, const QString& target, bool matroska, bool replace) {
  if (running_) return false;
  join();  // the last one has reported; its thread is done
  if (QFileInfo::exists(target) && !replace) {
    emit finished({false, false, tr("%1 exists already; it was not replaced.").arg(target)}, target);
    return true;
  }
  running_ = true;
  cancel_ = false;
  const QFileInfo where(target);
  // Beside the target, so that taking its name is a rename within one file system.
  const QString partial = where.dir().filePath(QStringLiteral(".%1.partial").arg(where.fileName()));
  thread_ = std::thread([this, pieces = std::move(pieces), target, partial, matroska, replace] {
    auto report = [this](double f) {
      invokeHandedOver(this, [this, f] { emit progress(f); });
    };
    ClipResult result = copyClip(pieces, partial, matroska, report, cancel_);
    if (result.ok) {
      // Taken only now, and never over a file that came meanwhile and was not agreed to.
      const bool clash = QFileInfo::exists(target) && !replace;
      // QFile::rename refuses an existing name, so an agreed replacement is removed first. A clash
      // ends the condition at once, leaving the target untouched.
      if (clash || (replace && QFileInfo::exists(target) && !QFile::remove(target)) || !QFile::rename(partial, target)) {
        result.ok = false;
        result.error = clash ? tr("%1 exists already; it was not replaced.").arg(target)
                             : tr("The clip cannot be saved as %1.").arg(target);
      }
    }
    // copyClip has returned, so its Copier is gone and the file is closed before it is deleted.
    if (!result.ok) QFile::remove(partial);
    invokeHandedOver(this, [this, result, target] {
      running_ = false;
      emit finished(result, target);
    });
  });
  return true;
}

// Only raises the flag; finished() still follows. Once the last packet has been read, a cancel no
// longer changes the result.
void ClipExport::cancel() { cancel_ = true; }

}  // namespace gw
