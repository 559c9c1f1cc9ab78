// GStreamer's headers first: Qt's keyword macros must not meet GLib's declarations.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/rtsp/gstrtspmessage.h>

#include "platform/video/GstRtspSource.h"

#include <QString>
#include <QUrl>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/DiagnosticLog.h"
#include "platform/HandOff.h"
#include "platform/video/PictureKinds.h"

// Fields by owner (GstRtspSource):
//  - the worker thread alone: pipeline_, source_ (the element handles), interrupt_.
//  - under mutex_, written by GStreamer's threads (pad-added and select-stream on the RTSP
//    thread, new-sample on each stream's thread, the bus handler on whichever posts), read by
//    the worker: queue_, queuedBytes_, dropUntilKey_, video_, audio_, videoLinked_, failure_,
//    pictureArrived_, sawVideo_, videoChosen_, audioChosen_, noMorePads_, failed_, ended_,
//    refused_. video_ and audio_ are set once and never changed after, so the worker may use
//    what their pointers point to without the mutex once it saw them set.
//  - set by the worker before the pipeline starts, read only after (rtspsrc's before-send on
//    its own thread): address_, credentials_.

namespace gw {
namespace {

// How long a wait sleeps between two looks at the interrupt callback (a stop, a pause, a
// deadline); a packet arriving ends the wait at once.
constexpr auto kInterruptPoll = std::chrono::milliseconds(10);

// A worker that falls this far behind drops what arrives until it caught up (at the next key
// picture): the camera's packets never pile up without bound.
constexpr std::size_t kMaxQueuedPackets = 400;
constexpr std::size_t kMaxQueuedBytes = 32u << 20;

// GStreamer's messages come from the camera's answers: bounded before they reach the log.
constexpr qsizetype kMaxMessage = 200;

struct Depayloader {
  const char* encoding;  // the RTP encoding name of the SDP
  const char* element;
  const char* caps;      // what the depayloader is asked to hand out (null: its own)
};

// Each hands a picture on once its marker-bit packet arrived. H.264 and H.265 as whole access
// units in Annex B form, parameter sets in the stream, as libavcodec takes them.
constexpr Depayloader kPictureDepayloaders[] = {
    {"MP4V-ES", "rtpmp4vdepay", nullptr},
    {"H264", "rtph264depay", "video/x-h264,stream-format=byte-stream,alignment=au"},
    {"H265", "rtph265depay", "video/x-h265,stream-format=byte-stream,alignment=au"},
    {"JPEG", "rtpjpegdepay", nullptr},
};
constexpr Depayloader kSoundDepayloaders[] = {
    {"AMR", "rtpamrdepay", nullptr},
    {"MPEG4-GENERIC", "rtpmp4gdepay", nullptr},
    {"PCMU", "rtppcmudepay", nullptr},
    {"PCMA", "rtppcmadepay", nullptr},
};

template <std::size_t N>
const Depayloader* depayloaderFor(const Depayloader (&table)[N], const char* encoding) {
  if (!encoding) return nullptr;
  for (const Depayloader& d : table) {
    if (g_ascii_strcasecmp(d.encoding, encoding) == 0) return &d;
  }
  return nullptr;
}

// Whether this machine has what the receiver needs; GStreamer is set up once per process.
bool receiverAvailable() {
  static const bool available = [] {
    if (!gst_init_check(nullptr, nullptr, nullptr)) return false;
    for (const char* name : {"rtspsrc", "appsink", "capsfilter"}) {
      GstElementFactory* factory = gst_element_factory_find(name);
      if (!factory) return false;
      gst_object_unref(factory);
    }
    return true;
  }();
  return available;
}

bool factoryExists(const char* name) {
  GstElementFactory* factory = gst_element_factory_find(name);
  if (factory) gst_object_unref(factory);
  return factory != nullptr;
}

void setExtradata(AVCodecParameters& parameters, const GstStructure* structure) {
  const GValue* value = gst_structure_get_value(structure, "codec_data");
  if (!value || !GST_VALUE_HOLDS_BUFFER(value)) return;
  GstBuffer* buffer = gst_value_get_buffer(value);
  GstMapInfo map;
  if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
  if (map.size > 0 && map.size < (1u << 20)) {
    auto* data = static_cast<uint8_t*>(av_mallocz(map.size + AV_INPUT_BUFFER_PADDING_SIZE));
    if (data) {
      std::memcpy(data, map.data, map.size);
      av_freep(&parameters.extradata);
      parameters.extradata = data;
      parameters.extradata_size = int(map.size);
    }
  }
  gst_buffer_unmap(buffer, &map);
}

// The codec parameters a depayloader's output caps describe; null for caps not known here.
ff::CodecParametersPtr parametersFromCaps(const GstCaps* caps) {
  if (!caps || gst_caps_get_size(caps) == 0) return nullptr;
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  const char* name = gst_structure_get_name(s);
  ff::CodecParametersPtr p(avcodec_parameters_alloc());
  if (!p) return nullptr;
  int mpegVersion = 0, width = 0, height = 0, rate = 0, channels = 0;
  gst_structure_get_int(s, "mpegversion", &mpegVersion);
  if (g_str_equal(name, "video/mpeg") && mpegVersion == 4) {
    p->codec_id = AV_CODEC_ID_MPEG4;
  } else if (g_str_equal(name, "video/x-h264")) {
    p->codec_id = AV_CODEC_ID_H264;
  } else if (g_str_equal(name, "video/x-h265")) {
    p->codec_id = AV_CODEC_ID_HEVC;
  } else if (g_str_equal(name, "image/jpeg")) {
    p->codec_id = AV_CODEC_ID_MJPEG;
  } else if (g_str_equal(name, "audio/AMR")) {
    p->codec_id = AV_CODEC_ID_AMR_NB;
  } else if (g_str_equal(name, "audio/mpeg") && mpegVersion == 4) {
    p->codec_id = AV_CODEC_ID_AAC;
  } else if (g_str_equal(name, "audio/x-mulaw")) {
    p->codec_id = AV_CODEC_ID_PCM_MULAW;
  } else if (g_str_equal(name, "audio/x-alaw")) {
    p->codec_id = AV_CODEC_ID_PCM_ALAW;
  } else {
    return nullptr;
  }
  p->codec_type = g_str_has_prefix(name, "audio/") ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
  if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
    if (gst_structure_get_int(s, "width", &width) && gst_structure_get_int(s, "height", &height) &&
        width > 0 && height > 0 && width <= 16384 && height <= 16384) {
      p->width = width;
      p->height = height;
    }
  } else {
    if (!gst_structure_get_int(s, "rate", &rate) || rate <= 0 || rate > 384000)
      rate = p->codec_id == AV_CODEC_ID_AMR_NB || p->codec_id == AV_CODEC_ID_PCM_MULAW ||
                     p->codec_id == AV_CODEC_ID_PCM_ALAW
                 ? 8000
                 : 0;
    if (!gst_structure_get_int(s, "channels", &channels) || channels <= 0 || channels > 8) channels = 1;
    p->sample_rate = rate;
    av_channel_layout_default(&p->ch_layout, channels);
  }
  setExtradata(*p, s);
  if (p->codec_id == AV_CODEC_ID_MPEG4 && p->width == 0) pictureSizeFromHeaders(*p);
  return p;
}

class GstRtspSource final : public StreamSource {
 public:
  explicit GstRtspSource(const AVIOInterruptCB& interrupt) : interrupt_(interrupt) {}

