#pragma once
// What a receiver needs to know about a picture without decoding it: whether it is a key
// picture (decodable on its own), and for MPEG-4 Part 2 the picture size its headers carry.
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace gw {

// True for an MPEG-4 Part 2 I-VOP, an H.264 access unit with an IDR slice, an H.265 one with
// an IRAP picture, and every JPEG. Pictures in Annex B / start-code form.
bool isKeyPicture(AVCodecID codec, const std::uint8_t* data, std::size_t size);

// Where each picture of `data` begins (the first at 0). An RTP packet of MPEG-4 Part 2 may
// carry several small pictures (VOPs), which libavcodec's decoder takes one per packet; every
// other codec's depayloader hands out one picture at a time.
std::vector<std::size_t> pictureStarts(AVCodecID codec, const std::uint8_t* data, std::size_t size);

// Sets width and height from the MPEG-4 Part 2 headers in the extradata (its VOL header), so
// the decoder can be opened at a reduced size from the first picture on. Leaves them as they
// are when the headers do not say.
void pictureSizeFromHeaders(AVCodecParameters& parameters);

}  // namespace gw
