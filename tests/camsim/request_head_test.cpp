// What a camera port makes of the first bytes a client sends, and of an HTTP request head.
#include <gtest/gtest.h>

#include <glib.h>

#include "request_head.h"

namespace gw::camsim {
namespace {

// A first line without its line end gives NeedMore, even when it looks complete. The last case
// bounds that waiting: kMaxRequestHead bytes with no line end are Unknown. The version decides
// between the protocols, so GET with SIP/2.0 is neither, and a space inside the target spoils the
// line.
TEST(RequestStart, TellsRtspFromHttpByTheFirstLine) {
  const struct {
    std::string bytes;
    RequestProtocol expected;
  } cases[] = {
      {"OPTIONS rtsp://127.0.0.1:8554/live_mpeg4.sdp?tcp RTSP/1.0\r\nCSeq: 1\r\n", RequestProtocol::Rtsp},
      {"DESCRIBE rtsp://u:p@h/live_mpeg4.sdp RTSP/1.0\n", RequestProtocol::Rtsp},
      {"GET /stream.arm HTTP/1.1\r\nHost: x\r\n\r\n", RequestProtocol::Http},
      {"GET / HTTP/1.0\r\n", RequestProtocol::Http},
      {"GET /stream.arm HTTP/1.1", RequestProtocol::NeedMore},
      {"", RequestProtocol::NeedMore},
      {"GET /a b HTTP/1.1\r\n", RequestProtocol::Unknown},
      {"HELLO\r\n", RequestProtocol::Unknown},
      {"GET / SIP/2.0\r\n", RequestProtocol::Unknown},
      {std::string(kMaxRequestHead, 'x'), RequestProtocol::Unknown},
  };
  // The message is cut to 60 bytes so that a failure of the longest case stays readable.
  for (const auto& c : cases)
    EXPECT_EQ(classifyRequestStart(c.bytes), c.expected) << c.bytes.substr(0, 60);
}

// The length includes the blank line and leaves out what follows. With CRLF that is 16 + 9 + 2 =
// 27, with bare LF 15 + 8 + 1 = 24. A head whose blank line has not come yet gives 0.
TEST(RequestHead, FindsTheEndOfTheHeadWithEitherLineEnding) {
  EXPECT_EQ(requestHeadLength("GET / HTTP/1.1\r\nHost: x\r\n\r\nrest"), 27u);
  EXPECT_EQ(requestHeadLength("GET / HTTP/1.1\nHost: x\n\nrest"), 24u);
  EXPECT_EQ(requestHeadLength("GET / HTTP/1.1\r\nHost: x\r\n"), 0u);
}

// The target is split at the question mark, which belongs to neither part. Field names match in
// any case, and the spaces around the authorization value are trimmed; the credentials check at
// the end relies on both.
TEST(RequestHead, ParsesTheMotionClientsRequest) {
  const std::string head =
      "GET /stream.arm?x=1 HTTP/1.1\r\n"
      "Accept: image/gif, image/x-xbitmap, */*\r\n"
      "Accept-Language: zh-cn\r\n"
      "Host: 127.0.0.1:8554\r\n"
      "Connection: Keep-Alive\r\n"
      "authorization:   Basic YWRtaW46YWRtaW4=  \r\n\r\n";
  const auto request = parseRequestHead(head);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "GET");
  EXPECT_EQ(request->path, "/stream.arm");
  EXPECT_EQ(request->query, "x=1");
  ASSERT_TRUE(request->header("Authorization"));
  EXPECT_EQ(*request->header("AUTHORIZATION"), "Basic YWRtaW46YWRtaW4=");
  EXPECT_TRUE(request->keepAlive());
  // A request without a Content-Length field counts as having no body.
  EXPECT_EQ(request->contentLength(), 0u);
  EXPECT_TRUE(basicCredentialsMatch(request->header("Authorization"), "admin", "admin"));
}

TEST(RequestHead, RefusesMalformedHeads) {
  for (const char* head : {"", "\r\n\r\n", "GET /\r\n\r\n", "GET / RTSP/1.0\r\n\r\n",
                           "GET / HTTP/1.1\r\nno colon here\r\n\r\n",
                           "GET / HTTP/1.1\r\n: empty name\r\n\r\n"})
    EXPECT_FALSE(parseRequestHead(head)) << head;
  // A bad length does not make the head malformed: parsing succeeds, and 12x must not be read as
  // 12.
  const auto badLength = parseRequestHead("POST / HTTP/1.1\r\nContent-Length: 12x\r\n\r\n");
  ASSERT_TRUE(badLength);
  EXPECT_FALSE(badLength->contentLength());
}

// HTTP/1.1 keeps the connection unless told to close it; HTTP/1.0 closes it unless keep-alive is
// asked for.
TEST(RequestHead, KeepAliveFollowsVersionAndConnectionField) {
  EXPECT_TRUE(parseRequestHead("GET / HTTP/1.1\r\n\r\n")->keepAlive());
  EXPECT_FALSE(parseRequestHead("GET / HTTP/1.1\r\nConnection: close\r\n\r\n")->keepAlive());
  EXPECT_FALSE(parseRequestHead("GET / HTTP/1.0\r\n\r\n")->keepAlive());
  EXPECT_TRUE(parseRequestHead("GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n")->keepAlive());
}

// trackID=N becomes stream=N, and a plain query such as tcp is dropped. A client that appends the
// track to a URL with a query puts it behind the question mark, so tcp/trackID=1 must still yield
// /stream=1 on the path, without doubling a slash already there. A trackID with no number after it
// is left as it is.
TEST(RtspPath, MapsQueriesAndTrackNamesOntoTheServersPaths) {
  const struct {
    const char* path;
    const char* query;
    const char* expected;
  } cases[] = {
      {"/live_mpeg4.sdp", "", "/live_mpeg4.sdp"},
      {"/live_mpeg4.sdp", "tcp", "/live_mpeg4.sdp"},
      {"/live_mpeg4.sdp/stream=1", "", "/live_mpeg4.sdp/stream=1"},
      {"/live_mpeg4.sdp/trackID=0", "", "/live_mpeg4.sdp/stream=0"},
      {"/live_mpeg4.sdp/trackID=1", "", "/live_mpeg4.sdp/stream=1"},
      {"/live_mpeg4.sdp", "tcp/trackID=1", "/live_mpeg4.sdp/stream=1"},
      {"/live_mpeg4.sdp/", "tcp/stream=0", "/live_mpeg4.sdp/stream=0"},
      {"/live_mpeg4.sdp/trackID=", "", "/live_mpeg4.sdp/trackID="},
      {"/live_mpeg4.sdp/trackID=x", "", "/live_mpeg4.sdp/trackID=x"},
      {"", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rtspPresentationPath(c.path, c.query), c.expected) << c.path << "?" << c.query;
}

// Names match whole, so stat does not find status. A name without an equals sign is present with
// an empty value, which differs from a missing name.
TEST(RequestHead, QueryValues) {
  EXPECT_EQ(queryValue("status=401&close_after=3", "close_after"), "3");
  EXPECT_EQ(queryValue("hang", "hang"), "");
  EXPECT_FALSE(queryValue("status=401", "stat"));
  EXPECT_FALSE(queryValue("", "status"));
}

// The password holds a colon on purpose: the user name ends at the first colon, and the rest,
// s3cr:t, is the password. The scheme name matches in any case, while another scheme, empty
// credentials or a null header are refused.
TEST(RequestHead, BasicCredentials) {
  auto basic = [](const char* credentials) {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(credentials), strlen(credentials));
    std::string value = std::string("Basic ") + encoded;
    // GLib allocates the encoded text, so it is freed here, after the string has taken its copy.
    g_free(encoded);
    return value;
  };
  const std::string right = basic("joe:s3cr:t");
  const std::string wrongPassword = basic("joe:s3cr");
  const std::string wrongUser = basic("jo:s3cr:t");
  // 6 is the length of the scheme name and its space, so just the scheme changes case.
  const std::string lowerScheme = "basic " + right.substr(6);
  const std::string digest = "Digest username=\"joe\"";
  const std::string empty = "Basic ";
  EXPECT_TRUE(basicCredentialsMatch(&right, "joe", "s3cr:t"));
  EXPECT_TRUE(basicCredentialsMatch(&lowerScheme, "joe", "s3cr:t"));
  for (const std::string* wrong : {&wrongPassword, &wrongUser, &digest, &empty})
    EXPECT_FALSE(basicCredentialsMatch(wrong, "joe", "s3cr:t")) << *wrong;
  EXPECT_FALSE(basicCredentialsMatch(nullptr, "joe", "s3cr:t"));
}

}  // namespace
}  // namespace gw::camsim
