#pragma once
// Small value types shared by the movie, its worker and their tests.
#include <chrono>
#include <cstdint>
#include <memory>

#include "media/Clock.h"
#include "media/source/StreamOpener.h"

namespace gw {

class PacketFeed;

enum class MovieState {
  Connecting,    // no video yet since the movie was created or played again
  Playing,       // pictures are flowing
  Reconnecting,  // pictures flowed and were lost; trying again
  Stopped,       // paused: no connection is held
};

// Timing of the connection and its self-healing. The defaults are what the program uses; tests
// shorten them or hand in a clock and an opener of their own.
struct MovieOptions {
  // A camera that accepts the connection but does not deliver its streams within this time
  // is given up (the attempt counts as failed and is retried after the next pause).
  std::chrono::milliseconds openTimeout{std::chrono::seconds(6)};
  // No packet for this long while playing counts as a lost stream.
  std::chrono::milliseconds readStallTimeout{std::chrono::seconds(5)};
  // A new connection whose packets keep arriving waits this long for its first picture (the
  // first key frame: cameras send one every 1 to 10 s, some less often). After that, pictures
  // without a key frame are shown as they come, and a stream that gives none counts as stalled.
  std::chrono::milliseconds keyFrameWait{std::chrono::seconds(30)};
  // Pauses between attempts: the first, doubling up to the ceiling.
  std::chrono::milliseconds firstPause{std::chrono::seconds(1)};
  std::chrono::milliseconds maxPause{std::chrono::seconds(30)};
  // During a pause the camera's port is looked at this often (where the opener can, see
  // StreamOpener::probesPort), and the next attempt starts as soon as it answers: a camera
  // back from a reboot does not wait out the rest of a pause of up to maxPause. The pause
  // itself stays as long as it was, for a camera that stays away.
  std::chrono::milliseconds probeInterval{std::chrono::seconds(2)};
  std::shared_ptr<Clock> clock = Clock::steady();
  std::shared_ptr<StreamOpener> opener = StreamOpener::route();
  // The credentials and the transport of this camera, handed to the opener.
  StreamAccess access{};
  // A file played as a recording: held, sought and stepped (Movie::seek, setHeld, step,
  // setSpeed), ending at its end and saying so (Movie::reachedEnd). Otherwise a file plays as
  // a stream does: from its start, and again after it ended.
  bool fileControls = false;
  // Where the received packets go on to (the slot's recorder); the movie makes one when none
  // is given (Movie::packetFeed).
  std::shared_ptr<PacketFeed> feed;
};

// What the main thread asks of a file's playback, kept for the worker until it takes it.
struct FileCommand {
  std::int64_t seekMs = -1;  // the picture at this position (ms from the file's start) next
  int step = 0;              // one picture on (+1) or back (-1)
  bool held = false;         // keep the place and the picture; read nothing
  double speed = 1.0;
};

// Counters of a movie's worker, readable from any thread (each value on its own is exact; a
// set of them read together may straddle a frame).
struct MovieStats {
  std::uint64_t attempts = 0;            // connection attempts started
  std::uint64_t videoFramesDecoded = 0;  // pictures out of the decoder
  std::uint64_t framesPublished = 0;     // pictures handed to the view's slot
  std::uint64_t framesOverwritten = 0;   // of those, replaced before the view took them
  std::uint64_t audioPacketsDecoded = 0;
  std::uint64_t audioPacketsSkipped = 0;  // not decoded because the sound could not be heard
};

}  // namespace gw
