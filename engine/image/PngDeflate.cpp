// The PNG reader behind decodePng in native builds: the chunks are walked here, the image data is
// inflated by libdeflate in one call into a buffer of the exact filtered size, and the rows are
// unfiltered and expanded to RGBA8 here. It must give exactly what decodePngWithLibpng gives,
// damaged files included, so that which of the two decoded a picture is never visible; the rules
// below are libpng's as that path configures it (read through png_read_info, png_read_row and
// png_read_end with no info struct at the end), and each says which of its checks it mirrors.
//
// libpng inflates row by row as the chunks arrive, in 8 KiB reads, and stops looking at the
// stream once the last row is full. So for a deflate stream that is damaged, runs on past the
// image or ends short of its checksum, whether it refuses depends on where chunk and read
// boundaries fall. Those files (a cut or corrupted download, not a picture any tool writes) are
// handed to libpng itself rather than re-creating its streaming here (PngVerdict::Deferred).
#include <libdeflate.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "engine/image/PngCodecs.h"

namespace eng {
namespace {

using png_detail::PngVerdict;
using png_detail::readBigEndian32;

constexpr size_t kSignatureBytes = 8;
constexpr size_t kHeaderEnd = kSignatureBytes + 8 + 13 + 4;
constexpr uint32_t kMaxUint31 = 0x7FFFFFFFu;

uint16_t readBigEndian16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

bool isType(const uint8_t* type, const char (&name)[5]) {
  return std::memcmp(type, name, 4) == 0;
}

// The case bit of the first letter: upper case is critical.
bool isCritical(const uint8_t* type) {
  return (type[0] & 0x20) == 0;
}

bool isLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct Header {
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 0;
  int colourType = 0;
  bool interlaced = false;
  int channels = 0;  // samples per pixel in the file (a palette index is one)
};

int channelsOf(int colourType) {
  switch (colourType) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:  // grey, palette
      return 1;
  }
}

struct Chunk {
  const uint8_t* type = nullptr;
  const uint8_t* body = nullptr;
  uint32_t length = 0;

  bool crcHolds() const {
    return libdeflate_crc32(0, type, size_t{length} + 4) == readBigEndian32(body + length);
  }
};

// Reads chunk headers as libpng's png_read_chunk_header does. next() is false where libpng
// stops with an error: the file ends inside the chunk, the length is over 2^31 - 1, or the type
// is not four letters. libpng 1.6.39 sets no other limit on a chunk's length: its chunk
// allocation limit (kMaxChunkBytes) only bounds what it allocates, and it allocates nothing for
// the chunks that this path lets it read.
class ChunkReader {
 public:
  ChunkReader(std::span<const uint8_t> data, size_t position) : data_(data), position_(position) {}

  bool next(Chunk& chunk) {
    if (data_.size() - position_ < 8) return false;
    const uint8_t* p = data_.data() + position_;
    const uint32_t length = readBigEndian32(p);
    if (length > kMaxUint31) return false;
    for (int i = 4; i < 8; ++i) {
      if (!isLetter(p[i])) return false;
    }
    if (data_.size() - position_ - 8 < uint64_t{length} + 4) return false;
    chunk.type = p + 4;
    chunk.body = p + 8;
    chunk.length = length;
    position_ += 12 + size_t{length};
    return true;
  }

