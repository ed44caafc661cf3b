// libpng back end. libpng reports errors by longjmp back to a setjmp, which skips destructors of
// everything between the two. So the work that may fail is split into small functions that hold
// the setjmp and nothing with a destructor (only raw pointers and plain values, none read after a
// jump), while the callers, which own the buffers and free libpng's structures on every path, hold
// no setjmp. The callbacks that libpng calls never let a C++ exception into libpng's C frames.
#include <png.h>

#include <cstring>
#include <new>

#include "engine/image/PngCodecs.h"

namespace eng {
namespace {

[[noreturn]] void onLibpngError(png_structp png, png_const_charp /*message*/) {
  png_longjmp(png, 1);
}

// A damaged file is an expected input here; there is nothing useful to tell anyone per warning.
void onLibpngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

struct MemoryReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;
};

void readFromMemory(png_structp png, png_bytep out, size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (length > reader->size - reader->position) png_error(png, "file is truncated");
  std::memcpy(out, reader->data + reader->position, length);
  reader->position += length;
}

void writeToMemory(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  bool appended = true;
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    appended = false;
  }
  // Outside the try block: the jump must not cross an active handler.
  if (!appended) png_error(png, "out of memory");
}

void flushMemory(png_structp /*png*/) {}

// Reads the chunks before the image data and sets the transformations to RGBA8. On success
// fills in the size and the number of interlace passes.
bool readHeader(png_structp png, png_infop info, size_t fileSize, uint32_t* width, uint32_t* height,
                int* passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);

  png_uint_32 w = 0;
  png_uint_32 h = 0;
  int bitDepth = 0;
  int colourType = 0;
  png_get_IHDR(png, info, &w, &h, &bitDepth, &colourType, nullptr, nullptr, nullptr);
  if (!png_detail::plausibleImage(w, h, bitDepth, png_get_channels(png, info), fileSize))
    return false;

  const bool hasTransparencyChunk = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (hasTransparencyChunk) png_set_tRNS_to_alpha(png);
  // The high byte, as libspng does, so both back ends give the same pixels.
  if (bitDepth == 16) png_set_strip_16(png);
  if ((colourType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  if ((colourType & PNG_COLOR_MASK_ALPHA) == 0 && !hasTransparencyChunk)
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passCount = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{w} * 4) return false;

  *width = w;
  *height = h;
  *passes = passCount;
  return true;
}

// Reads every row into pixels (width * height * 4 bytes), combining interlace passes in place,
// then the rest of the file.
bool readRows(png_structp png, uint8_t* pixels, uint32_t width, uint32_t height, int passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  const size_t stride = size_t{width} * 4;
  for (int pass = 0; pass < passes; ++pass) {
    for (uint32_t y = 0; y < height; ++y) png_read_row(png, pixels + y * stride, nullptr);
  }
  // On to IEND: the chunks after the pixels must be whole too, or the file was cut short.
  png_read_end(png, nullptr);
  return true;
}

bool writeImage(png_structp png, png_infop info, const uint8_t* pixels, uint32_t width,
                uint32_t height, int level, int filter) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filter);
  png_write_info(png, info);
  const size_t stride = size_t{width} * 4;
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, pixels + y * stride);
  png_write_end(png, nullptr);
  return true;
}

struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ReadStructs(const ReadStructs&) = delete;
  ReadStructs& operator=(const ReadStructs&) = delete;
  ReadStructs() = default;
  ~ReadStructs() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

struct WriteStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  WriteStructs(const WriteStructs&) = delete;
  WriteStructs& operator=(const WriteStructs&) = delete;
  WriteStructs() = default;
  ~WriteStructs() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

// Ancillary chunks that can be large and that a game never uses; libpng skips them unread (their
// CRC is still checked), which keeps a crafted file from making it allocate for them.
constexpr png_byte kIgnoredChunks[] = {'i', 'C', 'C', 'P', '\0', 'i', 'T', 'X', 't', '\0',
                                       't', 'E', 'X', 't', '\0', 'z', 'T', 'X', 't', '\0',
                                       's', 'P', 'L', 'T', '\0', 'e', 'X', 'I', 'f', '\0'};

}  // namespace

std::optional<Image> decodePngWithLibpng(std::span<const uint8_t> data) {
  // The shared header check first: IHDR must open the file, and libpng on its own would read
  // past unknown chunks ahead of it, which the other back ends refuse.
  int headerWidth = 0, headerHeight = 0;
  if (!readPngSize(data, headerWidth, headerHeight)) return std::nullopt;
  ReadStructs s;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onLibpngError, onLibpngWarning);
  if (!s.png) return std::nullopt;
  s.info = png_create_info_struct(s.png);
  if (!s.info) return std::nullopt;

  png_set_user_limits(s.png, kMaxPngDimension, kMaxPngDimension);
  png_set_chunk_malloc_max(s.png, png_detail::kMaxChunkBytes);
  png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks,
                              static_cast<int>(sizeof kIgnoredChunks / 5));
  MemoryReader reader{data.data(), data.size(), 0};
  png_set_read_fn(s.png, &reader, readFromMemory);

  uint32_t width = 0;
  uint32_t height = 0;
  int passes = 0;
  if (!readHeader(s.png, s.info, data.size(), &width, &height, &passes)) return std::nullopt;

  Image image;
  try {
    image.pixels.resize(size_t{width} * size_t{height} * 4);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (!readRows(s.png, image.pixels.data(), width, height, passes)) return std::nullopt;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  return image;
}

std::optional<std::vector<uint8_t>> encodePngWithLibpng(const Image& image,
                                                        PngEncodeOptions options) {
  if (!png_detail::encodable(image, options)) return std::nullopt;
  WriteStructs s;
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onLibpngError, onLibpngWarning);
  if (!s.png) return std::nullopt;
  s.info = png_create_info_struct(s.png);
  if (!s.info) return std::nullopt;

  std::vector<uint8_t> out;
  try {
    // A flat-coloured picture compresses to a small fraction of its raw size; start there.
    out.reserve(image.pixels.size() / 8 + 1024);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  png_set_write_fn(s.png, &out, writeToMemory, flushMemory);
  if (!writeImage(s.png, s.info, image.pixels.data(), static_cast<uint32_t>(image.width),
                  static_cast<uint32_t>(image.height), options.compressionLevel, options.filter))
    return std::nullopt;
  return out;
}

}  // namespace eng
