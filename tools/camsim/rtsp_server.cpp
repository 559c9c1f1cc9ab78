#include "rtsp_server.h"

#include <string>

#include "request_head.h"

namespace gw::camsim {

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

gboolean releaseClient(gpointer client) {
  g_object_unref(client);
  return G_SOURCE_REMOVE;
}

// When a streaming thread fails to send interleaved data to a peer that went away, the
// server's library queues gst_rtsp_client_close on the main loop with a bare pointer to the
// client. If the peer's hang-up is seen first, that call ran on a freed client; otherwise it
// dropped the last reference inside itself, freeing the client with its own lock held
// (abort in g_mutex_clear). A closed client is therefore kept until the main loop has run
// every close queued for it: those are default-idle sources, this one runs after them, and no
// new one is queued once the client has closed (it then has nothing to send with).
void keepClosedClient(GstRTSPClient* client, gpointer) {
  g_idle_add_full(G_PRIORITY_LOW, releaseClient, g_object_ref(client), nullptr);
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
  g_signal_connect(client, "closed", G_CALLBACK(keepClosedClient), nullptr);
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

}  // namespace gw::camsim
