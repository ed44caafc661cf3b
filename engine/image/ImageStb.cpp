// The PNG side of Image.h for the web build: encoding over stb_image_write (Debian's libstb-dev,
// header only), since the browser build has neither libpng nor zlib; no decoding at all, which
// the browser does with its own decoder (a PNG decoder in the program would be download for
// nothing). Native builds use Image.cpp with libpng instead.
#include <algorithm>
#include <cstdlib>

#include "engine/image/Image.h"
#include "engine/image/PngCodecs.h"

#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#include <stb_image_write.h>
#pragma clang diagnostic pop

namespace eng {

// No decoder here: the browser decodes the PNGs the game reads back (HostDecodedPictures.h).
std::optional<Image> decodePng(std::span<const uint8_t>) {
  return std::nullopt;
}

bool pngDecoderBuiltIn() {
  return false;
}

std::optional<std::vector<uint8_t>> encodePng(const Image& image, PngEncodeOptions options) {
  if (!png_detail::encodable(image, options)) return std::nullopt;
  // stb_image_write takes one filter for every row (0 none, 1 sub, 2 up, 3 average, 4 Paeth) or
  // -1 to choose per row; a mask of several filters means "choose".
  int filter = -1;
  switch (options.filter) {
    case 0:
    case kPngFilterNone:
      filter = 0;
      break;
    case kPngFilterSub:
      filter = 1;
      break;
    case kPngFilterUp:
      filter = 2;
      break;
    case kPngFilterAverage:
      filter = 3;
      break;
    case kPngFilterPaeth:
      filter = 4;
      break;
    default:
      break;
  }
  // Its deflate has no stored-only mode and treats anything under 5 as 5 (a search depth, not
  // zlib's level): the level only ever makes it search longer, never changes what it means.
  stbi_write_png_compression_level = std::max(options.compressionLevel, 1);
  stbi_write_force_png_filter = filter;
  int size = 0;
  unsigned char* png = stbi_write_png_to_mem(image.pixels.data(), image.width * 4, image.width,
                                             image.height, 4, &size);
  if (!png) return std::nullopt;
  std::vector<uint8_t> out(png, png + size);
  STBIW_FREE(png);
  return out;
}

}  // namespace eng
