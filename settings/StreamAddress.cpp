/*
 * Puts together the address and credentials with which a slot's streams are opened, and moves
 * credentials into and out of URLs. The slot functions read the stored texts through Common and
 * strip user information from a stored address, so the login is found only in the separate fields.
 * The sub stream builds on the main stream's result, and the waiting variant delivers that same
 * result once the password is known.
 */
#include "settings/StreamAddress.h"

#include <QUrl>

#include "settings/Common.h"
#include "settings/Utils.h"

namespace gw {

StreamAddress streamAddressForCamIndex(int index) {
  StreamAddress address;
  const QString stored = Common::getStreamURLForCamIndex(index).trimmed();
  address.url = stored.isEmpty()
                    ? Utils::getRtspFormatURL(Common::getURLForCamIndex(index), Common::getPortForCamIndex(index))
                    : urlWithoutCredentials(stored);
  address.userName = Common::getUserNameForCamIndex(index);
  // Without a user name the password is not even looked up, since a password alone is never used.
  address.password = address.userName.isEmpty() ? QString() : Common::getPasswordForCamIndex(index);
  return address;
}

StreamAddress subStreamAddressForCamIndex(int index) {
  const QString stored = Common::getSubStreamURLForCamIndex(index).trimmed();
  if (stored.isEmpty()) return {};
  // Taken for its user name and password; the main stream's url is replaced on the next line.
  StreamAddress address = streamAddressForCamIndex(index);
  address.url = urlWithoutCredentials(stored);
  return address;
}

void whenStreamAddressKnown(int index, QObject* context, std::function<void(const StreamAddress&)> then) {
  // With no user name there is no password to wait for, so `then` runs before this function
  // returns.
  if (Common::getUserNameForCamIndex(index).isEmpty()) {
    then(streamAddressForCamIndex(index));
    return;
  }
  // The address is built when the answer arrives, not now, so it holds the password and whatever
  // else is stored by then.
  Common::whenPasswordKnown(index, context, [index, then = std::move(then)] { then(streamAddressForCamIndex(index)); });
}

QString urlWithCredentials(const QString& url, const QString& userName, const QString& password) {
  if (userName.isEmpty() || password.isEmpty()) return url;
  QUrl parsed(url, QUrl::StrictMode);
  // A text that does not parse, or has no host to put credentials in front of, comes back
  // unchanged.
  if (!parsed.isValid() || parsed.host().isEmpty()) return url;
  // QUrl encodes the user-information delimiters itself when given the decoded texts.
  parsed.setUserName(userName, QUrl::DecodedMode);
  // DecodedMode takes "%" literally: the password "p@ss" ends up as "p%40ss" in the result.
  parsed.setPassword(password, QUrl::DecodedMode);
  return parsed.toString(QUrl::FullyEncoded);
}

StreamAddress credentialsInAddress(const QString& text) {
  StreamAddress taken;
  taken.url = urlWithoutCredentials(text);
  const QUrl parsed(text, QUrl::TolerantMode);
  if (!parsed.isValid() || parsed.userInfo().isEmpty()) return taken;
  taken.userName = parsed.userName(QUrl::FullyDecoded);
  taken.password = parsed.password(QUrl::FullyDecoded);
  return taken;
}

QString urlWithoutCredentials(const QString& url) {
  QUrl parsed(url);
  // Returned exactly as given, so an address with nothing to remove is not re-encoded by QUrl.
  if (!parsed.isValid() || parsed.userInfo().isEmpty()) return url;
  parsed.setUserInfo(QString());
  return parsed.toString(QUrl::FullyEncoded);
}

}  // namespace gw
