// What every PNG back end checks before and after it runs, whatever library decodes: the header
// (readPngSize), whether a file can hold what its header claims, and what an encoder is given.
// Portable: the native builds (libpng, libspng, libdeflate) and the web build (stb_image_write,
// and the browser's decoder) share it.
#include <array>
#include <cstring>

#include "engine/image/Image.h"
#include "engine/image/PngCodecs.h"

namespace eng {
namespace {

using png_detail::readBigEndian32;

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool validDepthForColourType(int colourType, int bitDepth) {
  switch (colourType) {
    case 0:  // grey
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 3:  // palette
      return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case 2:  // RGB
    case 4:  // grey + alpha
    case 6:  // RGBA
      return bitDepth == 8 || bitDepth == 16;
    default:
      return false;
  }
}

}  // namespace

bool readPngSize(std::span<const uint8_t> data, int& width, int& height) {
  constexpr size_t kHeaderEnd = 8 + 4 + 4 + 13 + 4;
  if (data.size() < kHeaderEnd) return false;
  const uint8_t* p = data.data();
  if (std::memcmp(p, kSignature, sizeof kSignature) != 0) return false;
  if (readBigEndian32(p + 8) != 13 || std::memcmp(p + 12, "IHDR", 4) != 0) return false;
  if (png_detail::crc32(p + 12, 4 + 13) != readBigEndian32(p + 29)) return false;
  const uint8_t* fields = p + 16;
  const uint32_t w = readBigEndian32(fields);
  const uint32_t h = readBigEndian32(fields + 4);
  if (w == 0 || h == 0 || w > uint32_t{kMaxPngDimension} || h > uint32_t{kMaxPngDimension})
    return false;
  if (!validDepthForColourType(fields[9], fields[8])) return false;
  // Compression and filter methods have one defined value each; interlace has two.
  if (fields[10] != 0 || fields[11] != 0 || fields[12] > 1) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

bool pngChunksWhole(std::span<const uint8_t> data) {
  int width = 0, height = 0;
  if (!readPngSize(data, width, height)) return false;
  const uint8_t* fields = data.data() + 16;
  int channels = 1;
  switch (fields[9]) {
    case 2:
      channels = 3;
      break;
    case 4:
      channels = 2;
      break;
    case 6:
      channels = 4;
      break;
    default:
      break;
  }
  if (!png_detail::plausibleImage(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                  fields[8], channels, data.size()))
    return false;
  bool imageData = false;
  for (size_t at = 33; at + 12 <= data.size();) {
    const uint8_t* chunk = data.data() + at;
    const uint32_t length = readBigEndian32(chunk);
    if (length > 0x7FFFFFFFu || length > data.size() - at - 12) return false;
    const bool critical = (chunk[4] & 0x20) == 0;
    if (critical &&
        png_detail::crc32(chunk + 4, size_t{length} + 4) != readBigEndian32(chunk + 8 + length))
      return false;
    if (std::memcmp(chunk + 4, "IHDR", 4) == 0) return false;
    if (std::memcmp(chunk + 4, "IDAT", 4) == 0) imageData = imageData || length > 0;
    if (std::memcmp(chunk + 4, "IEND", 4) == 0) return imageData;
    at += size_t{length} + 12;
  }
  return false;  // no IEND: the file was cut short
}

namespace png_detail {

uint32_t crc32(const uint8_t* data, size_t size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool plausibleImage(uint32_t width, uint32_t height, int bitDepth, int channels, size_t fileSize) {
  if (width == 0 || height == 0) return false;
  if (width > uint32_t{kMaxPngDimension} || height > uint32_t{kMaxPngDimension}) return false;
  if (bitDepth <= 0 || channels <= 0) return false;
  // Non-interlaced filtered data is the least an image of this header can take (interlacing only
  // adds filter bytes). All products fit in 64 bits under the dimension cap.
  const uint64_t bitsPerRow = uint64_t{width} * static_cast<uint64_t>(bitDepth * channels);
  const uint64_t filteredBytes = uint64_t{height} * ((bitsPerRow + 7) / 8 + 1);
  // zlib's best case is 258 bytes per 2-bit code, ~1032:1; the slack covers stream overhead.
  constexpr uint64_t kMaxDeflateRatio = 1032;
  constexpr uint64_t kSlack = 1024;
  return filteredBytes <= uint64_t{fileSize} * kMaxDeflateRatio + kSlack;
}

bool encodable(const Image& image, const PngEncodeOptions& options) {
  if (image.width <= 0 || image.height <= 0) return false;
  if (image.width > kMaxPngDimension || image.height > kMaxPngDimension) return false;
  const size_t expected = size_t(image.width) * size_t(image.height) * 4;
  if (image.pixels.size() != expected) return false;
  if (options.compressionLevel < 0 || options.compressionLevel > 9) return false;
  if ((options.filter & ~kPngFilterAll) != 0) return false;
  return true;
}

}  // namespace png_detail
}  // namespace eng
