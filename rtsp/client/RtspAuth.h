#pragma once
// The log-in answer of the stream-socket client: HTTP Basic and Digest (MD5, MD5-sess, qop
// "auth" or none) over a user name and password, as cameras ask for them in a 401 answer.
// Digest is chosen when the camera offers both. The password stays in this object; the
// headers it makes are never shown (Basic holds the password in base64).
#include "rtsp/client/RtspHandshake.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <string>

namespace gw::rtsp {

// The parameters of one challenge ("Digest realm=\"x\", nonce=\"y\"") with lower-case names,
// and its scheme (lower case) under "".
std::map<std::string, std::string> parseChallenge(std::string_view challenge);

class RtspCredentials : public RtspAuthorizer {
 public:
  RtspCredentials(QString userName, QString password);

  bool accept(const std::vector<std::string>& challenges) override;
  std::string authorization(std::string_view method, std::string_view uri) override;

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

}  // namespace gw::rtsp
