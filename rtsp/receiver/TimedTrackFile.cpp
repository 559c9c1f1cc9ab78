/*
 * Muxes the frames of one track into Matroska through libavformat. write() drops pictures until a
 * key picture comes; that one makes begin() complete the codec parameters, open the muxer and
 * write the header. Each frame then gets a decoding time from DecodeStamps and is rescaled to the
 * muxer's time base, while writeBytes() and seekTo() carry the muxer's output to the FILE. The
 * first failure stays in error_ and stops further frames, and finish() still closes the file after
 * one.
 */
#include "rtsp/receiver/TimedTrackFile.h"

#include "media/decode/KeyPicture.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace gw::rtsp {

namespace {

constexpr int kIoBufferSize = 64 << 10;
// Parameter sets are a few dozen bytes; a picture whose would be more is not taken as one.
constexpr std::size_t kMaxParameterSets = 64u << 10;

// Where the next start code (00 00 01) begins at or after `from`; `size` when there is none.
std::size_t nextStartCode(const std::uint8_t* data, std::size_t size, std::size_t from) {
  for (std::size_t i = from; i + 3 <= size; ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
  return size;
}

// The unit type is the low five bits of an H.264 header byte (0x67 gives 7, the SPS) but bits 1 to
// 6 of an H.265 one (0x40 gives 32, the VPS). Anything but H.264 is read as H.265, so the caller
// has to rule out other codecs first.
bool isParameterSet(AVCodecID codec, std::uint8_t header) {
  if (codec == AV_CODEC_ID_H264) {
    const int type = header & 0x1f;
    return type == 7 || type == 8;
  }
  const int type = (header >> 1) & 0x3f;
  return type >= 32 && type <= 34;
}

void putLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// Whether libavcodec's decoder takes the parameter sets. The Matroska writer reads them again
// for its codec record, and its H.265 reader loops as often as a count read off the data says
// (a hostile set held the thread for over a minute); the decoder bounds every such count and
// refuses what breaks them, so only sets it took reach the writer.
bool decoderTakes(const AVCodecParameters& p) {
  if (p.extradata_size == 0 || (p.codec_id != AV_CODEC_ID_H264 && p.codec_id != AV_CODEC_ID_HEVC)) return true;
  const AVCodec* decoder = avcodec_find_decoder(p.codec_id);
  ff::CodecContextPtr context(avcodec_alloc_context3(decoder));
  if (decoder == nullptr || !context || avcodec_parameters_to_context(context.get(), &p) < 0) return false;
  context->thread_count = 1;
  context->err_recognition |= AV_EF_EXPLODE;
  return avcodec_open2(context.get(), decoder, nullptr) >= 0;
}

}  // namespace

std::int64_t RtpTimeline::extend(std::uint32_t timestamp) {
  // The subtraction wraps in 32 bits and the signed cast picks the nearer way: 0xFFFFFF00 to
  // 0x00000100 is +512, a timestamp 3000 lower is -3000. The first call returns 0.
  if (last_) extended_ += std::int32_t(timestamp - *last_);
  last_ = timestamp;
  return extended_;
}

DecodeStamps::Stamps DecodeStamps::next(std::int64_t pts) {
  recent_.push_back(pts);
  if (recent_.size() > kWindow) recent_.pop_front();
  // For pictures 3000 ticks apart from 0, the first eight get decoding time 0; the ninth pushes
  // the 0 out of the window and gets 3000. If a picture at 100 follows a decoding time of 200,
  // both its stamps become 200.
  std::int64_t dts = *std::min_element(recent_.begin(), recent_.end());
  if (lastDts_) dts = std::max(dts, *lastDts_);
  lastDts_ = dts;
  return {std::max(pts, dts), dts};
}

std::vector<std::uint8_t> inBandParameterSets(AVCodecID codec, const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> sets;
  if (data == nullptr || (codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_HEVC)) return sets;
  // The search also matches the last three bytes of a four-byte start code: in 00 00 00 01 67 it
  // stops at index 1, and the unit begins at 4.
  for (std::size_t at = nextStartCode(data, size, 0); at < size;) {
    const std::size_t begin = at + 3;
    const std::size_t next = nextStartCode(data, size, begin);
    std::size_t end = next;
    // A four-byte start code's leading zero belongs to the next unit, not to this one.
    while (end > begin && next < size && data[end - 1] == 0) --end;
    if (end > begin && isParameterSet(codec, data[begin])) {
      // Past the limit the result is empty, not the sets gathered so far, so a caller never gets a
      // partial group.
      if (sets.size() + 4 + (end - begin) > kMaxParameterSets) return {};
      sets.insert(sets.end(), {0, 0, 0, 1});
      sets.insert(sets.end(), data + begin, data + end);
    }
    at = next;
  }
  return sets;
}

std::vector<std::uint8_t> opusHead(unsigned channels) {
  // Family 0 allows one or two channels, so 0 becomes 1 and 6 becomes 2. The finished header is 19
  // bytes long.
  std::vector<std::uint8_t> head{'O', 'p', 'u', 's', 'H', 'e', 'a', 'd', 1, std::uint8_t(std::clamp(channels, 1u, 2u))};
  putLittleEndian(head, 0, 2);      // pre-skip: the sender's is not known
  putLittleEndian(head, 48000, 4);  // the input rate, for information
  putLittleEndian(head, 0, 2);      // output gain
  head.push_back(0);                // mapping family 0: mono or stereo
  return head;
}

void TimedTrackFile::IoDeleter::operator()(AVIOContext* io) const {
  // avio_context_free() leaves the buffer alone, and libavformat may have replaced the one begin()
  // allocated, so the context's current pointer is the one to free.
  av_freep(&io->buffer);
  avio_context_free(&io);
}

TimedTrackFile::TimedTrackFile(FILE* file, ff::CodecParametersPtr parameters, AVRational timeBase)
    : file_(file), parameters_(std::move(parameters)), timeBase_(timeBase) {}

TimedTrackFile::~TimedTrackFile() { finish(); }

bool TimedTrackFile::fail(const std::string& what, int averror) {
  // Only the first failure is recorded, since later ones tend to follow from it. The constant
  // false lets callers return the result directly.
  if (error_.empty()) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    error_ = what + ": " + text;
  }
  return false;
}

