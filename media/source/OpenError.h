#pragma once
// Why a stream did not open (or, for a camera cut off while playing, why it ended): the one
// answer every opener gives (libavformat's, LIVE555's and the route between them), that the
// command-line receiver gives, and that a movie carries to the tile's text. One kind per failed
// open, so two causes can never be told at once.
//
// No FFmpeg, no LIVE555, no Qt here: every side that opens a stream can include it.
#include <cstddef>
#include <string>
#include <string_view>

namespace gw {

class OpenError {
 public:
  enum class Kind {
    None,                // it opened, or nothing failed yet
    RefusedCredentials,  // the camera turned the credentials down (or asked for some, and there were none)
    NoAnswer,            // nothing answered at the address: connection refused, no route, no answer in time
    HostNotFound,        // the camera's host name has no address
    Unsupported,         // nothing in the stream this opener can play; another opener may
    DescriptionTooLong,  // the camera's description (SDP) is longer than the receiver reads (LongAnswers.h)
    NotItsVideo,         // the camera kept sending data of no stream asked for, and was cut off (UnaskedData.h)
    Other,               // stopped, or failed for a reason the user has no better word for
  };

  // The detail is cut to this many bytes: camera text may end up in it.
  static constexpr std::size_t kMaxDetail = 300;

  OpenError() = default;
  // `detail` says in the opener's words what went wrong, for the log: never credentials, never
  // shown to the user.
  OpenError(Kind kind, std::string detail);

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }

  // What the user reads for this failure: a fixed sentence of the kind, never the detail.
  // Empty where the user cannot act on it (a tile then says what the movie is doing instead).
  std::string_view sentence() const;

 private:
  Kind kind_ = Kind::None;
  std::string detail_;
};

}  // namespace gw
