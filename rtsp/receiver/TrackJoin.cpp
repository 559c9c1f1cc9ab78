#include "rtsp/receiver/TrackJoin.h"

#include <QFileInfo>

namespace gw::rtsp {

namespace {

// Why a track cannot go into the join; empty when it can.
QString whyLeftOut(const WrittenTrack& t) {
  if (t.joinFormat.empty()) return QStringLiteral("a codec the join cannot read; the file keeps what arrived");
  if (t.packetsReceived == 0) return QStringLiteral("no data received");
  if (t.timed && !t.writeError.empty())
    return QStringLiteral("its file could not be written: %1").arg(QString::fromStdString(t.writeError));
  if (t.timed && t.framesWritten == 0) return QStringLiteral("no key picture arrived");
  return {};
}

}  // namespace

JoinPlan joinPlan(const std::vector<WrittenTrack>& tracks, const QString& outputName) {
  JoinPlan plan;
  plan.output = outputName;
  if (QFileInfo(outputName).suffix().compare(QLatin1String("mkv"), Qt::CaseInsensitive) != 0)
    plan.output += QStringLiteral(".mkv");

  QStringList inputArgs;
  for (const WrittenTrack& t : tracks) {
    const QString path = QString::fromStdString(t.path);
    if (const QString why = whyLeftOut(t); !why.isEmpty()) {
      plan.left << QStringLiteral("%1 (%2)").arg(path, why);
      continue;
    }
    const QString format = QString::fromStdString(t.joinFormat);
    // Raw video carries no timing of its own: the SDP's frame rate, when it gives one.
    const bool rawVideo = format == QLatin1String("m4v") || format == QLatin1String("mjpeg");
    if (rawVideo && t.videoFps > 0) inputArgs << QStringLiteral("-framerate") << QString::number(t.videoFps);
    inputArgs << QStringLiteral("-f") << format << QStringLiteral("-i") << path;
    plan.inputs << path;
  }
  if (plan.inputs.isEmpty()) return plan;

  // -nostdin -y: the output is a file of the receiver's own, made for this join, and ffmpeg
  // must never stop to ask. -copyts: the timed tracks keep their times, and with them their
  // places against each other.
  plan.arguments << QStringLiteral("-nostdin") << QStringLiteral("-y") << QStringLiteral("-copyts") << inputArgs;
  for (qsizetype i = 0; i < plan.inputs.size(); ++i) plan.arguments << QStringLiteral("-map") << QString::number(i);
  plan.arguments << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-f") << QStringLiteral("matroska");
  return plan;
}

QString leftOutSentence(const JoinPlan& plan) {
  if (plan.left.isEmpty()) return {};
  return QStringLiteral("; left out: ") + plan.left.join(QStringLiteral(", "));
}

}  // namespace gw::rtsp
