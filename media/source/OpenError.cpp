#include "media/source/OpenError.h"

// The sentences are the user's words: the windows show them translated (context
// "gw::OpenError"); the marks let the translation template find them. No Qt here.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(context, text) text
#endif

namespace gw {

OpenError::OpenError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {
  if (detail_.size() <= kMaxDetail) return;
  // Not in the middle of a UTF-8 sequence: the cut goes before the character it would split.
  std::size_t end = kMaxDetail;
  while (end > 0 && (static_cast<unsigned char>(detail_[end]) & 0xC0) == 0x80) --end;
  detail_.resize(end);
}

std::string_view OpenError::sentence() const {
  switch (kind_) {
    case Kind::RefusedCredentials: return QT_TRANSLATE_NOOP("gw::OpenError", "Wrong user name or password");
    case Kind::NoAnswer: return QT_TRANSLATE_NOOP("gw::OpenError", "Camera does not answer");
    case Kind::HostNotFound: return QT_TRANSLATE_NOOP("gw::OpenError", "Camera not found");
    case Kind::DescriptionTooLong:
      return QT_TRANSLATE_NOOP("gw::OpenError", "The camera's description is too long");
    case Kind::NotItsVideo: return QT_TRANSLATE_NOOP("gw::OpenError", "The camera sends data that is not its video");
    case Kind::None:
    case Kind::Unsupported:
    case Kind::Other: break;
  }
  return {};
}

}  // namespace gw
