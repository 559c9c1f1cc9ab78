#include "rtsp/receiver/TrackJoin.h"

#include <QFileInfo>

namespace gw::rtsp {

JoinPlan joinPlan(const std::vector<WrittenTrack>& tracks, const QString& outputName) {
  JoinPlan plan;
  plan.output = outputName;
  if (QFileInfo(outputName).suffix().compare(QLatin1String("mkv"), Qt::CaseInsensitive) != 0)
    plan.output += QStringLiteral(".mkv");

  QStringList inputArgs;
  for (const WrittenTrack& t : tracks) {
    const QString path = QString::fromStdString(t.path);
    if (t.joinFormat.empty()) {
      plan.left << path + QStringLiteral(" (a codec the join cannot read)");
      continue;
    }
    if (t.packetsReceived == 0) {
      plan.left << path + QStringLiteral(" (no data received)");
      continue;
    }
    const QString format = QString::fromStdString(t.joinFormat);
    // Raw video carries no timing of its own: the SDP's frame rate, when it gives one.
    const bool rawVideo = format == QLatin1String("h264") || format == QLatin1String("hevc") ||
                          format == QLatin1String("m4v") || format == QLatin1String("mjpeg");
    if (rawVideo && t.videoFps > 0) inputArgs << QStringLiteral("-framerate") << QString::number(t.videoFps);
    inputArgs << QStringLiteral("-f") << format << QStringLiteral("-i") << path;
    plan.inputs << path;
  }
  if (plan.inputs.isEmpty()) return plan;

  // -nostdin -n: an existing output makes ffmpeg fail at once instead of asking on its input.
  plan.arguments << QStringLiteral("-nostdin") << QStringLiteral("-n") << inputArgs;
  for (qsizetype i = 0; i < plan.inputs.size(); ++i) plan.arguments << QStringLiteral("-map") << QString::number(i);
  plan.arguments << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-f") << QStringLiteral("matroska")
                 << plan.output;
  return plan;
}

}  // namespace gw::rtsp
