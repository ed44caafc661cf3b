#include "engine/render/Image.h"

#include "engine/render/PngCodecs.h"

namespace eng {

// Measured in bench/png_bench.cpp on a 1024 x 768 cartoon picture (docs/png-choice.md): libpng
// decodes it as a drawing tool writes it (level 6, adaptive filters) in 11 ms against libspng's
// 14 ms, and the two tie on unfiltered files (3.1 ms) and on encoding at the default settings
// (7.6 ms against 7.7 ms); with row filters libpng takes up to 37 % less time to encode. Both write
// the same bytes, as both hand the same rows to the same zlib. So libpng serves both directions;
// libspng stays built for the benchmark and for the cross-checking tests.
std::optional<Image> decodePng(std::span<const uint8_t> data) {
  return decodePngWithLibpng(data);
}

std::optional<std::vector<uint8_t>> encodePng(const Image& image, PngEncodeOptions options) {
  return encodePngWithLibpng(image, options);
}

}  // namespace eng
