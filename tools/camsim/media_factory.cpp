#include "media_factory.h"

#include <gst/video/video.h>

#include <mutex>
#include <memory>

#include "stamp/send_timestamp.h"

namespace gw::camsim {

namespace {

std::string videoEncoder(const MediaSettings& s) {
  const std::string gop = std::to_string(s.gop > 0 ? s.gop : s.fps);
  const std::string kbps = std::to_string(s.bitrateKbps);
  const std::string bframes = std::to_string(s.bframes);
  // As cameras do: no B-frames and no look-ahead, so every frame leaves the encoder as soon
  // as it is coded, and a fixed key-frame interval (no extra key frames at scene cuts). The
  // parameter sets go out in-band before every key frame, so a client may join at any one.
  switch (s.codec) {
    case VideoCodec::Mpeg4:
      // max-ptime=0: each picture leaves in packets of its own at once; by default the
      // payloader held small pictures back to fill a packet with two or three of them.
      return "avenc_mpeg4 name=venc bitrate=" + kbps + "000 gop-size=" + gop +
             " max-bframes=0 threads=1 ! rtpmp4vpay name=pay0 pt=96 config-interval=1 max-ptime=0";
    case VideoCodec::H264:
      // With B-frames (--bframes) the zero-latency tuning goes: it would switch them off.
      return "x264enc name=venc " + std::string(s.bframes > 0 ? "" : "tune=zerolatency ") +
             "speed-preset=ultrafast threads=1 bframes=" + bframes +
             // The ultrafast preset turns B-frames off; its options come after the properties.
             " option-string=scenecut=0:bframes=" + bframes + ":b-adapt=0 bitrate=" + kbps + " key-int-max=" + gop +
             // The payloader would settle for the baseline profile, which has no B-frames.
             (s.bframes > 0 ? " ! video/x-h264,profile=main" : "") + " ! rtph264pay name=pay0 pt=96 config-interval=-1";
    case VideoCodec::H265:
      // One thread, no pool: x265 would otherwise start a worker per core for each camera.
      return "x265enc name=venc " + std::string(s.bframes > 0 ? "" : "tune=zerolatency ") +
             "speed-preset=ultrafast log-level=error "
             "option-string=bframes=" + bframes + ":scenecut=0:pools=none:frame-threads=1 bitrate=" + kbps +
             " key-int-max=" + gop + " ! rtph265pay name=pay0 pt=96 config-interval=-1";
    case VideoCodec::Mjpeg:
      // Every picture is a key frame; the quality sets the size, not a bit rate.
      return "jpegenc name=venc quality=80 ! rtpjpegpay name=pay0 pt=26";
    case VideoCodec::None:
      break;
  }
  return {};
}

// `pay`: the payloader's name, which is the track's number (pay0 is the first track).
std::string audioBranch(AudioCodec codec, const std::string& pay) {
  const std::string tone = "audiotestsrc name=asrc is-live=true wave=sine volume=0.3 ";
  // 160 samples are one 20 ms frame at 8 kHz.
  const std::string narrow = "samplesperbuffer=160 ! audio/x-raw,rate=8000,channels=1 ! ";
  switch (codec) {
    case AudioCodec::Amr:
      return tone + narrow + "amrnbenc ! rtpamrpay name=" + pay + " pt=97";
    case AudioCodec::Aac:
      // 1024 samples are one AAC frame.
      return tone + "samplesperbuffer=1024 ! audio/x-raw,rate=16000,channels=1 ! "
                    "voaacenc bitrate=32000 ! rtpmp4gpay name=" + pay + " pt=97";
    case AudioCodec::Pcmu:
      return tone + narrow + "mulawenc ! rtppcmupay name=" + pay + " pt=0";
    case AudioCodec::Pcma:
      return tone + narrow + "alawenc ! rtppcmapay name=" + pay + " pt=8";
    case AudioCodec::Opus:
      // 960 samples are one 20 ms Opus frame at 48 kHz.
      return tone + "samplesperbuffer=960 ! audio/x-raw,rate=48000,channels=1 ! "
                    "opusenc bitrate=32000 ! rtpopuspay name=" + pay + " pt=97";
    case AudioCodec::None:
      return {};
  }
  return {};
}

std::string launchDescription(const MediaSettings& s) {
  // Sound alone: its payloader is the first track's.
  if (s.codec == VideoCodec::None) return "( " + audioBranch(s.audio, "pay0") + " )";
  const std::string video =
      "videotestsrc name=vsrc is-live=true ! video/x-raw,format=I420,width=" +
      std::to_string(s.width) + ",height=" + std::to_string(s.height) + ",framerate=" +
      std::to_string(s.fps) +
      "/1 ! clockoverlay name=overlay halignment=left valignment=" + std::string(s.stampAtTop ? "bottom" : "top") +
      " shaded-background=true "
      "font-desc=\"Sans Bold 16\" time-format=\"%H:%M:%S\" ! " + videoEncoder(s);
  return "( " + video + " " + audioBranch(s.audio, "pay1") + " )";
}

std::int64_t wallClockMs() { return g_get_real_time() / 1000; }

// What the frame probe draws with: the scene's drawing state and the edge of the stamp strip.
struct FrameDrawing {
  SceneDrawer scene;
  StampEdge stampEdge;
};

FrameDrawing& frameDrawing(gpointer data);
void sceneDrawn(gpointer data);

// Draws the scene (the still picture, noise, the crossing object, the light) and the send
// timestamp into each raw frame as the source pushes it.
GstPadProbeReturn stampFrame(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
  GstBuffer* buffer = gst_buffer_make_writable(gst_pad_probe_info_get_buffer(info));
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  GstCaps* caps = gst_pad_get_current_caps(pad);
  if (!caps) return GST_PAD_PROBE_OK;
  GstVideoInfo videoInfo;
  const bool known = gst_video_info_from_caps(&videoInfo, caps);
  gst_caps_unref(caps);
  GstVideoFrame frame;
  if (!known || !gst_video_frame_map(&frame, &videoInfo, buffer, GST_MAP_WRITE))
    return GST_PAD_PROBE_OK;
  FrameDrawing& drawing = frameDrawing(data);
  drawing.scene.draw(static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                         GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0),
                         static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 1)),
                         static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 2)),
                         GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 1), GST_VIDEO_FRAME_WIDTH(&frame),
                         GST_VIDEO_FRAME_HEIGHT(&frame));
  sceneDrawn(data);
  drawSendTimestamp(static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                    GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0),
                    static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 1)),
                    static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 2)),
                    GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 1), GST_VIDEO_FRAME_WIDTH(&frame),
                    GST_VIDEO_FRAME_HEIGHT(&frame), wallClockMs(),
                    drawing.stampEdge);
  gst_video_frame_unmap(&frame);
  return GST_PAD_PROBE_OK;
}

