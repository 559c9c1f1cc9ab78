#include "media/source/live/LoopScheduler.h"

#include <HandlerSet.hh>

namespace gw::live {

LoopScheduler::Handler LoopScheduler::handlerOf(int socket) {
  HandlerIterator it(*fHandlers);
  while (HandlerDescriptor* handler = it.next()) {
    if (handler->socketNum == socket) return {handler->handlerProc, handler->clientData, handler->conditionSet};
  }
  return {};
}

LoopScheduler::Handler LoopScheduler::socketlessHandlerOf(const void* owner) const {
  const auto it = socketless_.find(owner);
  if (it == socketless_.end()) return {};
  return {it->second, const_cast<void*>(owner), SOCKET_READABLE};
}

void LoopScheduler::setBackgroundHandling(int socket, int conditions, BackgroundHandlerProc* proc, void* data) {
  // An RTP source or RTCP instance whose stream moved onto the RTSP connection closed its own
  // socket and still asks to be read through it: LIVE555 would call it from the connection's
  // handler; the interleaved reader calls it instead.
  if (socket < 0) {
    if (conditions != 0 && proc && data) socketless_[data] = proc;
    return;
  }
  BasicTaskScheduler::setBackgroundHandling(socket, conditions, proc, data);
}

}  // namespace gw::live
