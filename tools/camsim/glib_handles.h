// Owning handles for the GLib and GStreamer objects the simulator holds, so that every
// reference it takes is dropped exactly once, and a small helper to run C++ callables from
// the main loop.
#pragma once

#include <gio/gio.h>
#include <glib-object.h>
#include <glib.h>

#include <functional>
#include <memory>
#include <utility>

namespace gw::camsim {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

// One strong reference to a GObject (GSocket, GstRTSPServer, GstElement, ...).
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference to an object owned elsewhere.
template <typename T>
GObjectPtr<T> retain(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// An attached main-loop source that is destroyed (never fires again) when the handle goes.
class SourceHandle {
 public:
  SourceHandle() = default;
  explicit SourceHandle(GSource* attached) : source_(attached) {}
  SourceHandle(SourceHandle&& other) noexcept : source_(std::exchange(other.source_, nullptr)) {}
  SourceHandle& operator=(SourceHandle&& other) noexcept {
    if (this != &other) {
      reset();
      source_ = std::exchange(other.source_, nullptr);
    }
    return *this;
  }
  SourceHandle(const SourceHandle&) = delete;
  SourceHandle& operator=(const SourceHandle&) = delete;
  ~SourceHandle() { reset(); }

  void reset() {
    if (source_) {
      g_source_destroy(source_);
      g_source_unref(source_);
      source_ = nullptr;
    }
  }
  explicit operator bool() const { return source_ != nullptr; }

 private:
  GSource* source_ = nullptr;
};

// Attaches `source` (taking over the caller's reference) to the default main context with
// `callback`; the callback returns false to stop. The source keeps the callable alive.
SourceHandle attachSource(GSource* source, std::function<bool()> callback);

// Watches `socket` for `condition`; the callback gets the condition seen and returns false to
// stop watching.
SourceHandle watchSocket(GSocket* socket, GIOCondition condition,
                         std::function<bool(GIOCondition)> callback);

inline SourceHandle addTimeout(guint intervalMs, std::function<bool()> callback) {
  return attachSource(g_timeout_source_new(intervalMs), std::move(callback));
}

inline SourceHandle addIdle(std::function<bool()> callback) {
  return attachSource(g_idle_source_new(), std::move(callback));
}

}  // namespace gw::camsim