// A camera cannot seek. Saying so keeps the server from answering a PLAY's "Range: npt=0-"
// with a flushing seek, after which the libav encoder refuses every frame ("pts <= last").
GstPadProbeReturn refuseSeeking(GstPad*, GstPadProbeInfo* info, gpointer) {
  GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
  if (GST_QUERY_TYPE(query) != GST_QUERY_SEEKING) return GST_PAD_PROBE_OK;
  GstFormat format;
  gst_query_parse_seeking(query, &format, nullptr, nullptr, nullptr);
  gst_query_set_seeking(query, format, FALSE, 0, -1);
  return GST_PAD_PROBE_HANDLED;
}

// The libav MPEG-4 encoder of this GStreamer puts out a segment shifted by 1000 hours and
// buffers with a bogus timestamp (2^63 ns), which leaves the payloader with one RTP timestamp
// for every frame. It has no B-frames and no delay here, so each buffer it puts out is the
// frame that went in last: the input's segment and that frame's timestamp are put back.
struct EncoderInput {
  std::mutex lock;
  GstSegment segment;
  bool haveSegment = false;
  GstClockTime pts = GST_CLOCK_TIME_NONE;
};
using SharedEncoderInput = std::shared_ptr<EncoderInput>;

// The probes' data is made on the main loop and reaches GStreamer's streaming threads through
// GLib's locks, which ThreadSanitizer cannot see; these mark that hand-off for it.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
void handOffRelease(void* data) { __tsan_release(data); }
void handOffAcquire(void* data) { __tsan_acquire(data); }
#else
void handOffRelease(void*) {}
void handOffAcquire(void*) {}
#endif

