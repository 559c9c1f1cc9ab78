/*
 * Turns a folder into a sorted list of recordings in two passes: names, sizes and cached facts
 * first, then the slow reading of files the cache does not cover. The catalog only sets requests
 * on its Reader, whose one worker takes the latest, scans, and posts lists back to onScanned,
 * which replaces what is shown and decides whether to look again by timer. One scan may post
 * several lists, each complete in itself, with a falling count of files still unread. Requests
 * cross under the Reader's mutex and results travel by value, so the two sides share no list. A
 * newer request cuts a running scan short, but facts already read stay in the cache for the next
 * one.
 */
#include "recording/lookback/RecordingCatalog.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "media/source/FileFacts.h"
#include "platform/DiagnosticLog.h"
#include "platform/HandOff.h"
#include "recording/AlarmMarks.h"
#include "recording/SettingsFolderFiles.h"
#include "recording/lookback/FactsCache.h"

namespace gw {
namespace {

// A missing folder (a drive not connected) is looked for again this often.
constexpr int kMissingPollMs = 5000;
// A burst of changes in the folder (a recorder rolling over, a copy) is read once.
constexpr int kRescanDelayMs = 250;
// While files are being read the first time, the list is shown again this often.
constexpr auto kProgressEvery = std::chrono::milliseconds(300);

void fillFrom(Recording& r, const CachedFacts& c) {
  r.read = true;
  r.startMs = c.startMs;
  r.durationMs = c.durationMs;
  r.width = c.width;
  r.height = c.height;
  r.videoCodec = c.videoCodec;
  r.audioCodec = c.audioCodec;
  r.damaged = !c.readable || !c.hasVideo;
}

// A negative duration counts as 0, which puts the start at the last write. Example: last write at
// 100000, duration 60000, picture end 58000 gives a start of 40000 and a cached length of 58000.
CachedFacts cachedFrom(const Recording& r, const FileFacts& f) {
  CachedFacts c;
  c.path = r.path;
  c.size = r.size;
  c.modifiedMs = r.modifiedMs;
  // The file's last write is when its last packet came: it began its length before. What it
  // shows lasts until its last picture ends (the sound may go on a little).
  c.startMs = r.modifiedMs - std::max<std::int64_t>(f.durationMs, 0);
  c.durationMs = f.pictureEndMs;
  c.width = f.width;
  c.height = f.height;
  c.videoCodec = QString::fromStdString(f.videoCodec);
  c.audioCodec = QString::fromStdString(f.audioCodec);
  c.readable = f.readable;
  c.hasVideo = f.hasVideo;
  return c;
}

bool earlier(const Recording& a, const Recording& b) {
  if (a.name.camera != b.name.camera) return a.name.camera < b.name.camera;
  if (a.startMs >= 0 && b.startMs >= 0 && a.startMs != b.startMs) return a.startMs < b.startMs;
  return a.name.number < b.name.number;
}

}  // namespace

// The catalog's worker: reads the folder and the files' facts, owns the facts cache.
class RecordingCatalog::Reader {
 public:
  Reader(RecordingCatalog* owner, const Options& options)
      : owner_(owner),
        options_(options),
        cache_(options.factsCachePath.isEmpty() ? factsCachePath() : options.factsCachePath),
        thread_([this] { run(); }) {}

  ~Reader() {
    {
      std::lock_guard lock(mutex_);
      // Set under the lock, so the worker cannot miss it between testing its wait condition and
      // going to sleep. The join then lasts until the files being read at that moment are done.
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  // Main thread: read `folder` (the latest request wins), and the files of `rereads` anew.
  void scan(const QString& folder, const QString& reread = {}) {
    {
      std::lock_guard lock(mutex_);
      // A later folder overwrites one not yet taken, so several calls may end in a single scan.
      // The paths to reread add up instead, until the worker takes them.
      wanted_ = folder;
      scanWanted_ = true;
      if (!reread.isEmpty()) rereads_.insert(reread);
    }
    wake_.notify_all();
  }

 private:
  qint64 now() const {
    return options_.wallClockMs ? options_.wallClockMs() : QDateTime::currentMSecsSinceEpoch();
  }

  // Is there a reason to give up the scan in hand? run() cleared scanWanted_ when it took that
  // scan, so true here means a request made since.
  bool interrupted() {
    std::lock_guard lock(mutex_);
    return stop_ || scanWanted_;
  }

  void run() {
    cache_.load();
    for (;;) {
      QString folder;
      QSet<QString> rereads;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stop_ || scanWanted_; });
        if (stop_) break;
        folder = wanted_;
        // Taken and cleared under one lock: a request that arrives during the scan sets the flag
        // again, and the next wait returns at once.
        rereads.swap(rereads_);
        scanWanted_ = false;
      }
      scanOnce(folder, rereads);
    }
    if (cache_.dirty()) cache_.save();
  }