  ~GstRtspSource() override {
    if (pipeline_) {
      // Stops every GStreamer thread of this source (sending TEARDOWN, bounded by
      // rtspsrc's teardown timeout) before the fields they write go.
      gst_element_set_state(pipeline_, GST_STATE_NULL);
      handOffAcquire(this);  // their last callbacks are over
      GstBus* bus = gst_element_get_bus(pipeline_);
      gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
      gst_object_unref(bus);
      gst_object_unref(pipeline_);
    }
  }

  GstRtspSource(const GstRtspSource&) = delete;
  GstRtspSource& operator=(const GstRtspSource&) = delete;

  // Returns 0 once the first picture came, or a negative AVERROR.
  int start(const std::string& url, const StreamAccess& access, bool udp, RtspReceiverOpen& result);

  const AVCodecParameters* videoParameters() const override {
    std::lock_guard lock(mutex_);
    return video_.get();
  }
  AVRational videoTimeBase() const override { return {1, 1000000000}; }  // GStreamer's ns
  const AVCodecParameters* audioParameters() const override {
    std::lock_guard lock(mutex_);
    return audio_.get();
  }

  int read(AVPacket& packet) override {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!queue_.empty()) {
        ff::PacketPtr next = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= std::size_t(next->size);
        av_packet_move_ref(&packet, next.get());
        return 0;
      }
      if (failed_ || ended_) return failed_ ? AVERROR(EIO) : AVERROR_EOF;
      if (!waitOnce(lock)) return AVERROR_EXIT;
    }
  }

 private:
  // Waits for news from GStreamer's threads for at most one poll. False when the interrupt
  // callback says stop.
  bool waitOnce(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    const bool stop = interrupt_.callback(interrupt_.opaque) != 0;
    lock.lock();
    if (stop) return false;
    wake_.wait_for(lock, kInterruptPoll);
    return true;
  }

  void fail(const QString& why) {
    std::lock_guard lock(mutex_);
    if (!failed_) failure_ = why.left(kMaxMessage);
    failed_ = true;
    wake_.notify_all();
  }

  static gboolean onSelectStream(GstElement*, guint, GstCaps* caps, gpointer self);
  static void onPadAdded(GstElement*, GstPad* pad, gpointer self);
  static void onNoMorePads(GstElement*, gpointer self);
  static GstFlowReturn onSample(GstAppSink* sink, gpointer self);
  static GstBusSyncReply onMessage(GstBus*, GstMessage* message, gpointer self);
  static gboolean onBeforeSend(GstElement*, GstRTSPMessage* message, gpointer self);
  bool link(GstPad* pad, const Depayloader& depayloader, bool video);
  void take(GstSample* sample, bool video);
  void queue(const std::uint8_t* data, std::size_t size, std::int64_t pts, bool video, AVCodecID codec);

  const AVIOInterruptCB interrupt_;
  GstElement* pipeline_ = nullptr;
  GstElement* source_ = nullptr;  // owned by pipeline_

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<ff::PacketPtr> queue_;
  std::size_t queuedBytes_ = 0;
  bool dropUntilKey_ = false;
  ff::CodecParametersPtr video_;
  ff::CodecParametersPtr audio_;
  bool videoChosen_ = false;   // select-stream took a picture stream
  bool audioChosen_ = false;
  bool videoLinked_ = false;
  bool sawVideo_ = false;      // the SDP offered a picture stream (known or not)
  bool noMorePads_ = false;
  bool pictureArrived_ = false;
  bool failed_ = false;
  bool ended_ = false;
  bool refused_ = false;
  QString failure_;
  QUrl address_;          // where the camera is; set before the pipeline starts
  bool credentials_ = false;
};