SharedEncoderInput* handedOver(const SharedEncoderInput& input) {
  auto* data = new SharedEncoderInput(input);
  handOffRelease(data);
  return data;
}

EncoderInput& encoderInput(gpointer data) {
  handOffAcquire(data);
  return **static_cast<SharedEncoderInput*>(data);
}

GstPadProbeReturn noteEncoderInput(GstPad*, GstPadProbeInfo* info, gpointer data) {
  EncoderInput& input = encoderInput(data);
  std::lock_guard guard(input.lock);
  if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
    input.pts = GST_BUFFER_PTS(gst_pad_probe_info_get_buffer(info));
  } else if (GstEvent* event = gst_pad_probe_info_get_event(info);
             event && GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    gst_segment_copy_into(segment, &input.segment);
    input.haveSegment = true;
  }
  return GST_PAD_PROBE_OK;
}

GstPadProbeReturn restoreEncoderOutput(GstPad*, GstPadProbeInfo* info, gpointer data) {
  EncoderInput& input = encoderInput(data);
  std::lock_guard guard(input.lock);
  if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
    GstBuffer* buffer = gst_buffer_make_writable(gst_pad_probe_info_get_buffer(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GST_BUFFER_PTS(buffer) = GST_BUFFER_DTS(buffer) = input.pts;
  } else if (GstEvent* event = gst_pad_probe_info_get_event(info);
             event && GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT && input.haveSegment) {
    GstEvent* replacement = gst_event_new_segment(&input.segment);
    gst_event_set_seqnum(replacement, gst_event_get_seqnum(event));
    gst_event_unref(event);
    GST_PAD_PROBE_INFO_DATA(info) = replacement;
  }
  return GST_PAD_PROBE_OK;
}

void deleteSharedEncoderInput(gpointer data) { delete static_cast<SharedEncoderInput*>(data); }

FrameDrawing* handedOver(FrameDrawing* drawing) {
  handOffRelease(drawing);
  return drawing;
}

FrameDrawing& frameDrawing(gpointer data) {
  handOffAcquire(data);
  return *static_cast<FrameDrawing*>(data);
}

// The streaming thread that drew last hands the drawer (and the scene's controls it reads) on
// to whichever thread removes the probe.
void sceneDrawn(gpointer data) { handOffRelease(data); }

void deleteSceneDrawer(gpointer data) {
  handOffAcquire(data);
  delete static_cast<FrameDrawing*>(data);
}

void addPadProbe(GstBin* bin, const char* element, const char* pad, GstPadProbeType type,
                 GstPadProbeCallback callback, gpointer data = nullptr,
                 GDestroyNotify destroy = nullptr) {
  GObjectPtr<GstElement> e(gst_bin_get_by_name(bin, element));
  GObjectPtr<GstPad> p(e ? gst_element_get_static_pad(e.get(), pad) : nullptr);
  if (p)
    gst_pad_add_probe(p.get(), type, callback, data, destroy);
  else if (destroy)
    destroy(data);
}

// The end of the stream, at its sources: each encoder finishes, each payloader ends its track
// and the RTP session says BYE to every client.
gboolean endStream(gpointer data) {
  gst_element_send_event(static_cast<GstElement*>(data), gst_event_new_eos());
  return G_SOURCE_REMOVE;
}

void configureMedia(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer data) {
  const auto* settings = static_cast<const MediaSettings*>(data);
  GObjectPtr<GstElement> element(gst_rtsp_media_get_element(media));
  GstBin* bin = GST_BIN(element.get());
  if (GObjectPtr<GstElement> overlay{gst_bin_get_by_name(bin, "overlay")})
    g_object_set(overlay.get(), "text", settings->cameraName.c_str(), nullptr);
  if (GObjectPtr<GstElement> source{gst_bin_get_by_name(bin, "vsrc")}) {
    gst_util_set_object_arg(G_OBJECT(source.get()), "pattern", settings->pattern.c_str());
    g_object_set(source.get(), "foreground-color", settings->background, nullptr);
  }
  if (GObjectPtr<GstElement> tone{gst_bin_get_by_name(bin, "asrc")})
    g_object_set(tone.get(), "freq", static_cast<gdouble>(settings->toneHz), nullptr);
  addPadProbe(bin, "vsrc", "src", GST_PAD_PROBE_TYPE_BUFFER, stampFrame,
              handedOver(new FrameDrawing{SceneDrawer(settings->scene),
                                          settings->stampAtTop ? StampEdge::Top : StampEdge::Bottom}),
              deleteSceneDrawer);
  addPadProbe(bin, "pay0", "src", GST_PAD_PROBE_TYPE_QUERY_UPSTREAM, refuseSeeking);
  if (settings->codec == VideoCodec::Mpeg4) {
    const auto input = std::make_shared<EncoderInput>();
    gst_segment_init(&input->segment, GST_FORMAT_TIME);
    const auto types = GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM);
    addPadProbe(bin, "venc", "sink", types, noteEncoderInput, handedOver(input),
                deleteSharedEncoderInput);
    addPadProbe(bin, "venc", "src", types, restoreEncoderOutput, handedOver(input),
                deleteSharedEncoderInput);
  }
  addPadProbe(bin, "pay1", "src", GST_PAD_PROBE_TYPE_QUERY_UPSTREAM, refuseSeeking);
  if (settings->endAfterSeconds > 0)
    g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, guint(settings->endAfterSeconds), endStream,
                               g_object_ref(element.get()), g_object_unref);
}