 private:
  std::span<const uint8_t> data_;
  size_t position_;
};

// What the chunks before the image data leave for the pixels, as libpng holds it.
struct Colours {
  // libpng keeps a zeroed 256-entry copy, so an index past the palette's end reads black.
  std::array<std::array<uint8_t, 3>, 256> palette{};
  int paletteEntries = 0;          // png_ptr->num_palette
  bool paletteSeen = false;        // PNG_HAVE_PLTE: any PLTE, even one that was ignored
  bool transparencyValid = false;  // png_get_valid(PNG_INFO_tRNS)
  int transparencyEntries = 0;     // png_ptr->num_trans: 0 once cancelled
  std::array<uint8_t, 256> alpha{};
  std::array<uint16_t, 3> key{};  // grey in key[0]
};

enum class Step { Continue, Refuse };

// png_handle_PLTE, for a PLTE ahead of the image data whose CRC holds.
Step readPalette(const Header& h, const Chunk& c, Colours& colours) {
  if (colours.paletteSeen) return Step::Refuse;  // a duplicate is an error, never benign
  colours.paletteSeen = true;
  if ((h.colourType & 2) == 0) return Step::Continue;  // ignored in a grey image
  if (c.length > 3 * 256 || c.length % 3 != 0) {
    return h.colourType == 3 ? Step::Refuse : Step::Continue;
  }
  const int limit = h.colourType == 3 ? 1 << h.bitDepth : 256;
  const int entries = std::min(static_cast<int>(c.length / 3), limit);
  if (entries == 0) return Step::Refuse;  // png_set_PLTE refuses an empty palette
  for (int i = 0; i < entries; ++i) {
    std::memcpy(colours.palette[i].data(), c.body + 3 * i, 3);
  }
  colours.paletteEntries = entries;
  // A tRNS ahead of the palette is cancelled, yet stays "valid" (libpng's words: "tRNS must be
  // after"), which leaves an RGB image without its alpha; see the check in decodeOwn.
  if (colours.transparencyEntries > 0 || colours.transparencyValid) {
    colours.transparencyEntries = 0;
  }
  return Step::Continue;
}

// png_handle_tRNS: anything wrong with the chunk drops it and the picture loads without it.
void readTransparency(const Header& h, const Chunk& c, Colours& colours) {
  if (colours.transparencyValid) return;  // duplicate
  int entries = 1;
  if (h.colourType == 0) {
    if (c.length != 2) return;
  } else if (h.colourType == 2) {
    if (c.length != 6) return;
  } else if (h.colourType == 3) {
    if (!colours.paletteSeen) return;
    if (c.length == 0 || c.length > static_cast<uint32_t>(colours.paletteEntries)) return;
    entries = static_cast<int>(c.length);
  } else {
    return;  // invalid with an alpha channel
  }
  if (!c.crcHolds()) return;
  if (h.colourType == 3) {
    std::memcpy(colours.alpha.data(), c.body, c.length);
  } else {
    for (uint32_t i = 0; i < c.length / 2; ++i) colours.key[i] = readBigEndian16(c.body + 2 * i);
  }
  colours.transparencyValid = true;
  colours.transparencyEntries = entries;
}

// ---- Rows ----------------------------------------------------------------------------------

struct Pass {
  uint32_t x0, y0, dx, dy;
};
constexpr Pass kWholeImage[] = {{0, 0, 1, 1}};
constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

std::span<const Pass> passesOf(const Header& h) {
  if (h.interlaced) return kAdam7;
  return kWholeImage;
}

uint32_t passExtent(uint32_t size, uint32_t start, uint32_t step) {
  return size > start ? (size - start + step - 1) / step : 0;
}

size_t rowBytes(const Header& h, uint32_t pixels) {
  return static_cast<size_t>(
      (uint64_t{pixels} * static_cast<uint64_t>(h.bitDepth * h.channels) + 7) / 8);
}

// Filter byte plus samples for every row of every pass; a pass with no columns or no rows has
// no rows at all. Fits size_t: plausibleImage bounds it by the file size times 1032.
size_t filteredSize(const Header& h) {
  size_t total = 0;
  for (const Pass& p : passesOf(h)) {
    const uint32_t columns = passExtent(h.width, p.x0, p.dx);
    const uint32_t rows = passExtent(h.height, p.y0, p.dy);
    if (columns == 0 || rows == 0) continue;
    total += size_t{rows} * (rowBytes(h, columns) + 1);
  }
  return total;
}

uint8_t paeth(uint8_t a, uint8_t b, uint8_t c) {
  const int p = int{a} + int{b} - int{c};
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

#if defined(__SSE2__)
// Sub, Average and Paeth depend on the pixel to the left, so they run a pixel at a time; for the
// 3- and 4-byte pixels of 8-bit RGB and RGBA (nearly every picture the game has) the channels of
// one pixel are done together, in 16-bit lanes. Same results as the byte loops below.
template <size_t Bpp>
__m128i loadPixel(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, Bpp);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), _mm_setzero_si128());
}

template <size_t Bpp>
void storePixel(uint8_t* p, __m128i lanes) {
  const uint32_t v = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes)));
  std::memcpy(p, &v, Bpp);
}

__m128i select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

