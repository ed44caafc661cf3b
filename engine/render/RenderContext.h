// What a node needs to draw itself: the renderer of the current frame. The GLES renderer
// implements it; without a render context (engine tests, a host without GL) nothing is drawn.
//
// Nodes hand over geometry in world space (design units; z is non-zero only under 3D rotation).
// The renderer applies its camera (a perspective view of the 1024 x 768 design space) and batches
// consecutive draws that share a texture and blend state into one draw call.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/image/Image.h"

namespace eng {

class Texture2D;

// GL blend factors (source, destination). The default blends straight alpha over.
struct BlendFunc {
  uint32_t src = 0x0302;  // GL_SRC_ALPHA
  uint32_t dst = 0x0303;  // GL_ONE_MINUS_SRC_ALPHA
  bool operator==(const BlendFunc&) const = default;
};

struct Vertex {
  float x = 0, y = 0, z = 0;  // world space
  float u = 0, v = 0;         // texture coordinates, v = 0 at the top row of the picture
  Color4B color;              // multiplies the texture (straight alpha)
};

// One textured rectangle: the part `uv` of the texture stretched over (0, 0)-(size) in the node's
// space, placed by `transform` (node to world).
struct TexturedQuad {
  const Texture2D* texture = nullptr;  // null: a solid colour
  Mat4 transform;
  Size size;
  Rect uv{0, 0, 1, 1};
  Color4B color;
  BlendFunc blend;
  bool flipX = false, flipY = false;
};

// The quad's corners in world space (its (0, 0), (w, 0), (w, h), (0, h)), and whether it shows
// within `seen` (world space): false for a flat quad wholly outside it and for a quad of no area
// (scale 0, the game's way of keeping a picture ready but unseen), which cover nothing from any
// side. A quad turned in 3D counts as seen: the perspective shows it wider than its plane.
inline bool quadShows(const TexturedQuad& q, const Rect& seen, Vec3 (&world)[4]) {
  const float w = q.size.width, h = q.size.height;
  const Vec3 corners[4] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
  bool flat = true;
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (int i = 0; i < 4; ++i) {
    world[i] = q.transform.transformPoint(corners[i]);
    flat = flat && world[i].z == 0;
    minX = std::min(minX, world[i].x);
    maxX = std::max(maxX, world[i].x);
    minY = std::min(minY, world[i].y);
    maxY = std::max(maxY, world[i].y);
  }
  if (flat &&
      (maxX < seen.minX() || minX > seen.maxX() || maxY < seen.minY() || minY > seen.maxY()))
    return false;
  return (world[1] - world[0]).cross(world[3] - world[0]) != Vec3{};
}

// An offscreen picture that drawing can go to instead of the window (render-to-texture), RGBA8.
// Made by a render context and usable only with the context that made it; destroying it frees
// the GPU side (nothing happens if that context has gone already).
class RenderTarget {
 public:
  RenderTarget() = default;
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;
  virtual ~RenderTarget() = default;
  virtual int width() const = 0;   // pixels
  virtual int height() const = 0;  // pixels
};

class RenderContext {
 public:
  RenderContext() = default;
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;
  virtual ~RenderContext() = default;

  // Starts a window frame over a design space of the given size, cleared to black.
  virtual void beginFrame(Size designSize) = 0;
  virtual void endFrame() = 0;

  virtual void drawQuad(const TexturedQuad& quad) = 0;
  // Triangles (three indices each) in world space; texture may be null for solid colour.
  virtual void drawTriangles(const Texture2D* texture, BlendFunc blend, const Vertex* vertices,
                             size_t vertexCount, const uint16_t* indices, size_t indexCount) = 0;

  // The largest width and height, in pixels, of a texture this context can hold (GL's
  // GL_MAX_TEXTURE_SIZE); 0 when it does not say. The texture cache refuses larger pictures
  // before decoding them.
  virtual int maxTextureSize() const { return 0; }

