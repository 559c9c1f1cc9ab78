// What a recording is: the catalog lists real recordings of the simulator per camera with the
// moments their pictures were taken, their lengths and their facts; it follows the folder as
// files appear, grow, are renamed and go; it says when the folder is not there.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "RecordedFolder.h"
#include "recording/lookback/RecordingCatalog.h"

namespace gw {
namespace {

using test::recordedFolder;

RecordingCatalog::Options optionsIn(const QString& dir) {
  RecordingCatalog::Options o;
  o.factsCachePath = dir + "/facts.txt";
  o.alarmMarksPath = QString();  // the recorder's, beside the settings
  return o;
}

bool settled(const RecordingCatalog& c) {
  return c.folderState() == RecordingCatalog::FolderState::Ready && c.pending() == 0;
}

const Recording* find(const RecordingCatalog& c, const QString& path) {
  for (const Recording& r : c.recordings())
    if (r.path == path) return &r;
  return nullptr;
}

TEST(RecordingCatalog, ListsEachCamerasRecordingsWithTheMomentsTheirPicturesShowAndTheirFacts) {
  const auto& recorded = recordedFolder();
  ASSERT_TRUE(recorded.ok);
  QTemporaryDir cache;
  RecordingCatalog::Options options = optionsIn(cache.path());
  options.growingMs = 0;  // just recorded, and done: none is still being written
  RecordingCatalog catalog(options);
  catalog.setFolder(recorded.folder);
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled(catalog); }, 30000));
  EXPECT_EQ(catalog.cameras(), (QStringList{"Door", "Gate", "Yard"}));
  EXPECT_EQ(int(catalog.recordingsOf("Door").size()), recorded.door.size());

  struct Expected {
    QString path;
    bool alarm;
    QStringList codecs;
  };
  std::vector<Expected> expected{{recorded.yard, false, {"video:mpeg1video", "audio:mp2"}},
                                 {recorded.gate, true, {"video:mpeg4", "audio:amr_nb"}}};
  for (const QString& door : recorded.door) expected.push_back({door, false, {"video:mpeg4", "audio:amr_nb"}});
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.path.toStdString());
    const Recording* r = find(catalog, e.path);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->read);
    EXPECT_FALSE(r->damaged);
    EXPECT_EQ(r->alarm, e.alarm);
    EXPECT_EQ(r->size, QFileInfo(e.path).size());
    EXPECT_EQ(QSize(r->width, r->height), QSize(640, 480));
    const test::Probed probed = test::ffprobe(e.path);
    EXPECT_EQ(probed.codecs, e.codecs);
    EXPECT_EQ(QStringList({"video:" + r->videoCodec, "audio:" + r->audioCodec}), e.codecs);
    // Each picture was taken when the catalog says its moment is (within a second), and the
    // recording lasts until its last picture ends (the sound may go on a little longer).
    const auto pictures = test::picturesOf(e.path);
    ASSERT_GT(pictures.size(), 25u);
    EXPECT_NEAR(double(r->durationMs), double(pictures.back().positionMs + 40), 100.0);
    EXPECT_LE(double(r->durationMs) / 1000.0, probed.seconds + 0.05);
    for (const auto& p : {pictures.front(), pictures[pictures.size() / 2], pictures.back()})
      EXPECT_NEAR(double(r->startMs + p.positionMs), double(p.stampMs), 1000.0) << "at " << p.positionMs << " ms";
  }

  // Listed again, from the cache: every file's facts at the first report, none read again.
  RecordingCatalog again(options);
  QSignalSpy changed(&again, &RecordingCatalog::changed);
  again.setFolder(recorded.folder);
  ASSERT_TRUE(QTest::qWaitFor([&] { return again.folderState() == RecordingCatalog::FolderState::Ready; }, 10000));
  EXPECT_EQ(again.pending(), 0);
  ASSERT_EQ(again.recordings().size(), catalog.recordings().size());
  for (std::size_t i = 0; i < again.recordings().size(); ++i) {
    EXPECT_EQ(again.recordings()[i].startMs, catalog.recordings()[i].startMs);
    EXPECT_EQ(again.recordings()[i].durationMs, catalog.recordings()[i].durationMs);
  }
  EXPECT_FALSE(QDir(recorded.folder).entryList().contains("facts.txt")) << "nothing is written to the recording folder";
}

