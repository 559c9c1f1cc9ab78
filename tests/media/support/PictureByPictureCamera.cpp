/*
 * Cuts an MPEG-4 stream into pictures and serves them over RTSP as RTP on the same connection. One
 * thread does all socket work: it alternates between sending pictures the test has released and
 * reading requests. The test steers it through an atomic count of wanted pictures, which the
 * thread compares with the number sent on the current connection; nothing is sent before PLAY.
 */
#include "PictureByPictureCamera.h"

#include <QProcess>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace gw::test {
namespace {

constexpr int kPayloadSize = 1000;  // per RTP packet: a key picture takes several

bool sendAll(int fd, const QByteArray& data) {
  for (qsizetype sent = 0; sent < data.size();) {
    const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

bool readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) > 0;
}

// Lines are split at LF and trimmed, which drops the CR: "CSeq: 3" gives "3". Cutting at the first
// colon leaves later colons in the value. Empty if the header is absent.
QByteArray header(const QByteArray& request, const char* name) {
  for (const QByteArray& line : request.split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
      return line.mid(colon + 1).trimmed();
  }
  return {};
}

}  // namespace

QByteArray mpeg4KeyPictures(int count) {
  QProcess ffmpeg;
  // A group size of 1 makes every picture a key picture, and the raw m4v output goes to standard
  // output, headers first, as the constructor expects.
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {"-v", "error", "-nostdin", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                "-frames:v", QString::number(count), "-g", "1", "-c:v", "mpeg4", "-f", "m4v", "-"});
  if (!ffmpeg.waitForFinished(20000) || ffmpeg.exitCode() != 0) return {};
  return ffmpeg.readAllStandardOutput();
}

PictureByPictureCamera::PictureByPictureCamera(const QByteArray& stream) {
  // The length is given because the start code begins with zero bytes, at which a plain C string
  // would end.
  const QByteArray vop("\x00\x00\x01\xB6", 4);
  const qsizetype first = stream.indexOf(vop);
  config_ = first > 0 ? stream.left(first) : QByteArray();
  for (qsizetype at = first; at >= 0;) {
    const qsizetype next = stream.indexOf(vop, at + 4);
    // The first picture carries the headers too, as a camera sends them before a key picture.
    const qsizetype from = pictures_.isEmpty() ? 0 : at;
    // With start codes at 40 and 900, config_ is bytes 0 to 39, the first picture is 0 to 899 and
    // the second runs from 900 to the end (a length of -1).
    pictures_.push_back(stream.mid(from, next < 0 ? -1 : next - from));
    at = next;
  }
  socket_ = Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      ::listen(socket_.get(), 4) == 0 &&
      ::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port_ = ntohs(address.sin_port);
  // Started last, since serve() reads the pictures, config and port without a lock.
  thread_ = std::thread([this] { serve(); });
}

PictureByPictureCamera::~PictureByPictureCamera() {
  stop_ = true;
  thread_.join();
}

std::string PictureByPictureCamera::url() const {
  return "rtsp://127.0.0.1:" + std::to_string(port_) + "/one.sdp";
}

void PictureByPictureCamera::serve() {
  // One deadline for the camera's whole life, shared by all its connections.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!stop_ && std::chrono::steady_clock::now() < until) {
    if (!readable(socket_.get(), 50)) continue;
    Fd client(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client.get() < 0) continue;
    QByteArray pending;
    // A new client starts again at the first picture, but wanted_ is kept, so pictures released
    // earlier go out as soon as it sends PLAY.
    playing_ = false;
    int sent = 0;
    while (!stop_ && std::chrono::steady_clock::now() < until) {
      // Asking for more pictures than there are has no effect.
      while (playing_ && sent < wanted_ && sent < pictures_.size()) {
        if (!sendPicture(client.get(), sent)) break;
        ++sent;
      }
      // This short wait also bounds how long a sendNext() goes unnoticed while the client is
      // quiet.
      if (!readable(client.get(), 10)) continue;
      char chunk[4096];
      const ssize_t n = ::recv(client.get(), chunk, sizeof chunk, 0);
      if (n <= 0) break;
      pending.append(chunk, n);
      // Interleaved packets the client sends (its RTCP reports) are skipped.
      while (!pending.isEmpty()) {
        if (pending[0] == '$') {
          if (pending.size() < 4) break;
          // Big-endian length after '$' and the channel; 0 and 28 mean 32 bytes to drop in all.
          // The casts matter where char is signed: a byte above 127 would otherwise give a
          // negative size. An incomplete packet waits for the next recv.
          const int size = (std::uint8_t(pending[2]) << 8) | std::uint8_t(pending[3]);
          if (pending.size() < 4 + size) break;
          pending.remove(0, 4 + size);
          continue;
        }
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0) break;
        const QByteArray request = pending.left(end + 4);
        pending.remove(0, end + 4);
        if (!answer(client.get(), request)) break;
      }
    }
  }
}

