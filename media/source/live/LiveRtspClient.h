#pragma once
// LIVE555's RTSP client as every LIVE555 session of the program uses it (the wall's route and
// the command-line receiver): a way back from LIVE555's response handlers to the session that
// owns the client, the log-in, and the guard on redirects.
//
// - The log-in is one LIVE555 authenticator made from the user name and password. Handed to
//   every request, it is answered only after the camera asked for it (a 401 names the realm,
//   and Basic or Digest); before that a request carries no Authorization header.
// - LIVE555 follows an RTSP redirect (301, 302) by itself and connects to the new address inside
//   sendRequest. While a log-in is in play, a request for another host or port than the one the
//   client was made for is not sent at all: the owner hears of it (redirectRefused), and the
//   request is answered as LIVE555 answers one it cannot send, with code -1 and the text
//   kRedirectRefused. The redirect's target never sees the camera's password.
//
// Used on the thread that runs the client's event loop, and only there.
#include <liveMedia.hh>

#include <QString>

#include <memory>
#include <string>

namespace gw::live {

class LiveRtspClient final : public RTSPClient {
 public:
  // The session a client works for. Its response handlers find it again with ownerOf.
  class Owner {
   public:
    // A request was not sent: it would have taken the log-in to another address. The request's
    // own handler follows (code -1, kRedirectRefused).
    virtual void redirectRefused() {}

   protected:
    ~Owner() = default;
  };

  static constexpr const char* kRedirectRefused = "redirected to another address; not followed with the camera's credentials";

  struct Options {
    int verbosity = 0;                       // LIVE555's own tracing of the exchanges (1: every request and answer)
    const char* applicationName = nullptr;  // for the User-Agent header
  };

  // `url` carries no user information; `userName` empty means no log-in.
  static LiveRtspClient* createNew(UsageEnvironment& env, const std::string& url, const std::string& userName,
                                   const std::string& password, Owner& owner, Options options);

  // The owner of the client that called a response handler, as the type it was made with.
  template <class T>
  static T& ownerOf(RTSPClient* client) {
    return static_cast<T&>(static_cast<LiveRtspClient*>(client)->owner_);
  }

  // For every request; null without a log-in.
  Authenticator* authenticator() { return authenticator_.get(); }

 protected:
  unsigned sendRequest(RequestRecord* request) override;

 private:
  LiveRtspClient(UsageEnvironment& env, const std::string& url, const std::string& userName,
                 const std::string& password, Owner& owner, Options options);

  Owner& owner_;
  const std::unique_ptr<Authenticator> authenticator_;
  const QString authority_;  // host and port the client was made for
};

}  // namespace gw::live
