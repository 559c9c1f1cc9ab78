#pragma once
// What the result code of a LIVE555 response handler says about an open that failed with it;
// the wall's sessions and the command-line receiver read it alike.
#include "media/source/OpenError.h"

namespace gw::live {

// 401 or 403 that remains after LIVE555 answered the challenge: the credentials were turned
// down (or there were none). LIVE555 reports a connection that failed or closed as a negative
// code (its errno is not the socket's); before the camera answered any request that means
// nothing answers at the camera's address.
inline OpenError::Kind openErrorKind(int resultCode, bool cameraAnswered) {
  if (resultCode == 401 || resultCode == 403) return OpenError::Kind::RefusedCredentials;
  if (resultCode < 0 && !cameraAnswered) return OpenError::Kind::NoAnswer;
  return OpenError::Kind::Other;
}

}  // namespace gw::live
