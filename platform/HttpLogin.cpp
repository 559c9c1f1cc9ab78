/*
 * Parses log-in challenges and builds the Authorization header that answers them. accept picks one
 * challenge and keeps its parameters in digest_; authorization then computes a fresh answer from
 * them for each request, so accept has to succeed first, and until then the answer is an empty
 * string. The nonce count and the client nonce carry over from one answer to the next.
 */
#include "platform/HttpLogin.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cctype>

namespace gw {

namespace {

QByteArray md5Hex(const QByteArray& text) { return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex(); }

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters: tolower is undefined for a negative char, which a byte above 0x7F can be.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

QByteArray bytes(const std::string& s) { return QByteArray::fromStdString(s); }

// A quoted value may hold neither a quote nor a line end: what a camera sends goes back into a
// header of ours.
bool safeInHeader(const std::string& s) {
  for (char c : s)
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return s.size() <= 1024;
}

}  // namespace

// Reads the scheme word, then name=value pairs until no "=" is left. A quoted value may hold
// commas: Digest realm="a, b", qop=auth gives "digest" under "", "a, b" under realm and "auth"
// under qop.
std::map<std::string, std::string> parseChallenge(std::string_view s) {
  std::map<std::string, std::string> out;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  const std::size_t space = s.find(' ');
  out[""] = lower(s.substr(0, space));
  s.remove_prefix(space == std::string_view::npos ? s.size() : space);
  while (!s.empty()) {
    while (!s.empty() && (s.front() == ' ' || s.front() == ',' || s.front() == '\t')) s.remove_prefix(1);
    const std::size_t eq = s.find('=');
    if (eq == std::string_view::npos) break;
    std::string name = lower(s.substr(0, eq));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    s.remove_prefix(eq + 1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    std::string value;
    if (!s.empty() && s.front() == '"') {
      s.remove_prefix(1);
      while (!s.empty() && s.front() != '"') {
        // A backslash is dropped and the character after it taken literally, so an escaped quote
        // does not end the value.
        if (s.front() == '\\' && s.size() > 1) s.remove_prefix(1);
        value += s.front();
        s.remove_prefix(1);
      }
      if (!s.empty()) s.remove_prefix(1);
    } else {
      const std::size_t end = s.find(',');
      value = std::string(s.substr(0, end));
      while (!value.empty() && value.back() == ' ') value.pop_back();
      s.remove_prefix(end == std::string_view::npos ? s.size() : end);
    }
    // The scheme entry counts towards the 32. emplace keeps the first of two equal names, so
    // neither a repeated parameter nor one with an empty name replaces what is there.
    if (out.size() < 32) out.emplace(std::move(name), std::move(value));
  }
  return out;
}

HttpLogin::HttpLogin(QString userName, QString password)
    : user_(userName.toUtf8()), password_(password.toUtf8()) {}

bool HttpLogin::accept(const std::vector<std::string>& challenges) {
  if (user_.isEmpty() || !safeInHeader(user_.toStdString())) return false;
  scheme_ = Scheme::None;
  for (const std::string& c : challenges) {
    auto p = parseChallenge(c);
    const std::string algorithm = lower(p.count("algorithm") ? p["algorithm"] : "md5");
    const std::string qop = p.count("qop") ? lower(p["qop"]) : "";
    const bool qopUsable = qop.empty() || qop.find("auth") != std::string::npos;
    // opaque is looked up only if present, because operator[] would insert it and authorization
    // would then send an empty one.
    if (p[""] == "digest" && !p["nonce"].empty() && (algorithm == "md5" || algorithm == "md5-sess") && qopUsable &&
        safeInHeader(p["nonce"]) && safeInHeader(p["realm"]) && safeInHeader(p.count("opaque") ? p["opaque"] : "")) {
      digest_ = std::move(p);
      digest_["algorithm"] = algorithm;
      // Of a list ("auth,auth-int"), only "auth" is answered.
      digest_["qop"] = qop.empty() ? "" : "auth";
      scheme_ = Scheme::Digest;
      break;
    }
    // Remembered without ending the loop, so a usable Digest challenge later in the list still
    // wins.
    if (p[""] == "basic") scheme_ = Scheme::Basic;
  }
  // The count belongs to the nonce: the first answer to a new challenge carries nc=00000001.
  nonceCount_ = 0;
  return scheme_ != Scheme::None;
}

std::string HttpLogin::authorization(std::string_view method, std::string_view uri) {
  if (scheme_ == Scheme::Basic) return "Basic " + (user_ + ':' + password_).toBase64().toStdString();
  if (scheme_ != Scheme::Digest) return {};

  const QByteArray realm = bytes(digest_["realm"]);
  const QByteArray nonce = bytes(digest_["nonce"]);
  const QByteArray qop = bytes(digest_["qop"]);
  // Made once and then kept, so later answers reuse it.
  if (cnonce_.isEmpty()) cnonce_ = QByteArray::number(QRandomGenerator::system()->generate64(), 16);
  // Eight hex digits, counted up before use: the tenth answer sends 0000000a.
  const QByteArray nc = QByteArray::number(++nonceCount_, 16).rightJustified(8, '0');
  QByteArray ha1 = md5Hex(user_ + ':' + realm + ':' + password_);
  // The session variant hashes the first result again with both nonces.
  if (digest_["algorithm"] == "md5-sess") ha1 = md5Hex(ha1 + ':' + nonce + ':' + cnonce_);
  const QByteArray uriBytes = QByteArray(uri.data(), qsizetype(uri.size()));
  const QByteArray ha2 = md5Hex(QByteArray(method.data(), qsizetype(method.size())) + ':' + uriBytes);
  const QByteArray response = qop.isEmpty() ? md5Hex(ha1 + ':' + nonce + ':' + ha2)
                                            : md5Hex(ha1 + ':' + nonce + ':' + nc + ':' + cnonce_ + ':' + qop + ':' + ha2);

  // The values are quoted without escaping; accept has already refused any with a quote, backslash
  // or control character. The uri sent is the same bytes that were hashed into ha2.
  QByteArray h = "Digest username=\"" + user_ + "\", realm=\"" + realm + "\", nonce=\"" + nonce + "\", uri=\"" +
                 uriBytes + "\", response=\"" + response + "\"";
  // Left out for plain MD5, which is what Digest assumes when no algorithm is named.
  if (digest_["algorithm"] == "md5-sess") h += ", algorithm=MD5-sess";
  if (!qop.isEmpty()) h += ", qop=" + qop + ", nc=" + nc + ", cnonce=\"" + cnonce_ + "\"";
  if (digest_.count("opaque")) h += ", opaque=\"" + bytes(digest_["opaque"]) + "\"";
  return h.toStdString();
}

}  // namespace gw
