// PNG decoding and encoding through both back ends. Source files are assembled byte by byte here
// (chunks, CRCs, filtered scanlines, Adam7 passes), so every colour type and bit depth, and every
// kind of damage, is exact and needs no fixture file.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/image/PngCodecs.h"
#include "tests/engine/image/PngTestBytes.h"

namespace eng {
namespace {

using Bytes = std::vector<uint8_t>;
using png_test::nextRandom;
using png_test::put32;
using Decoder = std::optional<Image> (*)(std::span<const uint8_t>);
using Encoder = std::optional<Bytes> (*)(const Image&, PngEncodeOptions);

struct NamedDecoder {
  const char* name;
  Decoder decode;
};
struct NamedEncoder {
  const char* name;
  Encoder encode;
};

const NamedDecoder kDecoders[] = {
    {"decodePng", decodePng},
    {"spng", decodePngWithSpng},
    {"libpng", decodePngWithLibpng},
};
const NamedEncoder kEncoders[] = {
    {"encodePng", encodePng},
    {"spng", encodePngWithSpng},
    {"libpng", encodePngWithLibpng},
};

// ---- Assembling PNG files -------------------------------------------------------------------

void appendChunk(Bytes& out, const char* type, const Bytes& body) {
  put32(out, static_cast<uint32_t>(body.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  put32(out,
        static_cast<uint32_t>(crc32(0, out.data() + typeAt, static_cast<uInt>(4 + body.size()))));
}

Bytes ihdrBody(uint32_t width, uint32_t height, int bitDepth, int colourType, int interlace) {
  Bytes body;
  put32(body, width);
  put32(body, height);
  body.push_back(static_cast<uint8_t>(bitDepth));
  body.push_back(static_cast<uint8_t>(colourType));
  body.push_back(0);
  body.push_back(0);
  body.push_back(static_cast<uint8_t>(interlace));
  return body;
}

Bytes signature() {
  return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}

int channelsOf(int colourType) {
  switch (colourType) {
    case 0:
    case 3:
      return 1;
    case 4:
      return 2;
    case 2:
      return 3;
    default:
      return 4;
  }
}

// A source picture in the file's own terms: samples at the file's bit depth, palette indices for
// colour type 3, and the raw tRNS body when there is one.
struct Source {
  int width = 0;
  int height = 0;
  int colourType = 6;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<uint16_t> samples;  // width * height * channels
  Bytes palette;                  // RGB triples
  Bytes transparency;             // tRNS body; empty for none
};

// Packs one row of the given pixels (x positions) at the source's bit depth, after a filter byte
// of type 0.
void appendScanline(const Source& s, int y, int x0, int dx, Bytes& out) {
  const int channels = channelsOf(s.colourType);
  out.push_back(0);
  int bitPos = 0;
  uint8_t acc = 0;
  for (int x = x0; x < s.width; x += dx) {
    for (int c = 0; c < channels; ++c) {
      const uint16_t v = s.samples[(size_t(y) * s.width + x) * channels + c];
      if (s.bitDepth == 16) {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
      } else if (s.bitDepth == 8) {
        out.push_back(static_cast<uint8_t>(v));
      } else {
        acc = static_cast<uint8_t>(acc | (v << (8 - s.bitDepth - bitPos)));
        bitPos += s.bitDepth;
        if (bitPos == 8) {
          out.push_back(acc);
          acc = 0;
          bitPos = 0;
        }
      }
    }
  }
  if (bitPos != 0) out.push_back(acc);
}

Bytes filteredData(const Source& s) {
  Bytes raw;
  if (!s.interlaced) {
    for (int y = 0; y < s.height; ++y) appendScanline(s, y, 0, 1, raw);
    return raw;
  }
  struct Pass {
    int x0, y0, dx, dy;
  };
  constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  for (const Pass& p : kAdam7) {
    if (p.x0 >= s.width) continue;  // an empty pass has no scanlines at all
    for (int y = p.y0; y < s.height; y += p.dy) appendScanline(s, y, p.x0, p.dx, raw);
  }
  return raw;
}

Bytes deflate(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// The image data goes into several small IDAT chunks, as streaming encoders write it.
Bytes buildPng(const Source& s) {
  Bytes out = signature();
  appendChunk(out, "IHDR", ihdrBody(s.width, s.height, s.bitDepth, s.colourType, s.interlaced));
  if (!s.palette.empty()) appendChunk(out, "PLTE", s.palette);
  if (!s.transparency.empty()) appendChunk(out, "tRNS", s.transparency);
  const Bytes compressed = deflate(filteredData(s));
  for (size_t at = 0; at < compressed.size(); at += 64) {
    const size_t end = std::min(compressed.size(), at + 64);
    appendChunk(out, "IDAT", Bytes(compressed.begin() + at, compressed.begin() + end));
  }
  appendChunk(out, "IEND", {});
  return out;
}

// ---- What the pixels must become --------------------------------------------------------------

uint8_t to8Bits(uint16_t v, int bitDepth) {
  if (bitDepth == 16) return static_cast<uint8_t>(v >> 8);
  return static_cast<uint8_t>(v * 255 / ((1 << bitDepth) - 1));
}

uint16_t readKey(const Bytes& body, int index) {
  return static_cast<uint16_t>((body[size_t(index) * 2] << 8) | body[size_t(index) * 2 + 1]);
}

Bytes expectedRgba(const Source& s) {
  const int channels = channelsOf(s.colourType);
  const bool keyed = !s.transparency.empty() && (s.colourType == 0 || s.colourType == 2);
  Bytes out;
  for (int i = 0; i < s.width * s.height; ++i) {
    const uint16_t* px = &s.samples[size_t(i) * channels];
    uint8_t rgba[4] = {0, 0, 0, 255};
    switch (s.colourType) {
      case 0:
        rgba[0] = rgba[1] = rgba[2] = to8Bits(px[0], s.bitDepth);
        if (keyed && px[0] == readKey(s.transparency, 0)) rgba[3] = 0;
        break;
      case 2:
        for (int c = 0; c < 3; ++c) rgba[c] = to8Bits(px[c], s.bitDepth);
        if (keyed && px[0] == readKey(s.transparency, 0) && px[1] == readKey(s.transparency, 1) &&
            px[2] == readKey(s.transparency, 2))
          rgba[3] = 0;
        break;
      case 3:
        for (int c = 0; c < 3; ++c) rgba[c] = s.palette[size_t(px[0]) * 3 + c];
        if (px[0] < s.transparency.size()) rgba[3] = s.transparency[px[0]];
        break;
      case 4:
        rgba[0] = rgba[1] = rgba[2] = to8Bits(px[0], s.bitDepth);
        rgba[3] = to8Bits(px[1], s.bitDepth);
        break;
      default:
        for (int c = 0; c < 4; ++c) rgba[c] = to8Bits(px[c], s.bitDepth);
    }
    out.insert(out.end(), rgba, rgba + 4);
  }
  return out;
}

enum class Transparency { None, Key, Palette };

Source makeSource(int colourType, int bitDepth, bool interlaced, Transparency transparency) {
  Source s;
  // Odd sizes, so short final bytes of packed rows and partly empty Adam7 passes are exercised.
  s.width = 13;
  s.height = 11;
  s.colourType = colourType;
  s.bitDepth = bitDepth;
  s.interlaced = interlaced;
  const int channels = channelsOf(colourType);
  const uint32_t maxSample = (1u << bitDepth) - 1;
  uint32_t seed = static_cast<uint32_t>(colourType * 100 + bitDepth + (interlaced ? 7 : 0));
  if (colourType == 3) {
    const uint32_t entries = maxSample + 1;
    for (uint32_t i = 0; i < entries * 3; ++i)
      s.palette.push_back(static_cast<uint8_t>(nextRandom(seed)));
    // Fewer alpha entries than colours: the rest are opaque.
    if (transparency == Transparency::Palette) {
      for (uint32_t i = 0; i < (entries + 1) / 2; ++i)
        s.transparency.push_back(static_cast<uint8_t>(i * 37));
    }
  }
  for (int i = 0; i < s.width * s.height * channels; ++i)
    s.samples.push_back(static_cast<uint16_t>(nextRandom(seed) % (maxSample + 1)));
  if (transparency == Transparency::Key) {
    const int keyChannels = colourType == 2 ? 3 : 1;
    for (int c = 0; c < keyChannels; ++c) {
      const uint16_t key = static_cast<uint16_t>(maxSample / 3 + c);
      s.transparency.push_back(static_cast<uint8_t>(key >> 8));
      s.transparency.push_back(static_cast<uint8_t>(key));
      // Every third pixel carries the key, so the keyed alpha is really exercised.
      for (int i = 0; i < s.width * s.height; i += 3) s.samples[size_t(i) * channels + c] = key;
    }
  }
  return s;
}

Image randomRgba(int width, int height, uint32_t seed) {
  Image image{width, height, {}};
  for (int i = 0; i < width * height; ++i) {
    const uint32_t r = nextRandom(seed);
    // Runs of equal pixels as well as noise, and every alpha including 0 with a colour left under
    // it: straight alpha must come back untouched, never premultiplied or cleared.
    const bool repeat = i > 0 && (r & 3) == 0;
    for (int c = 0; c < 4; ++c)
      image.pixels.push_back(repeat ? image.pixels[size_t(i - 1) * 4 + c]
                                    : static_cast<uint8_t>(nextRandom(seed)));
  }
  return image;
}

// ---- Decoding every source format --------------------------------------------------------------

TEST(PngDecode, EveryColourTypeAndBitDepthBecomesRgba8) {
  struct Case {
    int colourType;
    int bitDepth;
    bool interlaced;
    Transparency transparency;
  };
  const Case cases[] = {
      {0, 1, false, Transparency::None},    {0, 2, false, Transparency::None},
      {0, 4, true, Transparency::None},     {0, 8, false, Transparency::Key},
      {0, 16, false, Transparency::None},   {0, 16, false, Transparency::Key},
      {2, 8, false, Transparency::None},    {2, 8, true, Transparency::Key},
      {2, 16, false, Transparency::None},   {3, 1, false, Transparency::None},
      {3, 2, true, Transparency::Palette},  {3, 4, false, Transparency::Palette},
      {3, 8, false, Transparency::Palette}, {3, 8, false, Transparency::None},
      {4, 8, false, Transparency::None},    {4, 16, true, Transparency::None},
      {6, 8, true, Transparency::None},     {6, 16, false, Transparency::None},
  };
  for (const Case& c : cases) {
    const Source source = makeSource(c.colourType, c.bitDepth, c.interlaced, c.transparency);
    const Bytes file = buildPng(source);
    const Bytes expected = expectedRgba(source);
    for (const NamedDecoder& d : kDecoders) {
      SCOPED_TRACE(std::string(d.name) + " colour type " + std::to_string(c.colourType) +
                   " depth " + std::to_string(c.bitDepth) + (c.interlaced ? " interlaced" : "") +
                   (c.transparency != Transparency::None ? " tRNS" : ""));
      const std::optional<Image> image = d.decode(file);
      ASSERT_TRUE(image.has_value());
      EXPECT_EQ(image->width, source.width);
      EXPECT_EQ(image->height, source.height);
      EXPECT_EQ(image->pixels, expected);
    }
  }
}

// A damaged text chunk says nothing about the pixels: the picture still loads.
TEST(PngDecode, DamagedAncillaryChunkIsSkipped) {
  const Source source = makeSource(6, 8, false, Transparency::None);
  Bytes file = buildPng(source);
  Bytes text;
  appendChunk(text, "tEXt", Bytes{'k', 0, 'v'});
  text.back() ^= 0xFF;  // break its CRC
  file.insert(file.begin() + 33, text.begin(), text.end());
  for (const NamedDecoder& d : kDecoders) {
    SCOPED_TRACE(d.name);
    const std::optional<Image> image = d.decode(file);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->pixels, expectedRgba(source));
  }
}

// ---- Encoding ---------------------------------------------------------------------------------

TEST(PngEncode, RoundTripIsPixelExactThroughBothLibraries) {
  // The widest picture allowed must pass too: no chunk or row limit may stand below the cap.
  const Image sizes[] = {randomRgba(1, 1, 1), randomRgba(257, 3, 2), randomRgba(64, 48, 3),
                         randomRgba(kMaxPngDimension, 2, 4)};
  const PngEncodeOptions options[] = {
      {}, {0, kPngFilterNone}, {9, kPngFilterAll}, {1, kPngFilterSub | kPngFilterUp}, {6, 0},
  };
  for (const Image& source : sizes) {
    for (const PngEncodeOptions& o : options) {
      for (const NamedEncoder& e : kEncoders) {
        const std::optional<Bytes> file = e.encode(source, o);
        ASSERT_TRUE(file.has_value()) << e.name;
        int width = 0;
        int height = 0;
        EXPECT_TRUE(readPngSize(*file, width, height));
        EXPECT_EQ(width, source.width);
        EXPECT_EQ(height, source.height);
        for (const NamedDecoder& d : kDecoders) {
          SCOPED_TRACE(std::string(e.name) + " -> " + d.name + " " + std::to_string(source.width) +
                       "x" + std::to_string(source.height) + " level " +
                       std::to_string(o.compressionLevel) + " filter " + std::to_string(o.filter));
          const std::optional<Image> back = d.decode(*file);
          ASSERT_TRUE(back.has_value());
          EXPECT_EQ(back->width, source.width);
          EXPECT_EQ(back->height, source.height);
          EXPECT_TRUE(back->pixels == source.pixels);
        }
      }
    }
  }
}

TEST(PngEncode, RejectsUnusableImagesAndOptions) {
  Image wrongBuffer = randomRgba(4, 4, 5);
  wrongBuffer.pixels.pop_back();
  Image tooWide{kMaxPngDimension + 1, 1, Bytes(size_t(kMaxPngDimension + 1) * 4, 0)};
  struct Case {
    const char* name;
    Image image;
    PngEncodeOptions options;
  };
  const Case cases[] = {
      {"empty", Image{}, {}},
      {"negative size", Image{-1, 4, {}}, {}},
      {"buffer too short", wrongBuffer, {}},
      {"too wide", tooWide, {}},
      {"level above 9", randomRgba(2, 2, 6), {10, kPngFilterNone}},
      {"level below 0", randomRgba(2, 2, 6), {-1, kPngFilterNone}},
      {"filter bits outside the mask", randomRgba(2, 2, 6), {6, 0x01}},
  };
  for (const Case& c : cases) {
    for (const NamedEncoder& e : kEncoders) {
      EXPECT_FALSE(e.encode(c.image, c.options).has_value()) << c.name << " via " << e.name;
    }
  }
}

// ---- Damaged input ---------------------------------------------------------------------------

Bytes truncated(const Bytes& file, size_t length) {
  return Bytes(file.begin(), file.begin() + length);
}

// Changes one byte of a chunk's body and gives the chunk a correct CRC again, so only the layer
// below (zlib, filters, the header's own rules) can notice.
Bytes corruptedWithValidCrc(Bytes file, size_t chunkStart, size_t offsetInBody, uint8_t value) {
  const uint32_t length = (uint32_t{file[chunkStart]} << 24) |
                          (uint32_t{file[chunkStart + 1]} << 16) |
                          (uint32_t{file[chunkStart + 2]} << 8) | file[chunkStart + 3];
  file[chunkStart + 8 + offsetInBody] = value;
  const uint32_t crc = static_cast<uint32_t>(crc32(0, &file[chunkStart + 4], 4 + length));
  for (int i = 0; i < 4; ++i)
    file[chunkStart + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return file;
}

Bytes headerOnlyFile(uint32_t width, uint32_t height, int bitDepth, int colourType) {
  Bytes out = signature();
  appendChunk(out, "IHDR", ihdrBody(width, height, bitDepth, colourType, 0));
  appendChunk(out, "IDAT", deflate(Bytes(64, 0)));
  appendChunk(out, "IEND", {});
  return out;
}

TEST(PngDecode, DamagedInputGivesNothing) {
  const Image picture = randomRgba(40, 30, 9);
  const Bytes good = *encodePngWithLibpng(picture, {6, kPngFilterAll});
  constexpr size_t kFirstIdat = 33;  // the encoder writes no chunk between IHDR and IDAT
  ASSERT_EQ(std::memcmp(&good[kFirstIdat + 4], "IDAT", 4), 0);
  const size_t idatLength = (size_t{good[kFirstIdat + 2]} << 8) | good[kFirstIdat + 3];

  Bytes idatCrc = good;
  idatCrc[kFirstIdat + 8 + idatLength] ^= 0x01;
  Bytes ihdrCrc = good;
  ihdrCrc[29] ^= 0x80;
  Bytes garbage(600);
  uint32_t seed = 77;
  for (uint8_t& b : garbage) b = static_cast<uint8_t>(nextRandom(seed));
  Bytes signatureThenGarbage = signature();
  signatureThenGarbage.insert(signatureThenGarbage.end(), garbage.begin(), garbage.end());
  Bytes noIdat = signature();
  appendChunk(noIdat, "IHDR", ihdrBody(4, 4, 8, 6, 0));
  appendChunk(noIdat, "IEND", {});
  // A private chunk ahead of IHDR: well formed (its CRC holds), but IHDR must come first, and
  // the header check that every build shares refuses it, so every back end does.
  Bytes chunkBeforeHeader = signature();
  appendChunk(chunkBeforeHeader, "abCD", Bytes{1, 2, 3});
  chunkBeforeHeader.insert(chunkBeforeHeader.end(), good.begin() + 8, good.end());
  Bytes palettedWithoutPalette = signature();
  appendChunk(palettedWithoutPalette, "IHDR", ihdrBody(4, 4, 8, 3, 0));
  appendChunk(palettedWithoutPalette, "IDAT", deflate(Bytes(4 * 5, 0)));
  appendChunk(palettedWithoutPalette, "IEND", {});

  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"empty", {}},
      {"signature only", truncated(good, 8)},
      {"cut inside IHDR", truncated(good, 20)},
      {"cut after IHDR", truncated(good, 33)},
      {"cut inside the first IDAT header", truncated(good, kFirstIdat + 6)},
      {"cut inside the image data", truncated(good, kFirstIdat + 8 + idatLength / 2)},
      {"cut before the IDAT CRC", truncated(good, kFirstIdat + 8 + idatLength)},
      {"bad IHDR CRC", ihdrCrc},
      {"bad IDAT CRC", idatCrc},
      {"deflate stream damaged under a valid CRC",
       corruptedWithValidCrc(good, kFirstIdat, idatLength / 3, 0xFF)},
      {"zlib header damaged under a valid CRC", corruptedWithValidCrc(good, kFirstIdat, 0, 0x00)},
      {"unknown row filter under a valid CRC",
       []() {
         Bytes f = signature();
         appendChunk(f, "IHDR", ihdrBody(2, 2, 8, 6, 0));
         Bytes raw(2 * (1 + 8), 0);
         raw[0] = 9;  // filter types stop at 4
         appendChunk(f, "IDAT", deflate(raw));
         appendChunk(f, "IEND", {});
         return f;
       }()},
      {"garbage", garbage},
      {"signature then garbage", signatureThenGarbage},
      {"no image data", noIdat},
      {"unknown chunk before IHDR", chunkBeforeHeader},
      {"palette image without a palette", palettedWithoutPalette},
      {"100000 x 100000", headerOnlyFile(100000, 100000, 8, 6)},
      {"one pixel wider than the cap", headerOnlyFile(kMaxPngDimension + 1, 1, 8, 6)},
      {"zero width", headerOnlyFile(0, 4, 8, 6)},
      {"impossible depth for RGBA", headerOnlyFile(4, 4, 4, 6)},
      // Within the cap but far more pixels than the file can hold: refused before the 256 MiB
      // output buffer would be allocated.
      {"8192 x 8192 in a few bytes", headerOnlyFile(8192, 8192, 8, 6)},
  };
  for (const Case& c : cases) {
    for (const NamedDecoder& d : kDecoders) {
      EXPECT_FALSE(d.decode(c.file).has_value()) << c.name << " via " << d.name;
    }
  }
  EXPECT_FALSE(png_detail::plausibleImage(8192, 8192, 8, 4, 200));
  EXPECT_TRUE(png_detail::plausibleImage(8192, 8192, 8, 4, 300000));
  // The undamaged file decodes, so the cases above fail for their damage alone.
  for (const NamedDecoder& d : kDecoders) {
    const std::optional<Image> image = d.decode(good);
    ASSERT_TRUE(image.has_value()) << d.name;
    EXPECT_TRUE(image->pixels == picture.pixels) << d.name;
  }
}

// Every prefix of a file, and a sweep of single-byte changes, must be survived without a crash
// (ASan and UBSan watch the run); no prefix is taken for the whole file, not even one that only
// lacks IEND, since nothing tells a file cut there from one cut anywhere else.
TEST(PngDecode, SurvivesEveryTruncationAndByteFlip) {
  const Source source = makeSource(3, 4, true, Transparency::Palette);
  const Bytes good = buildPng(source);
  for (size_t length = 0; length < good.size(); ++length) {
    const Bytes cut = truncated(good, length);
    for (const NamedDecoder& d : kDecoders) {
      const std::optional<Image> image = d.decode(cut);
      EXPECT_FALSE(image.has_value()) << d.name << " length " << length;
    }
  }
  for (size_t at = 8; at < good.size(); ++at) {
    Bytes flipped = good;
    flipped[at] ^= 0x5A;
    for (const NamedDecoder& d : kDecoders) (void)d.decode(flipped);
  }
}

// What the browser build holds a PNG to before the browser (which draws as much of a damaged
// file as it can) may decode it: never a file the native decoder reads, and every file cut short
// or damaged in a critical chunk.
TEST(PngChunksWhole, RefusesWhatIsCutOrDamagedAndNothingTheDecoderReads) {
  const Source source = makeSource(3, 4, true, Transparency::Palette);
  const Bytes paletted = buildPng(source);
  const Bytes rgba = *encodePngWithLibpng(randomRgba(40, 30, 9), {6, kPngFilterAll});
  for (const Bytes& good : {paletted, rgba}) {
    EXPECT_TRUE(pngChunksWhole(good));
    for (size_t length = 0; length < good.size(); ++length)
      EXPECT_FALSE(pngChunksWhole(truncated(good, length))) << "cut at " << length;
    for (size_t at = 0; at < good.size(); ++at) {
      Bytes flipped = good;
      flipped[at] ^= 0x5A;
      if (decodePng(flipped)) {
        EXPECT_TRUE(pngChunksWhole(flipped)) << "byte " << at;
      }
    }
  }
  Bytes idatCrc = rgba;
  idatCrc[rgba.size() - 12 - 1] ^= 0x01;  // the last byte of the IDAT's CRC, before IEND
  Bytes noIdat = signature();
  appendChunk(noIdat, "IHDR", ihdrBody(4, 4, 8, 6, 0));
  appendChunk(noIdat, "IEND", {});
  Bytes secondHeader(rgba.begin(), rgba.end() - 12);
  appendChunk(secondHeader, "IHDR", ihdrBody(4, 4, 8, 6, 0));
  appendChunk(secondHeader, "IEND", {});
  Bytes damagedText(rgba.begin(), rgba.end() - 12);
  appendChunk(damagedText, "tEXt", Bytes{'a', 0, 'b'});
  damagedText.back() ^= 0x01;
  appendChunk(damagedText, "IEND", {});
  const struct {
    const char* name;
    Bytes file;
    bool whole;
  } cases[] = {
      {"a bad CRC on the image data", idatCrc, false},
      {"no image data", noIdat, false},
      {"a second header", secondHeader, false},
      {"8192 x 8192 in a few bytes", headerOnlyFile(8192, 8192, 8, 6), false},
      {"a bad CRC on a text chunk, which says nothing of the pixels", damagedText, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pngChunksWhole(c.file), c.whole) << c.name;
    EXPECT_EQ(decodePng(c.file).has_value(), c.whole) << c.name;
  }
}

// ---- Header only -----------------------------------------------------------------------------

TEST(ReadPngSize, ReadsTheHeaderAndRejectsDamage) {
  const Source interlacedPalette = makeSource(3, 2, true, Transparency::Palette);
  const Bytes good = buildPng(interlacedPalette);
  int width = -1;
  int height = -1;
  ASSERT_TRUE(readPngSize(truncated(good, 33), width, height));  // the header is enough
  EXPECT_EQ(width, 13);
  EXPECT_EQ(height, 11);
  ASSERT_TRUE(readPngSize(headerOnlyFile(kMaxPngDimension, 1, 16, 0), width, height));
  EXPECT_EQ(width, kMaxPngDimension);
  EXPECT_EQ(height, 1);

  Bytes badCrc = good;
  badCrc[20] ^= 0x01;
  Bytes notIhdr = good;
  notIhdr[12] = 'i';
  const Bytes rejected[] = {
      {},
      truncated(good, 32),
      badCrc,
      notIhdr,
      headerOnlyFile(100000, 100000, 8, 6),
      headerOnlyFile(0, 5, 8, 6),
      headerOnlyFile(5, 5, 16, 3),  // palettes stop at 8 bits
  };
  for (const Bytes& file : rejected) {
    width = height = -1;
    EXPECT_FALSE(readPngSize(file, width, height));
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
  }
}

}  // namespace
}  // namespace eng
