/*
 * Shrinks a picture by averaging whole factor x factor boxes; leftover columns on the right and
 * rows at the bottom are dropped.
 */
#include "engine/image/ImageShrink.h"

#include <cstddef>
#include <cstdint>

namespace eng {

Image shrinkByBoxes(const Image& image, int factor) {
  if (factor < 2 || image.empty()) return image;
  Image out;
  out.width = image.width / factor;
  out.height = image.height / factor;
  // A side shorter than factor holds no whole box: 3 pixels at factor 4 give 0, and the result is
  // an empty picture.
  if (out.width <= 0 || out.height <= 0) return Image{};
  out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
  const size_t stride = static_cast<size_t>(image.width) * 4;
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // Colour weighted by alpha, so a clear neighbour adds no black to an opaque edge.
      uint64_t r = 0, g = 0, b = 0, a = 0;
      for (int dy = 0; dy < factor; ++dy) {
        const uint8_t* p = image.pixels.data() + static_cast<size_t>(y * factor + dy) * stride +
                           static_cast<size_t>(x * factor) * 4;
        for (int dx = 0; dx < factor; ++dx, p += 4) {
          r += uint64_t{p[0]} * p[3];
          g += uint64_t{p[1]} * p[3];
          b += uint64_t{p[2]} * p[3];
          a += p[3];
        }
      }
      uint8_t* q = out.pixels.data() + (static_cast<size_t>(y) * out.width + x) * 4;
      const uint64_t count = static_cast<uint64_t>(factor) * static_cast<uint64_t>(factor);
      // Adding half the divisor rounds to nearest. A fully clear box has a == 0 and becomes clear
      // black, which avoids dividing by zero.
      q[0] = static_cast<uint8_t>(a ? (r + a / 2) / a : 0);
      q[1] = static_cast<uint8_t>(a ? (g + a / 2) / a : 0);
      q[2] = static_cast<uint8_t>(a ? (b + a / 2) / a : 0);
      // Alpha is averaged over the whole box: at factor 2, one opaque pixel among three clear ones
      // gives (255 + 2) / 4 = 64.
      q[3] = static_cast<uint8_t>((a + count / 2) / count);
    }
  }
  return out;
}

}  // namespace eng