  void post(const QString& folder, std::vector<Recording> list, int pending, FolderState state, QString problem) {
    // Captures the owner, not this, so the call needs nothing of the Reader when it runs. It is
    // mutable so that the captured list can be moved on.
    invokeHandedOver(owner_, [owner = owner_, folder, list = std::move(list), pending, state, problem]() mutable {
      owner->onScanned(folder, std::move(list), pending, state, problem);
    });
  }

  void scanOnce(const QString& folder, const QSet<QString>& rereads) {
    const QFileInfo where(folder);
    // Both early returns come before keepOnly(), so a drive that is unplugged for a while does not
    // lose its cached facts.
    if (!where.exists()) {
      post(folder, {}, 0, FolderState::Missing, {});
      return;
    }
    QDir dir(folder);
    if (!where.isDir() || !where.isReadable() || !where.isExecutable()) {
      post(folder, {}, 0, FolderState::Unreadable, {});
      return;
    }
    const QSet<QString> alarms =
        AlarmMarks::read(options_.alarmMarksPath.isEmpty() ? alarmMarksPath() : options_.alarmMarksPath);
    // One moment for the whole listing, so every file is judged as growing or not against the same
    // clock reading.
    const qint64 at = now();
    std::vector<Recording> list;
    std::vector<std::size_t> unread;
    QHash<QString, bool> present;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    list.reserve(std::size_t(entries.size()));
    for (const QFileInfo& info : entries) {
      const std::optional<RecordingName> name = parseRecordingName(info.fileName());
      if (!name) continue;
      Recording r;
      r.path = info.absoluteFilePath();
      r.fileName = info.fileName();
      r.name = *name;
      r.size = info.size();
      r.modifiedMs = info.lastModified().toMSecsSinceEpoch();
      r.alarm = alarms.contains(r.path);
      // With growingMs at 10000, a file written 4 s ago is growing and one written 10 s ago is
      // not. The second test leaves out a last write more than 10 s in the future, which would
      // otherwise count as growing until the clock caught up.
      r.growing = at - r.modifiedMs < options_.growingMs && r.modifiedMs <= at + options_.growingMs;
      present.insert(r.path, true);
      // A path to be reread is treated as not cached, so it is left for readFacts(). The pointer
      // leads into the cache, which must not change inside this loop.
      const CachedFacts* c = rereads.contains(r.path) ? nullptr : cache_.find(r.path);
      if (c && c->size == r.size && c->modifiedMs == r.modifiedMs) {
        fillFrom(r, *c);
      } else if (c && r.growing && c->startMs >= 0 && r.size >= c->size && c->hasVideo) {
        // Still being written: it began when it began, and ends with its last write.
        fillFrom(r, *c);
        // The cache entry keeps its old size and time on purpose: once the file stops growing they
        // no longer match, and its facts are read afresh. Example: start 1000000 and last write
        // 1060000 show 60000 ms.
        r.durationMs = std::max<qint64>(0, r.modifiedMs - r.startMs);
      }
      list.push_back(std::move(r));
    }
    // A file renamed outside the program is the file it was: same size, same last write.
    QHash<QPair<qint64, qint64>, CachedFacts> renamed;
    // Must come before keepOnly(), which forgets these entries. Only entries whose file is gone
    // are offered, so a copy lying beside its original is not taken for a rename. If two have the
    // same size and time, the later one replaces the earlier.
    for (CachedFacts& gone : cache_.absentFrom(dir.absolutePath(), present))
      renamed.insert({gone.size, gone.modifiedMs}, std::move(gone));
    for (Recording& r : list) {
      if (r.read) continue;
      const auto it = renamed.constFind({r.size, r.modifiedMs});
      if (it == renamed.cend()) continue;
      CachedFacts moved = *it;
      moved.path = r.path;
      fillFrom(r, moved);
      cache_.put(std::move(moved));
    }
    cache_.keepOnly(dir.absolutePath(), present);
    std::sort(list.begin(), list.end(), earlier);
    // Indices are gathered only after the sort, since sorting moves the elements they point to.
    for (std::size_t i = 0; i < list.size(); ++i)
      if (!list[i].read) unread.push_back(i);
    post(folder, list, int(unread.size()), FolderState::Ready, {});
    if (!unread.empty()) readFacts(folder, list, unread);
    // Also reached after an interrupted reading, so the facts gathered up to then are written.
    if (cache_.dirty() && !cache_.save()) logf("Cannot write the recordings' facts cache");
  }

