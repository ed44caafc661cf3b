// Our sprite path against two peers, like for like, in one process on the same GL driver (Mesa's
// llvmpipe here): SFML 2.5 (sf::Sprite drawn one by one into an sf::RenderTexture, its own
// sprite path) and SDL2's SDL_Renderer (SDL_RenderCopyF into a target texture, its own batching
// on, the opengles2 driver). Ours: Sprite nodes in a Scene, Director::mainLoop (update, scene walk,
// batching) with the GLES renderer's offscreen window on the headless EGL context, the pictures
// loaded the way the game loads them (TextureCache::addImage of PNG files), so our side gets
// whatever sharing of GL textures the game gets.
//
// What every side does alike: N sprites, each its own sprite object, all moved by the program
// every frame along the same paths, drawn unscaled with bilinear sampling into a 1024 x 768
// offscreen target cleared to black, alpha-blended, the frame ended and glFinish called so that
// the wall time includes the driver's rasterising. The cases:
//   one_texture_32px   one 32 x 32 picture (fill is a large share on a software rasteriser)
//   one_texture_2px    one 2 x 2 picture (fill is negligible: the per-sprite CPU path shows)
//   8_textures         eight 32 x 32 pictures, sprite i showing picture i % 8
//   64_textures        the same with 64 pictures
//
// The machine is shared, so the sides run in turn: each benchmark iteration is one round in
// which ours, SFML and SDL each draw the same frames back to back (A B C A B C ...). Every side
// times itself on its own thread: the wall time up to glFinish and the calling thread's CPU time.
// The counters are medians over the rounds of the per-frame means, in ms: ours_ms, ours_cpu_ms,
// sfml_ms, sfml_cpu_ms, sdl_ms, sdl_cpu_ms, and the ratios sfml_per_ours(_cpu) and
// sdl_per_ours(_cpu) (above 1: ours is faster). The manual time is ours' per-frame wall time.
//
// SFML makes its GL context through GLX and needs an X display (run under xvfb-run); without one
// its counters are left out. SDL uses its offscreen video driver (EGL, no X) unless
// SDL_VIDEODRIVER says otherwise. GLX and our EGL context could not share one thread here, so
// each peer runs on a thread of its own.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/Timing.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/image/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gles/GlesRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "platform/headless/EglContext.h"

#ifdef TS_PEER_SFML
#include <SFML/Graphics.hpp>
#endif
#ifdef TS_PEER_SDL
#include <SDL2/SDL.h>
#endif

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kRounds = 5;  // benchmark iterations, each one round of every side

struct Case {
  int picture;   // pixels a side
  int textures;  // sprite i shows picture i % textures
};

// Picture k of a case: straight alpha, a soft disc whose hue turns with k, so that the pictures
// of one case differ.
eng::Image picture(int size, int k) {
  eng::Image image;
  image.width = image.height = size;
  image.pixels.resize(static_cast<size_t>(size * size * 4));
  const float c = static_cast<float>(size) / 2, scale = 32.0f / static_cast<float>(size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint8_t* p = image.pixels.data() + (y * size + x) * 4;
      float dx = static_cast<float>(x) + 0.5f - c, dy = static_cast<float>(y) + 0.5f - c;
      float d = std::sqrt(dx * dx + dy * dy) * scale;  // in 32 px units
      float a = std::clamp(16.0f - d, 0.0f, 1.0f);
      p[0] = static_cast<uint8_t>(255 - (k * 37) % 128);
      p[1] = static_cast<uint8_t>(
          std::clamp(255.0f - d * 6 - static_cast<float>(k * 53 % 96), 0.0f, 255.0f));
      p[2] = static_cast<uint8_t>(
          std::clamp(180.0f - d * 10 + static_cast<float>(k * 29 % 64), 0.0f, 255.0f));
      p[3] = static_cast<uint8_t>(a * 255);
    }
  return image;
}

