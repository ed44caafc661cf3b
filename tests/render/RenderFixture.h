// Pixel tests on the headless GL context: a fresh engine and GLES renderer per test, drawing a
// 1024 x 768 design space into an offscreen window, and helpers to make pictures and read pixels.
// Skips when this machine cannot make an EGL context.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/image/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/render/gles/GlesRenderer.h"
#include "engine/scene/Scene.h"
#include "platform/headless/EglContext.h"
#include "tests/engine/TestPictures.h"

namespace rendertest {

// One context for the whole process: making one costs tens of milliseconds.
inline headless::EglContext* sharedContext(std::string* why) {
  static std::string reason;
  static std::unique_ptr<headless::EglContext> context =
      headless::EglContext::create(eng::GLView::contextAttributes(), &reason);
  if (why) *why = reason;
  return context.get();
}

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Picture pixel (x, row) with rows counted from the top, as images store them.
inline Rgba at(const eng::Image& image, int x, int row) {
  const uint8_t* p =
      image.pixels.data() +
      (static_cast<size_t>(row) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
  return {p[0], p[1], p[2], p[3]};
}

inline ::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance) {
  int d = std::max({std::abs(actual.r - expected.r), std::abs(actual.g - expected.g),
                    std::abs(actual.b - expected.b), std::abs(actual.a - expected.a)});
  if (d <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << actual << " is not within " << tolerance << " of " << expected;
}

// Writes a picture whose pixel (x, row) is fn(x, row) (row 0 at the top) into the test's
// picture folder.
inline void addPicture(TestPictures& pictures, const std::string& name, int width, int height,
                       const std::function<uint32_t(int x, int row)>& fn) {
  eng::Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x) {
      uint32_t c = fn(x, row);
      uint8_t* p =
          image.pixels.data() +
          (static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
      p[0] = static_cast<uint8_t>(c >> 24);
      p[1] = static_cast<uint8_t>(c >> 16);
      p[2] = static_cast<uint8_t>(c >> 8);
      p[3] = static_cast<uint8_t>(c);
    }
  auto png = eng::encodePng(image);
  std::ofstream(pictures.folder() + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

class RenderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    headless::EglContext* context = sharedContext(&why);
    if (!context) GTEST_SKIP() << "no EGL context: " << why;
    ASSERT_TRUE(context->makeCurrent());
    eng::Director& d = eng::Director::shared();
    d.reset();
    eng::GLView* view = eng::GLView::create("render test", {1024, 768});
    view->setDesignResolutionSize(1024, 768, eng::ResolutionPolicy::ExactFit);
    d.setOpenGLView(view);
    d.setAnimationInterval(1.0 / 60);
    makeRenderer(1024, 768);
    scene = eng::Scene::create();
    d.runWithScene(scene);
    frames(1);
  }
  void TearDown() override {
    eng::Director::shared().reset();
    eng::Director::shared().setRenderContext(nullptr);
    renderer.reset();
  }

  void makeRenderer(int width, int height) {
    eng::Director::shared().setRenderContext(nullptr);
    eng::GlesRenderer::Config config;
    config.frameWidth = width;
    config.frameHeight = height;
    std::string error;
    renderer = eng::GlesRenderer::create(config, &error);
    ASSERT_TRUE(renderer) << error;
    eng::Director::shared().setRenderContext(renderer.get());
  }

  static void frames(int n) {
    for (int i = 0; i < n; ++i) eng::Director::shared().mainLoop(1.0 / 60);
  }
  // Runs a frame and reads the window.
  eng::Image shot() {
    frames(1);
    auto image = renderer->readFrame();
    EXPECT_TRUE(image);
    return image ? *image : eng::Image{};
  }
  // The window pixel at design-space pixel (x, y), y counted from the bottom (1:1 window).
  static Rgba pixel(const eng::Image& frame, int x, int y) {
    return at(frame, x, frame.height - 1 - y);
  }

  TestPictures pictures;
  std::unique_ptr<eng::GlesRenderer> renderer;
  eng::Scene* scene = nullptr;
};

}  // namespace rendertest
