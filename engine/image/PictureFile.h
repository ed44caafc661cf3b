// The pictures the engine reads from files: PNG, or pixels a host decoded ahead of it. The
// browser decodes the web packages' pictures with its own decoder as they land (docs/web.md) and
// writes each into the asset folder under the picture's own name in the plain form below, so the
// texture cache reads it with no decoder at all. Native builds only ever meet PNG here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/image/Image.h"

namespace eng {

// A picture decoded by the host: these 8 bytes, the width and the height in pixels (32-bit
// little-endian each), then width * height * 4 bytes of RGBA8, straight alpha, rows top to bottom.
inline constexpr uint8_t kDecodedPictureMagic[8] = {'T', 'S', 'P', 'I', 'X', 'E', 'L', 'S'};
inline constexpr size_t kDecodedPictureHeader = 16;

// PNG (decodePng) or a decoded picture whose size matches its header exactly; nothing for
// anything else, as decodePng.
std::optional<Image> decodePicture(std::span<const uint8_t> data);

// The width and height from the header alone (PNG: readPngSize; a decoded picture: its header,
// checked against the file's size). False, width and height untouched, when it is neither.
bool readPictureSize(std::span<const uint8_t> data, int& width, int& height);

// The decoded-picture form of an image (what the page writes; here for the tests and tools).
std::vector<uint8_t> encodeDecodedPicture(const Image& image);

}  // namespace eng
