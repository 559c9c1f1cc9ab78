/*
 * Keeps what is known about recordings in a text file: a header line, then one line of
 * tab-separated fields per recording. Parsing drops a damaged line and keeps the rest, but a wrong
 * header discards everything. In memory the entries sit in a hash keyed by path; load() replaces
 * them, put() and keepOnly() change them and set dirty_, and save() writes them all and clears it.
 */
#include "recording/lookback/FactsCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>


namespace gw {
namespace {

// Must match the first line exactly. A change to the fields needs a new header, so that files in
// the former layout are discarded as a whole.
constexpr char kHeader[] = "gridwatch recording facts 1";
// Has to agree with the indices in parseLine and the columns written by formatFactsCache.
constexpr int kFields = 11;
constexpr qsizetype kMaxLine = 16384;
constexpr qsizetype kMaxCodecName = 32;

bool parseNumber(QByteArrayView text, std::int64_t& out) {
  // The largest 64-bit number, 9223372036854775807, has 19 digits. Longer text is refused before
  // it is copied, and toLongLong reports a 19-digit overflow. Negative numbers pass; parseLine
  // checks the ranges that matter.
  if (text.isEmpty() || text.size() > 19) return false;
  bool ok = false;
  out = QByteArray(text.data(), text.size()).toLongLong(&ok);
  return ok;
}

// libavcodec's codec names: lower-case letters, digits and "_".
bool parseCodec(QByteArrayView text, QString& out) {
  // Empty text is accepted and gives an empty name.
  if (text.size() > kMaxCodecName) return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  out = QString::fromLatin1(text.data(), text.size());
  return true;
}

// On false, f may be partly filled and must be thrown away, as parseFactsCache does.
bool parseLine(QByteArrayView line, CachedFacts& f) {
  QByteArrayView fields[kFields];
  int n = 0;
  qsizetype from = 0;
  // Runs one step past the last character so that the end of the line closes the last field:
  // "a<tab>b" yields "a" at 1 and "b" at 3. The count is checked before storing, so a twelfth
  // field cannot overrun the array.
  for (qsizetype i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] != '\t') continue;
    if (n == kFields) return false;
    fields[n++] = line.sliced(from, i - from);
    from = i + 1;
  }
  if (n != kFields) return false;
  const QByteArray path = QByteArray::fromPercentEncoding(QByteArray(fields[0].data(), fields[0].size()));
  f.path = QString::fromUtf8(path);
  if (!f.path.startsWith(u'/')) return false;
  std::int64_t width = 0, height = 0;
  if (!parseNumber(fields[1], f.size) || !parseNumber(fields[2], f.modifiedMs) || !parseNumber(fields[3], f.startMs) ||
      !parseNumber(fields[4], f.durationMs) || !parseNumber(fields[5], width) || !parseNumber(fields[6], height))
    return false;
  // A duration of -1 is allowed, unlike any lower one. Width and height are bounded here, before
  // they are narrowed to int.
  if (f.size < 0 || width < 0 || height < 0 || width > 65536 || height > 65536 || f.durationMs < -1) return false;
  f.width = int(width);
  f.height = int(height);
  if (!parseCodec(fields[7], f.videoCodec) || !parseCodec(fields[8], f.audioCodec)) return false;
  if (fields[9] != "0" && fields[9] != "1") return false;
  if (fields[10] != "0" && fields[10] != "1") return false;
  f.readable = fields[9] == "1";
  f.hasVideo = fields[10] == "1";
  return true;
}

}  // namespace

// Input over kMaxBytes is cut, which normally leaves a last line without its end, counted as
// dropped. Lines after kMaxEntries are neither read nor counted.
std::vector<CachedFacts> parseFactsCache(QByteArrayView bytes, int* dropped) {
  std::vector<CachedFacts> out;
  int bad = 0;
  if (bytes.size() > FactsCache::kMaxBytes) bytes = bytes.first(FactsCache::kMaxBytes);
  qsizetype at = 0;
  bool first = true;
  while (at < bytes.size() && int(out.size()) < FactsCache::kMaxEntries) {
    qsizetype end = bytes.indexOf('\n', at);
    if (end < 0) end = bytes.size();  // a last line without its end (a cut file) is dropped below
    const QByteArrayView line = bytes.sliced(at, end - at);
    const bool complete = end < bytes.size();
    at = end + 1;
    if (first) {
      first = false;
      if (line != kHeader) {  // another version, or not ours: nothing in it is trusted
        if (dropped) *dropped = 1;
        return {};
      }
      continue;
    }
    if (line.isEmpty()) continue;
    CachedFacts f;
    if (!complete || line.size() > kMaxLine || !parseLine(line, f)) {
      ++bad;
      continue;
    }
    out.push_back(std::move(f));
  }
  if (dropped) *dropped = bad;
  return out;
}

