/*
 * Lets GLib's C main loop call C++ callables. Each callable is moved to the heap and passed as
 * user data; GLib frees it through the matching delete function once the source no longer needs
 * it.
 */
#include "glib_handles.h"

namespace gw::camsim {

namespace {

gboolean runCallback(gpointer data) {
  return (*static_cast<std::function<bool()>*>(data))() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void deleteCallback(gpointer data) { delete static_cast<std::function<bool()>*>(data); }

using SocketCallback = std::function<bool(GIOCondition)>;

gboolean runSocketCallback(GSocket*, GIOCondition condition, gpointer data) {
  return (*static_cast<SocketCallback*>(data))(condition) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void deleteSocketCallback(gpointer data) { delete static_cast<SocketCallback*>(data); }

}  // namespace

SourceHandle watchSocket(GSocket* socket, GIOCondition condition, SocketCallback callback) {
  GSource* source = g_socket_create_source(socket, condition, nullptr);
  // Socket sources call back with three arguments, although the setter takes the one-argument
  // type, so the pointer is cast. The detour through void (*)() avoids a compiler warning about
  // incompatible function types.
  g_source_set_callback(source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(runSocketCallback)),
                        new SocketCallback(std::move(callback)), deleteSocketCallback);
  g_source_attach(source, nullptr);
  return SourceHandle(source);
}

SourceHandle attachSource(GSource* source, std::function<bool()> callback) {
  g_source_set_callback(source, runCallback, new std::function<bool()>(std::move(callback)),
                        deleteCallback);
  // Attaching gives the context its own reference; the caller's passes to the handle, which can
  // later destroy the source.
  g_source_attach(source, nullptr);
  return SourceHandle(source);
}

}  // namespace gw::camsim
