// N moving sprites of one texture drawn into a 1024 x 768 offscreen target, our engine against
// SFML 2.5 as a peer, in the same run on the same machine and the same GL driver (Mesa's
// llvmpipe here). Both sides: the same 32 x 32 picture (a soft disc, alpha-blended), the same
// positions moving every frame, one sprite object per sprite positioned by the program each
// frame, the frame ended and glFinish called, so the time includes the GPU's (llvmpipe's) work.
//
//   ours:  Sprite nodes in a Scene, Director::mainLoop (update, scene walk, batching) with the
//          GLES renderer's offscreen window (a framebuffer object) on the headless EGL context.
//   SFML:  sf::Sprite drawn one by one into an sf::RenderTexture (its framebuffer object), then
//          display(): the peer's own sprite path. SFML 2.5 draws each sprite with its own call.
//   SFML batched: one sf::VertexArray of quads, the hand-batched path an SFML program can take.
//
// SFML makes its GL context through GLX, so it needs an X display: run under xvfb-run (see
// docs/performance.md); without one the SFML cases are skipped and ours still run. Time (manual)
// is the frame's wall time; cpu_ms is the calling thread's CPU time. Summary of the ratio and the
// largest N within a 60 Hz frame: bench/summarise.py.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <SFML/Graphics.hpp>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/Timing.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gles/GlesRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "platform/headless/EglContext.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768, kPicture = 32;

// The picture both sides draw: straight alpha, a soft white-to-orange disc.
std::vector<uint8_t> picturePixels() {
  std::vector<uint8_t> px(kPicture * kPicture * 4);
  for (int y = 0; y < kPicture; ++y)
    for (int x = 0; x < kPicture; ++x) {
      uint8_t* p = px.data() + (y * kPicture + x) * 4;
      float dx = static_cast<float>(x) - 15.5f, dy = static_cast<float>(y) - 15.5f;
      float d = std::sqrt(dx * dx + dy * dy);
      float a = std::clamp(16.0f - d, 0.0f, 1.0f);
      p[0] = 255;
      p[1] = static_cast<uint8_t>(255 - d * 6);
      p[2] = static_cast<uint8_t>(180 - d * 10);
      p[3] = static_cast<uint8_t>(a * 255);
    }
  return px;
}

// Sprite i's centre at frame f: a Lissajous path over the whole target, the same on both sides.
void positionOf(int i, long long f, float& x, float& y) {
  const float t = static_cast<float>(f) / 60.0f;
  const float a = static_cast<float>(i) * 0.618f;
  x = 512.0f + 480.0f * std::sin(a * 1.3f + t * (0.5f + static_cast<float>(i % 7) * 0.1f));
  y = 384.0f + 360.0f * std::cos(a * 0.7f + t * (0.4f + static_cast<float>(i % 5) * 0.1f));
}

// SFML's y axis points down; ours up. Mirroring keeps both pictures the same, not the cost.
float sfY(float y) {
  return static_cast<float>(kHeight) - y;
}

// SFML's GLX context and our EGL context cannot both be used from one thread here (GLX then
// refuses to make its context current: BadAccess), so every SFML call runs on a thread of its
// own, which times itself; ours runs on the benchmark's thread.
class PeerThread {
 public:
  PeerThread() : thread_([this] { loop(); }) {}
  // Runs fn on the peer thread and waits for it.
  void run(std::function<void()> fn) {
    std::unique_lock lock(mutex_);
    job_ = std::move(fn);
    ready_.notify_all();
    ready_.wait(lock, [&] { return !job_; });
  }

 private:
  [[noreturn]] void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [&] { return static_cast<bool>(job_); });
      job_();
      job_ = nullptr;
      ready_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::function<void()> job_;
  std::thread thread_;
};

// Lives until the process ends (its thread is never joined: the process ends with it).
PeerThread& peerThread() {
  static auto* t = new PeerThread;
  return *t;
}

struct Ours {
  std::unique_ptr<headless::EglContext> context;
  std::unique_ptr<eng::GlesRenderer> renderer;
  std::string error;
};

Ours& ours() {
  static Ours o = [] {
    Ours r;
    r.context = headless::EglContext::create(eng::GLView::contextAttributes(), &r.error);
    if (r.context) {
      eng::GlesRenderer::Config config;
      config.frameWidth = kWidth;
      config.frameHeight = kHeight;
      r.renderer = eng::GlesRenderer::create(config, &r.error);
    }
    return r;
  }();
  return o;
}