// Sprite i's centre at frame f (y up): a Lissajous path over the whole target, the same on
// every side.
void positionOf(int i, long long f, float& x, float& y) {
  const float t = static_cast<float>(f) / 60.0f;
  const float a = static_cast<float>(i) * 0.618f;
  x = 512.0f + 480.0f * std::sin(a * 1.3f + t * (0.5f + static_cast<float>(i % 7) * 0.1f));
  y = 384.0f + 360.0f * std::cos(a * 0.7f + t * (0.4f + static_cast<float>(i % 5) * 0.1f));
}

// The peers' y axis points down; ours up. Mirroring keeps the pictures the same, not the cost.
float downY(float y) {
  return static_cast<float>(kHeight) - y;
}

struct Timed {
  double wall = 0, cpu = 0;  // seconds, summed over the frames timed
};

// One side of the comparison. Set up, frames and tear-down all run on the side's own thread.
class Side {
 public:
  virtual ~Side() = default;
  // Makes n sprites for the case; false with the reason in *problem when the side cannot run.
  virtual bool setUp(const Case& c, int n, std::string* problem) = 0;
  // Moves every sprite to its place at frame f, draws, and waits for the driver (glFinish).
  virtual void frame(long long f) = 0;
  virtual void tearDown() = 0;
  // Draw calls of the last frame where the side says (ours), else 0.
  virtual double drawCalls() const { return 0; }
  std::string renderer;  // GL_RENDERER as the side's context reports it

 protected:
  int n_ = 0;
};

// A thread that runs one job at a time for its side, waited for by the caller.
class Lane {
 public:
  Lane() : thread_([this] { loop(); }) {}
  void run(const std::function<void()>& fn) {
    std::unique_lock lock(mutex_);
    job_ = &fn;
    ready_.notify_all();
    ready_.wait(lock, [&] { return job_ == nullptr; });
  }

 private:
  [[noreturn]] void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [&] { return job_ != nullptr; });
      (*job_)();
      job_ = nullptr;
      ready_.notify_all();
    }
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  const std::function<void()>* job_ = nullptr;
  std::thread thread_;
};

// ---- Ours ---------------------------------------------------------------------------------

// The pictures of a case as PNG files in a folder of their own, removed with it.
class PictureFolder {
 public:
  explicit PictureFolder(const Case& c) {
    char name[] = "/tmp/ts-peer-XXXXXX";
    if (!mkdtemp(name)) return;
    path_ = name;
    for (int k = 0; k < c.textures; ++k) {
      auto png = eng::encodePng(picture(c.picture, k));
      std::string file = path_ + "/peer_" + std::to_string(k) + ".png";
      std::ofstream out(file, std::ios::binary);
      if (!png || !out.write(reinterpret_cast<const char*>(png->data()),
                             static_cast<std::streamsize>(png->size()))) {
        files_.clear();
        return;
      }
      files_.push_back(file);
    }
  }
  ~PictureFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::vector<std::string>& files() const { return files_; }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

class Ours final : public Side {
 public:
  bool setUp(const Case& c, int n, std::string* problem) override {
    if (!context_) {
      context_ = headless::EglContext::create(eng::GLView::contextAttributes(), problem);
      if (!context_) return false;
      eng::GlesRenderer::Config config;
      config.frameWidth = kWidth;
      config.frameHeight = kHeight;
      renderer_ = eng::GlesRenderer::create(config, problem);
      if (!renderer_) return false;
      renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    }
    context_->makeCurrent();
    n_ = n;
    eng::Director& d = eng::Director::shared();
    d.reset();
    eng::GLView* view = eng::GLView::create("bench", {kWidth, kHeight});
    view->setDesignResolutionSize(kWidth, kHeight, eng::ResolutionPolicy::ExactFit);
    d.setOpenGLView(view);
    d.setRenderContext(renderer_.get());
    renderer_->setWindowDrawing(true);
    folder_.emplace(c);
    if (folder_->files().size() != static_cast<size_t>(c.textures)) {
      *problem = "cannot write the pictures";
      return false;
    }
    // All pictures asked for before the first frame, as a screen's set-up asks for its own.
    std::vector<eng::Texture2D*> textures;
    for (const std::string& file : folder_->files()) {
      textures.push_back(d.getTextureCache().addImage(file));
      if (!textures.back()) {
        *problem = "the cache does not load " + file;
        return false;
      }
    }
    eng::Scene* scene = eng::Scene::create();
    d.runWithScene(scene);
    sprites_.clear();
    for (int i = 0; i < n; ++i) {
      eng::Sprite* s =
          eng::Sprite::createWithTexture(textures[static_cast<size_t>(i % c.textures)]);
      scene->addChild(s);
      sprites_.push_back(s);
    }
    return true;
  }
  void frame(long long f) override {
    for (int i = 0; i < n_; ++i) {
      float x, y;
      positionOf(i, f, x, y);
      sprites_[static_cast<size_t>(i)]->setPosition(x, y);
    }
    eng::Director::shared().mainLoop(1.0 / 60);
    glFinish();
  }
  void tearDown() override {
    sprites_.clear();
    eng::Director& d = eng::Director::shared();
    d.reset();
    d.getTextureCache().removeAllTextures();
    d.setRenderContext(nullptr);
    folder_.reset();
  }
  double drawCalls() const override { return static_cast<double>(renderer_->drawCallsLastFrame()); }

