// PNG decode and encode of a full-screen 1024 x 768 RGBA picture, libspng against libpng, to
// choose the library behind decodePng / encodePng and the deflate settings of a saved picture.
// Results and the reading of them: docs/png-choice.md.
//
// The picture is drawn here, deterministically, to look like this game's art: flat-colour cartoon
// shapes with dark outlines, anti-aliased edges, brush strokes, a soft shadow and a transparent
// surround. Noise would make every encoder look slow and every filter look alike; a flat colour
// field would make them all look fast. If the assets folder holds PNG files, the largest one is
// decoded as well.
//
// DecodePack/* decodes every PNG of assets/ (the game's cold cost) with the libpng path and with
// the reader of our own on libdeflate that decodePng uses; DecodePack/libpng_vs_deflate runs the
// two in turn in each iteration (A B A B) so that load from other processes falls on both, and
// reports the median of each side's thread CPU time and their ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/Timing.h"
#include "engine/image/Image.h"
#include "engine/image/PngCodecs.h"

namespace {

using eng::Image;
using eng::PngEncodeOptions;
using Bytes = std::vector<uint8_t>;
using Decoder = std::optional<Image> (*)(std::span<const uint8_t>);
using Encoder = std::optional<Bytes> (*)(const Image&, PngEncodeOptions);

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Colour {
  float r, g, b, a;
};

// Straight-alpha "over" of one colour with coverage onto a pixel.
void blend(uint8_t* px, Colour c, float coverage) {
  const float a = c.a * coverage;
  if (a <= 0.0f) return;
  const float da = px[3] / 255.0f;
  const float outA = a + da * (1.0f - a);
  const auto mix = [&](float src, uint8_t dst) {
    return (src * a + dst / 255.0f * da * (1.0f - a)) / outA;
  };
  px[0] = static_cast<uint8_t>(std::lround(mix(c.r, px[0]) * 255.0f));
  px[1] = static_cast<uint8_t>(std::lround(mix(c.g, px[1]) * 255.0f));
  px[2] = static_cast<uint8_t>(std::lround(mix(c.b, px[2]) * 255.0f));
  px[3] = static_cast<uint8_t>(std::lround(outA * 255.0f));
}

// Fills the region where sdf < 0 (a signed distance in pixels), with one pixel of anti-aliasing.
template <typename Sdf>
void fill(Image& image, float x0, float y0, float x1, float y1, Colour c, Sdf sdf) {
  const int xa = std::max(0, static_cast<int>(x0) - 2);
  const int ya = std::max(0, static_cast<int>(y0) - 2);
  const int xb = std::min(image.width, static_cast<int>(x1) + 3);
  const int yb = std::min(image.height, static_cast<int>(y1) + 3);
  for (int y = ya; y < yb; ++y) {
    for (int x = xa; x < xb; ++x) {
      const float d = sdf(x + 0.5f, y + 0.5f);
      const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
      if (coverage > 0.0f) blend(&image.pixels[(size_t(y) * image.width + x) * 4], c, coverage);
    }
  }
}

void ellipse(Image& image, float cx, float cy, float rx, float ry, Colour c) {
  fill(image, cx - rx, cy - ry, cx + rx, cy + ry, c, [=](float x, float y) {
    const float nx = (x - cx) / rx;
    const float ny = (y - cy) / ry;
    // Distance scaled back to pixels by the smaller radius: exact enough for a one-pixel edge.
    return (std::sqrt(nx * nx + ny * ny) - 1.0f) * std::min(rx, ry);
  });
}

void roundedRect(Image& image, float x0, float y0, float x1, float y1, float radius, Colour c) {
  const float cx = (x0 + x1) / 2;
  const float cy = (y0 + y1) / 2;
  const float hx = (x1 - x0) / 2 - radius;
  const float hy = (y1 - y0) / 2 - radius;
  fill(image, x0, y0, x1, y1, c, [=](float x, float y) {
    const float qx = std::max(std::abs(x - cx) - hx, 0.0f);
    const float qy = std::max(std::abs(y - cy) - hy, 0.0f);
    return std::sqrt(qx * qx + qy * qy) - radius;
  });
}

void stroke(Image& image, float ax, float ay, float bx, float by, float radius, Colour c) {
  fill(image, std::min(ax, bx) - radius, std::min(ay, by) - radius, std::max(ax, bx) + radius,
       std::max(ay, by) + radius, c, [=](float x, float y) {
         const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
         const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
         const float ex = px - dx * t, ey = py - dy * t;
         return std::sqrt(ex * ex + ey * ey) - radius;
       });
}

struct Random {
  uint32_t state;
  float next() {  // [0, 1)
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 16777216.0f;
  }
};

Image makeCartoonPicture() {
  Image image{kWidth, kHeight, Bytes(size_t(kWidth) * kHeight * 4, 0)};
  const Colour outline{0.16f, 0.10f, 0.14f, 1.0f};
  const Colour palette[] = {{0.98f, 0.36f, 0.52f, 1}, {0.33f, 0.74f, 0.96f, 1},
                            {1.00f, 0.84f, 0.22f, 1}, {0.45f, 0.85f, 0.42f, 1},
                            {0.66f, 0.46f, 0.92f, 1}, {1.00f, 0.58f, 0.20f, 1}};
  // A soft shadow and an arm-like skin shape filling most of the frame; the corners stay clear.
  ellipse(image, 520, 640, 430, 70, {0, 0, 0, 0.25f});
  roundedRect(image, 90, 150, 940, 600, 200, outline);
  roundedRect(image, 96, 156, 934, 594, 194, {0.99f, 0.83f, 0.70f, 1});
  Random random{12345};
  for (int i = 0; i < 28; ++i) {
    const float cx = 140 + random.next() * 740;
    const float cy = 180 + random.next() * 400;
    const float r = 18 + random.next() * 60;
    const Colour c = palette[i % 6];
    if (i % 3 == 0) {
      roundedRect(image, cx - r - 4, cy - r * 0.7f - 4, cx + r + 4, cy + r * 0.7f + 4, 16, outline);
      roundedRect(image, cx - r, cy - r * 0.7f, cx + r, cy + r * 0.7f, 12, c);
    } else {
      ellipse(image, cx, cy, r + 4, r * 0.8f + 4, outline);
      ellipse(image, cx, cy, r, r * 0.8f, c);
      ellipse(image, cx - r * 0.35f, cy - r * 0.3f, r * 0.22f, r * 0.15f, {1, 1, 1, 0.8f});
    }
  }
  // Brush strokes: chains of capsules, as the drawing tools leave them.
  for (int line = 0; line < 10; ++line) {
    float x = 120 + random.next() * 780;
    float y = 170 + random.next() * 420;
    const float width = 3 + random.next() * 7;
    const Colour c = line % 2 ? outline : palette[(line * 5) % 6];
    for (int segment = 0; segment < 12; ++segment) {
      const float nx = std::clamp(x + (random.next() - 0.5f) * 90, 20.0f, kWidth - 20.0f);
      const float ny = std::clamp(y + (random.next() - 0.5f) * 90, 20.0f, kHeight - 20.0f);
      stroke(image, x, y, nx, ny, width, c);
      x = nx;
      y = ny;
    }
  }
  // Stickers partly off the skin, over the transparent surround.
  for (int i = 0; i < 6; ++i) {
    const float cx = random.next() * kWidth;
    const float cy = random.next() < 0.5f ? 60 + random.next() * 60 : 650 + random.next() * 80;
    ellipse(image, cx, cy, 46, 46, outline);
    ellipse(image, cx, cy, 42, 42, palette[i % 6]);
  }
  return image;
}

const Image& picture() {
  static const Image image = makeCartoonPicture();
  return image;
}

// The picture as a drawing tool would have written it (zlib's default level, adaptive filters).
const Bytes& pictureFile() {
  static const Bytes file = *eng::encodePngWithLibpng(picture(), {6, eng::kPngFilterAll});
  return file;
}

// The picture as the game saves it, with encodePng's default settings.
const Bytes& savedPictureFile() {
  static const Bytes file = *eng::encodePng(picture());
  return file;
}

void decodeBenchmark(benchmark::State& state, Decoder decode, const Bytes* file) {
  for (auto _ : state) {
    std::optional<Image> image = decode(*file);
    if (!image) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(image->pixels.data());
  }
  state.counters["file_bytes"] = static_cast<double>(file->size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kWidth) * kHeight * 4);
}

