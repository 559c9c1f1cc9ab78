#pragma once
// Writes the packets a movie receives (a PacketFeed subscription) into Matroska as they came:
// no decoding, no second connection to the camera. The output is a file (the copy format's
// recording) or a pipe (the transcoder's standard input, for the MPEG format).
//
// The file starts at a key picture (a stream without picture: at its first sound packet), its
// timestamps from 0; a reconnection of the same stream goes on in the same file, its
// timestamps following on; a stream that changed (another codec or size) ends the file.
//
// One thread of its own, started by the constructor; the caller's thread never waits for the
// camera or the disk, only for that thread at its end (after it was asked to end, or has).
#include "media/PacketFeed.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace gw {

class FeedWriter {
 public:
  struct Output {
    QString path;     // a file the caller created; or
    int fd = -1;      // a pipe's write end, taken (closed when done)
  };
  // `done(why)` once, on the writer's thread, when it has ended and closed its output; `why`
  // is empty when it was asked to end, else the reason (for the user).
  FeedWriter(std::shared_ptr<FeedSubscription> feed, Output output, std::function<void(const QString& why)> done);
  ~FeedWriter();  // stop(), then waits for the thread
  FeedWriter(const FeedWriter&) = delete;
  FeedWriter& operator=(const FeedWriter&) = delete;

  // Asks it to end: the file gets its index and length. Any thread.
  void stop();
  std::uint64_t bytesWritten() const { return bytes_; }
  std::uint64_t packetsWritten() const { return packets_; }
  // True once the thread has ended (done has been called).
  bool finished() const { return finished_; }
  // At the program's end: a writer whose thread has finished is joined, so no thread is left
  // behind unjoined when its owner is never destroyed (a recorder's process kept to the end).
  void joinIfFinished();

 private:
  void run();

  const std::shared_ptr<FeedSubscription> feed_;
  const Output output_;
  const std::function<void(const QString&)> done_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<std::uint64_t> bytes_{0};
  std::atomic<std::uint64_t> packets_{0};
  std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace gw
