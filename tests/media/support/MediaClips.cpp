/*
 * Makes test clips by running ffmpeg or GStreamer as child processes and returns their paths. The
 * files go to one temporary folder shared by the whole test program, and a clip already there is
 * returned without running the tool again.
 */
#include "MediaClips.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace gw::test {
namespace {

// Created at first use and removed with its contents when the program ends, so clips are not
// reused between runs.
QTemporaryDir& folder() {
  static QTemporaryDir dir;
  return dir;
}

bool run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // waitForFinished is also false when the program could not be started. The exit status is looked
  // at before the exit code, which means nothing after a crash.
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: "
                  << process.readAllStandardError().right(2000).toStdString();
    return false;
  }
  return true;
}

}  // namespace

QString clip(const ClipRecipe& recipe) {
  const QString path = folder().filePath(QString::fromUtf8(recipe.name));
  // The name alone identifies a clip: two recipes that share a name but differ elsewhere would
  // both get the file made first.
  if (QFileInfo::exists(path)) return path;
  const QString seconds = QString::number(recipe.seconds);
  QStringList arguments{"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                        QStringLiteral("testsrc=size=%1x%2:rate=25:duration=%3")
                            .arg(recipe.width).arg(recipe.height).arg(seconds)};
  if (recipe.audioCodec) {
    arguments << "-f" << "lavfi" << "-i"
              << QStringLiteral("sine=frequency=440:sample_rate=8000:duration=%1").arg(seconds);
  }
  // A key frame every second, as cameras send them.
  arguments << "-c:v" << recipe.videoCodec << "-g" << "25" << "-pix_fmt" << "yuv420p";
  // Split at spaces with no quoting, so an option's value cannot contain one. These come after the
  // defaults above, so repeating -g here overrides it.
  if (recipe.videoOptions) arguments += QString::fromUtf8(recipe.videoOptions).split(u' ', Qt::SkipEmptyParts);
  if (recipe.audioCodec) arguments << "-c:a" << recipe.audioCodec << "-ar" << "8000" << "-ac" << "1";
  arguments << "-y" << path;
  return run(QStringLiteral("ffmpeg"), arguments) ? path : QString();
}

QString amrClip() {
  const QString path = folder().filePath(QStringLiteral("mpeg4-amr.3gp"));
  if (QFileInfo::exists(path)) return path;
  QProcess probe;
  probe.start(QStringLiteral("gst-inspect-1.0"), {QStringLiteral("amrnbenc")});
  // Returns empty without recording a failure, unlike run(), so the caller can tell a missing
  // encoder and skip.
  if (!probe.waitForFinished(20000) || probe.exitCode() != 0) return {};
  // Both tracks last two seconds: 50 pictures at 25 a second, and 100 buffers of 160 samples at
  // 8000 a second.
  const QString pipeline = QStringLiteral(
      "videotestsrc num-buffers=50 ! video/x-raw,width=320,height=240,framerate=25/1 ! "
      "avenc_mpeg4 gop-size=25 ! queue ! mux. "
      "audiotestsrc num-buffers=100 samplesperbuffer=160 ! "
      "audio/x-raw,rate=8000,channels=1 ! amrnbenc ! queue ! mux. "
      "3gppmux name=mux ! filesink location=%1").arg(path);
  QStringList arguments{QStringLiteral("-q")};
  arguments += pipeline.split(u' ', Qt::SkipEmptyParts);
  return run(QStringLiteral("gst-launch-1.0"), arguments) ? path : QString();
}

QString fileUrl(const QString& path) { return QUrl::fromLocalFile(path).toString(); }

}  // namespace gw::test