 private:
  std::unique_ptr<headless::EglContext> context_;
  std::unique_ptr<eng::GlesRenderer> renderer_;
  std::optional<PictureFolder> folder_;
  std::vector<eng::Sprite*> sprites_;  // owned by the scene
};

// ---- SFML ---------------------------------------------------------------------------------

#ifdef TS_PEER_SFML
class Sfml final : public Side {
 public:
  bool setUp(const Case& c, int n, std::string* problem) override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
      *problem = "SFML needs an X display: run under xvfb-run";
      return false;
    }
    if (!target_) {
      target_ = std::make_unique<sf::RenderTexture>();
      if (!target_->create(kWidth, kHeight)) {
        target_.reset();
        *problem = "SFML cannot make its render texture";
        return false;
      }
      target_->setActive(true);
      renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    }
    n_ = n;
    textures_.assign(static_cast<size_t>(c.textures), sf::Texture());
    for (int k = 0; k < c.textures; ++k) {
      eng::Image px = picture(c.picture, k);
      sf::Image image;
      image.create(static_cast<unsigned>(px.width), static_cast<unsigned>(px.height),
                   px.pixels.data());
      sf::Texture& t = textures_[static_cast<size_t>(k)];
      if (!t.loadFromImage(image)) {
        *problem = "SFML cannot make a texture";
        return false;
      }
      t.setSmooth(true);  // bilinear, as ours samples
    }
    sprites_.clear();
    const float half = static_cast<float>(c.picture) / 2;
    for (int i = 0; i < n; ++i) {
      sprites_.emplace_back(textures_[static_cast<size_t>(i % c.textures)]);
      sprites_.back().setOrigin(half, half);
    }
    return true;
  }
  void frame(long long f) override {
    target_->setActive(true);
    target_->clear(sf::Color::Black);
    for (int i = 0; i < n_; ++i) {
      float x, y;
      positionOf(i, f, x, y);
      sf::Sprite& s = sprites_[static_cast<size_t>(i)];
      s.setPosition(x, downY(y));
      target_->draw(s);
    }
    target_->display();
    glFinish();
  }
  void tearDown() override {
    sprites_.clear();
    textures_.clear();
  }

 private:
  std::unique_ptr<sf::RenderTexture> target_;  // kept for the process: one GL context
  std::vector<sf::Texture> textures_;
  std::vector<sf::Sprite> sprites_;
};
#endif

