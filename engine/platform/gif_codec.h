#pragma once
// Looping animated GIFs (giflib), built a frame at a time: each frame is compressed on its own as it comes
// (well under a millisecond for a small frame), and a film is only joined into one file at the end, which
// costs no more than copying its bytes. Frames that are compressed but not wanted any more (a film thinned
// to keep it short) are simply left out of the join. Every frame uses one fixed palette with ordered
// dithering, so colours do not flicker from frame to frame and frames need no palette of their own.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/image.h"

namespace eng {

// False in a build made without giflib: nothing can be encoded.
bool GifAvailable();

// The compressed picture of one frame (its image descriptor and pixel data) for a GIF of the frame's size;
// `frame` is RGBA8, rows bottom-up, alpha ignored. Empty, with `error`, for an empty frame or a build
// without giflib.
std::vector<uint8_t> EncodeGifFrame(const Image& frame, std::string& error);

// A whole looping GIF of `width` × `height` from frames made by EncodeGifFrame of frames that size, each
// shown for `delaySeconds` (rounded to the format's hundredths, at least two) and the last one for
// `lastSeconds` when that is longer. Empty without frames.
std::vector<uint8_t> JoinGif(int width, int height, const std::vector<std::vector<uint8_t>>& frames,
                             double delaySeconds, double lastSeconds = 0);

// A `width` × `height` copy of `src`, box-filtered.
Image Downscale(const Image& src, int width, int height);

}  // namespace eng
