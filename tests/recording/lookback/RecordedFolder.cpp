#include "RecordedFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "CamsimProcess.h"
#include "media/FfmpegHandles.h"
#include "platform/Scheduler.h"
#include "recording/Recorder.h"
#include "settings/Common.h"
#include "stamp/send_timestamp.h"

namespace gw::test {
namespace {

void store(const CamsimProcess& sim, int camera, int slot, const QString& name) {
  Common::setNameForCamIndex(slot, name);
  Common::setURLFoeCamIndex(slot, QString::fromStdString(sim.host()));
  Common::setPortForCamIndex(slot, QString::number(sim.port(camera)));
  Common::setUserNameForCamIndex(slot, QString::fromStdString(sim.options().user));
  Common::setPasswordForCamIndex(slot, QString::fromStdString(sim.options().password));
}

QStringList filesOf(const QString& folder, const QString& camera) {
  QStringList names = QDir(folder).entryList({camera + "-*"}, QDir::Files);
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.section('-', -1).section('.', 0, 0).toInt() < b.section('-', -1).section('.', 0, 0).toInt();
  });
  for (QString& n : names) n = QDir(folder).filePath(n);
  return names;
}

RecordedFolder make() {
  RecordedFolder out;
  CamsimOptions options;
  options.cameras = 3;
  CamsimProcess sim(options);
  if (!sim.ready()) {
    ADD_FAILURE() << sim.error();
    return out;
  }
  out.folder = QDir::home().filePath("recordings/lookback");
  QDir().mkpath(out.folder);
  Common::setDirectoryPath(out.folder);
  Common::setMaxSize(1);  // Door rolls over every few seconds
  store(sim, 1, 1, "Door");
  store(sim, 2, 2, "Yard");
  store(sim, 3, 3, "Gate");
  Recorder door(1, Scheduler::mainLoop()), yard(2, Scheduler::mainLoop()), gate(3, Scheduler::mainLoop());
  Common::setRecordFormat(0);
  yard.start();
  Common::setRecordFormat(1);  // Door's roll-overs read it too
  door.start();
  gate.startAlarm();
  QTest::qWait(7000);
  gate.stop();
  yard.stop();
  // At least one roll-over, its next file well under way.
  const bool rolled = QTest::qWaitFor([&] { return filesOf(out.folder, "Door").size() >= 2; }, 40000);
  QTest::qWait(5000);
  door.stop();
  for (Recorder* r : {&door, &yard, &gate})
    (void)QTest::qWaitFor([&] { return !r->task() || r->task()->isRunning() == false; }, 15000);
  QTest::qWait(500);  // the outgoing recorder of a roll-over ends a moment later
  Common::setMaxSize(50);
  out.door = filesOf(out.folder, "Door");
  const QStringList yards = filesOf(out.folder, "Yard"), gates = filesOf(out.folder, "Gate");
  out.yard = yards.value(0);
  out.gate = gates.value(0);
  out.ok = rolled && out.door.size() >= 2 && yards.size() == 1 && gates.size() == 1;
  if (!out.ok)
    ADD_FAILURE() << "recorded: " << QDir(out.folder).entryList(QDir::Files).join(", ").toStdString();
  return out;
}

}  // namespace

const RecordedFolder& recordedFolder() {
  static const RecordedFolder folder = make();
  return folder;
}

std::vector<StampedPicture> picturesOf(const QString& path) {
  std::vector<StampedPicture> out;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return out;
  ff::FormatContextPtr input(raw);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return out;
  const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (video < 0) return out;
  const AVStream* stream = input->streams[video];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  ff::CodecContextPtr decoder(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(decoder.get(), stream->codecpar);
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return out;
  const qint64 start = input->start_time == AV_NOPTS_VALUE ? 0 : input->start_time / 1000;
  ff::PacketPtr packet = ff::makePacket();
  ff::FramePtr frame = ff::makeFrame();
  auto drain = [&] {
    while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
      std::int64_t ms = 0;
      // The luma plane is a grey picture.
      if (frame->best_effort_timestamp != AV_NOPTS_VALUE &&
          camsim::decodeSendTimestampGray(frame->data[0], frame->width, frame->height, frame->linesize[0], &ms))
        out.push_back({av_rescale_q(frame->best_effort_timestamp, stream->time_base, {1, 1000}) - start, ms});
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == video && avcodec_send_packet(decoder.get(), packet.get()) >= 0) drain();
    av_packet_unref(packet.get());
  }
  avcodec_send_packet(decoder.get(), nullptr);
  drain();
  return out;
}

qint64 stampOfPicture(const QImage& picture) {
  if (picture.isNull()) return -1;
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  std::int64_t ms = -1;
  return camsim::decodeSendTimestamp(rgb.constBits(), rgb.width(), rgb.height(), int(rgb.bytesPerLine()), &ms) ? ms : -1;
}

}  // namespace gw::test
