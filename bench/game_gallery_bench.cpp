// The gallery: opening it with many photos kept, paging through it, and taking a photo. Played in
// process through the headless driver, drawing every frame as a device would. Times are the game
// thread's CPU time (bench::threadCpu): what a child waits for on the screen's own thread; the
// start's, which reads files, is wall time.
//
// Targets (docs/performance.md): the gallery opens within 100 ms of CPU with 100 photos kept and
// nothing decoded yet; a page turn takes at most a frame's CPU (16.7 ms); taking a photo stalls
// the game thread for at most a frame (the encoding is the picture saver's, off the game thread).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "bench/GamePlayer.h"
#include "engine/core/FileUtils.h"
#include "engine/image/Image.h"
#include "engine/image/ImageShrink.h"
#include "engine/render/PictureSaver.h"
#include "game/gallery/PhotoAlbum.h"

namespace {

using bench::GamePlayer;

constexpr int kPhotos = 100;

// A real photo's worth of pixels and its thumbnail: the play area's background at the design
// size, as a photo is.
void plantPhotos(const std::filesystem::path& writable, int count) {
  std::ifstream in(std::string(TS_SOURCE_DIR) + "/assets/Background_1.png", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  auto photo = eng::decodePng(bytes);
  if (!photo) throw std::runtime_error("cannot read the photo's pixels");
  auto full = eng::encodePng(*photo);
  auto thumb = eng::encodePng(eng::shrinkByBoxes(*photo, PhotoAlbum::kThumbnailShrink));
  const auto folder = writable / PhotoAlbum::kFolder;
  std::filesystem::create_directories(folder);
  for (int n = 1; n <= count; ++n) {
    std::ofstream(folder / PhotoAlbum::photoName(n), std::ios::binary)
        .write(reinterpret_cast<const char*>(full->data()), static_cast<long>(full->size()));
    std::ofstream(folder / PhotoAlbum::thumbnailName(n), std::ios::binary)
        .write(reinterpret_cast<const char*>(thumb->data()), static_cast<long>(thumb->size()));
  }
}

// The resident memory of this process, bytes (Linux's /proc/self/statm).
size_t residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// The game's start with 0, 200 or 1,000 photos kept: the driver's start and the title's first
// frame (wall time: the start reads files on the game thread), then the gallery's opening; what
// the process (its growth from before the start) and the texture cache hold after each. The
// photos are planted once and linked into each run's folder before its start is timed.
void BM_FirstFrameWithPhotos(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const std::filesystem::path planted =
      std::filesystem::temp_directory_path() / ("ts-bench-planted-" + std::to_string(getpid()));
  std::filesystem::remove_all(planted);
  try {
    plantPhotos(planted, count);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  double w0 = 0;  // the game's start: once the photos are in its folder
  auto linkPhotos = [&](const std::filesystem::path& writable) {
    const auto folder = writable / PhotoAlbum::kFolder;
    std::filesystem::create_directories(folder);
    for (const auto& e : std::filesystem::directory_iterator(planted / PhotoAlbum::kFolder))
      std::filesystem::create_hard_link(e.path(), folder / e.path().filename());
    w0 = bench::wallNow();
  };
  double firstFrame = 0, galleryOpen = 0;
  double residentAtStart = 0, residentInGallery = 0, texturesAtStart = 0, texturesInGallery = 0;
  for (auto _ : state) {
    const double before = static_cast<double>(residentBytes());
    std::optional<GamePlayer> p;
    p.emplace(true, "first-frame", true, linkPhotos);
    p->driver().runFrames(1);
    glFinish();
    const double w1 = bench::wallNow();
    state.SetIterationTime(w1 - w0);
    firstFrame += w1 - w0;
    residentAtStart += static_cast<double>(residentBytes()) - before;
    texturesAtStart += static_cast<double>(eng::Director::shared().getTextureCache().totalBytes());
    state.PauseTiming();
    p->wait(0.5);
    auto [x, y] = p->centre("galleryButton");
    const double g0 = bench::wallNow();
    p->tap(x, y);
    p->driver().runFrames(1);
    glFinish();
    galleryOpen += bench::wallNow() - g0;
    residentInGallery += static_cast<double>(residentBytes()) - before;
    texturesInGallery +=
        static_cast<double>(eng::Director::shared().getTextureCache().totalBytes());
    p.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(planted);
  const double n = static_cast<double>(state.iterations());
  state.counters["photos"] = count;
  state.counters["first_frame_ms"] = firstFrame * 1e3 / n;
  state.counters["gallery_open_ms"] = galleryOpen * 1e3 / n;
  state.counters["resident_growth_mb_at_start"] = residentAtStart / n / 1e6;
  state.counters["resident_growth_mb_in_gallery"] = residentInGallery / n / 1e6;
  state.counters["textures_mb_at_start"] = texturesAtStart / n / 1e6;
  state.counters["textures_mb_in_gallery"] = texturesInGallery / n / 1e6;
}
BENCHMARK(BM_FirstFrameWithPhotos)
    ->Arg(0)
    ->Arg(200)
    ->Arg(1000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// From the title, a tap on the gallery's door and the frame that opens it, with the texture
// cache emptied first (cold: every thumbnail is decoded from its file). Time: the tap and the
// frame's game-thread CPU.
void BM_GalleryOpen(benchmark::State& state) {
  std::optional<GamePlayer> p;
  try {
    p.emplace(true, "gallery-open");
    plantPhotos(p->folder(), kPhotos);
    p->frame();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  eng::Director& d = eng::Director::shared();
  double wall = 0;
  for (auto _ : state) {
    d.getTextureCache().removeAllTextures();
    auto [x, y] = p->centre("galleryButton");
    double c0 = bench::threadCpu(), w0 = bench::wallNow();
    p->tap(x, y);
    p->driver().runFrames(1);
    double c1 = bench::threadCpu();
    glFinish();
    wall += bench::wallNow() - w0;
    state.SetIterationTime(c1 - c0);
    state.PauseTiming();
    p->run("back");  // to the title, for the next opening
    p->frame();
    state.ResumeTiming();
  }
  state.counters["photos"] = kPhotos;
  state.counters["wall_ms"] = wall * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GalleryOpen)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Paging through 100 photos from the first page to the last, every page's thumbnails decoded as
// it comes. Time: the busiest page turn (the tap and its frame, game-thread CPU).
void BM_GalleryPage(benchmark::State& state) {
  std::optional<GamePlayer> p;
  try {
    p.emplace(true, "gallery-page");
    plantPhotos(p->folder(), kPhotos);
    p->frame();
    p->tapNode("galleryButton");
    p->frame();
    p->expectScene("Gallery_Screen");
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  eng::Director& d = eng::Director::shared();
  const auto [nx, ny] = p->centre("nextButton");
  const auto [px, py] = p->centre("previousButton");
  double busiest = 0, sum = 0;
  long turns = 0;
  for (auto _ : state) {
    d.getTextureCache().removeAllTextures();
    // Back to the first page, untimed; then forward, page by page.
    while (p->state()["page"].get<int>() > 0) {
      p->tap(px, py);
      p->frame();
    }
    d.getTextureCache().removeAllTextures();
    double iterationBusiest = 0;
    while (p->state()["page"].get<int>() + 1 < p->state()["pageCount"].get<int>()) {
      double c0 = bench::threadCpu();
      p->tap(nx, ny);
      p->driver().runFrames(1);
      double cpu = bench::threadCpu() - c0;
      iterationBusiest = std::max(iterationBusiest, cpu);
      sum += cpu;
      ++turns;
    }
    busiest = std::max(busiest, iterationBusiest);
    state.SetIterationTime(iterationBusiest);
  }
  state.counters["busiest_ms"] = busiest * 1e3;
  state.counters["mean_ms"] = turns ? sum * 1e3 / static_cast<double>(turns) : 0;
}
BENCHMARK(BM_GalleryPage)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The dress-up's camera: the tap that photographs the girl and hands the photo to the saver.
// Time: the tap's game-thread CPU. worker_wall_ms: how long the saver then took (encode, write).
void BM_TakePhoto(benchmark::State& state) {
  std::optional<GamePlayer> p;
  try {
    p.emplace(true, "photo");
    p->toDressUp();
    p->wait(1.7);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const auto [x, y] = p->centre("cameraButton");
  double worker = 0;
  for (auto _ : state) {
    double c0 = bench::threadCpu();
    p->tap(x, y);
    double c1 = bench::threadCpu();
    state.SetIterationTime(c1 - c0);
    double w0 = bench::wallNow();
    eng::PictureSaver::waitUntilWritten();
    worker += bench::wallNow() - w0;
    p->frame();
  }
  state.counters["worker_wall_ms"] = worker * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TakePhoto)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
