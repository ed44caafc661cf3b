// Making a picture smaller on the CPU, for thumbnails written off the game thread.
#pragma once

#include "engine/image/Image.h"

namespace eng {

// The picture at 1/factor of its size on each side, each pixel the average of a factor x factor
// box (straight alpha weighted by coverage, so transparent pixels do not darken the edges).
// A factor below 2 gives the picture as it is; a side that does not divide is cut short.
Image shrinkByBoxes(const Image& image, int factor);

}  // namespace eng
