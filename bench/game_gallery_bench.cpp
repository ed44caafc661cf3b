// The gallery: opening it with many photos kept, paging through it, and taking a photo. Played in
// process through the headless driver, drawing every frame as a device would. Times are the game
// thread's CPU time (bench::threadCpu): what a child waits for on the screen's own thread.
//
// Targets (docs/performance.md): the gallery opens within 100 ms of CPU with 100 photos kept and
// nothing decoded yet; a page turn takes at most a frame's CPU (16.7 ms); taking a photo stalls
// the game thread for at most a frame (the encoding is the picture saver's, off the game thread).
#include <benchmark/benchmark.h>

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
