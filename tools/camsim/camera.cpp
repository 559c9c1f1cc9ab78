/*
 * Puts an RTSP server and an HTTP endpoint behind one TCP port: the listener passes on a socket
 * with the bytes it has read, and the callback it picks decides the side. Opening builds the
 * listener, the server, the media factories and the credentials in that order, and mounts the
 * stream last. Stopping and starting the stream just unmounts and remounts factories that the
 * camera keeps. Client counts come from walking the server's clients, their sessions and the media
 * in them.
 */
#include "camera.h"

#include "rtsp_server.h"

namespace gw::camsim {

namespace {

GstRTSPFilterResult removeClient(GstRTSPServer*, GstRTSPClient*, gpointer) {
  return GST_RTSP_FILTER_REMOVE;
}

// Whether a session plays the presentation at a mount path (exactly that path).
struct MountQuery {
  // Borrowed from the caller, so the string must outlive the filter call.
  const std::string* mount;
  bool found = false;
};

GstRTSPFilterResult findMountInSession(GstRTSPSession*, GstRTSPSessionMedia* media, gpointer data) {
  auto* query = static_cast<MountQuery*>(data);
  gint matched = 0;
  // The library also accepts a session path that is just a leading part of the mount and reports
  // its length. A session at "/live" checked against "/live/sub" gives matched 5, not 9, and is
  // not counted.
  if (gst_rtsp_session_media_matches(media, query->mount->c_str(), &matched) &&
      matched == static_cast<gint>(query->mount->size()))
    query->found = true;
  return GST_RTSP_FILTER_KEEP;
}

// Nothing resets found, so one hit in one session is enough for the client.
GstRTSPFilterResult findMountInClient(GstRTSPClient*, GstRTSPSession* session, gpointer data) {
  gst_rtsp_session_filter(session, findMountInSession, data);
  return GST_RTSP_FILTER_KEEP;
}

GstRTSPFilterResult countClientOfMount(GstRTSPServer*, GstRTSPClient* client, gpointer data) {
  auto* count = static_cast<std::pair<const std::string*, std::size_t>*>(data);
  // A fresh query per client, so a hit does not carry over to the next one and a client with
  // several matching sessions counts once.
  MountQuery query{count->first};
  gst_rtsp_client_session_filter(client, findMountInClient, &query);
  if (query.found) ++count->second;
  return GST_RTSP_FILTER_KEEP;
}

// With --rtsp-auth, only the camera's user may see and play the presentation.
void requireCredentials(GstRTSPServer* server, std::initializer_list<GstRTSPMediaFactory*> factories,
                        const CameraConfig& config) {
  GObjectPtr<GstRTSPAuth> auth(gst_rtsp_auth_new());
  // The role "user" in this token must equal the role given to the factories below, or a client
  // with the right password is still refused.
  GstRTSPToken* token =
      gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, "user", nullptr);
  if (config.rtspAuth == RtspAuth::Digest) {
    // The library offers Basic by default, so Digest has to be switched on.
    gst_rtsp_auth_set_supported_methods(auth.get(), GST_RTSP_AUTH_DIGEST);
    gst_rtsp_auth_add_digest(auth.get(), config.user.c_str(), config.password.c_str(), token);
  } else {
    GCharPtr basic(gst_rtsp_auth_make_basic(config.user.c_str(), config.password.c_str()));
    gst_rtsp_auth_add_basic(auth.get(), basic.get(), token);
  }
  // The auth object holds its own reference to the token by now.
  gst_rtsp_token_unref(token);
  gst_rtsp_auth_set_realm(auth.get(), config.media.cameraName.c_str());
  gst_rtsp_server_set_auth(server, auth.get());
  for (GstRTSPMediaFactory* factory : factories) {
    // The sub stream's factory is null when the camera has none.
    if (!factory) continue;
    gst_rtsp_media_factory_add_role(factory, "user", GST_RTSP_PERM_MEDIA_FACTORY_ACCESS,
                                    G_TYPE_BOOLEAN, TRUE, GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT,
                                    G_TYPE_BOOLEAN, TRUE, nullptr);
  }
}

}  // namespace

Camera::Camera(const CameraConfig& config)
    : config_(config), http_(config.media.cameraName, config.user, config.password, config.streamPath) {}