// Before each SETUP: the first picture stream and the first sound stream with a depayloader
// here are received; every other stream is not set up at all.
gboolean GstRtspSource::onSelectStream(GstElement*, guint, GstCaps* caps, gpointer opaque) {
  auto* self = static_cast<GstRtspSource*>(opaque);
  const HandOffScope handOff(self);  // set up by start() before GStreamer's threads got it
  if (!caps || gst_caps_get_size(caps) == 0) return FALSE;
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  const char* media = gst_structure_get_string(s, "media");
  const char* encoding = gst_structure_get_string(s, "encoding-name");
  std::lock_guard lock(self->mutex_);
  if (media && g_str_equal(media, "video")) {
    self->sawVideo_ = true;
    const Depayloader* d = depayloaderFor(kPictureDepayloaders, encoding);
    if (self->videoChosen_ || !d || !factoryExists(d->element)) return FALSE;
    self->videoChosen_ = true;
    return TRUE;
  }
  if (media && g_str_equal(media, "audio")) {
    const Depayloader* d = depayloaderFor(kSoundDepayloaders, encoding);
    if (self->audioChosen_ || !d || !factoryExists(d->element)) return FALSE;
    self->audioChosen_ = true;
    return TRUE;
  }
  return FALSE;
}

void GstRtspSource::onPadAdded(GstElement*, GstPad* pad, gpointer opaque) {
  auto* self = static_cast<GstRtspSource*>(opaque);
  const HandOffScope handOff(self);  // set up by start() before GStreamer's threads got it
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  if (!caps) return;
  const GstStructure* s = gst_caps_get_size(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
  const char* media = s ? gst_structure_get_string(s, "media") : nullptr;
  const char* encoding = s ? gst_structure_get_string(s, "encoding-name") : nullptr;
  const bool video = media && g_str_equal(media, "video");
  const Depayloader* d = depayloaderFor(video ? kPictureDepayloaders : kSoundDepayloaders, encoding);
  if (d && !self->link(pad, *d, video)) self->fail(QStringLiteral("cannot link %1").arg(QString::fromLatin1(d->element)));
  gst_caps_unref(caps);
}

void GstRtspSource::onNoMorePads(GstElement*, gpointer opaque) {
  auto* self = static_cast<GstRtspSource*>(opaque);
  const HandOffScope handOff(self);  // set up by start() before GStreamer's threads got it
  std::lock_guard lock(self->mutex_);
  self->noMorePads_ = true;
  self->wake_.notify_all();
}

// depayloader ! [capsfilter] ! appsink, for one received stream.
bool GstRtspSource::link(GstPad* pad, const Depayloader& d, bool video) {
  GstElement* depay = gst_element_factory_make(d.element, nullptr);
  GstElement* filter = d.caps ? gst_element_factory_make("capsfilter", nullptr) : nullptr;
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  if (!depay || !sink || (d.caps && !filter)) {
    for (GstElement* e : {depay, filter, sink}) {
      if (e) gst_object_unref(e);
    }
    return false;
  }
  if (filter) {
    GstCaps* caps = gst_caps_from_string(d.caps);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
  }
  // Shown the moment it is decoded: no clock, no preroll; our own queue holds what waits.
  g_object_set(sink, "sync", FALSE, "async", FALSE, "enable-last-sample", FALSE, nullptr);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = &GstRtspSource::onSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks,
                             reinterpret_cast<gpointer>(reinterpret_cast<std::uintptr_t>(this) |
                                                        (video ? 1u : 0u)),
                             nullptr);
  gst_bin_add_many(GST_BIN(pipeline_), depay, sink, nullptr);
  if (filter) gst_bin_add(GST_BIN(pipeline_), filter);
  const bool linked = filter ? gst_element_link_many(depay, filter, sink, nullptr)
                             : gst_element_link(depay, sink);
  for (GstElement* e : {sink, filter, depay}) {
    if (e) gst_element_sync_state_with_parent(e);
  }
  GstPad* input = gst_element_get_static_pad(depay, "sink");
  const bool padLinked = gst_pad_link(pad, input) == GST_PAD_LINK_OK;
  gst_object_unref(input);
  if (video && linked && padLinked) {
    std::lock_guard lock(mutex_);
    videoLinked_ = true;
  }
  return linked && padLinked;
}