__m128i absolute(__m128i v) {
  return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

template <size_t Bpp, int Type>
void unfilterPixels(const uint8_t* in, uint8_t* out, const uint8_t* prior, size_t length) {
  const __m128i low = _mm_set1_epi16(0xFF);
  __m128i a = _mm_setzero_si128();  // the pixel to the left, unfiltered
  __m128i c = _mm_setzero_si128();  // the one above that
  for (size_t i = 0; i < length; i += Bpp) {
    const __m128i x = loadPixel<Bpp>(in + i);
    __m128i predictor;
    if constexpr (Type == 1) {
      predictor = a;
    } else if constexpr (Type == 3) {
      predictor = _mm_srli_epi16(_mm_add_epi16(a, loadPixel<Bpp>(prior + i)), 1);
    } else {
      const __m128i b = loadPixel<Bpp>(prior + i);
      const __m128i bc = _mm_sub_epi16(b, c);
      const __m128i ac = _mm_sub_epi16(a, c);
      const __m128i pa = absolute(bc);
      const __m128i pb = absolute(ac);
      const __m128i pc = absolute(_mm_add_epi16(bc, ac));
      const __m128i smallest = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
      predictor =
          select(_mm_cmpeq_epi16(smallest, pa), a, select(_mm_cmpeq_epi16(smallest, pb), b, c));
      c = b;
    }
    a = _mm_and_si128(_mm_add_epi16(x, predictor), low);
    storePixel<Bpp>(out + i, a);
  }
}
#endif

// Reverses one row's filter from in to out, which are the same row or do not overlap. prior is the
// row above after its own unfiltering (zeros on a pass's first row). False for a filter type above
// 4, which libpng refuses ("bad adaptive filter value").
bool unfilterRow(uint8_t type, const uint8_t* in, uint8_t* out, const uint8_t* prior, size_t length,
                 size_t bpp) {
  if (type > 4) return false;
#if defined(__SSE2__)
  using Unfilter = void (*)(const uint8_t*, uint8_t*, const uint8_t*, size_t);
  static constexpr Unfilter kPixelwise[2][3] = {
      {unfilterPixels<3, 1>, unfilterPixels<3, 3>, unfilterPixels<3, 4>},
      {unfilterPixels<4, 1>, unfilterPixels<4, 3>, unfilterPixels<4, 4>}};
  if ((bpp == 3 || bpp == 4) && (type == 1 || type == 3 || type == 4)) {
    kPixelwise[bpp - 3][type == 1 ? 0 : type == 3 ? 1 : 2](in, out, prior, length);
    return true;
  }
#endif
  switch (type) {
    case 0:
      if (in != out) std::memcpy(out, in, length);
      return true;
    case 1:
      for (size_t i = 0; i < bpp && i < length; ++i) out[i] = in[i];
      for (size_t i = bpp; i < length; ++i) out[i] = static_cast<uint8_t>(in[i] + out[i - bpp]);
      return true;
    case 2: {
      size_t i = 0;
#if defined(__SSE2__)
      // Written out: in may be out, so the compiler would not vectorise the loop below.
      for (; i + 16 <= length; i += 16) {
        const __m128i sum =
            _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), sum);
      }
#endif
      for (; i < length; ++i) out[i] = static_cast<uint8_t>(in[i] + prior[i]);
      return true;
    }
    case 3:
      for (size_t i = 0; i < bpp && i < length; ++i)
        out[i] = static_cast<uint8_t>(in[i] + (prior[i] >> 1));
      for (size_t i = bpp; i < length; ++i)
        out[i] = static_cast<uint8_t>(in[i] + ((out[i - bpp] + prior[i]) >> 1));
      return true;
    default:
      for (size_t i = 0; i < bpp && i < length; ++i)
        out[i] = static_cast<uint8_t>(in[i] + prior[i]);
      for (size_t i = bpp; i < length; ++i)
        out[i] = static_cast<uint8_t>(in[i] + paeth(out[i - bpp], prior[i], prior[i - bpp]));
      return true;
  }
}

// A sample of 1, 2 or 4 bits, most significant first, as libpng unpacks them.
uint32_t packedSample(const uint8_t* row, uint32_t index, int bitDepth) {
  const uint32_t bit = index * static_cast<uint32_t>(bitDepth);
  return (row[bit >> 3] >> (8 - bitDepth - static_cast<int>(bit & 7))) & ((1u << bitDepth) - 1);
}

