#pragma once
// The application's resource folder: Config.txt, images, window layouts and the `ffmpeg` link.
#include <QString>

namespace gw {

// In order: $GRIDWATCH_RESOURCES when set; "resources/" beside the running program (a build
// tree); "../share/gridwatch/" from the program's folder (an installed prefix). Returns the
// first that exists as a folder, else the last candidate.
QString resourceFolder();

// resourceFolder() + "/" + name.
QString resourcePath(const QString& name);

}  // namespace gw
