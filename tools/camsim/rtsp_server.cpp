#include "rtsp_server.h"

#include <string>

#include "request_head.h"

namespace gridwatch::camsim {

namespace {

struct CameraRtspClient {
  GstRTSPClient parent;
};
struct CameraRtspClientClass {
  GstRTSPClientClass parent_class;
};
struct CameraRtspServer {
  GstRTSPServer parent;
};
struct CameraRtspServerClass {
  GstRTSPServerClass parent_class;
};

GType cameraRtspClientType();

gchar* makePath(GstRTSPClient*, const GstRTSPUrl* url) {
  const std::string path = rtspPresentationPath(url->abspath ? url->abspath : "",
                                                url->query ? url->query : "");
  return g_strdup(path.c_str());
}

void clientClassInit(gpointer klass, gpointer) {
  GST_RTSP_CLIENT_CLASS(klass)->make_path_from_uri = makePath;
}

// As the server's own, but of the class above.
GstRTSPClient* createClient(GstRTSPServer* server) {
  auto* client = static_cast<GstRTSPClient*>(g_object_new(cameraRtspClientType(), nullptr));
  GObjectPtr<GstRTSPSessionPool> sessions(gst_rtsp_server_get_session_pool(server));
  GObjectPtr<GstRTSPMountPoints> mounts(gst_rtsp_server_get_mount_points(server));
  GObjectPtr<GstRTSPAuth> auth(gst_rtsp_server_get_auth(server));
  GObjectPtr<GstRTSPThreadPool> threads(gst_rtsp_server_get_thread_pool(server));
  gst_rtsp_client_set_session_pool(client, sessions.get());
  gst_rtsp_client_set_mount_points(client, mounts.get());
  gst_rtsp_client_set_content_length_limit(client, gst_rtsp_server_get_content_length_limit(server));
  gst_rtsp_client_set_auth(client, auth.get());
  gst_rtsp_client_set_thread_pool(client, threads.get());
  return client;
}

void serverClassInit(gpointer klass, gpointer) {
  GST_RTSP_SERVER_CLASS(klass)->create_client = createClient;
}

GType registerType(GType parent, const char* name, guint classSize, GClassInitFunc classInit,
                   guint instanceSize) {
  GTypeInfo info{};
  info.class_size = static_cast<guint16>(classSize);
  info.class_init = classInit;
  info.instance_size = static_cast<guint16>(instanceSize);
  return g_type_register_static(parent, name, &info, GTypeFlags(0));
}

GType cameraRtspClientType() {
  static const GType type = registerType(GST_TYPE_RTSP_CLIENT, "GridwatchCamsimRtspClient",
                                         sizeof(CameraRtspClientClass), clientClassInit,
                                         sizeof(CameraRtspClient));
  return type;
}

GType cameraRtspServerType() {
  static const GType type = registerType(GST_TYPE_RTSP_SERVER, "GridwatchCamsimRtspServer",
                                         sizeof(CameraRtspServerClass), serverClassInit,
                                         sizeof(CameraRtspServer));
  return type;
}

}  // namespace

GObjectPtr<GstRTSPServer> createRtspServer() {
  return GObjectPtr<GstRTSPServer>(
      static_cast<GstRTSPServer*>(g_object_new(cameraRtspServerType(), nullptr)));
}

}  // namespace gridwatch::camsim
