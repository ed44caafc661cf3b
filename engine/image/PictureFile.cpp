/*
 * Tells host-decoded pictures from PNG by their leading magic bytes and hands each to its reader.
 * Decoding and size queries share one header check, so they accept the same decoded pictures.
 */
#include "engine/image/PictureFile.h"

#include <cstring>

namespace eng {
namespace {

uint32_t readLittleEndian32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

bool isDecodedPicture(std::span<const uint8_t> data) {
  return data.size() >= kDecodedPictureHeader &&
         std::memcmp(data.data(), kDecodedPictureMagic, sizeof kDecodedPictureMagic) == 0;
}

// The header's size, when the file holds exactly that many pixels: a file cut short or padded is
// a damaged one, refused before anything is allocated for it.
bool decodedPictureSize(std::span<const uint8_t> data, int& width, int& height) {
  // Both callers run isDecodedPicture first, which guarantees the 16 bytes that these reads and
  // the subtraction below rely on.
  const uint32_t w = readLittleEndian32(data.data() + 8);
  const uint32_t h = readLittleEndian32(data.data() + 12);
  if (w == 0 || h == 0 || w > uint32_t{kMaxPngDimension} || h > uint32_t{kMaxPngDimension})
    return false;
  // Widening w first makes the product 64-bit. A 2 x 3 picture needs 24 bytes after the header, 40
  // in all.
  if (data.size() - kDecodedPictureHeader != uint64_t{w} * h * 4) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

}  // namespace

std::optional<Image> decodePicture(std::span<const uint8_t> data) {
  if (!isDecodedPicture(data)) return decodePng(data);
  Image image;
  if (!decodedPictureSize(data, image.width, image.height)) return std::nullopt;
  image.pixels.assign(data.begin() + kDecodedPictureHeader, data.end());
  return image;
}

bool readPictureSize(std::span<const uint8_t> data, int& width, int& height) {
  if (!isDecodedPicture(data)) return readPngSize(data, width, height);
  return decodedPictureSize(data, width, height);
}

// Pixels are copied unchecked: unless they hold width * height * 4 bytes, decodePicture refuses
// the result.
std::vector<uint8_t> encodeDecodedPicture(const Image& image) {
  std::vector<uint8_t> out(kDecodedPictureMagic, kDecodedPictureMagic + 8);
  // Low byte first: a width of 258 goes out as 2, 1, 0, 0.
  for (uint32_t v : {static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height)})
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
  out.insert(out.end(), image.pixels.begin(), image.pixels.end());
  return out;
}

}  // namespace eng
