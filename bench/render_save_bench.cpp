// Saving a full-screen 1024 x 768 RGBA picture from a render texture: how long the game thread
// is held (reading the pixels back and handing them to the worker; must stay below one 60 Hz
// frame, 16.7 ms), and the worker's encoding alone (budget 30 ms) with the chosen settings
// (libpng, zlib level 3, no row filter: docs/png-choice.md). The picture is the game's art drawn
// into the render texture, so the encoder sees what it will see in the game. Results:
// docs/rendering.md.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/HeadlessGl.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/render/gles/GlesRenderer.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

struct Setup : bench::HeadlessGl {
  RenderTexture* picture = nullptr;  // retained
};

// A render texture holding the background, the body and a few pictures from the assets.
Setup& setup() {
  static Setup s = [] {
    Setup r;
    static_cast<bench::HeadlessGl&>(r) = bench::startHeadlessGl();
    if (!r.renderer) return r;
    Director& d = Director::shared();
    std::string folder = (std::filesystem::temp_directory_path() / "ts-render-save-bench").string();
    std::filesystem::create_directories(folder);
    FileUtils::shared().setWritablePath(folder + "/");
    Scene* scene = Scene::create();
    d.runWithScene(scene);
    d.mainLoop(1.0 / 60);
    r.picture = RenderTexture::create(1024, 768);
    r.picture->retain();
    r.picture->begin();
    const char* files[] = {"Background_1.png", "Charecter.png", "Drawing_Board.png", "Done.png"};
    float x = 300;
    for (const char* f : files) {
      Sprite* sprite = Sprite::create(f);
      sprite->setPosition(x, 384);
      x += 150;
      scene->addChild(sprite);
      r.picture->draw(sprite);
    }
    r.picture->end();
    return r;
  }();
  return s;
}

// The game thread's share of a save: from the call to its return.
void BM_Save_GameThreadWait(benchmark::State& state) {
  Setup& s = setup();
  if (!s.renderer) {
    state.SkipWithError(("no GL: " + s.error).c_str());
    return;
  }
  double worst = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    s.picture->saveToFile("bench.png", {});
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    worst = std::max(worst, ms);
    state.PauseTiming();
    RenderTexture::waitForPendingSaves();
    Director::shared().mainLoop(1.0 / 60);  // runs the call-back
    state.ResumeTiming();
  }
  state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_Save_GameThreadWait)->Unit(benchmark::kMillisecond)->UseRealTime();

// The worker's encoding of the same picture.
void BM_Save_Encode(benchmark::State& state) {
  Setup& s = setup();
  if (!s.renderer) {
    state.SkipWithError(("no GL: " + s.error).c_str());
    return;
  }
  std::optional<Image> pixels = s.picture->readPixels();
  size_t bytes = 0;
  for (auto _ : state) {
    auto png = encodePng(*pixels);
    bytes = png ? png->size() : 0;
    benchmark::DoNotOptimize(png);
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Save_Encode)->Unit(benchmark::kMillisecond);

// The whole save, call to file in place (encoding, writing with fsync, renaming), as wall time.
void BM_Save_EndToEnd(benchmark::State& state) {
  Setup& s = setup();
  if (!s.renderer) {
    state.SkipWithError(("no GL: " + s.error).c_str());
    return;
  }
  for (auto _ : state) {
    s.picture->saveToFile("bench.png", {});
    RenderTexture::waitForPendingSaves();
    state.PauseTiming();
    Director::shared().mainLoop(1.0 / 60);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Save_EndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
