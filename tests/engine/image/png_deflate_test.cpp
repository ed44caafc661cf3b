// The reader of our own (decodePngWithDeflate) against the libpng path it replaces: for every file
// here, both refuse or both give the same size and pixels. The files are written by libpng itself
// (every colour type and depth, interlaced or not, split into many IDAT chunks), then taken apart
// into chunks and damaged one rule at a time. Where the own code must settle a file without
// handing it to libpng, the test says so, so a fault in the fast path cannot hide behind the
// hand-over.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/image/PngCodecs.h"
#include "tests/engine/image/PngTestBytes.h"

namespace eng {
namespace {

using Bytes = std::vector<uint8_t>;
using png_detail::PngVerdict;
using png_detail::readBigEndian32;
using png_test::nextRandom;
using png_test::put32;

// ---- Files written by libpng ---------------------------------------------------------------

struct Recipe {
  // The defaults describe a 5x3 RGBA image at 8 bits. Colour type and depth must form a pair PNG
  // allows, such as palette with 8 or less, or libpng refuses to write the file and writePng
  // records a failure.
  int width = 5;
  int height = 3;
  int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  int bitDepth = 8;
  bool interlaced = false;
  // A mask, not a single filter: libpng picks one filter per row from those set here.
  int filters = PNG_ALL_FILTERS;
  bool transparency = false;  // a tRNS: a key for grey and RGB, alphas for a palette
  uint32_t seed = 1;
};

// libpng's write callback. The io pointer is the Bytes that writePng registers with
// png_set_write_fn, so that vector has to outlive the write struct's last write.
void appendToBytes(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Memory needs no flushing, but a function still has to be passed: given null, libpng installs its
// default flush, which treats the io pointer as a FILE*.
void noFlush(png_structp) {}

// Holds the setjmp and nothing with a destructor; the caller owns the rows and libpng's structs.
bool writeWithLibpng(png_structp png, png_infop info, const Recipe& r, png_bytepp rows,
                     const png_color* palette, int paletteEntries, const png_byte* alpha,
                     int alphaEntries, const png_color_16* key) {
  // An error in one of the png_ calls below jumps back to this line with a nonzero value, and the
  // function returns false. The caller then frees the structs the same way as after success.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(r.width), static_cast<png_uint_32>(r.height),
               r.bitDepth, r.colourType, r.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The count is zero for types other than palette, so no PLTE is written for them.
  if (paletteEntries > 0) png_set_PLTE(png, info, palette, paletteEntries);
  // Both forms are passed each time; libpng takes the alphas for a palette image and the key for
  // grey or RGB.
  if (r.transparency) png_set_tRNS(png, info, alpha, alphaEntries, key);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, r.filters);
  // Small IDAT chunks, so streams cross chunk boundaries as they do from streaming encoders.
  png_set_compression_buffer_size(png, 61);
  png_write_info(png, info);
  // The rows are full-width even for an interlaced file: png_write_image runs the seven Adam7
  // passes itself and picks each pass's pixels out of them.
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// Builds pseudo-random rows, palette and alphas from the recipe's seed and has libpng encode them
// into memory. The draws share one generator state, so changing the order or number of draws
// changes the files that follow from a given seed.
Bytes writePng(const Recipe& r) {
  uint32_t seed = r.seed;
  const int channels = r.colourType == PNG_COLOR_TYPE_RGB          ? 3
                       : r.colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : r.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
  // Rounds up to whole bytes, as packed rows need: 33 pixels at 1 bit give (33 + 7) / 8 = 5 bytes,
  // and 3 RGB pixels at 16 bits give 18.
  const size_t rowBytes = (size_t(r.width) * channels * r.bitDepth + 7) / 8;
  std::vector<Bytes> rows(size_t(r.height), Bytes(rowBytes));
  // Runs as well as noise, so every filter type gets chosen somewhere.
  for (Bytes& row : rows) {
    // A byte repeats its left neighbour when the low two bits of a draw are zero, otherwise it is
    // a fresh draw. The i > 0 test keeps the first byte from reading before the row.
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = (nextRandom(seed) & 3) == 0 && i > 0 ? row[i - 1] : uint8_t(nextRandom(seed));
  }
  // These point into the rows' own buffers, so neither rows nor a single row may be resized until
  // the file is written.
  std::vector<png_bytep> rowPointers;
  for (Bytes& row : rows) rowPointers.push_back(row.data());

  png_color palette[256];
  for (png_color& c : palette) {
    c = {uint8_t(nextRandom(seed)), uint8_t(nextRandom(seed)), uint8_t(nextRandom(seed))};
  }
  // As many entries as the depth can index, 16 at 4 bits, so whatever index the random rows hold
  // is a valid one.
  const int paletteEntries = r.colourType == PNG_COLOR_TYPE_PALETTE ? 1 << r.bitDepth : 0;
  png_byte alpha[256];
  for (png_byte& a : alpha) a = uint8_t(nextRandom(seed));
  // Half the palette gets an alpha, 8 of 16 entries at 4 bits. The rest lie past the end of the
  // tRNS, which PNG defines as opaque, so one file covers both kinds.
  const int alphaEntries = paletteEntries > 1 ? paletteEntries / 2 : 1;
  // The key is a value the random samples hit: the first sample of the first row.
  png_color_16 key{};
  // PNG stores 16-bit samples high byte first: bytes 0x12 and 0x34 make the key 0x1234. Green and
  // blue are read for RGB alone, because a grey image one pixel wide has just two bytes in its
  // row.
  if (r.bitDepth == 16) {
    key.gray = key.red = uint16_t((rows[0][0] << 8) | rows[0][1]);
    key.green = channels == 3 ? uint16_t((rows[0][2] << 8) | rows[0][3]) : 0;
    key.blue = channels == 3 ? uint16_t((rows[0][4] << 8) | rows[0][5]) : 0;
  } else if (r.bitDepth == 8) {
    key.gray = key.red = rows[0][0];
    key.green = channels == 3 ? rows[0][1] : 0;
    key.blue = channels == 3 ? rows[0][2] : 0;
  } else {
    // Packed pixels start at the high end of the byte. At depth 2 a first byte of 0xB4 (10 11 01
    // 00) shifted right by 6 gives the sample 2.
    key.gray = uint16_t(rows[0][0] >> (8 - r.bitDepth));
  }

  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, appendToBytes, noFlush);
  const bool written = writeWithLibpng(png, info, r, rowPointers.data(), palette, paletteEntries,
                                       alpha, alphaEntries, &key);
  // Runs whether or not the write succeeded. The check that follows is non-fatal, so after a
  // failure the caller still receives the bytes written so far.
  png_destroy_write_struct(&png, &info);
  EXPECT_TRUE(written);
  return out;
}

// ---- Files taken apart and put together again ---------------------------------------------

struct Chunk {
  // The body's length is not kept, nor the CRC: assemble derives both, so a test can change type
  // or body freely and still get a well-formed chunk unless it asks for a bad CRC.
  std::string type;
  Bytes body;
  bool badCrc = false;
};

// Expects a well-formed file, since the length fields are followed as they stand. Files from
// writePng go in here; damage is done to the resulting list, not to its input.
std::vector<Chunk> chunksOf(const Bytes& file) {
  std::vector<Chunk> chunks;
  // Starts after the 8-byte signature. A chunk takes 4 bytes of length, 4 of type, the body and 4
  // of CRC, so the 13-byte IHDR spans 25 bytes and the next chunk starts at 33.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = readBigEndian32(&file[at]);
    chunks.push_back({std::string(file.begin() + at + 4, file.begin() + at + 8),
                      Bytes(file.begin() + at + 8, file.begin() + at + 8 + length)});
    at += 12 + length;
  }
  return chunks;
}

Bytes assemble(const std::vector<Chunk>& chunks) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Chunk& c : chunks) {
    put32(out, uint32_t(c.body.size()));
    // The CRC covers type and body but not the length field, so its start is remembered after the
    // length has been written.
    const size_t typeAt = out.size();
    out.insert(out.end(), c.type.begin(), c.type.end());
    out.insert(out.end(), c.body.begin(), c.body.end());
    uint32_t crc = uint32_t(crc32(0, &out[typeAt], uInt(4 + c.body.size())));
    // Flipping one bit is enough to make the stored CRC differ from the computed one while the
    // chunk keeps its size.
    if (c.badCrc) crc ^= 0x10;
    put32(out, crc);
  }
  return out;
}

