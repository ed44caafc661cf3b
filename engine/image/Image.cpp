#include "engine/image/Image.h"

#include "engine/image/PngCodecs.h"

namespace eng {

// Decoding is the game's cold cost, and most of libpng's time goes to zlib's inflate: our own
// reader (PngDeflate.cpp) walks the chunks itself and inflates with libdeflate in one call,
// giving the same pixels and the same refusals as the libpng path, and decodes the whole asset
// pack about 4 x faster (bench/png_bench.cpp, DecodePack/*; docs/png-choice.md). Encoding stays
// with libpng: on a 1024 x 768 cartoon picture it ties libspng at the save settings (7.6 ms
// against 7.7 ms) and takes up to 37 % less time with row filters. libspng stays built for the
// benchmark and for the cross-checking tests.
std::optional<Image> decodePng(std::span<const uint8_t> data) {
  return decodePngWithDeflate(data);
}

bool pngDecoderBuiltIn() {
  return true;
}

std::optional<std::vector<uint8_t>> encodePng(const Image& image, PngEncodeOptions options) {
  return encodePngWithLibpng(image, options);
}

}  // namespace eng