  // Reads the facts of list[unread...] on a few threads at once, showing progress as it goes.
  void readFacts(const QString& folder, std::vector<Recording>& list, const std::vector<std::size_t>& unread) {
    // Without a set number, a quarter of the cores within 1 to 4: 2 cores give 1, 8 give 2, 32
    // give 4. An unknown count is reported as 0 and gives 1.
    const int readers = options_.readers > 0
                            ? options_.readers
                            : std::clamp(int(std::thread::hardware_concurrency()) / 4, 1, 4);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    // Both vectors have their full size before any thread starts, so each thread writes its own
    // elements and nothing is reallocated under it.
    std::vector<FileFacts> facts(unread.size());
    std::vector<std::atomic<bool>> done(unread.size());
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i) {
      threads.emplace_back([&] {
        // next++ gives each index to one thread. stop is tested before an index is claimed, so a
        // claimed file is always finished and the finished ones form a run without gaps once the
        // threads are joined.
        for (std::size_t k; !stop && (k = next++) < unread.size();) {
          facts[k] = readFileFacts(QFile::encodeName(list[unread[k]].path).toStdString());
          // The release pairs with the acquire in take(): whoever sees done[k] set also sees the
          // whole of facts[k].
          done[k].store(true, std::memory_order_release);
        }
      });
    }
    std::size_t taken = 0;  // facts[0 .. taken) are in `list` and the cache
    // Runs on the worker only and goes strictly in order: with files 0, 1 and 3 done, it takes 0
    // and 1 and leaves 3 until 2 is there.
    auto take = [&] {
      while (taken < unread.size() && done[taken].load(std::memory_order_acquire)) {
        Recording& r = list[unread[taken]];
        const CachedFacts c = cachedFrom(r, facts[taken]);
        if (!facts[taken].problem.empty())
          logf("Recording %s: %s", qUtf8Printable(r.path), facts[taken].problem.c_str());
        fillFrom(r, c);
        // A growing file is shown up to its last write, as in scanOnce(), while the cache gets c
        // with the picture's end.
        if (r.growing) r.durationMs = std::max<qint64>(0, r.modifiedMs - r.startMs);
        cache_.put(c);
        ++taken;
      }
    };
    auto lastShown = std::chrono::steady_clock::now();
    while (taken < unread.size()) {
      if (interrupted()) {
        stop = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      take();
      if (std::chrono::steady_clock::now() - lastShown >= kProgressEvery && taken < unread.size()) {
        lastShown = std::chrono::steady_clock::now();
        // A copy is sorted because the reading threads and `unread` still address `list` by index;
        // it may be reordered only after the join.
        std::vector<Recording> shown = list;
        std::sort(shown.begin(), shown.end(), earlier);
        post(folder, std::move(shown), int(unread.size() - taken), FolderState::Ready, {});
      }
    }
    for (std::thread& t : threads) t.join();
    // Collects what was finished since the last round, also after a stop, so those files need not
    // be read again.
    take();
    if (stop) return;  // the next reading shows the folder
    std::sort(list.begin(), list.end(), earlier);
    post(folder, std::move(list), 0, FolderState::Ready, {});
  }