// Finds the first chunk of the type. When there is none the test is marked as failed, and 0 is
// returned so that callers still hold a usable index, that of the IHDR.
size_t indexOf(const std::vector<Chunk>& chunks, const std::string& type) {
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].type == type) return i;
  }
  ADD_FAILURE() << "no " << type;
  return 0;
}

// The zlib stream of all IDAT chunks, and the file with its IDATs replaced by one chunk.
Bytes imageData(const std::vector<Chunk>& chunks) {
  Bytes stream;
  for (const Chunk& c : chunks) {
    if (c.type == "IDAT") stream.insert(stream.end(), c.body.begin(), c.body.end());
  }
  return stream;
}

std::vector<Chunk> withImageData(std::vector<Chunk> chunks, const Bytes& stream) {
  // Looked up before the erase. What gets removed sits at this index or later, so the index still
  // names the right place afterwards.
  const size_t first = indexOf(chunks, "IDAT");
  std::erase_if(chunks, [](const Chunk& c) { return c.type == "IDAT"; });
  // The single chunk gets a correct CRC from assemble, so damage inside the stream gets past the
  // chunk check and reaches the zlib stage.
  chunks.insert(chunks.begin() + first, Chunk{"IDAT", stream});
  return chunks;
}

Bytes inflated(const Bytes& stream) {
  // One MiB is the ceiling for the inflated rows; larger data makes uncompress fail the check
  // below. The 33x17 RGBA image needs 17 * 133 = 2261 bytes.
  Bytes out(1 << 20);
  uLongf size = out.size();
  EXPECT_EQ(uncompress(out.data(), &size, stream.data(), uLong(stream.size())), Z_OK);
  out.resize(size);
  return out;
}