void encodeBenchmark(benchmark::State& state, Encoder encode, PngEncodeOptions options) {
  const Image& image = picture();
  size_t size = 0;
  for (auto _ : state) {
    std::optional<Bytes> file = encode(image, options);
    if (!file) {
      state.SkipWithError("encode failed");
      break;
    }
    size = file->size();
    benchmark::DoNotOptimize(file->data());
  }
  state.counters["file_bytes"] = static_cast<double>(size);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.pixels.size()));
}

std::optional<Bytes> largestAsset() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path folder = fs::path(TS_SOURCE_DIR) / "assets";
  if (!fs::is_directory(folder, error)) return std::nullopt;
  std::optional<Bytes> best;
  int bestArea = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    if (!entry.is_regular_file(error) || entry.path().extension() != ".png") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int width = 0;
    int height = 0;
    if (eng::readPngSize(data, width, height) && width * height > bestArea) {
      bestArea = width * height;
      best = std::move(data);
    }
  }
  return best;
}

// Every PNG file under assets/, read once.
const std::vector<Bytes>& assetPack() {
  static const std::vector<Bytes> files = [] {
    namespace fs = std::filesystem;
    std::vector<Bytes> out;
    std::error_code error;
    const fs::path folder = fs::path(TS_SOURCE_DIR) / "assets";
    if (!fs::is_directory(folder, error)) return out;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
      if (entry.is_regular_file(error) && entry.path().extension() == ".png")
        paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
      std::ifstream in(path, std::ios::binary);
      out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
  }();
  return files;
}