  RecordingCatalog* const owner_;
  const Options options_;
  FactsCache cache_;  // worker only

  std::mutex mutex_;  // guards the fields below
  std::condition_variable wake_;
  bool stop_ = false;
  bool scanWanted_ = false;
  QString wanted_;
  QSet<QString> rereads_;

  std::thread thread_;  // last: starts once everything above is ready
};

RecordingCatalog::RecordingCatalog(QObject* parent) : RecordingCatalog(Options{}, parent) {}

RecordingCatalog::RecordingCatalog(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
  rescan_.setSingleShot(true);
  rescan_.setInterval(kRescanDelayMs);
  growing_.setSingleShot(true);
  connect(&rescan_, &QTimer::timeout, this, &RecordingCatalog::requestScan);
  connect(&growing_, &QTimer::timeout, this, &RecordingCatalog::requestScan);
  // Each change restarts the timer: changes at 0, 100 and 200 ms lead to one scan at about 450 ms.
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { rescan_.start(); });
  reader_ = std::make_unique<Reader>(this, options_);
}

// Joins the worker while the catalog it posts to is still whole.
RecordingCatalog::~RecordingCatalog() { reader_.reset(); }

void RecordingCatalog::setFolder(const QString& folder) {
  if (folder != folder_) {
    // removePaths() warns when given an empty list, hence the test.
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    folder_ = folder;
    recordings_.clear();
    pending_ = 0;
    state_ = folder.isEmpty() ? FolderState::None : FolderState::Reading;
    problem_.clear();
    emit changed();
  }
  if (!folder_.isEmpty()) requestScan();
}

// `path` must be spelled as in Recording::path, as it is compared as a string; another spelling
// only causes an ordinary scan.
void RecordingCatalog::reread(const QString& path) {
  if (!folder_.isEmpty()) reader_->scan(folder_, path);
}

void RecordingCatalog::requestScan() {
  if (folder_.isEmpty()) return;
  // Watched again on every reading: a folder that came back (a drive plugged in) is a new one.
  if (watcher_.directories().isEmpty() && QFileInfo(folder_).isDir()) watcher_.addPath(folder_);
  reader_->scan(folder_);
}

QString RecordingCatalog::folderProblem() const {
  switch (state_) {
    case FolderState::Missing:
      return tr("The recording folder %1 cannot be found. If it is on a drive, connect the drive.").arg(folder_);
    case FolderState::Unreadable:
      return tr("The recording folder %1 cannot be read.").arg(folder_);
    default: return {};
  }
}

void RecordingCatalog::onScanned(QString folder, std::vector<Recording> list, int pending, FolderState state,
                                 QString problem) {
  // Also drops late results after the folder was set to empty.
  if (folder != folder_) return;  // a reading of the folder shown before
  recordings_ = std::move(list);
  pending_ = pending;
  state_ = state;
  problem_ = problem;
  if (state == FolderState::Missing || state == FolderState::Unreadable) {
    // Dropping the watch lets requestScan() add a new one when the folder is back. Until then the
    // growing_ timer does the polling.
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    growing_.start(kMissingPollMs);
  } else if (pending == 0) {
    // Not while files are pending: a timed scan would interrupt their reading. Each scan that
    // still finds a growing file starts the timer again, so polling ends by itself once none is
    // left.
    const bool anyGrowing =
        std::any_of(recordings_.begin(), recordings_.end(), [](const Recording& r) { return r.growing; });
    if (anyGrowing) growing_.start(options_.growingPollMs);
  }
  emit changed();
}

QStringList RecordingCatalog::cameras() const {
  QStringList names;
  // Comparing with the last name alone is enough because the list is ordered by camera first.
  for (const Recording& r : recordings_)
    if (names.isEmpty() || names.back() != r.name.camera) names << r.name.camera;
  return names;
}

std::vector<Recording> RecordingCatalog::recordingsOf(const QString& camera) const {
  std::vector<Recording> out;
  for (const Recording& r : recordings_)
    if (r.name.camera == camera) out.push_back(r);
  return out;
}

}  // namespace gw
