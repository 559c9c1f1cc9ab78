#pragma once
// A snapshot taken from the packets a movie already receives: the next key picture of the
// camera's main stream, decoded at its full size on a thread of its own, so a camera that is
// watched or recorded gets no second connection for it and the picture is the camera's own,
// not the tile's shrunk one.
//
// Made and destroyed on the main thread; `taken` reaches it there, once. Destroying it stops the
// reader and waits for it (at most the decoding of one picture); it holds the movie until then.
#include <QImage>
#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

struct AVCodecParameters;
struct AVPacket;

namespace gw {

class FeedSubscription;
class Movie;

class FeedSnapshot : public QObject {
  Q_OBJECT
 public:
  explicit FeedSnapshot(std::shared_ptr<Movie> movie);
  ~FeedSnapshot() override;

  // The key picture `key` of a stream with `parameters`, decoded and converted to RGB at its
  // full size; null when it does not decode.
  static QImage pictureOf(const AVCodecParameters& parameters, const AVPacket& key);

 signals:
  // The first key picture that decoded.
  void taken(const QImage& picture);

 private:
  void run();

  std::shared_ptr<Movie> movie_;
  std::shared_ptr<FeedSubscription> subscription_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace gw