void report(benchmark::State& state, double cpu, const char* renderer) {
  state.counters["cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
  state.counters["sprites"] = static_cast<double>(state.range(0));
  state.SetLabel(renderer);
}

void BM_Sprites_Ours(benchmark::State& state) {
  Ours& o = ours();
  if (!o.renderer) {
    state.SkipWithError(("no GL: " + o.error).c_str());
    return;
  }
  o.context->makeCurrent();
  const int n = static_cast<int>(state.range(0));
  eng::Director& d = eng::Director::shared();
  d.reset();
  eng::GLView* view = eng::GLView::create("bench", {kWidth, kHeight});
  view->setDesignResolutionSize(kWidth, kHeight, eng::ResolutionPolicy::ExactFit);
  d.setOpenGLView(view);
  d.setRenderContext(o.renderer.get());
  o.renderer->setWindowDrawing(true);
  eng::Image image;
  image.width = image.height = kPicture;
  image.pixels = picturePixels();
  eng::Texture2D* texture = eng::Texture2D::create(std::move(image), "peer.png");
  eng::Scene* scene = eng::Scene::create();
  d.runWithScene(scene);
  std::vector<eng::Sprite*> sprites;
  for (int i = 0; i < n; ++i) {
    eng::Sprite* s = eng::Sprite::createWithTexture(texture);
    scene->addChild(s);
    sprites.push_back(s);
  }
  long long frame = 0;
  auto step = [&] {
    for (int i = 0; i < n; ++i) {
      float x, y;
      positionOf(i, frame, x, y);
      sprites[static_cast<size_t>(i)]->setPosition(x, y);
    }
    d.mainLoop(1.0 / 60);
    glFinish();
    ++frame;
  };
  for (int i = 0; i < 5; ++i) step();  // uploads, buffers grown
  double cpu = 0;
  for (auto _ : state) {
    double c0 = bench::threadCpu(), w0 = bench::wallNow();
    step();
    state.SetIterationTime(bench::wallNow() - w0);
    cpu += bench::threadCpu() - c0;
  }
  report(state, cpu, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  state.counters["draw_calls"] = static_cast<double>(o.renderer->drawCallsLastFrame());
  d.reset();
  d.setRenderContext(nullptr);
}

// SFML needs an X display for its GL context.
bool haveDisplay(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display && *display) return true;
  state.SkipWithError("SFML needs an X display: run under xvfb-run");
  return false;
}

struct Peer {
  sf::RenderTexture target;
  sf::Texture texture;
  bool ok = false;
};

// Made on the peer thread and used only there; never destroyed (the process ends with it).
Peer& peer() {
  static Peer* p = nullptr;
  if (!p) {
    p = new Peer;
    if (p->target.create(kWidth, kHeight)) {
      std::vector<uint8_t> px = picturePixels();
      sf::Image image;
      image.create(kPicture, kPicture, px.data());
      p->ok = p->texture.loadFromImage(image);
    }
  }
  return *p;
}

// Runs a peer case: setUp and step on the peer thread, each step timed there.
void runPeer(benchmark::State& state, const std::function<bool(std::string&)>& setUp,
             const std::function<void()>& step) {
  if (!haveDisplay(state)) return;
  PeerThread& t = peerThread();
  std::string problem, renderer;
  bool ok = false;
  t.run([&] {
    ok = peer().ok && setUp(problem);
    if (!peer().ok) problem = "SFML cannot make its render texture";
    if (ok) {
      for (int i = 0; i < 5; ++i) step();
      renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    }
  });
  if (!ok) {
    state.SkipWithError(problem.c_str());
    return;
  }
  double cpu = 0;
  for (auto _ : state) {
    double wall = 0;
    t.run([&] {
      double c0 = bench::threadCpu(), w0 = bench::wallNow();
      step();
      wall = bench::wallNow() - w0;
      cpu += bench::threadCpu() - c0;
    });
    state.SetIterationTime(wall);
  }
  report(state, cpu, renderer.c_str());
}

void BM_Sprites_Sfml(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<sf::Sprite> sprites;
  long long frame = 0;
  runPeer(
      state,
      [&](std::string&) {
        sprites.assign(static_cast<size_t>(n), sf::Sprite(peer().texture));
        for (sf::Sprite& s : sprites) s.setOrigin(kPicture / 2.0f, kPicture / 2.0f);
        return true;
      },
      [&] {
        Peer& p = peer();
        p.target.setActive(true);
        p.target.clear(sf::Color::Black);
        for (int i = 0; i < n; ++i) {
          float x, y;
          positionOf(i, frame, x, y);
          sprites[static_cast<size_t>(i)].setPosition(x, sfY(y));
          p.target.draw(sprites[static_cast<size_t>(i)]);
        }
        p.target.display();
        glFinish();
        ++frame;
      });
}

void BM_Sprites_SfmlBatched(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  sf::VertexArray quads(sf::Quads, static_cast<size_t>(n) * 4);
  const float h = kPicture / 2.0f;
  long long frame = 0;
  runPeer(
      state, [](std::string&) { return true; },
      [&] {
        Peer& p = peer();
        p.target.setActive(true);
        p.target.clear(sf::Color::Black);
        for (int i = 0; i < n; ++i) {
          float x, y;
          positionOf(i, frame, x, y);
          y = sfY(y);
          sf::Vertex* q = &quads[static_cast<size_t>(i) * 4];
          q[0] = sf::Vertex({x - h, y - h}, {0, 0});
          q[1] = sf::Vertex({x + h, y - h}, {kPicture, 0});
          q[2] = sf::Vertex({x + h, y + h}, {kPicture, kPicture});
          q[3] = sf::Vertex({x - h, y + h}, {0, kPicture});
        }
        p.target.draw(quads, &p.texture);
        p.target.display();
        glFinish();
        ++frame;
      });
}

void counts(benchmark::internal::Benchmark* b) {
  b->ArgName("n");
  for (int n : {1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000}) b->Arg(n);
  b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.3);
}
BENCHMARK(BM_Sprites_Ours)->Apply(counts);
BENCHMARK(BM_Sprites_Sfml)->Apply(counts);
BENCHMARK(BM_Sprites_SfmlBatched)->Apply(counts);

}  // namespace
