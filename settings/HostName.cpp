#include "settings/HostName.h"

#include <QCoreApplication>
#include <QStringList>
#include <QUrl>

#include <algorithm>

#include <arpa/inet.h>

namespace gw {

namespace {

bool parsesAs(int family, const QString& text) {
  unsigned char address[16];
  return inet_pton(family, text.toLatin1().constData(), address) == 1;
}

bool isAsciiLetterOrDigit(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// Labels of letters, digits and inner hyphens (underscores too, which some local networks
// use), 1 to 63 characters each, 253 in all, the last label not all digits (so that a
// mistyped address like 192.0.2.300 is not taken for a name).
bool isAsciiHostName(QString name) {
  if (name.endsWith(u'.')) name.chop(1);
  if (name.isEmpty() || name.size() > 253) return false;
  const QStringList labels = name.split(u'.');
  for (const QString& label : labels) {
    if (label.isEmpty() || label.size() > 63 || label.startsWith(u'-') || label.endsWith(u'-')) return false;
    for (QChar c : label)
      if (!isAsciiLetterOrDigit(c) && c != u'-' && c != u'_') return false;
  }
  const QString& last = labels.last();
  return std::any_of(last.cbegin(), last.cend(), [](QChar c) { return !(c >= u'0' && c <= u'9'); });
}

}  // namespace

bool isHostNameOrAddress(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c.isSpace() || c == u'/' || c == u'@' || c == u'\\' || c == u'?' || c == u'#' || c.unicode() < 0x20) return false;
  if (text.contains(u':')) {
    // Only an IPv6 address may hold colons; in brackets too, as it stands in an address.
    const QString inner = text.startsWith(u'[') && text.endsWith(u']') ? text.mid(1, text.size() - 2) : text;
    return parsesAs(AF_INET6, inner);
  }
  if (parsesAs(AF_INET, text)) return true;
  bool ascii = true;
  for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
  if (ascii) return isAsciiHostName(text);
  // An internationalised name: valid when its ASCII form is.
  const QByteArray ace = QUrl::toAce(text);
  return !ace.isEmpty() && isAsciiHostName(QString::fromLatin1(ace));
}

QString hostFieldRefusal() {
  return QCoreApplication::translate(
      "gw::HostName",
      "Please enter the camera's host name or IP address only (for example 192.0.2.10, camera.local or fe80::1), "
      "without \"http://\", a port, a path, a user name or spaces.");
}

}  // namespace gw
