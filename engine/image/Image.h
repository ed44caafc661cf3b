// Pictures in memory and their PNG form. Decoding is the path that reads files from the device's
// storage, which may be damaged: it never throws, never crashes and refuses sizes it cannot hold
// before it allocates anything.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace eng {

// A picture owned by value: RGBA8, straight (not premultiplied) alpha, rows top to bottom, no
// padding between rows (pixels.size() == width * height * 4).
struct Image {
  int width = 0;   // pixels
  int height = 0;  // pixels
  std::vector<uint8_t> pixels;

  bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
};

// The largest width and height, in pixels, that decoding and encoding accept. The biggest picture
// the game draws is a full 1024 x 768 screen; the cap leaves room for large atlases while keeping
// a hostile header from asking for gigabytes (8192 x 8192 x 4 bytes is 256 MiB at most).
inline constexpr int kMaxPngDimension = 8192;

// Row filters an encoder may choose from, as a bit mask. The values are the ones PNG libraries
// share (libpng's PNG_FILTER_* and libspng's SPNG_FILTER_CHOICE_*). With more than one bit set
// the encoder picks a filter per row by its heuristic. 0 means no filtering, like kPngFilterNone.
inline constexpr int kPngFilterNone = 0x08;
inline constexpr int kPngFilterSub = 0x10;
inline constexpr int kPngFilterUp = 0x20;
inline constexpr int kPngFilterAverage = 0x40;
inline constexpr int kPngFilterPaeth = 0x80;
inline constexpr int kPngFilterAll = 0xF8;

// Deflate settings of an encode. The defaults are the measured choice for saving a full-screen
// picture of this game's flat-colour art (docs/png-choice.md): zlib level 3 without row filters
// encodes 1024 x 768 in about 8 ms here, a quarter of the 30 ms budget, and gives a smaller file
// than any filtered setting, even at level 9 (row filters turn flat colour runs into noise around
// every edge); level 4 and above switch zlib to lazy matching and more than double the time.
struct PngEncodeOptions {
  int compressionLevel = 3;     // zlib level, 0 (store) to 9 (smallest)
  int filter = kPngFilterNone;  // a mask of kPngFilter* bits
};

// Decodes a PNG of any colour type and bit depth (palette, grey, grey + alpha, RGB, RGBA; 1 to 16
// bits; interlaced or not) into RGBA8. Transparency chunks become alpha; 16-bit samples keep their
// high byte; gamma and colour-space chunks are ignored. Gives nothing for truncated, corrupt or
// oversized input (either side above kMaxPngDimension), and for input whose size could not
// possibly hold the picture it claims. The data is only read during the call.
std::optional<Image> decodePng(std::span<const uint8_t> data);

// Whether decodePng decodes at all in this build. The browser build carries no PNG decoder: there
// decodePng gives nothing for every file, and the page decodes the PNGs the game reads back with
// the browser's own decoder (HostDecodedPictures.h, docs/web.md).
bool pngDecoderBuiltIn();

// Whether a PNG's chunks are whole: the header as readPngSize checks it, then every chunk's
// length within the file up to IEND, the CRC of every critical chunk, image data present and a
// header the file can hold (the checks decodePng makes around its inflate). A file cut short or
// damaged in its critical chunks fails; a damaged deflate stream under valid CRCs is not seen.
// What a decoder that forgives more (a browser's draws what it has) is held to first.
bool pngChunksWhole(std::span<const uint8_t> data);

// Reads the width and height, in pixels, from the signature and header chunk alone (the first 33
// bytes), checking the header's CRC and fields. Returns false, leaving width and height
// untouched, when the header is damaged or the size exceeds kMaxPngDimension.
bool readPngSize(std::span<const uint8_t> data, int& width, int& height);

// Encodes an RGBA8 picture as an 8-bit RGBA PNG (alpha kept). Gives nothing when the picture is
// empty, larger than kMaxPngDimension, its pixel buffer does not match width * height * 4, or the
// options are out of range.
std::optional<std::vector<uint8_t>> encodePng(const Image& image, PngEncodeOptions options = {});

}  // namespace eng
