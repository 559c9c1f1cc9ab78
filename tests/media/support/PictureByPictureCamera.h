#pragma once
// A scripted RTSP camera on 127.0.0.1 that sends its pictures one at a time, each only when
// the test asks for it: after PLAY, the RTP packets of the next MPEG-4 Part 2 picture (the
// last with the marker bit) interleaved on the RTSP connection, then nothing until the next
// request. A receiver that knows a picture is complete only when the next one begins cannot
// show a picture before the test asks for the one after it.
#include <QByteArray>
#include <QList>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "LoopbackPeers.h"

namespace gw::test {

class PictureByPictureCamera {
 public:
  // `stream`: an MPEG-4 Part 2 elementary stream, its headers, then its pictures (VOPs).
  explicit PictureByPictureCamera(const QByteArray& stream);
  ~PictureByPictureCamera();
  std::string url() const;
  int pictures() const { return int(pictures_.size()); }
  // Any thread: let the camera send its next picture (once PLAY came).
  void sendNext() { ++wanted_; }

 private:
  void serve();
  bool answer(int client, const QByteArray& request);
  bool sendPicture(int client, int index);

  QByteArray config_;  // the headers before the first VOP, for the SDP
  QList<QByteArray> pictures_;  // the first one with the headers
  std::uint16_t port_ = 0;
  Fd socket_;
  bool playing_ = false;  // camera thread only
  std::uint16_t sequence_ = 1;  // camera thread only
  std::atomic<int> wanted_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// `count` 320 x 240 MPEG-4 Part 2 key pictures made with the real ffmpeg (empty on failure).
QByteArray mpeg4KeyPictures(int count);

}  // namespace gw::test