int TimedTrackFile::writeBytes(void* opaque, std::uint8_t* data, int size) {
  auto* self = static_cast<TimedTrackFile*>(opaque);
  if (std::fwrite(data, 1, std::size_t(size), self->file_) != std::size_t(size)) {
    // Lets write() tell a failing file from a frame the muxer refused.
    self->writeFailed_ = true;
    return AVERROR(errno ? errno : EIO);
  }
  return size;
}

std::int64_t TimedTrackFile::seekTo(void* opaque, std::int64_t offset, int whence) {
  auto* self = static_cast<TimedTrackFile*>(opaque);
  if (std::fflush(self->file_) != 0) return AVERROR(errno);
  // A size query must not move the file: the position is saved, the end measured and the position
  // restored, or the muxer's next bytes would land in the wrong place.
  if (whence == AVSEEK_SIZE) {
    const off_t here = ftello(self->file_);
    if (here < 0 || fseeko(self->file_, 0, SEEK_END) != 0) return AVERROR(errno);
    const off_t size = ftello(self->file_);
    if (fseeko(self->file_, here, SEEK_SET) != 0) return AVERROR(errno);
    return size;
  }
  if (fseeko(self->file_, off_t(offset), whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
  return ftello(self->file_);
}

bool TimedTrackFile::begin(const AVPacket& packet) {
  // Set before anything can fail, so the header is attempted once; a failure leaves error_ set,
  // which turns later frames away.
  begun_ = true;
  if (parameters_->extradata_size == 0) {
    const auto sets = inBandParameterSets(parameters_->codec_id, packet.data, std::size_t(packet.size));
    if (!sets.empty()) {
      // libavcodec expects extradata from its own allocator, followed by zeroed padding that its
      // bit readers may run into.
      parameters_->extradata = static_cast<std::uint8_t*>(av_mallocz(sets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
      if (parameters_->extradata) {
        std::memcpy(parameters_->extradata, sets.data(), sets.size());
        parameters_->extradata_size = int(sets.size());
      }
    }
  }
  if (!decoderTakes(*parameters_)) return fail("its parameter sets", AVERROR_INVALIDDATA);
  // Matroska wants a picture track's size.
  if (parameters_->codec_type == AVMEDIA_TYPE_VIDEO && (parameters_->width <= 0 || parameters_->height <= 0))
    sizeFromParser(*parameters_, packet.data, packet.size);
  AVFormatContext* raw = nullptr;
  int result = avformat_alloc_output_context2(&raw, nullptr, "matroska", nullptr);
  if (result < 0) return fail("no Matroska writer", result);
  context_.reset(raw);
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (buffer == nullptr) return fail("no memory", AVERROR(ENOMEM));
  io_.reset(avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, writeBytes, seekTo));
  if (!io_) {
    // No context owns the buffer yet, so no deleter would free it.
    av_free(buffer);
    return fail("no memory", AVERROR(ENOMEM));
  }
  context_->pb = io_.get();
  context_->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVStream* stream = avformat_new_stream(context_.get(), nullptr);
  if (stream == nullptr) return fail("no track", AVERROR(ENOMEM));
  if ((result = avcodec_parameters_copy(stream->codecpar, parameters_.get())) < 0) return fail("parameters", result);
  stream->time_base = timeBase_;
  // The muxer may replace the stream's time base here, which is why write() rescales against the
  // stream's value and not timeBase_.
  if ((result = avformat_write_header(context_.get(), nullptr)) < 0) return fail("header", result);
  return true;
}

bool TimedTrackFile::write(const std::uint8_t* data, std::size_t size, std::int64_t pts, bool key) {
  // An empty or oversized frame is skipped without counting as a failure; the packet size has to
  // fit an int.
  if (finished_ || !error_.empty() || size == 0 || size > std::size_t(INT32_MAX)) return error_.empty();
  if (!begun_ && !key) return true;  // nothing decodes a picture before the first key picture
  ff::PacketPtr packet = ff::makePacket();
  if (!packet || av_new_packet(packet.get(), int(size)) < 0) return fail("no memory", AVERROR(ENOMEM));
  std::memcpy(packet->data, data, size);
  if (!begun_ && !begin(*packet)) return false;
  // Taken only after begin() has succeeded, so skipped pictures never enter the reordering window.
  const DecodeStamps::Stamps stamps = stamps_.next(pts);
  packet->pts = stamps.pts;
  packet->dts = stamps.dts;
  packet->stream_index = 0;
  if (key) packet->flags |= AV_PKT_FLAG_KEY;
  // In a millisecond time base, for example, 3000 ticks of 1/90000 become 33.
  av_packet_rescale_ts(packet.get(), timeBase_, context_->streams[0]->time_base);
  const int result = av_write_frame(context_.get(), packet.get());
  if (result < 0) return fail(writeFailed_ ? "writing the file" : "a frame refused", result);
  ++frames_;
  return true;
}

bool TimedTrackFile::finish() {
  if (finished_) return error_.empty();
  finished_ = true;
  // A trailer is valid only after a header was written; a file that never began, or has failed, is
  // just closed.
  if (begun_ && context_ && error_.empty()) {
    const int result = av_write_trailer(context_.get());
    if (result < 0) fail("the end of the file", result);
  }
  if (io_) avio_flush(io_.get());
  context_.reset();
  io_.reset();
  // Buffered bytes may reach the disk only now, so a full disk can first show up here.
  if (std::fclose(file_) != 0 && error_.empty()) fail("closing the file", AVERROR(errno));
  file_ = nullptr;
  return error_.empty();
}

}  // namespace gw::rtsp