// "/" stays readable while a space becomes %20, so "/a b" is stored as "/a%20b".
QByteArray formatFactsCache(const std::vector<CachedFacts>& entries) {
  QByteArray out = QByteArray(kHeader) + '\n';
  for (const CachedFacts& f : entries) {
    // Percent-encoded, a path holds no tab or line end however it was named.
    out += f.path.toUtf8().toPercentEncoding("/") + '\t' + QByteArray::number(f.size) + '\t' +
           QByteArray::number(f.modifiedMs) + '\t' + QByteArray::number(f.startMs) + '\t' +
           QByteArray::number(f.durationMs) + '\t' + QByteArray::number(f.width) + '\t' +
           QByteArray::number(f.height) + '\t' + f.videoCodec.toLatin1() + '\t' + f.audioCodec.toLatin1() + '\t' +
           (f.readable ? "1" : "0") + '\t' + (f.hasVideo ? "1" : "0") + '\n';
  }
  return out;
}

FactsCache::FactsCache(QString path) : path_(std::move(path)) {}

// A missing or unreadable file leaves an empty cache. If a path occurs twice, the later line wins.
void FactsCache::load() {
  entries_.clear();
  dirty_ = false;
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.read(kMaxBytes);
  for (CachedFacts& f : parseFactsCache(bytes)) entries_.insert(f.path, std::move(f));
}

// QSaveFile replaces the old file only at commit, which also fails after a write error. Then the
// old file stays and dirty_ remains set, so saving can be tried again.
bool FactsCache::save() {
  std::vector<CachedFacts> all;
  all.reserve(entries_.size());
  for (const CachedFacts& f : entries_) all.push_back(f);
  QDir().mkpath(QFileInfo(path_).path());
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(formatFactsCache(all));
  if (!file.commit()) return false;
  dirty_ = false;
  return true;
}

// The pointer leads into the hash: use it before the next load(), put() or keepOnly().
const CachedFacts* FactsCache::find(const QString& path) const {
  const auto it = entries_.constFind(path);
  return it == entries_.cend() ? nullptr : &*it;
}

void FactsCache::put(CachedFacts facts) {
  // A full cache ignores new paths but still updates those it knows.
  if (entries_.size() >= kMaxEntries && !entries_.contains(facts.path)) return;
  // Copied first, because facts is moved from in the same call that needs the key.
  const QString key = facts.path;
  entries_.insert(key, std::move(facts));
  dirty_ = true;
}

namespace {
// For "/rec", "/rec/a.mpg" matches, but "/rec/old/a.mpg" does not; the added slash keeps
// "/recent/a.mpg" out.
bool directlyIn(const QString& path, const QString& folder) {
  const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
  return path.startsWith(prefix) && path.indexOf(u'/', prefix.size()) < 0;
}
}  // namespace

// Picks the same entries that keepOnly() would erase, so ask before calling that. In both, just
// the keys of `present` count, not their values.
std::vector<CachedFacts> FactsCache::absentFrom(const QString& folder, const QHash<QString, bool>& present) const {
  std::vector<CachedFacts> out;
  for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
    if (directlyIn(it.key(), folder) && !present.contains(it.key())) out.push_back(*it);
  return out;
}

void FactsCache::keepOnly(const QString& folder, const QHash<QString, bool>& present) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (directlyIn(it.key(), folder) && !present.contains(it.key())) {
      // erase returns the next entry, so the iterator is advanced only in the other branch.
      it = entries_.erase(it);
      dirty_ = true;
    } else {
      ++it;
    }
  }
}

}  // namespace gw
