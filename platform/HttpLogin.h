#pragma once
// The answer to a server's HTTP log-in challenge (a 401's WWW-Authenticate values), as cameras
// ask for it over RTSP and HTTP: Basic, and Digest (MD5, MD5-sess, qop "auth" or none) over a
// user name and password. Digest is chosen when the server offers both. The password stays in
// this object; the headers it makes are never shown (Basic holds the password in base64).
// Qt Core only, no sockets.
#include <QByteArray>
#include <QString>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace gw {

// The parameters of one challenge ("Digest realm=\"x\", nonce=\"y\"") with lower-case names,
// and its scheme (lower case) under "". At most 32 parameters are kept.
std::map<std::string, std::string> parseChallenge(std::string_view challenge);

class HttpLogin {
 public:
  HttpLogin(QString userName, QString password);

  // Takes the WWW-Authenticate values of a 401; false when none of them can be answered.
  bool accept(const std::vector<std::string>& challenges);
  // The Authorization header value for one request once a challenge was accepted.
  std::string authorization(std::string_view method, std::string_view uri);

  // For tests: the client nonce used in Digest answers with qop (random unless set).
  void setClientNonce(QByteArray cnonce) { cnonce_ = std::move(cnonce); }

 private:
  enum class Scheme { None, Basic, Digest };
  QByteArray user_;
  QByteArray password_;
  Scheme scheme_ = Scheme::None;
  std::map<std::string, std::string> digest_;
  QByteArray cnonce_;
  unsigned nonceCount_ = 0;
};

}  // namespace gw