GstFlowReturn GstRtspSource::onSample(GstAppSink* sink, gpointer tagged) {
  const auto bits = reinterpret_cast<std::uintptr_t>(tagged);
  auto* self = reinterpret_cast<GstRtspSource*>(bits & ~std::uintptr_t(1));
  const HandOffScope handOff(self);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_OK;
  self->take(sample, (bits & 1u) != 0);
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

// On a stream's GStreamer thread: one whole picture (or sound frame) into the queue.
void GstRtspSource::take(GstSample* sample, bool video) {
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstMapInfo map;
  if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
  if (map.size == 0 || map.size > kMaxQueuedBytes) {
    gst_buffer_unmap(buffer, &map);
    return;
  }
  const std::int64_t pts = GST_BUFFER_PTS_IS_VALID(buffer) ? std::int64_t(GST_BUFFER_PTS(buffer))
                                                            : AV_NOPTS_VALUE;

  std::lock_guard lock(mutex_);
  ff::CodecParametersPtr& parameters = video ? video_ : audio_;
  if (!parameters) parameters = parametersFromCaps(gst_sample_get_caps(sample));
  if (!parameters) {
    gst_buffer_unmap(buffer, &map);
    return;
  }
  const AVCodecID codec = parameters->codec_id;
  const std::vector<std::size_t> starts =
      video ? pictureStarts(codec, map.data, map.size) : std::vector<std::size_t>{0};
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : map.size;
    queue(map.data + starts[i], end - starts[i], i == 0 ? pts : AV_NOPTS_VALUE, video, codec);
  }
  gst_buffer_unmap(buffer, &map);
}

