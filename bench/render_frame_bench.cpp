// One frame of a busy screen through the GLES renderer on the headless EGL context: the update
// (every sprite runs an action) and the draw submission (scene walk, batching, GL calls). The CPU
// column is the game thread alone; Mesa's software rasteriser works on threads of its own, so it
// shows in the wall time, not in the CPU time a GPU-backed device would spend. Counters report
// the draw calls per frame. Results: docs/rendering.md.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLView.h"
#include "engine/render/Texture2D.h"
#include "engine/render/gles/GlesRenderer.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "platform/headless/EglContext.h"

using namespace eng;

namespace {

struct Gl {
  std::unique_ptr<headless::EglContext> context;
  std::unique_ptr<GlesRenderer> renderer;
  std::string error;
};

Gl& gl() {
  static Gl g = [] {
    Gl r;
    r.context = headless::EglContext::create(GLView::contextAttributes(), &r.error);
    if (r.context) r.renderer = GlesRenderer::create({}, &r.error);
    return r;
  }();
  return g;
}

// A 96 x 96 picture with a soft round shape, one colour per texture.
Texture2D* picture(int index) {
  Image image;
  image.width = image.height = 96;
  image.pixels.resize(96 * 96 * 4);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) {
      uint8_t* p = image.pixels.data() + (y * 96 + x) * 4;
      float dx = static_cast<float>(x) - 47.5f, dy = static_cast<float>(y) - 47.5f;
      float edge = std::clamp(48.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      p[0] = static_cast<uint8_t>(40 + index * 20);
      p[1] = static_cast<uint8_t>(200 - index * 15);
      p[2] = static_cast<uint8_t>(100 + index * 10);
      p[3] = static_cast<uint8_t>(edge * 255);
    }
  return Texture2D::create(std::move(image), "bench" + std::to_string(index) + ".png");
}

// The game's star definition with room for 200 live particles: 200 a lifespan at the rate the
// format derives (maxParticles / lifespan), written to a temporary folder on the search path.
std::string particleDefinition() {
  std::ifstream in(TS_SOURCE_DIR "/assets/star_blink_star.plist");
  std::stringstream text;
  text << in.rdbuf();
  std::string def = text.str();
  auto set = [&](const char* key, const char* type, const char* value) {
    std::regex field(std::string("(<key>") + key + "</key>\\s*<" + type + ">)[^<]*");
    // "$01": "$1" followed by "200" would name group 1200.
    def = std::regex_replace(def, field, std::string("$01") + value);
  };
  set("maxParticles", "integer", "200");
  set("particleLifespan", "real", "2.0");
  set("particleLifespanVariance", "real", "0");
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "ts-render-frame-bench";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "bench_particles.plist") << def;
  FileUtils::shared().setSearchPaths({folder.string(), TS_SOURCE_DIR "/assets"});
  return "bench_particles.plist";
}

// 100 sprites over 10 textures above a full-screen background, and 3 particle systems of 200
// particles each. grouped: sprites of one texture follow each other (one draw call per texture);
// otherwise every sprite changes texture.
void BM_Frame_100Sprites10Textures(benchmark::State& state) {
  Gl& g = gl();
  if (!g.renderer) {
    state.SkipWithError(("no GL: " + g.error).c_str());
    return;
  }
  const bool grouped = state.range(0) != 0;
  Director& d = Director::shared();
  d.reset();
  GLView* view = GLView::create("bench", {1024, 768});
  view->setDesignResolutionSize(1024, 768, ResolutionPolicy::ExactFit);
  d.setOpenGLView(view);
  d.setRenderContext(g.renderer.get());
  Scene* scene = Scene::create();
  d.runWithScene(scene);
  Texture2D* textures[10];
  for (int i = 0; i < 10; ++i) textures[i] = picture(i);
  Sprite* background = Sprite::createWithTexture(textures[0]);
  background->setPosition(512, 384);
  background->setScale(1024.0f / 96, 768.0f / 96);
  scene->addChild(background, -1);
  for (int i = 0; i < 100; ++i) {
    Sprite* s = Sprite::createWithTexture(textures[grouped ? i / 10 : i % 10]);
    s->setPosition(static_cast<float>(50 + (i * 97) % 924),
                   static_cast<float>(50 + (i * 61) % 668));
    s->setOpacity(static_cast<uint8_t>(128 + i));
    s->runAction(RepeatForever::create(
        Sequence::create({RotateTo::create(1, 180), RotateTo::create(1, 0)})));
    scene->addChild(s);
  }
  const std::string definition = particleDefinition();
  ParticleSystem* systems[3];
  for (int i = 0; i < 3; ++i) {
    systems[i] = ParticleSystem::create(definition);
    systems[i]->setDuration(-1);
    systems[i]->setPosition(200.0f + 300.0f * static_cast<float>(i), 400);
    scene->addChild(systems[i]);
  }
  for (int i = 0; i < 180; ++i) d.mainLoop(1.0 / 60);  // the systems fill up
  for (auto _ : state) d.mainLoop(1.0 / 60);
  state.counters["draw_calls"] = static_cast<double>(g.renderer->drawCallsLastFrame());
  size_t particles = 0;
  for (ParticleSystem* p : systems) particles += p->getParticleCount();
  state.counters["particles"] = static_cast<double>(particles);
  d.reset();
  d.setRenderContext(nullptr);
}
BENCHMARK(BM_Frame_100Sprites10Textures)
    ->ArgName("grouped")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// Sending one 1024 x 768 RGBA picture to the GPU: whole (glTexImage2D with the pixels) or as
// strips of `rows` rows into storage allocated first (glTexImage2D without pixels, then
// glTexSubImage2D per strip). The time is the game thread's per strip (per picture when whole).
void BM_TextureUpload(benchmark::State& state) {
  Gl& g = gl();
  if (!g.renderer) {
    state.SkipWithError(("no GL: " + g.error).c_str());
    return;
  }
  const int w = 1024, h = 768, rows = static_cast<int>(state.range(0));
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 128);
  GLuint name = 0;
  int row = h;
  for (auto _ : state) {
    if (row >= h) {
      state.PauseTiming();
      if (name) glDeleteTextures(1, &name);
      glGenTextures(1, &name);
      glBindTexture(GL_TEXTURE_2D, name);
      if (rows > 0)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      row = 0;
      state.ResumeTiming();
    }
    if (rows == 0) {
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      row = h;
    } else {
      int n = std::min(rows, h - row);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, w, n, GL_RGBA, GL_UNSIGNED_BYTE,
                      pixels.data() + static_cast<size_t>(row) * w * 4);
      row += n;
    }
  }
  glDeleteTextures(1, &name);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * w * 4 *
                          (rows == 0 ? h : rows));
}
BENCHMARK(BM_TextureUpload)
    ->ArgName("rows")
    ->Arg(0)
    ->Arg(16)
    ->Arg(32)
    ->Arg(64)
    ->Unit(benchmark::kMicrosecond);
