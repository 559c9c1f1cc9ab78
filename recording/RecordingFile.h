#pragma once
// The file a recording goes into, claimed in the recording folder itself: "name-k" + extension
// with k above the slot's counter and above every number the folder already holds for that
// name (".mpg" and ".mkv" alike), created exclusively. A file that exists is never replaced,
// and two programs recording into one folder never share a file, whatever their counters say.
#include <QString>

namespace gw {

struct ClaimedFile {
  QString path;    // empty when nothing could be claimed
  int number = 0;  // k
  QString error;   // why nothing could be claimed (the system's words)
  bool diskFull = false;
};

// `counter` is the slot's stored counter (the last number it used). File names are made by
// fileNameForCamera (the camera's part made safe and cut to fit).
ClaimedFile claimRecordingFile(const QString& folder, const QString& cameraName, int counter, const QString& extension);

// True when the recording at `path` holds no picture and no sound: it is empty, or it is a
// Matroska file with no cluster, the header ffmpeg writes as soon as it has opened the camera.
// That is what a recorder leaves that reached a camera which then sent nothing (one still
// booting after an outage, a relay whose camera is away); such a file is no recording.
bool holdsNothingRecorded(const QString& path);

// The highest k among the camera's ".mpg" and ".mkv" files in `folder`; 0 when there is none.
int highestRecordingNumber(const QString& folder, const QString& cameraName);

}  // namespace gw