// Under mutex_: one packet into the queue, unless the worker fell too far behind.
void GstRtspSource::queue(const std::uint8_t* data, std::size_t size, std::int64_t pts, bool video,
                          AVCodecID codec) {
  ff::PacketPtr packet = ff::makePacket();
  if (!packet || av_new_packet(packet.get(), int(size)) < 0) return;
  std::memcpy(packet->data, data, size);
  packet->stream_index = video ? kVideo : kAudio;
  packet->pts = pts;
  if (video && isKeyPicture(codec, packet->data, size)) packet->flags |= AV_PKT_FLAG_KEY;
  if (queue_.size() >= kMaxQueuedPackets || queuedBytes_ + size > kMaxQueuedBytes) {
    if (video) dropUntilKey_ = true;
    return;
  }
  if (video && dropUntilKey_) {
    if (!(packet->flags & AV_PKT_FLAG_KEY)) return;
    dropUntilKey_ = false;
  }
  queuedBytes_ += size;
  queue_.push_back(std::move(packet));
  if (video) pictureArrived_ = true;
  wake_.notify_all();
}

GstBusSyncReply GstRtspSource::onMessage(GstBus*, GstMessage* message, gpointer opaque) {
  auto* self = static_cast<GstRtspSource*>(opaque);
  const HandOffScope handOff(self);  // set up by start() before GStreamer's threads got it
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    if (error && error->domain == GST_RESOURCE_ERROR && error->code == GST_RESOURCE_ERROR_NOT_AUTHORIZED) {
      std::lock_guard lock(self->mutex_);
      self->refused_ = true;
    }
    self->fail(error && error->message ? QString::fromUtf8(error->message) : QStringLiteral("error"));
    if (error) g_error_free(error);
  } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
    std::lock_guard lock(self->mutex_);
    self->ended_ = true;
    self->wake_.notify_all();
  }
  return GST_BUS_DROP;
}

// Before each request rtspsrc sends: with credentials in play, a request to another address
// than the camera's (it followed a redirect) is not sent, so the credentials never go there.
gboolean GstRtspSource::onBeforeSend(GstElement*, GstRTSPMessage* message, gpointer opaque) {
  auto* self = static_cast<GstRtspSource*>(opaque);
  const HandOffScope handOff(self);  // set up by start() before GStreamer's threads got it
  if (!self->credentials_ || gst_rtsp_message_get_type(message) != GST_RTSP_MESSAGE_REQUEST)
    return TRUE;
  GstRTSPMethod method;
  const gchar* uri = nullptr;
  GstRTSPVersion version;
  if (gst_rtsp_message_parse_request(message, &method, &uri, &version) != GST_RTSP_OK || !uri)
    return TRUE;
  const QUrl target(QString::fromUtf8(uri));
  if (target.host().compare(self->address_.host(), Qt::CaseInsensitive) == 0 &&
      target.port(554) == self->address_.port(554))
    return TRUE;
  self->fail(QStringLiteral("redirected to another address; not followed with the camera's credentials"));
  return FALSE;
}

