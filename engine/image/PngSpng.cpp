// libspng back end. libspng reports errors by return code, so plain RAII is safe here.
#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <new>

#include "engine/image/PngCodecs.h"

namespace eng {
namespace {

struct SpngContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngContext = std::unique_ptr<spng_ctx, SpngContextDeleter>;

int channelsOf(uint8_t colourType) {
  switch (colourType) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
    case SPNG_COLOR_TYPE_INDEXED:
      return 1;
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR:
      return 3;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

std::optional<Image> decodePngWithSpng(std::span<const uint8_t> data) {
  // The shared header check first, so every back end refuses the same damaged headers (an
  // unknown chunk ahead of IHDR among them) for the same reason.
  int headerWidth = 0, headerHeight = 0;
  if (!readPngSize(data, headerWidth, headerHeight)) return std::nullopt;
  SpngContext ctx(spng_ctx_new(0));
  if (!ctx) return std::nullopt;
  spng_ctx* c = ctx.get();
  if (spng_set_image_limits(c, kMaxPngDimension, kMaxPngDimension) != 0) return std::nullopt;
  if (spng_set_chunk_limits(c, png_detail::kMaxChunkBytes, png_detail::kMaxChunkCacheBytes) != 0)
    return std::nullopt;
  // A damaged critical chunk fails the decode; a damaged ancillary one (text, colour profile) is
  // dropped, since the pixels do not depend on it.
  if (spng_set_crc_action(c, SPNG_CRC_ERROR, SPNG_CRC_DISCARD) != 0) return std::nullopt;
  if (spng_set_png_buffer(c, data.data(), data.size()) != 0) return std::nullopt;

  spng_ihdr ihdr{};
  if (spng_get_ihdr(c, &ihdr) != 0) return std::nullopt;
  if (!png_detail::plausibleImage(ihdr.width, ihdr.height, ihdr.bit_depth,
                                  channelsOf(ihdr.color_type), data.size()))
    return std::nullopt;

  size_t size = 0;
  if (spng_decoded_image_size(c, SPNG_FMT_RGBA8, &size) != 0) return std::nullopt;
  if (size != size_t{ihdr.width} * size_t{ihdr.height} * 4) return std::nullopt;

  Image image;
  try {
    image.pixels.resize(size);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (spng_decode_image(c, image.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
    return std::nullopt;
  // libspng stops once the pixels are complete; reading on to IEND checks the last image chunk's
  // CRC and that the file is whole, so a damaged or cut file is refused as libpng refuses it.
  if (spng_decode_chunks(c) != 0) return std::nullopt;
  // libspng 0.7 checks IEND's CRC when it is there but takes a file cut inside that CRC; IEND's
  // type and CRC are fixed bytes, so look for them whole (from the end: junk may follow IEND).
  static constexpr uint8_t kEndChunk[] = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  if (std::find_end(data.begin(), data.end(), std::begin(kEndChunk), std::end(kEndChunk)) ==
      data.end())
    return std::nullopt;
  image.width = static_cast<int>(ihdr.width);
  image.height = static_cast<int>(ihdr.height);
  return image;
}

std::optional<std::vector<uint8_t>> encodePngWithSpng(const Image& image,
                                                      PngEncodeOptions options) {
  if (!png_detail::encodable(image, options)) return std::nullopt;
  SpngContext ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return std::nullopt;
  spng_ctx* c = ctx.get();
  if (spng_set_option(c, SPNG_ENCODE_TO_BUFFER, 1) != 0) return std::nullopt;
  if (spng_set_option(c, SPNG_IMG_COMPRESSION_LEVEL, options.compressionLevel) != 0)
    return std::nullopt;
  if (spng_set_option(c, SPNG_FILTER_CHOICE, options.filter) != 0) return std::nullopt;

  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(image.width);
  ihdr.height = static_cast<uint32_t>(image.height);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (spng_set_ihdr(c, &ihdr) != 0) return std::nullopt;

  if (spng_encode_image(c, image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                        SPNG_ENCODE_FINALIZE) != 0)
    return std::nullopt;

  size_t length = 0;
  int error = 0;
  // The buffer is the library's, allocated with malloc; it becomes ours to free.
  std::unique_ptr<uint8_t, decltype(&std::free)> buffer(
      static_cast<uint8_t*>(spng_get_png_buffer(c, &length, &error)), &std::free);
  if (!buffer || error != 0) return std::nullopt;
  try {
    return std::vector<uint8_t>(buffer.get(), buffer.get() + length);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace eng
