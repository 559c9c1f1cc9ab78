#pragma once
// The join of the receiver's track files: ffmpeg copies every file that holds something it
// can read, whatever its codec, into one Matroska file (no re-encoding), keeping the times the
// timed tracks were written with; every track left out is named with the reason.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace gw::rtsp {

// A file the receiver wrote for one subsession.
struct WrittenTrack {
  std::string path;              // as the receiver shows it: the prefix + the name part
  std::string joinFormat;        // ffmpeg's input format for it; empty: not joinable
  unsigned videoFps = 0;         // the SDP's frame rate, 0 when it gives none
  unsigned packetsReceived = 0;  // known once the session has shut down
  // A track written with its timing into Matroska (TimedTrackFile): what it came to, known
  // once the session has shut down.
  bool timed = false;
  std::uint64_t framesWritten = 0;
  std::string writeError;
};

struct JoinPlan {
  // For ffmpeg, all but the path it writes to, which comes last; empty when there is nothing
  // to join.
  QStringList arguments;
  QString output;
  QStringList inputs;  // the files joined
  QStringList left;    // files left out, each with the reason: "name (why)"
};

// `outputName` is camera 1's file name from the settings; ".mkv" is added unless it ends so.
JoinPlan joinPlan(const std::vector<WrittenTrack>& tracks, const QString& outputName);

// What the user is told of the tracks left out ("; left out: a (why), b (why)"), empty when
// none was.
QString leftOutSentence(const JoinPlan& plan);

}  // namespace gw::rtsp
