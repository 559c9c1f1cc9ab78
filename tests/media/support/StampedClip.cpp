/*
 * Draws a recipe's pictures one at a time into a YUV buffer, pipes them raw into an ffmpeg child
 * process and hands back the path of the encoded file; the reading side turns a decoded picture
 * back into its time. The files share one temporary folder that lasts as long as the process. A
 * file name already present there is returned without encoding, so recipes that differ need names
 * that differ.
 */
#include "StampedClip.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

#include "stamp/send_timestamp.h"

namespace gw::test {

namespace {
QString folder() {
  static QTemporaryDir dir;
  return dir.path();
}
}  // namespace

QString stampedClip(const StampedClipRecipe& recipe) {
  const QString path = QDir(folder()).filePath(recipe.fileName);
  if (QFileInfo::exists(path)) return path;
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
                                     QString("%1x%2").arg(recipe.width).arg(recipe.height), "-r",
                                     QString::number(recipe.fps), "-i", "pipe:0"} +
                             recipe.codec + QStringList{"-y", path});
  if (!ffmpeg.waitForStarted(10000)) {
    ADD_FAILURE() << "ffmpeg does not start";
    return {};
  }
  const int w = recipe.width, h = recipe.height;
  // Planar 4:2:0: a full Y plane, then U and V at a quarter each, so 320x240 takes 76800 + 19200 +
  // 19200 = 115200 bytes.
  std::vector<std::uint8_t> picture(std::size_t(w * h * 3 / 2));
  for (int i = 0; i < recipe.pictures; ++i) {
    std::uint8_t* y = picture.data();
    std::uint8_t* u = y + w * h;
    std::uint8_t* v = u + w * h / 4;
    // A moving gradient, so that every picture differs from the one before (as a camera's do).
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) y[row * w + col] = std::uint8_t(40 + (col + row + 3 * i) % 160);
    std::fill(u, u + w * h / 4, 128);
    std::fill(v, v + w * h / 4, 128);
    // At 25 fps picture 3 is stamped 3 * 1000 / 25 = 120 ms.
    camsim::drawSendTimestamp(y, w, u, v, w / 2, w, h, std::int64_t(i) * 1000 / recipe.fps);
    ffmpeg.write(reinterpret_cast<const char*>(picture.data()), qint64(picture.size()));
    ffmpeg.waitForBytesWritten(10000);
  }
  // End of input for ffmpeg, which otherwise goes on waiting for pictures and never finishes the
  // file.
  ffmpeg.closeWriteChannel();
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
    ADD_FAILURE() << "ffmpeg failed: " << ffmpeg.readAllStandardError().toStdString();
    return {};
  }
  return path;
}

std::int64_t stampOf(const QImage& picture) {
  if (picture.isNull()) return -1;
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  std::int64_t ms = -1;
  if (!camsim::decodeSendTimestamp(rgb.constBits(), rgb.width(), rgb.height(), int(rgb.bytesPerLine()), &ms))
    return -1;
  return ms;
}

}  // namespace gw::test
