// The recordings window on real recordings of the simulator: the timeline shows a camera's
// recordings and its motion events; playing from a moment shows the picture taken then; play
// goes on across a roll-over without a gap; a clip between two marks is copied as it was
// recorded; a truncated file plays to its end and says so. The window's commands and its
// timeline are there for a screen reader and from the keyboard.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "RecordedFolder.h"
#include "media/Movie.h"
#include "settings/Common.h"
#include "media/present/MovieView.h"
#include "recording/lookback/RecordingTimeline.h"
#include "recording/lookback/RecordingsWindow.h"
#include "ui_CamViewScreen.h"
#include "ui_RecordingsWindow.h"
#include "wall/CamsViewController.h"

namespace gw {
namespace {

using test::recordedFolder;

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(recordedFolder().ok);
    open(recordedFolder().folder);
  }

  void open(const QString& folder) {
    RecordingsWindow::Options o;
    o.catalog.factsCachePath = cache.filePath("facts.txt");
    o.motionLogPath = cache.filePath("MotionDetectionLog.txt");
    o.folder = [folder] { return folder; };
    window = std::make_unique<RecordingsWindow>(o);
    window->resize(1000, 700);
    window->showFor("Door");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->camera() == "Door" && window->catalog().pending() == 0 && !window->player().recordings().empty(); },
        30000));
  }

  // The picture the view shows and the moment its stamp says.
  qint64 shownStamp() {
    const auto& movie = window->view()->movie();
    return movie ? test::stampOfPicture(movie->currentFrame()) : -1;
  }

  std::vector<Recording> door() { return window->catalog().recordingsOf("Door"); }

  QTemporaryDir cache;
  std::unique_ptr<RecordingsWindow> window;
};

TEST_F(Window, TheTimelineShowsTheCamerasRecordingsAndTheMotionEventsOfTheLog) {
  const auto recordings = door();
  ASSERT_GE(recordings.size(), 2u);
  // Two motion events of Door's position (slot 1) in its recordings, one of another camera,
  // one line that is no entry.
  QFile log(cache.filePath("MotionDetectionLog.txt"));
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  const qint64 first = recordings.front().startMs + 2000, second = recordings.back().startMs + 1000;
  for (const auto& [at, slot] : {std::pair{first, 1}, {second, 1}, {first, 2}})
    log.write("\n" + QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(at), "dd-MM-yyyy hh:mm:ss AP").toUtf8() +
              ":Motion Detected at camera position:" + QByteArray::number(slot));
  log.write("\n\x01\x02 not an entry");
  log.close();
  QSignalSpy motion(window.get(), &RecordingsWindow::motionRead);
  window->chooseCamera("Yard");
  window->chooseCamera("Door");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->timeline()->motionEvents().size() == 2; }, 10000));
  EXPECT_EQ(window->timeline()->motionEvents()[0] / 1000, first / 1000);
  EXPECT_TRUE(window->ui().folderStatus->text().contains("1 line(s) of other cameras, 1 unreadable"))
      << window->ui().folderStatus->text().toStdString();
  EXPECT_EQ(window->timeline()->recordings().size(), recordings.size());
  EXPECT_EQ(window->windowTitle(), "Recordings");

  // For a screen reader: a slider over the day, its recordings as items with their times.
  QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(window->timeline());
  ASSERT_NE(a11y, nullptr);
  EXPECT_EQ(a11y->role(), QAccessible::Slider);
  EXPECT_EQ(a11y->text(QAccessible::Name), "Timeline");
  ASSERT_EQ(a11y->childCount(), int(recordings.size()));
  const QString item = a11y->child(0)->text(QAccessible::Name);
  EXPECT_TRUE(item.startsWith(QFileInfo(recordings.front().path).fileName() + ", " +
                              RecordingTimeline::timeText(recordings.front().startMs) + " to "))
      << item.toStdString();
  ASSERT_NE(a11y->valueInterface(), nullptr);
  // Setting its value plays from that moment, as a click does.
  a11y->valueInterface()->setCurrentValue((first - window->timeline()->dayStartMs()) / 1000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->timeline()->position() >= 0; }, 10000));
  EXPECT_EQ(a11y->text(QAccessible::Value), RecordingTimeline::timeText(window->timeline()->position()));

  // Full screen shows the picture alone; Escape brings the rest back.
  window->ui().actionFullScreen->trigger();
  EXPECT_TRUE(window->isFullScreen());
  EXPECT_FALSE(window->ui().sidePanel->isVisible());
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_FALSE(window->isFullScreen());
  EXPECT_TRUE(window->ui().sidePanel->isVisible());
  EXPECT_TRUE(window->timeline()->isVisible());

  // Every command: a menu item with its key, a tooltip, and no "&" in what is read out.
  for (QAction* action : window->findChildren<QAction*>()) {
    if (action->isSeparator() || action->menu()) continue;
    EXPECT_FALSE(action->toolTip().isEmpty()) << action->objectName().toStdString();
    if (action != window->ui().actionOpenFolder) {
      EXPECT_FALSE(action->shortcut().isEmpty()) << action->objectName().toStdString();
    }
  }
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window.get()) || qobject_cast<QMenu*>(w) || w->objectName().startsWith("qt_")) continue;
    if (w->focusPolicy() == Qt::NoFocus || w->inherits("QMenuBar")) continue;
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    EXPECT_FALSE(w->accessibleName().contains('&')) << w->objectName().toStdString();
    EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
  }
}