Bytes deflated(const Bytes& raw) {
  // compressBound is the worst case for compress2, so one call is enough; size then comes back as
  // the real length.
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// ---- The comparison ------------------------------------------------------------------------

enum class Settles { Own, EitherSide };

void expectSameAsLibpng(const Bytes& file, const std::string& name,
                        Settles settles = Settles::Own) {
  SCOPED_TRACE(name);
  const std::optional<Image> reference = decodePngWithLibpng(file);
  const std::optional<Image> own = decodePngWithDeflate(file);
  // A fatal assertion leaves this function on disagreement, so the dereferences below happen only
  // when both sides hold an image.
  ASSERT_EQ(own.has_value(), reference.has_value())
      << (reference ? "libpng decodes it" : "libpng refuses it");
  if (reference) {
    EXPECT_EQ(own->width, reference->width);
    EXPECT_EQ(own->height, reference->height);
    EXPECT_TRUE(own->pixels == reference->pixels);
  }
  // decodePngWithDeflate does not reveal which side produced its answer, so the own decoder is run
  // once more by itself. Decoded and refused are both fine here; handing over is not.
  if (settles == Settles::Own) {
    Image image;
    EXPECT_NE(png_detail::decodePngOwn(file, image), PngVerdict::Deferred);
  }
}

std::string describe(const Recipe& r) {
  return "type " + std::to_string(r.colourType) + " depth " + std::to_string(r.bitDepth) + " " +
         std::to_string(r.width) + "x" + std::to_string(r.height) +
         (r.interlaced ? " interlaced" : "") + (r.transparency ? " tRNS" : "") + " filters " +
         std::to_string(r.filters);
}

TEST(PngDeflateReader, DecodesEveryFormatAsLibpngDoes) {
  struct Format {
    int colourType;
    std::vector<int> depths;
    // Whether the type may carry a tRNS. PNG forbids it for the two types that already have an
    // alpha channel.
    bool keyable;
  };
  const Format formats[] = {
      {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true}, {PNG_COLOR_TYPE_RGB, {8, 16}, true},
      {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
      {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
  };
  // At 1x1 only the first Adam7 pass has pixels, and at 3x5 the second is empty because it starts
  // at column 4. 33x17 spans several 8x8 blocks and ends in a partly used byte at low depths.
  const std::pair<int, int> sizes[] = {{1, 1}, {3, 5}, {33, 17}};
  const int filterSets[] = {PNG_ALL_FILTERS, PNG_FILTER_SUB | PNG_FILTER_PAETH, PNG_FILTER_AVG,
                            PNG_FILTER_UP};
  uint32_t seed = 1;
  for (const Format& f : formats) {
    for (int depth : f.depths) {
      for (bool interlaced : {false, true}) {
        for (bool transparency : {false, true}) {
          if (transparency && !f.keyable) continue;
          for (auto [width, height] : sizes) {
            Recipe r{width, height, f.colourType, depth, interlaced};
            r.transparency = transparency;
            // The filter set is picked before the seed is raised: the first image takes index 1
            // and is filled from seed 2. With three sizes against four sets, a given size moves to
            // another set each time round.
            r.filters = filterSets[seed % 4];
            r.seed = ++seed;
            const Bytes file = writePng(r);
            expectSameAsLibpng(file, describe(r));
            Image image;
            // Stricter than the helper's check, which would also pass if both sides refused the
            // file: these are valid, so the own code has to decode them.
            EXPECT_EQ(png_detail::decodePngOwn(file, image), PngVerdict::Decoded) << describe(r);
          }
        }
      }
    }
  }
}

// Indices past a short palette read black, tRNS keys are masked to the depth, and chunks that
// only describe colour (gamma, profiles, text) change nothing.
TEST(PngDeflateReader, MatchesLibpngOnUnusualButValidFiles) {
  // libpng writes no index past the palette, so the palette is cut short afterwards.
  Recipe palette4{9, 7, PNG_COLOR_TYPE_PALETTE, 4};
  palette4.transparency = true;
  std::vector<Chunk> shortPalette = chunksOf(writePng(palette4));
  // Five entries remain of sixteen, so the indices 5 to 15 in the rows now point past the palette.
  shortPalette[indexOf(shortPalette, "PLTE")].body.resize(3 * 5);
  // The alphas shrink from eight to three so that the tRNS does not outgrow the cut palette;
  // entries 3 and 4 are left without one.
  shortPalette[indexOf(shortPalette, "tRNS")].body.resize(3);
  Recipe grey2{9, 7, PNG_COLOR_TYPE_GRAY, 2};
  grey2.transparency = true;
  std::vector<Chunk> keyTooWide = chunksOf(writePng(grey2));
  keyTooWide[indexOf(keyTooWide, "tRNS")].body = {0x01, 0x02};  // masks to 2
  Recipe rgb{9, 7, PNG_COLOR_TYPE_RGB, 8};
  rgb.transparency = true;
  std::vector<Chunk> rgbKeyHigh = chunksOf(writePng(rgb));
  rgbKeyHigh[indexOf(rgbKeyHigh, "tRNS")].body[0] = 0x7F;  // only the low byte counts at 8 bits

  std::vector<Chunk> described = chunksOf(writePng(Recipe{9, 7}));
  const Chunk descriptions[] = {
      {"gAMA", {0, 0, 0xB1, 0x8F}}, {"sRGB", {0}},
      {"cHRM", Bytes(32, 1)},       {"iCCP", {'p', 0, 0, 1, 2, 3}},
      {"tEXt", {'k', 0, 'v'}},      {"pHYs", Bytes(9, 0)},
      {"zzZz", {1, 2, 3}},
  };
  // Goes right after the IHDR, ahead of the image data. The lower-case first letter of zzZz marks
  // it as ancillary, so a reader that does not know it may skip it.
  described.insert(described.begin() + 1, std::begin(descriptions), std::end(descriptions));

  std::vector<Chunk> zeroLengthIdats = chunksOf(writePng(Recipe{9, 7}));
  // One empty chunk goes before the first IDAT and one after the last, so the run of IDATs stays
  // unbroken while the stream starts and ends on a chunk with no bytes.
  zeroLengthIdats.insert(zeroLengthIdats.begin() + indexOf(zeroLengthIdats, "IDAT"),
                         Chunk{"IDAT", {}});
  zeroLengthIdats.insert(zeroLengthIdats.begin() + indexOf(zeroLengthIdats, "IEND"),
                         Chunk{"IDAT", {}});

  std::vector<Chunk> rgbWithPalette = chunksOf(writePng(Recipe{9, 7, PNG_COLOR_TYPE_RGB}));
  // Three entries of one colour. In an RGB image a PLTE is a suggestion for displays with few
  // colours and must not touch the pixels.
  rgbWithPalette.insert(rgbWithPalette.begin() + 1, Chunk{"PLTE", Bytes(9, 200)});
  std::vector<Chunk> longPalette = chunksOf(writePng(Recipe{9, 7, PNG_COLOR_TYPE_PALETTE, 1}));
  longPalette[indexOf(longPalette, "PLTE")].body.resize(3 * 40, 90);  // 40 entries at 1 bit
  std::vector<Chunk> greyWithPalette = chunksOf(writePng(Recipe{9, 7, PNG_COLOR_TYPE_GRAY}));
  // Four bytes are not a whole number of three-byte entries, and a grey image has no use for a
  // palette anyway.
  greyWithPalette.insert(greyWithPalette.begin() + 1, Chunk{"PLTE", Bytes(4, 1)});

  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"indices past a short palette", assemble(shortPalette)},
      {"grey key wider than the depth", assemble(keyTooWide)},
      {"RGB key with a high byte at 8 bits", assemble(rgbKeyHigh)},
      {"colour, text and private chunks", assemble(described)},
      {"zero-length IDAT chunks", assemble(zeroLengthIdats)},
      {"suggested palette in an RGB image", assemble(rgbWithPalette)},
      {"palette longer than the depth allows", assemble(longPalette)},
      {"odd-length palette in a grey image", assemble(greyWithPalette)},
  };
  for (const Case& c : cases) expectSameAsLibpng(c.file, c.name);
}

TEST(PngDeflateReader, RefusesAndAcceptsDamageAsLibpngDoes) {
  Recipe base{33, 17, PNG_COLOR_TYPE_RGB_ALPHA, 8};
  const Bytes good = writePng(base);
  const std::vector<Chunk> chunks = chunksOf(good);
  // Several cases below rely on this: the first and last IDAT must be different chunks, and text
  // put after the first one must have further IDATs behind it.
  ASSERT_GT(std::count_if(chunks.begin(), chunks.end(), [](auto& c) { return c.type == "IDAT"; }),
            3);
  const Bytes stream = imageData(chunks);
  // Each row is a filter byte and 33 * 4 sample bytes, 133 in all. The last row's filter byte is
  // therefore at 2261 - 133 = 2128, and filter values above 4 do not exist.
  const Bytes raw = inflated(stream);
  Recipe palette{9, 7, PNG_COLOR_TYPE_PALETTE, 8};
  palette.transparency = true;
  const std::vector<Chunk> paletted = chunksOf(writePng(palette));
  Recipe rgbKeyed{9, 7, PNG_COLOR_TYPE_RGB, 8};
  rgbKeyed.transparency = true;
  const std::vector<Chunk> keyed = chunksOf(writePng(rgbKeyed));

  // Takes the chunks by value, so each case starts from the undamaged list whatever the previous
  // one changed.
  const auto edit = [](std::vector<Chunk> c, auto change) {
    change(c);
    return assemble(c);
  };
  // 8 keeps the signature alone, 20 ends four bytes into the IHDR body (8 + 4 + 4 = 16), and 33 is
  // the exact end of the IHDR chunk.
  const auto cut = [&](size_t length) { return Bytes(good.begin(), good.begin() + length); };
  // Compresses the changed rows again, so the zlib stream and its checksum are valid and the fault
  // lies in the filtered rows alone.
  const auto rawEdited = [&](auto change) {
    Bytes r = raw;
    change(r);
    return assemble(withImageData(chunks, deflated(r)));
  };
  // Changes the compressed bytes themselves; the chunk CRC is computed afterwards and matches, so
  // the fault is left for the zlib stage to find.
  const auto streamEdited = [&](auto change) {
    Bytes s = stream;
    change(s);
    return assemble(withImageData(chunks, s));
  };
  // The target index counts after the chunk has been taken out. With n chunks, n - 2 then is the
  // place of IEND, so the chunk lands directly before it.
  const auto moved = [](std::vector<Chunk> c, const std::string& type, size_t to) {
    const size_t from = indexOf(c, type);
    Chunk taken = c[from];
    c.erase(c.begin() + from);
    c.insert(c.begin() + to, taken);
    return assemble(c);
  };
  Bytes afterEnd = good;
  afterEnd.insert(afterEnd.end(), {'j', 'u', 'n', 'k', 0, 0, 0, 0, 1});

  struct Case {
    const char* name;
    Bytes file;
    // Defaults to the strict demand. The cases that relax it name themselves: extra rows, faults
    // in the deflate data or its ending, and text that splits the IDATs.
    Settles settles = Settles::Own;
  };
  const Case cases[] = {
      {"undamaged", good},
      {"cut after the signature", cut(8)},
      {"cut inside IHDR", cut(20)},
      {"cut after IHDR", cut(33)},
      {"cut inside the image data", cut(good.size() / 2)},
      {"cut inside IEND's CRC", cut(good.size() - 1)},
      {"data after IEND", afterEnd},
      {"IHDR CRC", edit(chunks, [](auto& c) { c[0].badCrc = true; })},
      {"first IDAT CRC", edit(chunks, [&](auto& c) { c[indexOf(c, "IDAT")].badCrc = true; })},
      {"last IDAT CRC", edit(chunks, [&](auto& c) { c[indexOf(c, "IEND") - 1].badCrc = true; })},
      {"IEND CRC", edit(chunks, [&](auto& c) { c.back().badCrc = true; })},
      {"PLTE CRC", edit(paletted, [&](auto& c) { c[indexOf(c, "PLTE")].badCrc = true; })},
      {"tRNS CRC drops the transparency",
       edit(paletted, [&](auto& c) { c[indexOf(c, "tRNS")].badCrc = true; })},
      {"ancillary CRC", edit(chunks,
                             [](auto& c) {
                               c.insert(c.begin() + 1, Chunk{"tEXt", {'a', 0}, true});
                             })},
      {"bad filter byte in the last row",
       rawEdited([](Bytes& r) { r[r.size() - 33 * 4 - 1] = 5; })},
      {"bad filter byte in the first row", rawEdited([](Bytes& r) { r[0] = 200; })},
      {"image data a row short", rawEdited([](Bytes& r) { r.resize(r.size() - 133); })},
      {"image data a byte short", rawEdited([](Bytes& r) { r.pop_back(); })},
      {"image data a row too long", rawEdited([](Bytes& r) { r.resize(r.size() + 133, 7); }),
       Settles::EitherSide},
      {"zlib stream ends before the checksum",
       streamEdited([](Bytes& s) { s.resize(s.size() - 2); }), Settles::EitherSide},
      {"zlib checksum wrong", streamEdited([](Bytes& s) { s.back() ^= 1; }), Settles::EitherSide},
      {"deflate data damaged", streamEdited([](Bytes& s) { s[s.size() / 2] ^= 0x55; }),
       Settles::EitherSide},
      {"bytes after the zlib stream", streamEdited([](Bytes& s) { s.insert(s.end(), 40, 9); })},
      {"zlib header check bits", streamEdited([](Bytes& s) { s[1] ^= 1; })},
      {"zlib method", streamEdited([](Bytes& s) {
         s[0] = 0x79;
         s[1] = 0xDA;
       })},
      {"zlib window over 32 KiB", streamEdited([](Bytes& s) {
         // The high four bits, 8, ask for a window of 2^(8 + 8) = 64 KiB. The second byte makes
         // 0x881C = 34844 = 31 * 1124, so the header's check bits are right and the window size is
         // the fault to find.
         s[0] = 0x88;
         s[1] = 0x1C;
       })},
      {"zlib preset dictionary", streamEdited([](Bytes& s) { s[1] = 0xBB; })},
      {"no image data",
       edit(chunks,
            [](auto& c) { std::erase_if(c, [](const Chunk& k) { return k.type == "IDAT"; }); })},
      {"all IDATs empty", streamEdited([](Bytes& s) { s.clear(); })},
      {"text between IDATs",
       edit(chunks,
            [&](auto& c) {
              c.insert(c.begin() + indexOf(c, "IDAT") + 1, Chunk{"tEXt", {'a', 0}});
            }),
       Settles::EitherSide},
      {"IDAT after other chunks past the image",
       edit(chunks,
            [&](auto& c) {
              // Both inserts go directly before IEND, so the order becomes image data, text, stray
              // IDAT, IEND.
              c.insert(c.end() - 1, Chunk{"tEXt", {'a', 0}});
              c.insert(c.end() - 1, Chunk{"IDAT", {1, 2, 3}});
            })},
      // libpng's chunk allocation limit bounds what it allocates, not what it skips.
      {"ancillary chunk over the allocation limit",
       edit(chunks,
            [](auto& c) {
              c.insert(c.begin() + 1, Chunk{"zzZz", Bytes(png_detail::kMaxChunkBytes + 1)});
            })},
      {"chunk type with a digit", edit(chunks,
                                       [](auto& c) {
                                         // Chunk types consist of ASCII letters. Length and CRC
                                         // are correct here, which leaves the name as the one
                                         // thing wrong.
                                         c.insert(c.begin() + 1, Chunk{"zz9z", {}});
                                       })},
      {"unknown critical chunk before the image", edit(chunks,
                                                       [](auto& c) {
                                                         // An upper-case first letter marks a chunk as
                                                         // critical, meaning a reader that does not know it
                                                         // cannot simply skip it.
                                                         c.insert(c.begin() + 1, Chunk{"ZZZZ", {}});
                                                       })},
      {"unknown critical chunk after the image", edit(chunks,
                                                      [](auto& c) {
                                                        c.insert(c.end() - 1, Chunk{"ZZZZ", {1}});
                                                      })},
      {"second IHDR", edit(chunks, [](auto& c) { c.insert(c.begin() + 1, c[0]); })},
      {"IHDR after the image", edit(chunks, [](auto& c) { c.insert(c.end() - 1, c[0]); })},
      {"IEND with a body", edit(chunks,
                                [](auto& c) {
                                  c.back().body = {1, 2};
                                })},
      {"IEND before the image", moved(chunks, "IEND", 1)},
      {"palette missing",
       edit(paletted,
            [](auto& c) { std::erase_if(c, [](const Chunk& k) { return k.type == "PLTE"; }); })},
      {"palette after the image", moved(paletted, "PLTE", paletted.size() - 2)},
      {"palette twice", edit(paletted, [](auto& c) { c.insert(c.begin() + 1, c[1]); })},
      {"palette of zero entries",
       edit(paletted, [&](auto& c) { c[indexOf(c, "PLTE")].body.clear(); })},
      {"palette not a multiple of three",
       edit(paletted, [&](auto& c) { c[indexOf(c, "PLTE")].body.pop_back(); })},
      {"tRNS before the palette", moved(paletted, "tRNS", 1)},
      {"tRNS longer than the palette",
       edit(paletted, [&](auto& c) { c[indexOf(c, "tRNS")].body.resize(257); })},
      {"tRNS twice", edit(paletted,
                          [&](auto& c) {
                            Chunk again = c[indexOf(c, "tRNS")];
                            // Same length but all alphas zero, so the pixel comparison shows which
                            // of the two chunks a reader applied.
                            again.body.assign(again.body.size(), 0);
                            c.insert(c.begin() + indexOf(c, "tRNS") + 1, again);
                          })},
      {"tRNS in an RGBA image", edit(chunks,
                                     [](auto& c) {
                                       c.insert(c.begin() + 1, Chunk{"tRNS", Bytes(6, 0)});
                                     })},
      {"RGB tRNS of the wrong length",
       edit(keyed, [&](auto& c) { c[indexOf(c, "tRNS")].body.resize(4); })},
      {"RGB tRNS before a suggested palette",
       edit(keyed,
            [&](auto& c) {
              // PNG wants the palette before the tRNS; this puts them the other way round in an
              // image where the palette is optional.
              c.insert(c.begin() + indexOf(c, "tRNS") + 1, Chunk{"PLTE", Bytes(6, 1)});
            })},
      {"RGB suggested palette of zero entries", edit(keyed,
                                                     [&](auto& c) {
                                                       c.insert(c.begin() + 1, Chunk{"PLTE", {}});
                                                     })},
      {"RGB suggested palette too long",
       edit(keyed,
            [&](auto& c) {
              // 771 bytes are 257 entries, one more than a PLTE may hold.
              c.insert(c.begin() + 1, Chunk{"PLTE", Bytes(771, 1)});
            })},
  };
  for (const Case& c : cases) expectSameAsLibpng(c.file, c.name, c.settles);
}

// A zlib window smaller than the data: libpng lets zlib refuse distances beyond it, which only
// its row-by-row inflate can judge, so that file is handed over; within the window it is not.
TEST(PngDeflateReader, SmallZlibWindows) {
  const Recipe small{8, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8};
  std::vector<Chunk> chunks = chunksOf(writePng(small));
  const Bytes raw = inflated(imageData(chunks));
  // The raw data is 4 rows of 33 bytes, 132 in all. That fits even the 256 bytes of window bits 8,
  // so the condition below asks the own code to settle each of the three streams.
  for (int windowBits : {8, 9, 15}) {
    Bytes stream(compressBound(uLong(raw.size())) + 16);
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = uInt(raw.size());
    z.next_out = stream.data();
    z.avail_out = uInt(stream.size());
    // A single call with Z_FINISH reports Z_STREAM_END only if the whole stream fitted the buffer,
    // so this also checks its size.
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    stream.resize(z.total_out);
    deflateEnd(&z);
    const Bytes file = assemble(withImageData(chunks, stream));
    expectSameAsLibpng(file, "window bits " + std::to_string(windowBits),
                       raw.size() > (1u << windowBits) ? Settles::EitherSide : Settles::Own);
  }
}

// Every prefix and a sweep of byte changes of one small paletted, interlaced file: whatever the
// damage, both sides agree (ASan and UBSan watch the own code's bounds).
TEST(PngDeflateReader, AgreesOnEveryTruncationAndByteFlip) {
  Recipe r{7, 6, PNG_COLOR_TYPE_PALETTE, 2, true};
  r.transparency = true;
  const Bytes good = writePng(r);
  // Runs from the empty file up to one byte short of the whole; each prefix has to end in the same
  // verdict on both sides, and in the same pixels if both accept it.
  for (size_t length = 0; length < good.size(); ++length) {
    expectSameAsLibpng(Bytes(good.begin(), good.begin() + length),
                       "cut at " + std::to_string(length), Settles::EitherSide);
  }
  // Starts after the signature. CRCs are not recomputed, so a flip in a chunk's type or body also
  // breaks that chunk's CRC.
  for (size_t at = 8; at < good.size(); ++at) {
    // The lowest and highest bit. In the first byte of a length field, 0x80 asks for over 2 GiB,
    // more than PNG permits; in a type it yields a byte that is no ASCII letter.
    for (uint8_t flip : {0x01, 0x80}) {
      Bytes changed = good;
      changed[at] ^= flip;
      expectSameAsLibpng(changed, "byte " + std::to_string(at) + " ^ " + std::to_string(flip),
                         Settles::EitherSide);
    }
  }
}

TEST(PngDeflateReader, DecodesEveryAssetAsLibpngDoes) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(TS_SOURCE_DIR) / "assets";
  int files = 0;
  // Throws if the folder does not exist, which fails the test. The extension test below is
  // case-sensitive, so a name ending in .PNG is passed over.
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".png") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    expectSameAsLibpng(data, entry.path().filename().string());
    Image image;
    // Asset files must be decoded by the own code itself; agreeing with libpng on a refusal would
    // satisfy the helper but not this.
    EXPECT_EQ(png_detail::decodePngOwn(data, image), PngVerdict::Decoded) << entry.path();
    ++files;
  }
  // Without this, a folder holding no PNG files would let the test pass having compared nothing.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace eng