// Writes count pixels of one unfiltered row as RGBA8, step bytes apart in out, with libpng's
// transformations: palette and grey expanded, tRNS turned to alpha, 16-bit samples cut to their
// high byte, grey copied to RGB, opaque alpha added where none came. libpng compares a tRNS key
// with the samples at the file's depth, after masking it to that depth, so a key out of range
// still matches the samples its low bits give.
void expandRow(const Header& h, const Colours& colours, const uint8_t* row, uint32_t count,
               uint8_t* out, size_t step) {
  const bool keyed = colours.transparencyEntries > 0;
  const int depth = h.bitDepth;
  switch (h.colourType) {
    case 0: {
      if (depth < 8) {
        const uint32_t mask = (1u << depth) - 1;
        const uint32_t scale = 255 / mask;
        const uint32_t key = colours.key[0] & mask;
        for (uint32_t x = 0; x < count; ++x, out += step) {
          const uint32_t v = packedSample(row, x, depth);
          out[0] = out[1] = out[2] = static_cast<uint8_t>(v * scale);
          out[3] = keyed && v == key ? 0 : 255;
        }
      } else if (depth == 8) {
        const uint32_t key = colours.key[0] & 0xFF;
        for (uint32_t x = 0; x < count; ++x, out += step) {
          out[0] = out[1] = out[2] = row[x];
          out[3] = keyed && row[x] == key ? 0 : 255;
        }
      } else {
        for (uint32_t x = 0; x < count; ++x, out += step) {
          const uint8_t* s = row + 2 * x;
          out[0] = out[1] = out[2] = s[0];
          out[3] = keyed && readBigEndian16(s) == colours.key[0] ? 0 : 255;
        }
      }
      return;
    }
    case 2: {
      if (depth == 8) {
        const uint32_t r = colours.key[0] & 0xFF, g = colours.key[1] & 0xFF,
                       b = colours.key[2] & 0xFF;
        for (uint32_t x = 0; x < count; ++x, out += step) {
          const uint8_t* s = row + 3 * x;
          out[0] = s[0];
          out[1] = s[1];
          out[2] = s[2];
          out[3] = keyed && s[0] == r && s[1] == g && s[2] == b ? 0 : 255;
        }
      } else {
        for (uint32_t x = 0; x < count; ++x, out += step) {
          const uint8_t* s = row + 6 * x;
          out[0] = s[0];
          out[1] = s[2];
          out[2] = s[4];
          out[3] = keyed && readBigEndian16(s) == colours.key[0] &&
                           readBigEndian16(s + 2) == colours.key[1] &&
                           readBigEndian16(s + 4) == colours.key[2]
                       ? 0
                       : 255;
        }
      }
      return;
    }
    case 3: {
      for (uint32_t x = 0; x < count; ++x, out += step) {
        const uint32_t index = depth == 8 ? row[x] : packedSample(row, x, depth);
        std::memcpy(out, colours.palette[index].data(), 3);
        out[3] = static_cast<int>(index) < colours.transparencyEntries ? colours.alpha[index] : 255;
      }
      return;
    }
    case 4: {
      const size_t bytes = depth == 8 ? 1 : 2;
      for (uint32_t x = 0; x < count; ++x, out += step) {
        const uint8_t* s = row + 2 * bytes * x;
        out[0] = out[1] = out[2] = s[0];
        out[3] = s[bytes];
      }
      return;
    }
    default: {
      if (depth == 8 && step == 4) {
        std::memcpy(out, row, size_t{count} * 4);
      } else if (depth == 8) {
        for (uint32_t x = 0; x < count; ++x, out += step) std::memcpy(out, row + 4 * x, 4);
      } else {
        for (uint32_t x = 0; x < count; ++x, out += step) {
          const uint8_t* s = row + 8 * x;
          out[0] = s[0];
          out[1] = s[2];
          out[2] = s[4];
          out[3] = s[6];
        }
      }
      return;
    }
  }
}

// Unfilters the inflated rows and writes them into the picture, pass by pass. 8-bit RGBA without
// interlacing (nearly every picture the game has) is unfiltered straight into the picture, whose
// layout it already has; everything else is unfiltered in place, then expanded.
bool writePixels(const Header& h, const Colours& colours, uint8_t* filtered, Image& image) {
  const size_t bpp = static_cast<size_t>(std::max(1, h.bitDepth * h.channels / 8));
  const size_t stride = size_t{h.width} * 4;
  std::unique_ptr<uint8_t[]> zeros(new uint8_t[rowBytes(h, h.width)]());
  if (!h.interlaced && h.colourType == 6 && h.bitDepth == 8) {
    const uint8_t* prior = zeros.get();
    for (size_t y = 0; y < h.height; ++y) {
      const uint8_t* in = filtered + y * (stride + 1);
      uint8_t* out = image.pixels.data() + y * stride;
      if (!unfilterRow(in[0], in + 1, out, prior, stride, 4)) return false;
      prior = out;
    }
    return true;
  }
  uint8_t* at = filtered;
  for (const Pass& p : passesOf(h)) {
    const uint32_t columns = passExtent(h.width, p.x0, p.dx);
    const uint32_t rows = passExtent(h.height, p.y0, p.dy);
    if (columns == 0 || rows == 0) continue;
    const size_t length = rowBytes(h, columns);
    const uint8_t* prior = zeros.get();
    for (uint32_t r = 0; r < rows; ++r) {
      uint8_t* row = at + 1;
      if (!unfilterRow(at[0], row, row, prior, length, bpp)) return false;
      const uint32_t y = p.y0 + r * p.dy;
      expandRow(h, colours, row, columns, image.pixels.data() + y * stride + size_t{p.x0} * 4,
                size_t{p.dx} * 4);
      prior = row;
      at += length + 1;
    }
  }
  return true;
}

