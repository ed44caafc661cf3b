// The PNG decode path: whatever the bytes, decoding gives nothing or a picture whose size and
// buffer agree and stay within the cap, agrees with the header-only size reader, and survives
// an encode and decode unchanged. In native builds decodePng is the reader of our own on
// libdeflate, and it must agree with the libpng path on every input: both refuse, or both give
// the same size and pixels.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/image/Image.h"
#include "engine/image/PngCodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  int w = -1, h = -1;
  const bool sized = eng::readPngSize(bytes, w, h);
  std::optional<eng::Image> image = eng::decodePng(bytes);
  const std::optional<eng::Image> reference = eng::decodePngWithLibpng(bytes);
  if (image.has_value() != reference.has_value()) std::abort();
  if (image && (image->width != reference->width || image->height != reference->height ||
                image->pixels != reference->pixels))
    std::abort();
  if (!image) return 0;
  if (image->width < 1 || image->height < 1 || image->width > eng::kMaxPngDimension ||
      image->height > eng::kMaxPngDimension ||
      image->pixels.size() != static_cast<size_t>(image->width) * image->height * 4)
    std::abort();
  if (!sized || w != image->width || h != image->height) std::abort();
  // Small pictures only: the round trip is for correctness, not a second decode benchmark.
  if (image->pixels.size() <= 64 * 64 * 4) {
    auto png = eng::encodePng(*image);
    if (!png) std::abort();
    auto again = eng::decodePng(*png);
    if (!again || again->width != image->width || again->height != image->height ||
        again->pixels != image->pixels)
      std::abort();
  }
  return 0;
}