int GstRtspSource::start(const std::string& url, const StreamAccess& access, bool udp,
                         RtspReceiverOpen& result) {
  bool& unsupported = result.unsupported;
  // rtspsrc answers 401 challenges (Basic and Digest) with user-id and user-pw, which take the
  // credentials as they are; the location it may log carries none.
  address_ = QUrl(QString::fromStdString(url)).adjusted(QUrl::RemoveUserInfo);
  const QByteArray location = address_.toEncoded();
  const QByteArray user = QByteArray::fromStdString(access.userName);
  const QByteArray password = QByteArray::fromStdString(access.password);
  credentials_ = access.hasCredentials();

  pipeline_ = gst_pipeline_new(nullptr);
  source_ = gst_element_factory_make("rtspsrc", nullptr);
  if (!pipeline_ || !source_) {
    if (source_) gst_object_unref(source_);
    source_ = nullptr;
    unsupported = true;
    return AVERROR(ENOSYS);
  }
  // No jitter buffer delay: a packet goes on the moment it arrives (in order on TCP; on UDP a
  // missing packet is not waited for, the depayloader marks the damage).
  g_object_set(source_, "location", location.constData(), "latency", guint(0), "do-rtcp", TRUE,
               nullptr);
  if (!user.isEmpty()) g_object_set(source_, "user-id", user.constData(), nullptr);
  if (!password.isEmpty()) g_object_set(source_, "user-pw", password.constData(), nullptr);
  gst_util_set_object_arg(G_OBJECT(source_), "protocols", udp ? "udp" : "tcp");
  g_signal_connect(source_, "before-send", G_CALLBACK(&GstRtspSource::onBeforeSend), this);
  g_signal_connect(source_, "select-stream", G_CALLBACK(&GstRtspSource::onSelectStream), this);
  g_signal_connect(source_, "pad-added", G_CALLBACK(&GstRtspSource::onPadAdded), this);
  g_signal_connect(source_, "no-more-pads", G_CALLBACK(&GstRtspSource::onNoMorePads), this);
  gst_bin_add(GST_BIN(pipeline_), source_);
  GstBus* bus = gst_element_get_bus(pipeline_);
  gst_bus_set_sync_handler(bus, &GstRtspSource::onMessage, this, nullptr);
  gst_object_unref(bus);

  // From here GStreamer's threads call back with `this`; its hand-off goes through GLib's locks.
  handOffRelease(this);
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return AVERROR(EIO);

  std::unique_lock lock(mutex_);
  for (;;) {
    if (pictureArrived_) return 0;
    if (failed_ || ended_ || (noMorePads_ && !videoLinked_)) {
      unsupported = sawVideo_ && !videoChosen_;
      result.refused = refused_;
      if (failed_) result.failure = failure_.toStdString();
      return failed_ ? AVERROR(EIO) : AVERROR_STREAM_NOT_FOUND;
    }
    if (!waitOnce(lock)) return AVERROR_EXIT;
  }
}

}  // namespace

RtspReceiverOpen openRtspReceiver(const std::string& url, const StreamAccess& access,
                                  const AVIOInterruptCB& interrupt) {
  RtspReceiverOpen result;
  if (!receiverAvailable()) {
    result.unsupported = true;
    return result;
  }
  const bool udpFirst = access.transport == StreamAccess::Transport::Udp;
  for (const bool udp : {udpFirst, true}) {
    auto source = std::make_unique<GstRtspSource>(interrupt);
    result = RtspReceiverOpen{};
    if (source->start(url, access, udp, result) == 0) {
      result.source = std::move(source);
      return result;
    }
    // TCP preferred: a camera that would not play it is asked for RTP over UDP once.
    if (udp || access.transport != StreamAccess::Transport::PreferTcp || result.refused ||
        result.unsupported || interrupt.callback(interrupt.opaque))
      break;
  }
  // One line per attempt, whichever transports it tried.
  if (!result.failure.empty() && !result.unsupported) {
    const QString shown = redactUrl(QUrl(QString::fromStdString(url)).adjusted(QUrl::RemoveUserInfo).toString());
    logf("movie: cannot open %s: %s", qUtf8Printable(shown), result.failure.c_str());
  }
  return result;
}

}  // namespace gw
