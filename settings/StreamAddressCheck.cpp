/*
 * Decides whether a typed stream address may be stored, and words the refusal if not. The checks
 * run from the plainest to the most specific and the first that fails gives the sentence, so their
 * order decides what the user reads. Credentials are looked for in the raw text before the URL is
 * judged as a whole, because a malformed login would otherwise get only the general refusal.
 */
#include "settings/StreamAddressCheck.h"

#include <QCoreApplication>
#include <QUrl>

#include <algorithm>

namespace gw {

QString streamAddressProblem(const QString &text, StreamField field) {
  const QString address = text.trimmed();
  if (address.isEmpty())
    return {};
  // Each sentence whole, for either field, so a translation never has to join
  // pieces.
  const bool sub = field == StreamField::Sub;
  // QT_TRANSLATE_NOOP only marks the sentences for the translation tools; the lookup happens here,
  // so the context must be the same in both places.
  const auto say = [sub](const char *mainText, const char *subText) {
    return QCoreApplication::translate("gw::StreamAddressCheck",
                                       sub ? subText : mainText);
  };
  const auto refused = [&] {
    return say(
        QT_TRANSLATE_NOOP("gw::StreamAddressCheck",
                          "The stream address must be an RTSP address such as "
                          "rtsp://192.0.2.10:554/stream1."),
        QT_TRANSLATE_NOOP("gw::StreamAddressCheck",
                          "The sub stream address must be an RTSP address such "
                          "as rtsp://192.0.2.10:554/stream2."));
  };
  if (!address.startsWith(QLatin1String("rtsp://"), Qt::CaseInsensitive))
    return refused();
  for (const QChar c : address) {
    // Other_Format covers invisible characters such as a zero-width space, which pasted text can
    // carry. Blanks around the address are already trimmed and do not count.
    if (c.isSpace() || c.category() == QChar::Other_Control ||
        c.category() == QChar::Other_Format)
      return say(QT_TRANSLATE_NOOP("gw::StreamAddressCheck",
                                   "The stream address must not contain spaces "
                                   "or control characters."),
                 QT_TRANSLATE_NOOP("gw::StreamAddressCheck",
                                   "The sub stream address must not contain "
                                   "spaces or control characters."));
  }
  // Whatever stands between "rtsp://" and the path is the authority: any "@"
  // there begins user information, well-formed or not.
  const qsizetype authorityStart = 7;
  qsizetype authorityEnd = address.size();
  for (const QChar end : {u'/', u'?', u'#'}) {
    const qsizetype at = address.indexOf(end, authorityStart);
    if (at >= 0)
      authorityEnd = std::min(authorityEnd, at);
  }
  if (address.mid(authorityStart, authorityEnd - authorityStart)
          .contains(u'@') ||
      (address.mid(authorityEnd).contains(u'@') &&
       !QUrl(address, QUrl::StrictMode).isValid())) {
    return say(QT_TRANSLATE_NOOP(
                   "gw::StreamAddressCheck",
                   "The stream address must not hold a user name or password. "
                   "Enter them "
                   "in the camera's User name and Password fields instead."),
               QT_TRANSLATE_NOOP(
                   "gw::StreamAddressCheck",
                   "The sub stream address must not hold a user name or "
                   "password. Enter them "
                   "in the camera's User name and Password fields instead."));
  }
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid())
    return refused();
  if (url.host().isEmpty())
    return say(QT_TRANSLATE_NOOP("gw::StreamAddressCheck",
                                 "The stream address needs a host."),
               QT_TRANSLATE_NOOP("gw::StreamAddressCheck",
                                 "The sub stream address needs a host."));
  return {};
}

} // namespace gw