std::unique_ptr<Camera> Camera::open(const CameraConfig& config, PortListener::OpenError* error,
                                     std::string* message) {
  std::unique_ptr<Camera> camera(new Camera(config));
  // The callbacks keep this raw pointer. The camera lives on the heap, so its address stays the
  // same when the unique_ptr is returned, and it owns the listener that holds them.
  Camera* self = camera.get();
  camera->listener_ = PortListener::open(
      config.host, config.port,
      [self](GObjectPtr<GSocket> s, std::string r) { self->acceptRtsp(std::move(s), std::move(r)); },
      [self](GObjectPtr<GSocket> s, std::string r) { self->http_.accept(std::move(s), std::move(r)); },
      error, message);
  // The half-built camera is destroyed here with server_ and mounts_ still null, which the
  // destructor has to cope with.
  if (!camera->listener_) return nullptr;

  camera->server_ = createRtspServer();
  // Client connections are served from the main loop, like everything else here.
  GObjectPtr<GstRTSPThreadPool> pool(gst_rtsp_server_get_thread_pool(camera->server_.get()));
  gst_rtsp_thread_pool_set_max_threads(pool.get(), 0);
  camera->mounts_.reset(gst_rtsp_server_get_mount_points(camera->server_.get()));
  camera->factory_ = createMediaFactory(config.media);
  if (config.hasSubStream()) camera->subFactory_ = createMediaFactory(config.subMedia);
  // Done before mounting, so that the presentation is never reachable without its permissions.
  if (config.rtspAuth != RtspAuth::Off)
    requireCredentials(camera->server_.get(), {camera->factory_.get(), camera->subFactory_.get()}, config);
  camera->startStream();
  return camera;
}

// The sources of new work go first, the motion timer and then the listener, so nothing is
// triggered or accepted while the connections are closed.
Camera::~Camera() {
  motionTimer_.reset();
  listener_.reset();
  http_.closeAll();
  closeRtspClients();
  if (mounts_) gst_rtsp_mount_points_remove_factory(mounts_.get(), mountPath().c_str());
  if (mounts_ && subFactory_) gst_rtsp_mount_points_remove_factory(mounts_.get(), subMountPath().c_str());
}

void Camera::acceptRtsp(GObjectPtr<GSocket> socket, std::string received) {
  GObjectPtr<GSocketAddress> remote(g_socket_get_remote_address(socket.get(), nullptr));
  // The peer may already have gone; returning lets the handle release the socket.
  if (!remote) return;
  GInetSocketAddress* inet = G_INET_SOCKET_ADDRESS(remote.get());
  GCharPtr ip(g_inet_address_to_string(g_inet_socket_address_get_address(inet)));
  // The server takes the socket over, with the bytes already read from it.
  gst_rtsp_server_transfer_connection(server_.get(), socket.release(), ip.get(),
                                      g_inet_socket_address_get_port(inet), received.c_str());
}

// Observers are told before the HTTP streams, but the result counts the HTTP streams alone.
std::size_t Camera::triggerMotion() {
  scene().startCrossing();
  for (const auto& observer : motionObservers_) observer();
  return http_.sendMotion();
}

void Camera::setMotionPeriod(int periodMs) {
  // Dropping the old timer first means a new period replaces it instead of running beside it. The
  // first event comes one full period later.
  motionTimer_.reset();
  if (periodMs <= 0) return;
  motionTimer_ = addTimeout(static_cast<guint>(periodMs), [this] {
    triggerMotion();
    return true;
  });
}

void Camera::stopStream() {
  if (!streaming_) return;
  streaming_ = false;
  // Unmounting comes before closing the clients, so one that reconnects at once finds no
  // presentation. The listener stays open and HTTP carries on.
  gst_rtsp_mount_points_remove_factory(mounts_.get(), mountPath().c_str());
  if (subFactory_) gst_rtsp_mount_points_remove_factory(mounts_.get(), subMountPath().c_str());
  closeRtspClients();
}

void Camera::startStream() {
  if (streaming_) return;
  streaming_ = true;
  // The mount points take over the reference they are given; the extra one leaves factory_ valid
  // for the next start.
  gst_rtsp_mount_points_add_factory(mounts_.get(), mountPath().c_str(),
                                    static_cast<GstRTSPMediaFactory*>(g_object_ref(factory_.get())));
  if (subFactory_)
    gst_rtsp_mount_points_add_factory(mounts_.get(), subMountPath().c_str(),
                                      static_cast<GstRTSPMediaFactory*>(g_object_ref(subFactory_.get())));
}

// The mounts and the streaming flag stay as they are, so a client can reconnect straight away.
void Camera::dropConnections() {
  listener_->dropPending();
  http_.closeAll();
  closeRtspClients();
}

void Camera::closeRtspClients() {
  if (!server_) return;
  GList* left = gst_rtsp_server_client_filter(server_.get(), removeClient, nullptr);
  g_list_free_full(left, g_object_unref);
}

std::size_t Camera::rtspClientCount() const {
  // Without a filter function the server returns all its clients, each with a new reference that
  // must be released below.
  GList* clients = gst_rtsp_server_client_filter(server_.get(), nullptr, nullptr);
  const std::size_t count = g_list_length(clients);
  g_list_free_full(clients, g_object_unref);
  return count;
}

}  // namespace gw::camsim

namespace gw::camsim {

// A client playing both streams counts for both mounts, and one without a session for neither, so
// the two counts need not add up to the total.
std::size_t Camera::rtspClientCount(const std::string& mount) const {
  std::pair<const std::string*, std::size_t> count{&mount, 0};
  GList* left = gst_rtsp_server_client_filter(server_.get(), countClientOfMount, &count);
  g_list_free_full(left, g_object_unref);
  return count.second;
}

}  // namespace gw::camsim
