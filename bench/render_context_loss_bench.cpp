// What coming back from a lost GL context costs, on the headless EGL context:
// - the copy a render texture keeps ahead of a loss: one read-back of a 1024 x 768 target at the
//   end of a frame that drew into it (RenderTexture::keepDrawnPictures), which a frame without
//   drawing into a target never pays;
// - a frame that drew into such a target, with the copy and without it (a context that keeps no
//   copies), so the copy's share of a frame shows;
// - the recovery itself: contextLost, a new EGL context and renderer, contextReady and the first
//   frame of a screen of the game's pictures (uploaded again, reloaded from their files).
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/HeadlessGl.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gles/GlesRenderer.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

struct Setup : bench::HeadlessGl {
  Scene* scene = nullptr;
  Sprite* brush = nullptr;
};

Setup& setup() {
  static Setup s = [] {
    Setup r;
    static_cast<bench::HeadlessGl&>(r) = bench::startHeadlessGl();
    if (!r.renderer) return r;
    Director& d = Director::shared();
    r.scene = Scene::create();
    const char* files[] = {"Background_1.png",   "Charecter.png",   "Drawing_Board.png", "Done.png",
                           "Main-Screen_Bg.png", "Play_Button.png", "Title_hrrrr.png"};
    float x = 100;
    for (const char* f : files) {
      Sprite* sprite = Sprite::create(f);
      sprite->setPosition(x, 384);
      x += 120;
      r.scene->addChild(sprite);
    }
    r.brush = Sprite::create("Done.png");
    r.brush->setPosition(512, 384);
    r.scene->addChild(r.brush);
    d.runWithScene(r.scene);
    d.mainLoop(1.0 / 60);
    return r;
  }();
  return s;
}

bool ready(benchmark::State& state) {
  if (setup().renderer) return true;
  state.SkipWithError(("no GL: " + setup().error).c_str());
  return false;
}

// The read-back alone: the copy kept at the end of a frame that drew into a full-screen target.
void BM_KeepCopyOfADrawnTarget(benchmark::State& state) {
  if (!ready(state)) return;
  Setup& s = setup();
  RenderTexture* canvas = RenderTexture::create(1024, 768);
  canvas->retain();
  for (auto _ : state) {
    state.PauseTiming();
    canvas->draw(s.brush);
    state.ResumeTiming();
    RenderTexture::keepDrawnPictures(*s.renderer);
  }
  canvas->release();
}
BENCHMARK(BM_KeepCopyOfADrawnTarget)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole frame (window drawn) that also draws into a full-screen target: with the copy kept
// (arg 1) and without (arg 0: the target is read by nobody, as before copies were kept).
void BM_FrameDrawingIntoATarget(benchmark::State& state) {
  if (!ready(state)) return;
  Setup& s = setup();
  Director& d = Director::shared();
  RenderTexture* canvas = RenderTexture::create(1024, 768);
  canvas->retain();
  // Without the copy: the frame runs on a context that keeps none (its reads fail).
  struct NoCopies final : RenderContext {
    explicit NoCopies(GlesRenderer& r) : r_(r) {}
    void beginFrame(Size design) override { r_.beginFrame(design); }
    void endFrame() override { r_.endFrame(); }
    void drawQuad(const TexturedQuad& q) override { r_.drawQuad(q); }
    void drawTriangles(const Texture2D* t, BlendFunc b, const Vertex* v, size_t vc,
                       const uint16_t* i, size_t ic) override {
      r_.drawTriangles(t, b, v, vc, i, ic);
    }
    int maxTextureSize() const override { return r_.maxTextureSize(); }
    size_t drawCallsLastFrame() const override { return r_.drawCallsLastFrame(); }
    std::unique_ptr<RenderTarget> createTarget(int w, int h) override {
      return r_.createTarget(w, h);
    }
    bool beginTarget(RenderTarget& t, Size design) override { return r_.beginTarget(t, design); }
    void endTarget() override { r_.endTarget(); }
    void clearTarget(RenderTarget& t, Color4F c) override { r_.clearTarget(t, c); }
    GlesRenderer& r_;
  } noCopies(*s.renderer);
  const bool copies = state.range(0) != 0;
  d.setRenderContext(copies ? static_cast<RenderContext*>(s.renderer.get()) : &noCopies);
  for (auto _ : state) {
    canvas->draw(s.brush);
    d.mainLoop(1.0 / 60);
    glFinish();  // the GPU's share too: llvmpipe draws behind the calls
  }
  d.setRenderContext(s.renderer.get());
  canvas->release();
}
BENCHMARK(BM_FrameDrawingIntoATarget)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the host's contextLost to the end of the first frame on the new context: the new EGL
// context and renderer, contextReady (a full-screen render texture made again from its copy),
// and the screen's seven pictures uploaded again, reloaded from their files.
void BM_RecoverFromALoss(benchmark::State& state) {
  if (!ready(state)) return;
  Setup& s = setup();
  Director& d = Director::shared();
  RenderTexture* canvas = RenderTexture::create(1024, 768);
  canvas->retain();
  canvas->draw(s.brush);
  d.mainLoop(1.0 / 60);
  for (auto _ : state) {
    d.contextLost();
    d.setRenderContext(nullptr);
    s.renderer.reset();
    s.context.reset();
    s.context = headless::EglContext::create(GLView::contextAttributes(), &s.error);
    if (s.context) s.renderer = GlesRenderer::create({}, &s.error);
    if (!s.renderer) {
      state.SkipWithError(("no GL after the loss: " + s.error).c_str());
      break;
    }
    d.setRenderContext(s.renderer.get());
    d.contextReady();
    d.mainLoop(1.0 / 60);
    glFinish();
  }
  canvas->release();
}
BENCHMARK(BM_RecoverFromALoss)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
