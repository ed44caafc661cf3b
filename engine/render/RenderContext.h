// What a node needs to draw itself: the renderer of the current frame. The GLES renderer
// implements it; without a render context (tests, a host without GL) nothing is drawn.
#pragma once

#include <cstdint>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace eng {

class Texture2D;

// One textured rectangle: the texture stretched over (0, 0)-(size) in the node's space.
struct TexturedQuad {
  const Texture2D* texture = nullptr;
  Mat4 transform;  // node space to clip space
  Size size;
  Color3B color;
  uint8_t opacity = 255;
  uint32_t blendSrc = 0, blendDst = 0;
  bool flipX = false, flipY = false;
};

class RenderContext {
 public:
  RenderContext() = default;
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;
  virtual ~RenderContext() = default;

  // Starts a frame over a design space of the given size.
  virtual void beginFrame(Size designSize) = 0;
  // The camera: design space to clip space; the scene's visit starts from it.
  virtual const Mat4& projection() const = 0;
  virtual void drawQuad(const TexturedQuad& quad) = 0;
  virtual void endFrame() = 0;
};

}  // namespace eng
