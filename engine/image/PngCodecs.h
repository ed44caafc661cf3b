// The two PNG back ends side by side, each with the contract of decodePng / encodePng in
// engine/image/Image.h. Both exist so the choice between them stays a measurement
// (bench/png_bench.cpp, docs/png-choice.md) and so tests can hold one against the other; the game
// calls decodePng / encodePng, which use the faster one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/image/Image.h"

namespace eng {

std::optional<Image> decodePngWithSpng(std::span<const uint8_t> data);
std::optional<Image> decodePngWithLibpng(std::span<const uint8_t> data);
// Our own reader on libdeflate (engine/image/PngDeflate.cpp): the same pixels as
// decodePngWithLibpng, and the same refusals, for every input. Native builds only.
std::optional<Image> decodePngWithDeflate(std::span<const uint8_t> data);

std::optional<std::vector<uint8_t>> encodePngWithSpng(const Image& image,
                                                      PngEncodeOptions options = {});
std::optional<std::vector<uint8_t>> encodePngWithLibpng(const Image& image,
                                                        PngEncodeOptions options = {});

namespace png_detail {

// Limits both back ends apply to ancillary chunks, so text or colour-profile chunks (possibly
// compressed) cannot make a small file allocate a lot.
inline constexpr size_t kMaxChunkBytes = 4u << 20;
inline constexpr size_t kMaxChunkCacheBytes = 16u << 20;

// Whether a file of fileSize bytes can hold the image data its header claims. Deflate expands at
// most about 1032:1, so a header whose filtered scanlines need more than that is a lie and is
// refused before the output buffer is allocated. Also applies kMaxPngDimension.
bool plausibleImage(uint32_t width, uint32_t height, int bitDepth, int channels, size_t fileSize);

// Checks an image handed to an encoder and the options; true when both are usable.
bool encodable(const Image& image, const PngEncodeOptions& options);

// What decodePngWithDeflate's own code settles before it would call on libpng.
enum class PngVerdict {
  Decoded,  // image holds the picture
  Refused,  // libpng refuses it too
  Deferred  // the deflate stream is damaged or runs past the image: only libpng's streaming
            // decides, so decodePngWithDeflate hands the file to it
};

// decodePngWithDeflate without the hand-over, so tests can tell which side decided. image is
// filled only for Decoded. Throws std::bad_alloc when memory runs out.
PngVerdict decodePngOwn(std::span<const uint8_t> data, Image& image);

// The 32-bit big-endian number at p, as PNG stores its lengths, sizes and checksums.
inline uint32_t readBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The CRC-32 of PNG chunks and gzip members (reflected polynomial 0xEDB88320).
uint32_t crc32(const uint8_t* data, size_t size);

}  // namespace png_detail
}  // namespace eng