// ---- SDL_Renderer -------------------------------------------------------------------------

#ifdef TS_PEER_SDL
class Sdl final : public Side {
 public:
  bool setUp(const Case& c, int n, std::string* problem) override {
    if (!sdl_) {
      // EGL without an X server unless the environment asks for another video driver.
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
      // Asking for a driver by name turns SDL's batching off unless it is asked for too: its
      // batched path is its sprite path.
      SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
      SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
      if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail(problem);
      sdl_ = true;
      window_ = SDL_CreateWindow("peer", 0, 0, 64, 64, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
      if (!window_) return fail(problem);
      r_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
      if (!r_) return fail(problem);
      target_ =
          SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, kWidth, kHeight);
      if (!target_ || SDL_SetRenderTarget(r_, target_) != 0) return fail(problem);
      finish_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
      auto getString =
          reinterpret_cast<const GLubyte* (*)(GLenum)>(SDL_GL_GetProcAddress("glGetString"));
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(r_, &info);
      renderer = std::string(info.name) + ": " +
                 (getString ? reinterpret_cast<const char*>(getString(GL_RENDERER)) : "?");
      if (!finish_) {
        *problem = "SDL gives no glFinish";
        return false;
      }
    }
    if (!r_) {
      *problem = "SDL_Renderer could not be made";
      return false;
    }
    n_ = n;
    half_ = static_cast<float>(c.picture) / 2;
    for (int k = 0; k < c.textures; ++k) {
      eng::Image px = picture(c.picture, k);
      SDL_Texture* t = SDL_CreateTexture(r_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                         px.width, px.height);
      if (!t) return fail(problem);
      textures_.push_back(t);
      SDL_UpdateTexture(t, nullptr, px.pixels.data(), px.width * 4);
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    }
    sprites_.assign(static_cast<size_t>(n), SDL_FRect{0, 0, half_ * 2, half_ * 2});
    spriteTextures_.clear();
    for (int i = 0; i < n; ++i)
      spriteTextures_.push_back(textures_[static_cast<size_t>(i % c.textures)]);
    return true;
  }
  void frame(long long f) override {
    SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
    SDL_RenderClear(r_);
    for (int i = 0; i < n_; ++i) {
      float x, y;
      positionOf(i, f, x, y);
      SDL_FRect& s = sprites_[static_cast<size_t>(i)];
      s.x = x - half_;
      s.y = downY(y) - half_;
      SDL_RenderCopyF(r_, spriteTextures_[static_cast<size_t>(i)], nullptr, &s);
    }
    SDL_RenderFlush(r_);
    finish_();
  }
  void tearDown() override {
    for (SDL_Texture* t : textures_) SDL_DestroyTexture(t);
    textures_.clear();
  }

 private:
  bool fail(std::string* problem) {
    *problem = std::string("SDL: ") + SDL_GetError();
    return false;
  }
  bool sdl_ = false;
  SDL_Window* window_ = nullptr;  // kept for the process, like SFML's context
  SDL_Renderer* r_ = nullptr;
  SDL_Texture* target_ = nullptr;
  void (*finish_)() = nullptr;
  float half_ = 0;
  std::vector<SDL_Texture*> textures_;
  std::vector<SDL_Texture*> spriteTextures_;
  std::vector<SDL_FRect> sprites_;  // the sprite objects: a place and a size each
};
#endif

// ---- The table ----------------------------------------------------------------------------

struct Entrant {
  const char* name;  // the counters' prefix
  Side* side;
  Lane* lane;  // null: the benchmark's own thread
  void run(const std::function<void()>& fn) const {
    if (lane)
      lane->run(fn);
    else
      fn();
  }
};