void deleteSettings(gpointer data, GClosure*) { delete static_cast<MediaSettings*>(data); }

}  // namespace

bool isKnownPattern(const std::string& name) {
  GObjectPtr<GstElement> source(gst_element_factory_make("videotestsrc", nullptr));
  if (!source) return false;
  GParamSpec* property = g_object_class_find_property(G_OBJECT_GET_CLASS(source.get()), "pattern");
  if (!property || !G_IS_PARAM_SPEC_ENUM(property)) return false;
  GEnumClass* enumClass = G_PARAM_SPEC_ENUM(property)->enum_class;
  return g_enum_get_value_by_nick(enumClass, name.c_str()) != nullptr;
}

GObjectPtr<GstRTSPMediaFactory> createMediaFactory(const MediaSettings& settings) {
  GObjectPtr<GstRTSPMediaFactory> factory(gst_rtsp_media_factory_new());
  gst_rtsp_media_factory_set_launch(factory.get(), launchDescription(settings).c_str());
  gst_rtsp_media_factory_set_shared(factory.get(), TRUE);
  auto protocols = GstRTSPLowerTrans(0);
  if (settings.transport != Transport::Tcp)
    protocols = GstRTSPLowerTrans(protocols | GST_RTSP_LOWER_TRANS_UDP);
  if (settings.transport != Transport::Udp)
    protocols = GstRTSPLowerTrans(protocols | GST_RTSP_LOWER_TRANS_TCP);
  gst_rtsp_media_factory_set_protocols(factory.get(), protocols);
  g_signal_connect_data(factory.get(), "media-configure", G_CALLBACK(configureMedia),
                        new MediaSettings(settings), deleteSettings, GConnectFlags(0));
  return factory;
}

}  // namespace gw::camsim