  // Number of draw calls issued in the last finished frame (for benchmarks and tests).
  virtual size_t drawCallsLastFrame() const = 0;
  // Number of textures the last frame sent to the GPU (their first draw or ahead of it).
  virtual size_t uploadsLastFrame() const { return 0; }
  // Called after each frame with the pictures decoded but not yet on the GPU, oldest first: a
  // context may send some of them ahead of their first draw, a bounded part per frame, so that
  // the frame that first shows a picture does not pay for all of it at once.
  virtual void uploadAhead(std::span<Texture2D* const> /*textures*/) {}
  // The pictures a scene about to enter draws in its first frame (the director holds the scene
  // back meanwhile, the leaving one still showing), so that its first frame makes no large
  // texture: called once a frame, a context sends a bounded part of them. True once they are
  // on the GPU, or when this context sends nothing now (lost, its window not drawn): the scene
  // then enters and its first frame sends the rest.
  virtual bool sendBeforeEntering(std::span<Texture2D* const> /*pictures*/) { return true; }
  // Whether sendBeforeEntering would send anything now.
  virtual bool sendsBeforeEntering() const { return false; }

  // ---- Offscreen targets ------------------------------------------------------------------
  // A context without them (these defaults) makes none, and a caller then draws nothing.

  // A new target of width x height pixels, cleared to transparent; null when it cannot be made.
  virtual std::unique_ptr<RenderTarget> createTarget(int /*width*/, int /*height*/) {
    return nullptr;
  }
  // From beginTarget to the matching endTarget, drawing goes to the target. Pairs nest and may
  // come inside a window frame or between frames. The target sees the design space of the given
  // size through the window's camera, one design unit to one pixel, world (0, 0) at its bottom
  // left. Returns false (and draws nothing until endTarget) for a target of another context.
  virtual bool beginTarget(RenderTarget& /*target*/, Size /*designSize*/) { return false; }
  // As beginTarget, but the design space fills only `area` of the target (in pixels from its
  // top-left corner, as readTarget's rows run; whole pixels), and nothing lands outside it: two
  // pictures drawn side by side into one target come back with one read-back.
  virtual bool beginTargetArea(RenderTarget& /*target*/, Size /*designSize*/, Rect /*area*/) {
    return false;
  }
  virtual void endTarget() {}
  // Fills the whole target with a colour (straight alpha).
  virtual void clearTarget(RenderTarget& /*target*/, Color4F /*color*/) {}
  // The target's pixels as drawn so far: straight alpha, top row first. Nothing for a target of
  // another context or when reading fails.
  virtual std::optional<Image> readTarget(RenderTarget& /*target*/) { return std::nullopt; }

  // ---- A lost GL context (Director::contextLost) ------------------------------------------

  // The target's pixels exactly as the GPU holds them (premultiplied alpha, top row first), to
  // make it again with remakeTarget once a context is lost: nothing when they cannot be read
  // (a context already lost, a target of another context).
  virtual std::optional<Image> keepTarget(RenderTarget& /*target*/) { return std::nullopt; }
  // The same, read into `storage` when it is exactly the target's width x height x 4 bytes (made
  // ready ahead, ReadBackStorage), so that its pages are not touched for the first time here.
  virtual std::optional<Image> keepTargetInto(RenderTarget& target,
                                              std::vector<uint8_t> /*storage*/) {
    return keepTarget(target);
  }
  // A new target holding the pixels keepTarget gave (of any context), byte for byte; null when
  // it cannot be made.
  virtual std::unique_ptr<RenderTarget> remakeTarget(const Image& /*kept*/) { return nullptr; }
  // The context is gone or about to go: every GL object made so far (textures, targets, shaders,
  // buffers) is forgotten without a GL call, since its name belongs to the dead context; what
  // outlives it frees nothing later. The context draws nothing afterwards: the host destroys it
  // and installs another made over the new GL context.
  virtual void forgetGpuObjects() {}
};

}  // namespace eng
