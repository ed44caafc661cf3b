/*
 * Forwards drawing to the GLES renderer and, after the calls that can leave the renderer's own
 * viewport set, puts the drawable's size back. A frame runs from beginFrame to endFrame, and
 * targetDepth_ counts the targets opened in between, so the correction is held back while drawing
 * goes to a target. The overlay goes in last, and the finished frame is counted for the host to
 * collect.
 */
#include "platform/desktop/WindowRenderContext.h"

#include <GLES2/gl2.h>

#include <cstring>

namespace desktop {

WindowRenderContext::WindowRenderContext(eng::GlesRenderer& renderer, Overlay overlay)
    : renderer_(renderer),
      overlay_(std::move(overlay)),
      width_(renderer.frameWidth()),
      height_(renderer.frameHeight()) {}

// A zero or negative size is ignored and the last good one stays. No GL call is made here: the new
// size takes effect at the next fitViewport.
void WindowRenderContext::setDrawableSize(int width, int height) {
  if (width > 0 && height > 0) {
    width_ = width;
    height_ = height;
  }
}

// Reading resets the count: after two frames the first call returns 2 and the next 0.
int WindowRenderContext::takeFramesDrawn() {
  int n = framesDrawn_;
  framesDrawn_ = 0;
  return n;
}

// The renderer sets its own (fixed) frame size whenever it returns to the window; only then does
// the window's viewport need correcting.
void WindowRenderContext::fitViewport() {
  if (inFrame_ && targetDepth_ == 0) glViewport(0, 0, width_, height_);
}

void WindowRenderContext::beginFrame(eng::Size designSize) {
  renderer_.beginFrame(designSize);
  inFrame_ = true;
  targetDepth_ = 0;
  // Must come last: fitViewport tests the two fields set above, and the renderer's beginFrame
  // would overwrite an earlier viewport.
  fitViewport();
}

void WindowRenderContext::endFrame() {
  // Drawn before the renderer ends the frame, so the quads still belong to it and lie over the
  // game.
  if (overlay_ && targetDepth_ == 0) {
    for (const OverlayRect& r : overlay_()) {
      eng::TexturedQuad q;
      q.transform = eng::Mat4::translation(r.rect.origin.x, r.rect.origin.y, 0);
      q.size = r.rect.size;
      q.color = r.color;
      renderer_.drawQuad(q);
    }
  }
  renderer_.endFrame();
  inFrame_ = false;
  ++framesDrawn_;
}

std::unique_ptr<eng::RenderTarget> WindowRenderContext::createTarget(int width, int height) {
  auto target = renderer_.createTarget(width, height);
  fitViewport();
  return target;
}

bool WindowRenderContext::beginTarget(eng::RenderTarget& target, eng::Size designSize) {
  ++targetDepth_;
  return renderer_.beginTarget(target, designSize);
}

bool WindowRenderContext::beginTargetArea(eng::RenderTarget& target, eng::Size designSize,
                                          eng::Rect area) {
  ++targetDepth_;
  return renderer_.beginTargetArea(target, designSize, area);
}

void WindowRenderContext::endTarget() {
  renderer_.endTarget();
  // With two nested targets the first end leaves depth 1 and the viewport alone; the second
  // reaches 0 and restores the window's. The guard stops a stray call from making the depth
  // negative, which fitViewport would not take for the window.
  if (targetDepth_ > 0) --targetDepth_;
  fitViewport();
}

void WindowRenderContext::clearTarget(eng::RenderTarget& target, eng::Color4F color) {
  renderer_.clearTarget(target, color);
  fitViewport();
}

std::optional<eng::Image> WindowRenderContext::readTarget(eng::RenderTarget& target) {
  auto image = renderer_.readTarget(target);
  fitViewport();
  return image;
}

std::optional<eng::Image> WindowRenderContext::keepTarget(eng::RenderTarget& target) {
  auto image = renderer_.keepTarget(target);
  fitViewport();
  return image;
}

std::optional<eng::Image> WindowRenderContext::keepTargetInto(eng::RenderTarget& target,
                                                              std::vector<uint8_t> storage) {
  auto image = renderer_.keepTargetInto(target, std::move(storage));
  fitViewport();
  return image;
}

std::unique_ptr<eng::RenderTarget> WindowRenderContext::remakeTarget(const eng::Image& kept) {
  auto target = renderer_.remakeTarget(kept);
  fitViewport();
  return target;
}

std::optional<eng::Image> WindowRenderContext::readWindow() {
  eng::Image image;
  image.width = width_;
  image.height = height_;
  const size_t row = static_cast<size_t>(width_) * 4;
  std::vector<uint8_t> bottomUp(row * static_cast<size_t>(height_));
  // GL may hold several error flags and returns one per call, hence the loop.
  while (glGetError() != GL_NO_ERROR) {
  }  // errors of earlier calls are not this read's
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  if (glGetError() != GL_NO_ERROR) return std::nullopt;
  image.pixels.resize(bottomUp.size());
  // GL delivers the bottom row first: at height 3, output row 0 copies source row 2.
  for (int y = 0; y < height_; ++y)
    std::memcpy(&image.pixels[static_cast<size_t>(y) * row],
                &bottomUp[static_cast<size_t>(height_ - 1 - y) * row], row);
  for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

}  // namespace desktop