TEST(RecordingCatalog, FollowsTheFolderAsFilesAppearGrowAreRenamedAndGo) {
  const auto& recorded = recordedFolder();
  ASSERT_TRUE(recorded.ok);
  QTemporaryDir dir;
  const QString folder = dir.filePath("recordings");
  QDir().mkpath(folder);
  RecordingCatalog::Options options = optionsIn(dir.path());
  options.growingPollMs = 300;
  RecordingCatalog catalog(options);
  catalog.setFolder(folder);
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled(catalog); }, 10000));
  EXPECT_TRUE(catalog.recordings().empty());

  // Outside the pattern: not listed. In it but no movie: listed as damaged, not hidden.
  for (const char* name : {"notes.txt", "Cam-02.mpg", "Cam.mpg", "Cam-x.mkv"}) QFile(folder + "/" + name).open(QIODevice::WriteOnly);
  QFile junk(folder + "/Cam-7.mkv");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(20000, '\x17'));
  junk.close();
  ASSERT_TRUE(QFile::copy(recorded.yard, folder + "/Cam-2.mpg"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled(catalog) && catalog.recordings().size() == 2; }, 10000));
  const Recording* damaged = find(catalog, folder + "/Cam-7.mkv");
  ASSERT_NE(damaged, nullptr);
  EXPECT_TRUE(damaged->damaged);
  EXPECT_FALSE(damaged->playable());
  ASSERT_NE(find(catalog, folder + "/Cam-2.mpg"), nullptr);

  // Renamed and removed outside the program.
  ASSERT_TRUE(QFile::rename(folder + "/Cam-2.mpg", folder + "/Cam-5.mpg"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return find(catalog, folder + "/Cam-5.mpg") && !find(catalog, folder + "/Cam-2.mpg"); }, 10000));
  EXPECT_TRUE(find(catalog, folder + "/Cam-5.mpg")->read);
  ASSERT_TRUE(QFile::remove(folder + "/Cam-7.mkv"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return catalog.recordings().size() == 1; }, 10000));

  // Written while listed: it is there at once, and its end moves on with every write.
  QFile source(recorded.door.front());
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  const QByteArray bytes = source.readAll();
  QFile growing(folder + "/Cam-9.mkv");
  ASSERT_TRUE(growing.open(QIODevice::WriteOnly));
  growing.write(bytes.left(bytes.size() / 3));
  growing.flush();
  const Recording* g = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (g = find(catalog, growing.fileName())) && g->read; }, 10000));
  EXPECT_TRUE(g->growing);
  const qint64 firstEnd = g->endMs(), start = g->startMs;
  QTest::qWait(1200);
  growing.write(bytes.mid(bytes.size() / 3));
  growing.flush();
  ASSERT_TRUE(QTest::qWaitFor([&] { return (g = find(catalog, growing.fileName())) && g->endMs() > firstEnd + 1000; }, 10000));
  EXPECT_EQ(g->startMs, start) << "a file that grows keeps its start";
  EXPECT_TRUE(g->growing);
}

TEST(RecordingCatalog, SaysWhenTheFolderIsNotThereAndListsItWhenItComes) {
  QTemporaryDir dir;
  const QString folder = dir.filePath("drive/recordings");
  RecordingCatalog catalog(optionsIn(dir.path()));
  catalog.setFolder(folder);
  ASSERT_TRUE(QTest::qWaitFor([&] { return catalog.folderState() == RecordingCatalog::FolderState::Missing; }, 10000));
  EXPECT_TRUE(catalog.folderProblem().contains(folder)) << catalog.folderProblem().toStdString();
  EXPECT_TRUE(catalog.folderProblem().contains("drive")) << catalog.folderProblem().toStdString();
  QDir().mkpath(folder);  // the drive is connected
  ASSERT_TRUE(QTest::qWaitFor([&] { return catalog.folderState() == RecordingCatalog::FolderState::Ready; }, 15000));
  EXPECT_TRUE(catalog.folderProblem().isEmpty());
}

}  // namespace
}  // namespace gw
