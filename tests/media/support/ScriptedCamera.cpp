/*
 * Builds the text and binary messages of a scripted H.264 camera. h264Camera() returns a function
 * that picks a reply by the request's method, using status() for the RTSP part. The packets from
 * rtp() and senderReport() are already framed for the connection, so a test can put them straight
 * after PLAY's reply or in its later pieces.
 */
#include "ScriptedCamera.h"

#include <QRegularExpression>

namespace gw::test {

QByteArray cseq(const QByteArray& request) {
  const auto match = QRegularExpression(QStringLiteral("CSeq:\\s*(\\d+)"), QRegularExpression::CaseInsensitiveOption)
                         .match(QString::fromLatin1(request));
  // A request without a number is answered with 0 rather than an empty header.
  return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray("0");
}

QByteArray status(const QByteArray& request, const QByteArray& headers, const QByteArray& body) {
  QByteArray text = "RTSP/1.0 200 OK\r\nCSeq: " + cseq(request) + "\r\n" + headers;
  if (!body.isEmpty()) text += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  return text + "\r\n" + body;
}

QByteArray rtp(std::uint16_t sequence, std::uint32_t timestamp, bool marker, const QByteArray& payload,
               std::uint8_t channel) {
  QByteArray packet;
  // The frame length covers the RTP header and payload, not the 4 bytes before them: 5 bytes of
  // payload give 17. It has 16 bits, so a payload may be at most 65523 bytes.
  const int size = 12 + int(payload.size());
  for (int byte : {int('$'), int(channel), size >> 8, size & 0xff, 0x80, (marker ? 0x80 : 0) | 96, int(sequence >> 8),
                   int(sequence & 0xff)})
    packet.append(char(byte));
  // Most significant byte first, as RTP requires: 0x12345678 becomes 12 34 56 78.
  for (std::uint32_t word : {timestamp, kSsrc})
    for (int shift = 24; shift >= 0; shift -= 8) packet.append(char((word >> shift) & 0xff));
  return packet + payload;
}

QByteArray senderReport(std::uint32_t timestamp) {
  // The length 0x1c is 28 bytes, the seven words below. The literal contains a zero byte, so its
  // size is passed explicitly.
  QByteArray packet("$\x01\x00\x1c", 4);
  // The first word holds version 2, type 200 and a length of 6, which RTCP counts as words less
  // one. Next come the sender, the wall clock in seconds and fraction (here one half), the
  // matching RTP timestamp, and the packet and byte counts.
  for (std::uint32_t word : {0x80c80006u, kSsrc, 0xe0000000u, 0x80000000u, timestamp, 1u, 1000u})
    for (int shift = 24; shift >= 0; shift -= 8) packet.append(char((word >> shift) & 0xff));
  return packet;
}

ScriptedRtspServer::Script h264Camera(std::uint16_t port, ScriptedRtspServer::Answer afterPlay, QByteArray connection,
                                      QByteArray moreSdp) {
  // Captures by value, because the server calls the script from its own thread after this function
  // has returned.
  return [=](const QByteArray& request) -> ScriptedRtspServer::Answer {
    const QByteArray base = "rtsp://127.0.0.1:" + QByteArray::number(port) + "/cam/";
    if (request.startsWith("OPTIONS")) return {status(request, "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN\r\n")};
    if (request.startsWith("DESCRIBE"))
      return {status(request, "Content-Base: " + base + "\r\nContent-Type: application/sdp\r\n",
                     "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=cam\r\nc=IN IP4 " + connection + "\r\nt=0 0\r\n"
                     "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
                     "a=fmtp:96 packetization-mode=1\r\na=control:track1\r\n" + moreSdp)};
    if (request.startsWith("SETUP"))
      return {status(request, "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\nSession: 4711;timeout=60\r\n")};
    if (request.startsWith("PLAY")) {
      // Copied so that each PLAY gets the same answer. The 200 goes in front of the given text,
      // while filler, later pieces and closing carry over unchanged.
      ScriptedRtspServer::Answer answer = afterPlay;
      answer.text = status(request, "Session: 4711\r\n") + afterPlay.text;
      return answer;
    }
    return {status(request)};
  };
}

}  // namespace gw::test
