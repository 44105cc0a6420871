#pragma once
// Short animated pictures of play (a decoration being made), written as looping GIFs that browsers and
// chat apps show. Frames share one fixed palette with ordered dithering, so colours do not flicker
// from frame to frame.
#include <string>
#include <vector>

#include "engine/core/image.h"

namespace app {

// Writes `frames` (all of the first frame's size, RGBA8 bottom row first) to `path`, each shown for
// `delaySeconds`, looping. False with `error` when there is nothing to write, the file cannot be
// written, or this build has no GIF support.
bool WriteAnimatedGif(const std::string& path, const std::vector<eng::Image>& frames, double delaySeconds,
                      std::string& error);

// A `width` × `height` copy of `src`, box-filtered.
eng::Image Downscale(const eng::Image& src, int width, int height);

}  // namespace app
