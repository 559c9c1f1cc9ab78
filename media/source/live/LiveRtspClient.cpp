/*
 * Builds the client with its log-in and the host and port it was made for, then checks each
 * outgoing request against that pair before LIVE555 may send it.
 */
#include "media/source/live/LiveRtspClient.h"

#include <QUrl>

namespace gw::live {
namespace {

QString authority(const char* url) {
  const QUrl parsed(QString::fromUtf8(url));
  // A missing port counts as 554, so host CAM without a port and cam with port 554 both give
  // "cam:554" and compare equal.
  return parsed.host().toLower() + QLatin1Char(':') + QString::number(parsed.port(554));
}

}  // namespace

LiveRtspClient* LiveRtspClient::createNew(UsageEnvironment& env, const std::string& url, const std::string& userName,
                                          const std::string& password, Owner& owner, Options options) {
  return new LiveRtspClient(env, url, userName, password, owner, options);
}

LiveRtspClient::LiveRtspClient(UsageEnvironment& env, const std::string& url, const std::string& userName,
                               const std::string& password, Owner& owner, Options options)
    : RTSPClient(env, url.c_str(), options.verbosity, options.applicationName, 0, -1),
      owner_(owner),
      authenticator_(userName.empty() ? nullptr : std::make_unique<Authenticator>(userName.c_str(), password.c_str())),
      authority_(authority(url.c_str())) {}

unsigned LiveRtspClient::sendRequest(RequestRecord* request) {
  // url() changes when LIVE555 follows a redirect, authority_ does not; without a log-in the
  // request goes out wherever it leads.
  if (authenticator_ && authority(url()) != authority_) {
    owner_.redirectRefused();
    // As LIVE555 does with a request it cannot send: answered with an error, then freed.
    envir().setResultMsg(kRedirectRefused);
    responseHandler* handler = request->handler();
    delete request;
    // The handler frees its text with delete[], so it gets a copy, not the constant.
    if (handler) handler(this, -1, strDup(kRedirectRefused));
    return 0;
  }
  return RTSPClient::sendRequest(request);
}

}  // namespace gw::live
