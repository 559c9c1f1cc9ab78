// lossy_view: one movie in a frameless 640 × 480 window at the screen's top left corner, its
// RTP over UDP: what a tile shows of a camera behind a lossy link, for lossy_count to read off
// the screen beside other players in the same place.
//
//   lossy_view [--libavformat] URL     (--libavformat: the movie reads the camera through
//                                      libavformat instead of the route's LIVE555)
#include <QApplication>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "media/Movie.h"
#include "media/present/MovieView.h"
#include "stamp/send_timestamp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool libavformat = argc == 3 && std::strcmp(argv[1], "--libavformat") == 0;
  if (argc != 2 && !libavformat) {
    std::fprintf(stderr, "usage: lossy_view [--libavformat] URL\n");
    return 2;
  }
  gw::MovieOptions options;
  if (libavformat) options.opener = gw::StreamOpener::ffmpeg();
  options.access.transport = gw::StreamAccess::Transport::Udp;
  gw::MovieView view;
  view.setWindowFlag(Qt::FramelessWindowHint);
  view.setGeometry(0, 0, 640, 480);
  const auto movie = gw::Movie::movieWithURL(QUrl(QString::fromLocal8Bit(argv[argc - 1])), options);
  view.setMovie(movie);
  view.show();
  // Whole-topped pictures as the view gets them (a picture shown for a moment only counts
  // here, not on the screen grabs).
  std::int64_t newest = 0;
  unsigned long long wholeTop = 0;
  QObject::connect(movie.get(), &gw::Movie::frameAvailable, [&] {
    const QImage& image = movie->currentFrame();
    std::int64_t ms = 0;
    if (!image.isNull() && gw::camsim::decodeSendTimestamp(image.constBits(), image.width(), std::min(64, image.height()),
                                                           int(image.bytesPerLine()), &ms) && ms > newest) {
      newest = ms;
      ++wholeTop;
    }
  });
  // The movie's counters once a second, on standard output: the last line stands for the run.
  QTimer stats;
  QObject::connect(&stats, &QTimer::timeout, [&] {
    const gw::MovieStats s = movie->stats();
    std::printf("decoded=%llu published=%llu overwritten=%llu whole_top=%llu\n",
                static_cast<unsigned long long>(s.videoFramesDecoded), static_cast<unsigned long long>(s.framesPublished),
                static_cast<unsigned long long>(s.framesOverwritten), wholeTop);
    std::fflush(stdout);
  });
  stats.start(1000);
  return app.exec();
}
