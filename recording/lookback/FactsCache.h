#pragma once
// What was read off each recording before (its length, picture, codecs, start), kept in one
// text file beside the settings, never in the recording folder (which may be read-only, a
// camera's share, or watched by a backup). An entry holds while the file has the size and the
// time of its last write it had when it was read; a file that changed is read again.
//
// The file is outside input (any program can write there): it is read with bounds (bytes,
// line length, entries), and a line that does not parse is dropped, not guessed at.
//
// Worker thread only (the catalog's reader owns it).
#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

namespace gw {

struct CachedFacts {
  QString path;
  std::int64_t size = 0;
  std::int64_t modifiedMs = 0;  // the file's last write, ms since the epoch
  std::int64_t startMs = -1;    // when its first picture was recorded (ms since the epoch)
  std::int64_t durationMs = -1;
  int width = 0;
  int height = 0;
  QString videoCodec;
  QString audioCodec;
  bool readable = false;
  bool hasVideo = false;
};

// Parses a cache file's bytes; `dropped` (if given) counts the lines that did not parse.
std::vector<CachedFacts> parseFactsCache(QByteArrayView bytes, int* dropped = nullptr);
QByteArray formatFactsCache(const std::vector<CachedFacts>& entries);

class FactsCache {
 public:
  // `path` is normally factsCachePath() (recording/SettingsFolderFiles.h).
  explicit FactsCache(QString path);

  void load();
  // Writes the entries (all of them, in one step); false when the file cannot be written.
  bool save();

  // The entry of `path`, whatever its size and time (null when there is none).
  const CachedFacts* find(const QString& path) const;
  void put(CachedFacts facts);
  // The entries of the files directly in `folder` whose paths are not in `present` (files
  // gone, or renamed).
  std::vector<CachedFacts> absentFrom(const QString& folder, const QHash<QString, bool>& present) const;
  // Forgets the entries under `folder` whose paths are not in `present`.
  void keepOnly(const QString& folder, const QHash<QString, bool>& present);
  bool dirty() const { return dirty_; }
  int size() const { return int(entries_.size()); }

  // Bounds on what is read from the file.
  static constexpr std::int64_t kMaxBytes = std::int64_t(64) << 20;
  static constexpr int kMaxEntries = 250000;

 private:
  QString path_;
  QHash<QString, CachedFacts> entries_;
  bool dirty_ = false;
};

}  // namespace gw
