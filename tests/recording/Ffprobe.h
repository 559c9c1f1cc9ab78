#pragma once
// ffprobe's answer on a recording: its codec names by stream ("video:mpeg4", "audio:amr_nb")
// and its duration in seconds.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace gw::test {

struct Probed {
  QStringList codecs;
  double seconds = 0;
};

inline Probed ffprobe(const QString& path) {
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name:format=duration", "-of",
                      "default=nw=1", path});
  p.waitForFinished(20000);
  Probed out;
  QString name;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
    if (line.startsWith("codec_name=")) name = line.mid(11);
    if (line.startsWith("codec_type=")) out.codecs << line.mid(11) + ":" + name;
    if (line.startsWith("duration=")) out.seconds = line.mid(9).toDouble();
  }
  return out;
}

}  // namespace gw::test