TEST_F(Window, PlayingFromAClickedMomentShowsThePictureTakenThen) {
  const auto recordings = door();
  const Recording& r = recordings.front();
  // Zoomed in around the moment until a column is a fraction of a second, then clicked.
  const qint64 moment = r.startMs + r.durationMs / 2;
  window->timeline()->setPosition(moment);
  for (int i = 0; i < 12; ++i) QTest::keyClick(window.get(), Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_LE(window->timeline()->visibleTo() - window->timeline()->visibleFrom(), 5 * 60 * 1000);
  const int x = window->timeline()->xAt(moment);
  ASSERT_GT(x, 0);
  ASSERT_LT(x, window->timeline()->width());
  QTest::mouseClick(window->timeline(), Qt::LeftButton, {}, QPoint(x, window->timeline()->height() / 2));
  const qint64 clicked = window->timeline()->timeAt(x);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownStamp() > 0; }, 10000));
  EXPECT_NEAR(double(shownStamp()), double(clicked), 1000.0);
  EXPECT_TRUE(window->player().playing());

  // Space pauses; comma and period step one picture back and on.
  QTest::keyClick(window.get(), Qt::Key_Space);
  EXPECT_FALSE(window->player().playing());
  QTest::qWait(300);
  const qint64 held = shownStamp();
  QTest::keyClick(window.get(), Qt::Key_Comma);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownStamp() > 0 && shownStamp() < held; }, 10000));
  // The picture just before in the file (the camera's pictures are not always 40 ms apart).
  const auto pictures = test::picturesOf(window->player().current()->path);
  const auto at = std::find_if(pictures.begin(), pictures.end(), [&](const auto& p) { return p.stampMs == held; });
  ASSERT_NE(at, pictures.end());
  ASSERT_NE(at, pictures.begin());
  EXPECT_EQ(shownStamp(), (at - 1)->stampMs);
  QTest::keyClick(window.get(), Qt::Key_Period);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownStamp() == held; }, 10000));
  // Left goes back five seconds.
  QTest::keyClick(window.get(), Qt::Key_Left);
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(shownStamp() - (held - 5000)) < 1000; }, 10000)) << shownStamp();
}

TEST_F(Window, PlayGoesOnAcrossARollOverWithoutAGap) {
  const auto recordings = door();
  const Recording& full = recordings[0];
  const Recording& next = recordings[1];
  ASSERT_LT(next.startMs, full.endMs()) << "the files of a roll-over overlap";
  // The pictures in the order shown, with their file; read after the play (the main thread
  // only keeps them, as a view would paint them).
  std::vector<std::pair<QImage, QString>> shown;
  QObject watcher;
  auto watch = [&] {
    const auto& movie = window->view()->movie();
    if (!movie) return;
    auto keep = [&, m = movie.get()] {
      shown.emplace_back(m->currentFrame(), window->player().current() ? window->player().current()->path : QString());
    };
    QObject::connect(movie.get(), &Movie::frameAvailable, &watcher, keep);
    keep();  // the picture it holds already (the next file's first, decoded ahead) is shown at once
  };
  QObject::connect(&window->player(), &RecordingPlayer::stateChanged, &watcher, watch);
  window->playAt(full.endMs() - 2000);
  watch();
  // A second of each file.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return std::count_if(shown.begin(), shown.end(), [&](const auto& s) { return s.second == next.path; }) > 25;
  }, 20000));
  watcher.disconnect();
  std::vector<std::pair<qint64, QString>> stamps;
  for (const auto& [picture, path] : shown) {
    const qint64 stamp = test::stampOfPicture(picture);
    if (stamp > 0 && (stamps.empty() || stamps.back().first != stamp)) stamps.emplace_back(stamp, path);
  }
  std::size_t boundary = 0;
  for (std::size_t i = 1; i < stamps.size(); ++i)
    if (stamps[i].second != stamps[i - 1].second) boundary = i;
  ASSERT_GT(boundary, 0u);
  // Across the roll-over, the picture that follows is the next one the camera took: the first
  // of the next file after the last one shown of the full file.
  const qint64 last = stamps[boundary - 1].first;
  qint64 following = -1;
  for (const auto& p : test::picturesOf(next.path))
    if (p.stampMs > last && (following < 0 || p.stampMs < following)) following = p.stampMs;
  EXPECT_EQ(stamps[boundary].first, following) << "the last picture of the full file was taken at " << last;
}

