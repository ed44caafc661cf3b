// The PNG side of Image.h for the web build, over stb_image and stb_image_write (Debian's
// libstb-dev, header only): the browser build has neither libpng nor zlib. Native builds use
// Image.cpp with libpng instead; the contract in Image.h is the same for both.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "engine/image/Image.h"
#include "engine/image/PngCodecs.h"

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_HDR
#define STBI_NO_LINEAR
#define STBI_MAX_DIMENSIONS 8192
#define STB_IMAGE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#include <stb_image.h>
#include <stb_image_write.h>
#pragma clang diagnostic pop

static_assert(STBI_MAX_DIMENSIONS == eng::kMaxPngDimension);

namespace eng {
namespace {

int channelsOf(int colourType) {
  switch (colourType) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

}  // namespace

std::optional<Image> decodePng(std::span<const uint8_t> data) {
  if (data.empty() || data.size() > size_t{0x7FFFFFFF}) return std::nullopt;
  // The header is checked first, so a damaged or hostile one is refused before stb_image
  // allocates anything for it.
  int w = 0, h = 0;
  if (!readPngSize(data, w, h)) return std::nullopt;
  const uint8_t* fields = data.data() + 16;
  if (!png_detail::plausibleImage(static_cast<uint32_t>(w), static_cast<uint32_t>(h), fields[8],
                                  channelsOf(fields[9]), data.size()))
    return std::nullopt;
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &width,
                                          &height, &channels, 4);
  if (!pixels) return std::nullopt;
  Image image;
  if (width == w && height == h) {
    image.width = width;
    image.height = height;
    image.pixels.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
  }
  stbi_image_free(pixels);
  if (image.empty()) return std::nullopt;
  return image;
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

// Inflates zlib or gzip data for the particle reader, which natively uses zlib. Declared in
// ParticleDefinitionWeb.cpp; lives here because stb_image's inflater is compiled in this unit.
std::optional<std::vector<uint8_t>> inflateForWeb(std::span<const uint8_t> in, size_t limit) {
  if (in.size() < 2 || in.size() > size_t{0x7FFFFFFF}) return std::nullopt;
  const uint8_t* p = in.data();
  size_t n = in.size();
  bool gzip = p[0] == 0x1F && p[1] == 0x8B;
  size_t start = 0;
  if (gzip) {
    // RFC 1952: a fixed 10-byte header, then the optional fields its flags announce; the
    // member ends with the CRC-32 and the size (mod 2^32) of the inflated data.
    if (n < 18 || p[2] != 8) return std::nullopt;
    const uint8_t flags = p[3];
    start = 10;
    if (flags & 0x04) {
      if (start + 2 > n) return std::nullopt;
      start += 2 + (size_t{p[start]} | (size_t{p[start + 1]} << 8));
    }
    for (uint8_t bit : {uint8_t{0x08}, uint8_t{0x10}}) {
      if (!(flags & bit)) continue;
      while (start < n && p[start] != 0) ++start;
      ++start;
    }
    if (flags & 0x02) start += 2;
    if (start + 8 > n) return std::nullopt;
  }
  int outSize = 0;
  const int inSize = static_cast<int>((gzip ? n - 8 : n) - start);
  char* raw = stbi_zlib_decode_malloc_guesssize_headerflag(
      reinterpret_cast<const char*>(p + start), inSize, 64 << 10, &outSize, gzip ? 0 : 1);
  if (!raw) return std::nullopt;
  std::vector<uint8_t> out;
  if (size_t(outSize) <= limit) out.assign(raw, raw + outSize);
  STBI_FREE(raw);
  if (size_t(outSize) > limit) return std::nullopt;
  if (gzip) {
    // stb_image's inflater reads past a cut-off stream as zeros; the trailer catches that.
    const uint8_t* t = p + n - 8;
    const uint32_t crc =
        uint32_t{t[0]} | (uint32_t{t[1]} << 8) | (uint32_t{t[2]} << 16) | (uint32_t{t[3]} << 24);
    const uint32_t isize =
        uint32_t{t[4]} | (uint32_t{t[5]} << 8) | (uint32_t{t[6]} << 16) | (uint32_t{t[7]} << 24);
    if (crc != png_detail::crc32(out.data(), out.size()) ||
        isize != static_cast<uint32_t>(out.size()))
      return std::nullopt;
  }
  return out;
}

}  // namespace eng