// ---- Image data ----------------------------------------------------------------------------

// The inflated rows of one picture, in a buffer each thread keeps for the next picture: a fresh
// buffer of a few megabytes costs a page fault per 4 KiB on first touch, about as long as
// unfiltering it. The kept buffer is allocated at its full kKeptScratchBytes on a thread's first
// picture and never grows: its pages are touched only as far as pictures reach, and the heap a
// thread holds stays the same from then on, whichever pictures come to it later (a growing one
// made the heap creep up as the workers met larger pictures). Larger pictures get a buffer of
// their own, given back after the picture.
class ScratchBuffer {
 public:
  explicit ScratchBuffer(size_t size) {
    if (size <= kKeptScratchBytes) {
      std::unique_ptr<uint8_t[]>& kept = keptBuffer();
      if (!kept) kept.reset(new uint8_t[kKeptScratchBytes]);
      data_ = kept.get();
    } else {
      own_.reset(new uint8_t[size]);
      data_ = own_.get();
    }
  }
  uint8_t* data() const { return data_; }

 private:
  static constexpr size_t kKeptScratchBytes = 16u << 20;
  static std::unique_ptr<uint8_t[]>& keptBuffer() {
    thread_local std::unique_ptr<uint8_t[]> buffer;
    return buffer;
  }
  std::unique_ptr<uint8_t[]> own_;
  uint8_t* data_ = nullptr;
};

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One per thread: pictures are decoded on worker threads, and a decompressor holds state.
libdeflate_decompressor* threadDecompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  return decompressor.get();
}

// Inflates the zlib stream into exactly `size` bytes. Decoded only when the stream ends there
// with a good checksum, which libpng accepts however the stream is split; Refused where zlib
// fails before the first row whatever follows, or the stream ends early.
PngVerdict inflateImageData(std::span<const uint8_t> stream, uint8_t* out, size_t size) {
  // Fewer than two bytes cannot hold a zlib header; libpng then looks for more image data in the
  // chunk that follows the run and finds none.
  if (stream.size() < 2) return PngVerdict::Refused;
  const uint8_t method = stream[0];
  const uint8_t flags = stream[1];
  // libpng checks the window size itself; zlib then checks the header's check bits, the method
  // and a preset dictionary, which PNG never has.
  if ((method >> 4) > 7 || ((method << 8) | flags) % 31 != 0 || (method & 0x0F) != 8 ||
      (flags & 0x20) != 0)
    return PngVerdict::Refused;
  // libpng lets zlib take the window size from the header, and zlib refuses a distance reaching
  // beyond that window (measured from what it holds of earlier calls). libdeflate never looks at
  // the window, so a small window over more data than it covers is left to libpng.
  const size_t window = size_t{1} << ((method >> 4) + 8);
  if (size > window && (method >> 4) != 7) return PngVerdict::Deferred;

  libdeflate_decompressor* decompressor = threadDecompressor();
  if (!decompressor) throw std::bad_alloc();
  size_t produced = 0;
  const libdeflate_result result =
      libdeflate_zlib_decompress(decompressor, stream.data(), stream.size(), out, size, &produced);
  if (result == LIBDEFLATE_SUCCESS) {
    return produced == size ? PngVerdict::Decoded : PngVerdict::Refused;
  }
  return PngVerdict::Deferred;
}

}  // namespace

