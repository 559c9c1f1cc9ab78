#pragma once
// The join of the receiver's track files: ffmpeg copies every file that received data, whatever
// its codec, into one Matroska file (no re-encoding), and never overwrites an existing file.
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace gw::rtsp {

// A file the receiver wrote for one subsession.
struct WrittenTrack {
  std::string path;              // as the receiver shows it: the prefix + the name part
  std::string joinFormat;        // ffmpeg's input format for it; empty: not joinable
  unsigned videoFps = 0;         // the SDP's frame rate, 0 when it gives none
  unsigned packetsReceived = 0;  // known once the session has shut down
};

struct JoinPlan {
  QStringList arguments;  // for ffmpeg; empty when there is nothing to join
  QString output;
  QStringList inputs;     // the files joined
  QStringList left;       // files left out, each with the reason
};

// `outputName` is camera 1's file name from the settings; ".mkv" is added unless it ends so.
JoinPlan joinPlan(const std::vector<WrittenTrack>& tracks, const QString& outputName);

}  // namespace gw::rtsp
