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

// The highest k among the camera's ".mpg" and ".mkv" files in `folder`; 0 when there is none.
int highestRecordingNumber(const QString& folder, const QString& cameraName);

}  // namespace gw