namespace png_detail {

PngVerdict decodePngOwn(std::span<const uint8_t> data, Image& image) {
  // The checks libpng's path makes before libpng runs: signature, IHDR first and whole, sizes.
  int checkedWidth = 0, checkedHeight = 0;
  if (!readPngSize(data, checkedWidth, checkedHeight)) return PngVerdict::Refused;
  Header h;
  h.width = static_cast<uint32_t>(checkedWidth);
  h.height = static_cast<uint32_t>(checkedHeight);
  h.bitDepth = data[kSignatureBytes + 8 + 8];
  h.colourType = data[kSignatureBytes + 8 + 9];
  h.interlaced = data[kSignatureBytes + 8 + 12] == 1;
  h.channels = channelsOf(h.colourType);

  // png_read_info: the chunks up to the first IDAT.
  ChunkReader reader(data, kHeaderEnd);
  Colours colours;
  Chunk chunk;
  for (;;) {
    if (!reader.next(chunk)) return PngVerdict::Refused;
    // Critical chunks are CRC-checked wherever they stand, and a mismatch is an error.
    if (isCritical(chunk.type) && !chunk.crcHolds()) return PngVerdict::Refused;
    if (isType(chunk.type, "IDAT")) {
      if (h.colourType == 3 && !colours.paletteSeen) return PngVerdict::Refused;
      break;
    }
    if (isType(chunk.type, "IHDR") || isType(chunk.type, "IEND")) return PngVerdict::Refused;
    if (isType(chunk.type, "PLTE")) {
      if (readPalette(h, chunk, colours) == Step::Refuse) return PngVerdict::Refused;
    } else if (isType(chunk.type, "tRNS")) {
      readTransparency(h, chunk, colours);
    } else if (isCritical(chunk.type)) {
      return PngVerdict::Refused;  // "unhandled critical chunk"
    }
    // Every other ancillary chunk, whether libpng parses it, skips it unread (kIgnoredChunks)
    // or does not know it, says nothing about the pixels, and a bad CRC on one only warns.
  }
  if (!plausibleImage(h.width, h.height, h.bitDepth, h.channels, data.size()))
    return PngVerdict::Refused;
  // A tRNS cancelled by a later PLTE leaves libpng's rows without alpha: RGB rows, not the
  // RGBA rows its caller asked for.
  if (colours.transparencyValid && colours.transparencyEntries == 0 && (h.colourType & 4) == 0)
    return PngVerdict::Refused;

  // The run of IDAT chunks that libpng inflates the rows from; a chunk of another type ends it.
  // Most files hold one IDAT, read where it lies; several are joined.
  std::span<const uint8_t> stream(chunk.body, chunk.length);
  std::vector<uint8_t> joined;
  for (;;) {
    if (!reader.next(chunk)) return PngVerdict::Refused;
    if (isCritical(chunk.type) && !chunk.crcHolds()) return PngVerdict::Refused;
    if (!isType(chunk.type, "IDAT")) break;
    if (chunk.length == 0) continue;
    if (stream.empty()) {
      stream = {chunk.body, chunk.length};
      continue;
    }
    if (joined.empty()) joined.assign(stream.begin(), stream.end());
    joined.insert(joined.end(), chunk.body, chunk.body + chunk.length);
    stream = joined;
  }

  // png_read_end with no info struct: to IEND, every chunk's header and length rules hold and
  // critical CRCs must match, while even an unknown critical chunk is only skipped.
  while (!isType(chunk.type, "IEND")) {
    if (isType(chunk.type, "IHDR")) return PngVerdict::Refused;
    if (!reader.next(chunk)) return PngVerdict::Refused;
    if (isCritical(chunk.type) && !chunk.crcHolds()) return PngVerdict::Refused;
  }

  const size_t size = filteredSize(h);
  ScratchBuffer filtered(size);
  const PngVerdict inflated = inflateImageData(stream, filtered.data(), size);
  if (inflated != PngVerdict::Decoded) return inflated;
  image.pixels.resize(size_t{h.width} * h.height * 4);
  if (!writePixels(h, colours, filtered.data(), image)) return PngVerdict::Refused;
  image.width = static_cast<int>(h.width);
  image.height = static_cast<int>(h.height);
  return PngVerdict::Decoded;
}

}  // namespace png_detail

std::optional<Image> decodePngWithDeflate(std::span<const uint8_t> data) {
  Image image;
  PngVerdict verdict = PngVerdict::Refused;
  try {
    verdict = png_detail::decodePngOwn(data, image);
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // as libpng's path does when it cannot allocate
  }
  switch (verdict) {
    case PngVerdict::Decoded:
      return image;
    case PngVerdict::Deferred:
      return decodePngWithLibpng(data);
    default:
      return std::nullopt;
  }
}

}  // namespace eng
