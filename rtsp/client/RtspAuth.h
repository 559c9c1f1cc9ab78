#pragma once
// The log-in answer of the stream-socket client: the camera's RTSP 401 answered as HTTP does
// (platform/HttpLogin: Basic, Digest). The password stays in this object; the headers it makes
// are never shown.
#include "platform/HttpLogin.h"
#include "rtsp/client/RtspHandshake.h"

#include <QString>

namespace gw::rtsp {

class RtspCredentials : public RtspAuthorizer {
 public:
  RtspCredentials(QString userName, QString password) : login_(std::move(userName), std::move(password)) {}

  bool accept(const std::vector<std::string>& challenges) override { return login_.accept(challenges); }
  std::string authorization(std::string_view method, std::string_view uri) override {
    return login_.authorization(method, uri);
  }

  // For tests: the client nonce used in Digest answers with qop (random unless set).
  void setClientNonce(QByteArray cnonce) { login_.setClientNonce(std::move(cnonce)); }

 private:
  HttpLogin login_;
};

}  // namespace gw::rtsp