// Gives any method a 200 that echoes its CSeq, by which the client matches replies to requests.
// Methods not named below, PLAY among them, get just the session line.
bool PictureByPictureCamera::answer(int client, const QByteArray& request) {
  const QByteArray method = request.left(request.indexOf(' '));
  QByteArray reply = "RTSP/1.0 200 OK\r\nCSeq: " + header(request, "CSeq") + "\r\n";
  QByteArray body;
  if (method == "OPTIONS") {
    reply += "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN, GET_PARAMETER\r\n";
  } else if (method == "DESCRIBE") {
    body = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=one picture\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
           "m=video 0 RTP/AVP 96\r\na=rtpmap:96 MP4V-ES/90000\r\n"
           "a=fmtp:96 profile-level-id=1;config=" + config_.toHex() + "\r\na=control:stream=0\r\n";
    // The base ends in a slash so that the relative control name in the SDP is appended to the URL
    // rather than replacing its last part.
    reply += "Content-Base: " + QByteArray::fromStdString(url()) + "/\r\n"
             "Content-Type: application/sdp\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
  } else if (method == "SETUP") {
    // Fixed whatever the client proposed; sendPicture() relies on it by sending RTP on channel 0.
    reply += "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\nSession: 4711;timeout=60\r\n";
  } else {
    reply += "Session: 4711\r\n";
  }
  if (!sendAll(client, reply + "\r\n" + body)) return false;
  if (method == "PLAY") playing_ = true;
  return true;
}

bool PictureByPictureCamera::sendPicture(int client, int index) {
  const QByteArray& picture = pictures_[index];
  // The 90000 Hz clock of the SDP divided by 25 is 3600, so the pictures are stamped 3600, 7200
  // and so on.
  const std::uint32_t timestamp = 3600u * std::uint32_t(index + 1);  // 25 pictures a second
  for (qsizetype at = 0; at < picture.size(); at += kPayloadSize) {
    const QByteArray payload = picture.mid(at, kPayloadSize);
    // A picture of 2500 bytes goes out as 1000, 1000 and 500, the marker on the third. One of
    // exactly 2000 ends with its second packet, and no empty one follows.
    const bool last = at + kPayloadSize >= picture.size();
    // Counts the 12-byte RTP header but not the 4 framing bytes: a full packet is 1012, sent as
    // 0x03 0xF4.
    const int size = 12 + int(payload.size());
    const std::uint16_t sequence = sequence_++;
    const char head[16] = {
        '$', 0, char(size >> 8), char(size & 0xFF),
        char(0x80),                       // RTP version 2
        char((last ? 0x80 : 0x00) | 96),  // the marker bit ends the picture
        char(sequence >> 8), char(sequence & 0xFF),
        char(timestamp >> 24), char((timestamp >> 16) & 0xFF), char((timestamp >> 8) & 0xFF),
        char(timestamp & 0xFF),
        0x12, 0x34, 0x56, 0x78};  // SSRC
    if (!sendAll(client, QByteArray(head, sizeof head) + payload)) return false;
  }
  return true;
}

}  // namespace gw::test
