#pragma once
// A clip of recordings copied into a file of its own without re-encoding: the packets of the
// pieces, one after the other, into Matroska (any codec) or an MPEG program stream (the
// default format's MPEG-1 and MP2). The clip begins with the key picture at or before its
// first moment, so it begins with a whole picture; a piece that continues one before it (the
// next file of a roll-over) begins with its first key picture from the moment the one before
// ended, so no moment shows twice.
//
// copyClip blocks (file reads and writes): ClipExport runs it on a thread of its own.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "recording/lookback/RecordingCatalog.h"

namespace gw {

struct ClipPiece {
  QString path;
  qint64 fromMs = 0;  // positions in the file (ms from its start)
  qint64 toMs = 0;
  qint64 bytes = 0;   // the file's size (for the progress)
};

// The pieces of one camera's recordings between two moments (ms since the epoch): each moment
// from the first recording that holds it.
std::vector<ClipPiece> piecesBetween(const std::vector<Recording>& recordings, qint64 fromMs, qint64 toMs);

struct ClipResult {
  bool ok = false;
  bool cancelled = false;
  QString error;  // in the user's words
};

// Writes the clip to `outputPath` (which it creates or replaces). `progress` (0 … 1) is called
// now and then; `cancel` is looked at between packets.
ClipResult copyClip(const std::vector<ClipPiece>& pieces, const QString& outputPath, bool matroska,
                    const std::function<void(double)>& progress, const std::atomic<bool>& cancel);

// One export at a time, in the background: written beside the target under a temporary name,
// which takes the target's name when it is complete (a cancelled or failed export leaves
// nothing behind). Main thread.
class ClipExport : public QObject {
  Q_OBJECT

 public:
  explicit ClipExport(QObject* parent = nullptr);
  ~ClipExport() override;  // cancels and waits for the copy (it looks at the cancel per packet)

  // False when one runs already. `replace`: the user agreed to replace an existing target;
  // otherwise an existing target is never touched.
  bool start(std::vector<ClipPiece> pieces, const QString& target, bool matroska, bool replace);
  void cancel();
  bool running() const { return running_; }

 signals:
  void progress(double fraction);
  void finished(const gw::ClipResult& result, const QString& target);

 private:
  void join();

  std::atomic<bool> cancel_{false};
  bool running_ = false;
  std::thread thread_;
};

}  // namespace gw