TEST_F(Window, ExportsTheClipBetweenTwoMarksAsItWasRecorded) {
  const auto recordings = door();
  QSignalSpy done(&window->exporter(), &ClipExport::finished);
  struct Clip {
    QString camera;
    qint64 from, to;
    QString target;
    QStringList codecs;
  };
  const Recording yard = window->catalog().recordingsOf("Yard").front();
  const Clip clips[] = {
      // Across Door's roll-over, in Matroska as recorded.
      {"Door", recordings[0].startMs + 2500, recordings[1].startMs + (recordings[0].endMs() - recordings[1].startMs) + 2500,
       cache.filePath("door clip.mkv"), {"video:mpeg4", "audio:amr_nb"}},
      // The MPEG recording into MPEG.
      {"Yard", yard.startMs + 1500, yard.startMs + 4500, cache.filePath("yard clip.mpg"), {"video:mpeg1video", "audio:mp2"}},
  };
  for (const Clip& c : clips) {
    SCOPED_TRACE(c.target.toStdString());
    window->chooseCamera(c.camera);
    window->timeline()->setMarks(c.from, c.to);
    window->exportClip(c.target, false);
    ASSERT_TRUE(done.wait(30000));
    const ClipResult result = done.last().at(0).value<ClipResult>();
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const test::Probed probed = test::ffprobe(c.target);
    EXPECT_EQ(probed.codecs, c.codecs);
    // From the key picture at or before the first mark: up to one key-frame interval (1 s) more.
    // The marks' distance within one key-frame interval (a second): the clip begins with the
    // key picture at or before the first mark, and the next file of a roll-over with its first
    // key picture from where the file before it ended.
    EXPECT_NEAR(probed.seconds, double(c.to - c.from) / 1000.0, 1.1);
    const auto pictures = test::picturesOf(c.target);
    ASSERT_FALSE(pictures.empty());
    EXPECT_LE(pictures.front().stampMs, c.from + 100);
    EXPECT_GE(pictures.front().stampMs, c.from - 1100);
    EXPECT_EQ(QDir(cache.path()).entryList(QDir::Hidden | QDir::Files).filter("partial").size(), 0);
  }
  // Cancelled, it leaves nothing behind.
  const std::atomic<bool> cancelled{true};
  const ClipResult stopped = copyClip(piecesBetween(recordings, clips[0].from, clips[0].to),
                                      cache.filePath("never.mkv"), true, [](double) {}, cancelled);
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_FALSE(stopped.ok);
  // A file of that name is never replaced without the user's word.
  const QByteArray before = [&] {
    QFile f(clips[1].target);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  window->exportClip(clips[1].target, false);
  ASSERT_TRUE(done.count() == 3 || done.wait(10000));
  EXPECT_FALSE(done.last().at(0).value<ClipResult>().ok);
  EXPECT_TRUE(window->message().contains("exists already")) << window->message().toStdString();
  QFile after(clips[1].target);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
}

TEST_F(Window, ATruncatedRecordingPlaysToItsLastGoodPictureAndSaysSo) {
  QTemporaryDir other;
  const QString source = recordedFolder().door.front();
  QFile in(source);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray bytes = in.readAll();
  QFile cut(other.filePath("Door-2.mkv"));
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  cut.write(bytes.left(bytes.size() / 2));
  cut.close();
  // Its last good picture, as a plain decoder reads it.
  const auto pictures = test::picturesOf(cut.fileName());
  ASSERT_FALSE(pictures.empty());
  open(other.path());
  const Recording r = window->player().recordings().front();
  window->player().faster();
  window->player().faster();  // four times as fast
  window->playAt(r.startMs);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->message().contains("damaged or missing"); }, 30000))
      << window->message().toStdString();
  EXPECT_TRUE(window->message().contains("Door-2.mkv"));
  EXPECT_NEAR(double(shownStamp()), double(pictures.back().stampMs), 300.0);
}

// The wall's folder button and its Record menu open the window; the file manager stays a menu
// item of its own.
TEST(WallRecordings, TheFolderButtonAndTheRecordMenuOpenTheRecordingsWindow) {
  ASSERT_TRUE(recordedFolder().ok);
  Common::setDirectoryPath(recordedFolder().folder);
  Common::setNameForCamIndex(1, "Door");
  CamsViewController wall;
  wall.doShowCameraViewControllerWindow();
  EXPECT_EQ(wall.ui().recordingsMenu->shortcut(), QKeySequence("Ctrl+Shift+O"));
  EXPECT_EQ(wall.ui().openFinderMenu->text(), "Open Recording &Folder");
  wall.ui().btnOpenFinder->click();
  ASSERT_NE(wall.recordingsWindow(), nullptr);
  EXPECT_TRUE(wall.recordingsWindow()->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return wall.recordingsWindow()->camera() == "Door"; }, 30000));
  wall.recordingsWindow()->close();
  wall.ui().recordingsMenu->trigger();
  EXPECT_TRUE(wall.recordingsWindow()->isVisible());
}

}  // namespace
}  // namespace gw