// Every side, made once and kept for the process (the peers' GL contexts cannot be made twice
// cheaply, and their threads end with the process).
std::vector<Entrant>& entrants() {
  static auto* all = [] {
    auto* e = new std::vector<Entrant>;
    e->push_back({"ours", new Ours, nullptr});
#ifdef TS_PEER_SFML
    e->push_back({"sfml", new Sfml, new Lane});
#endif
#ifdef TS_PEER_SDL
    e->push_back({"sdl", new Sdl, new Lane});
#endif
    return e;
  }();
  return *all;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void BM_Peer(benchmark::State& state, Case c) {
  const int n = static_cast<int>(state.range(0));
  // Enough frames a round that one round of a side lasts some 50 ms or more.
  const int frames = std::clamp(100000 / n, 5, 50);
  struct Tally {
    const Entrant* entrant;
    std::vector<double> wall, cpu;  // per round: mean ms a frame
  };
  std::vector<Tally> lanes;
  std::string labels, skipped;
  for (const Entrant& e : entrants()) {
    std::string problem;
    bool ok = false;
    e.run([&] {
      ok = e.side->setUp(c, n, &problem);
      // Uploads, buffers grown, shaders compiled.
      if (ok)
        for (int f = 0; f < 5; ++f) e.side->frame(f);
    });
    if (!ok) {
      e.run([&] { e.side->tearDown(); });
      if (e.lane == nullptr) {
        state.SkipWithError(("ours cannot run: " + problem).c_str());
        return;
      }
      skipped += std::string(skipped.empty() ? "" : "; ") + e.name + " skipped: " + problem;
      continue;
    }
    lanes.push_back({&e, {}, {}});
    labels += std::string(labels.empty() ? "" : "; ") + e.name + ": " + e.side->renderer;
  }
  long long frame = 5;
  for (auto _ : state) {
    for (Tally& l : lanes) {
      Timed t;
      l.entrant->run([&] {
        for (int f = 0; f < frames; ++f) {
          const double c0 = bench::threadCpu(), w0 = bench::wallNow();
          l.entrant->side->frame(frame + f);
          t.wall += bench::wallNow() - w0;
          t.cpu += bench::threadCpu() - c0;
        }
      });
      l.wall.push_back(t.wall * 1e3 / frames);
      l.cpu.push_back(t.cpu * 1e3 / frames);
      if (l.entrant->lane == nullptr) state.SetIterationTime(t.wall / frames);
    }
    frame += frames;
  }
  double oursWall = 0, oursCpu = 0;
  for (Tally& l : lanes) {
    const std::string name = l.entrant->name;
    const double wall = median(l.wall), cpu = median(l.cpu);
    state.counters[name + "_ms"] = wall;
    state.counters[name + "_cpu_ms"] = cpu;
    if (name == "ours") {
      oursWall = wall;
      oursCpu = cpu;
      state.counters["ours_draw_calls"] = l.entrant->side->drawCalls();
    } else if (oursWall > 0 && oursCpu > 0) {
      state.counters[name + "_per_ours"] = wall / oursWall;
      state.counters[name + "_per_ours_cpu"] = cpu / oursCpu;
    }
  }
  state.counters["sprites"] = n;
  state.counters["rounds"] = static_cast<double>(state.iterations());
  state.counters["frames_per_round"] = frames;
  for (Tally& l : lanes) l.entrant->run([&] { l.entrant->side->tearDown(); });
  state.SetLabel(labels + (skipped.empty() ? "" : "; " + skipped));
}

void table(benchmark::internal::Benchmark* b) {
  b->ArgName("n");
  for (int n : {2000, 10000}) b->Arg(n);
  b->Iterations(kRounds)->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_Peer, one_texture_32px, Case{32, 1})->Apply(table);
BENCHMARK_CAPTURE(BM_Peer, one_texture_2px, Case{2, 1})->Apply(table);
BENCHMARK_CAPTURE(BM_Peer, 8_textures, Case{32, 8})->Apply(table);
BENCHMARK_CAPTURE(BM_Peer, 64_textures, Case{32, 64})->Apply(table);

}  // namespace
