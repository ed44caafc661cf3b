// The render context a desktop window installs: the GLES renderer drawing into the window's
// default framebuffer, plus what the host draws over the game (the ad placeholders) at the end of
// every window frame.
//
// It also keeps the picture filling the window when the window is resized: the renderer's frame
// size is fixed when it is made (render targets made by it must stay valid), so this context sets
// the window's viewport to the drawable's current size whenever drawing returns to the window.
// The camera maps the design space onto the whole viewport, so the picture stretches (exact fit).
//
// Lifetime: holds the renderer by reference; both need the window's GL context current.
#pragma once

#include <functional>
#include <vector>

#include "engine/render/gles/GlesRenderer.h"
#include "platform/desktop/DemoAds.h"

namespace desktop {

class WindowRenderContext final : public eng::RenderContext {
 public:
  using Overlay = std::function<std::vector<OverlayRect>()>;
  WindowRenderContext(eng::GlesRenderer& renderer, Overlay overlay);

  // The drawable's size in pixels (it may differ from the window's size on high-density screens).
  void setDrawableSize(int width, int height);
  int drawableWidth() const { return width_; }
  int drawableHeight() const { return height_; }
  // Window frames finished since the host last asked: it swaps only when one was drawn.
  int takeFramesDrawn();

  void beginFrame(eng::Size designSize) override;
  void endFrame() override;
  void drawQuad(const eng::TexturedQuad& quad) override { renderer_.drawQuad(quad); }
  void drawTriangles(const eng::Texture2D* texture, eng::BlendFunc blend,
                     const eng::Vertex* vertices, size_t vertexCount, const uint16_t* indices,
                     size_t indexCount) override {
    renderer_.drawTriangles(texture, blend, vertices, vertexCount, indices, indexCount);
  }
  int maxTextureSize() const override { return renderer_.maxTextureSize(); }
  size_t drawCallsLastFrame() const override { return renderer_.drawCallsLastFrame(); }
  size_t uploadsLastFrame() const override { return renderer_.uploadsLastFrame(); }
  void uploadAhead(std::span<eng::Texture2D* const> textures) override {
    renderer_.uploadAhead(textures);
  }

  std::unique_ptr<eng::RenderTarget> createTarget(int width, int height) override;
  bool beginTarget(eng::RenderTarget& target, eng::Size designSize) override;
  bool beginTargetArea(eng::RenderTarget& target, eng::Size designSize, eng::Rect area) override;
  void endTarget() override;
  void clearTarget(eng::RenderTarget& target, eng::Color4F color) override;
  std::optional<eng::Image> readTarget(eng::RenderTarget& target) override;
  std::optional<eng::Image> keepTarget(eng::RenderTarget& target) override;
  std::optional<eng::Image> keepTargetInto(eng::RenderTarget& target,
                                           std::vector<uint8_t> storage) override;
  std::unique_ptr<eng::RenderTarget> remakeTarget(const eng::Image& kept) override;
  void forgetGpuObjects() override { renderer_.forgetGpuObjects(); }

  // The window's pixels as drawn so far (before the swap): drawable size, top row first, opaque.
  std::optional<eng::Image> readWindow();

 private:
  void fitViewport();

  eng::GlesRenderer& renderer_;
  Overlay overlay_;
  int width_ = 0, height_ = 0;
  bool inFrame_ = false;
  int targetDepth_ = 0;
  int framesDrawn_ = 0;
};

}  // namespace desktop