// Decodes the whole pack; false if any file fails. pixelBytes gets the RGBA bytes produced.
bool decodePack(Decoder decode, int64_t& pixelBytes) {
  pixelBytes = 0;
  for (const Bytes& file : assetPack()) {
    std::optional<Image> image = decode(file);
    if (!image) return false;
    pixelBytes += static_cast<int64_t>(image->pixels.size());
    benchmark::DoNotOptimize(image->pixels.data());
  }
  return true;
}

void decodePackBenchmark(benchmark::State& state, Decoder decode) {
  int64_t pixelBytes = 0;
  for (auto _ : state) {
    if (!decodePack(decode, pixelBytes)) {
      state.SkipWithError("decode failed");
      break;
    }
  }
  state.counters["files"] = static_cast<double>(assetPack().size());
  state.SetBytesProcessed(int64_t(state.iterations()) * pixelBytes);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void decodePackInterleaved(benchmark::State& state) {
  std::vector<double> libpng, deflate;
  int64_t pixelBytes = 0;
  for (auto _ : state) {
    double start = bench::threadCpu();
    const bool a = decodePack(eng::decodePngWithLibpng, pixelBytes);
    double middle = bench::threadCpu();
    const bool b = decodePack(eng::decodePngWithDeflate, pixelBytes);
    const double end = bench::threadCpu();
    if (!a || !b) {
      state.SkipWithError("decode failed");
      break;
    }
    libpng.push_back(middle - start);
    deflate.push_back(end - middle);
  }
  if (libpng.empty()) return;
  const double libpngMs = median(libpng) * 1e3;
  const double deflateMs = median(deflate) * 1e3;
  state.counters["libpng_ms"] = libpngMs;
  state.counters["deflate_ms"] = deflateMs;
  state.counters["speedup"] = libpngMs / deflateMs;
  state.counters["files"] = static_cast<double>(assetPack().size());
}

struct Library {
  const char* name;
  Decoder decode;
  Encoder encode;
};

const int registered = [] {
  const Library libraries[] = {{"spng", eng::decodePngWithSpng, eng::encodePngWithSpng},
                               {"libpng", eng::decodePngWithLibpng, eng::encodePngWithLibpng},
                               {"deflate", eng::decodePngWithDeflate, nullptr}};
  struct Filter {
    const char* name;
    int mask;
  };
  const Filter filters[] = {{"none", eng::kPngFilterNone},
                            {"sub", eng::kPngFilterSub},
                            {"up", eng::kPngFilterUp},
                            {"paeth", eng::kPngFilterPaeth},
                            {"adaptive", eng::kPngFilterAll}};
  static const std::optional<Bytes> asset = largestAsset();
  if (!assetPack().empty()) {
    benchmark::RegisterBenchmark("DecodePack/libpng", decodePackBenchmark, eng::decodePngWithLibpng)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DecodePack/deflate", decodePackBenchmark,
                                 eng::decodePngWithDeflate)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DecodePack/libpng_vs_deflate", decodePackInterleaved)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(9);
  }
  for (const Library& lib : libraries) {
    benchmark::RegisterBenchmark((std::string("Decode/") + lib.name + "/cartoon").c_str(),
                                 decodeBenchmark, lib.decode, &pictureFile())
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("Decode/") + lib.name + "/cartoon_as_saved").c_str(),
                                 decodeBenchmark, lib.decode, &savedPictureFile())
        ->Unit(benchmark::kMillisecond);
    if (asset) {
      benchmark::RegisterBenchmark((std::string("Decode/") + lib.name + "/largest_asset").c_str(),
                                   decodeBenchmark, lib.decode, &*asset)
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (const Library& lib : libraries) {
    if (!lib.encode) continue;  // a reader only
    for (int level : {1, 2, 3, 4, 6, 9}) {
      for (const Filter& f : filters) {
        const std::string name = std::string("Encode/") + lib.name +
                                 "/level:" + std::to_string(level) + "/filter:" + f.name;
        benchmark::RegisterBenchmark(name.c_str(), encodeBenchmark, lib.encode,
                                     PngEncodeOptions{level, f.mask})
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  return 0;
}();

}  // namespace
