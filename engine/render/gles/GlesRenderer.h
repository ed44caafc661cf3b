// The render context over OpenGL ES 2.0, limited to what WebGL 1 and Android's GLES 2 also have
// (no vertex array objects, 16-bit indices, no buffer mapping).
//
// Quads and triangles are transformed to world space on the CPU and collected into one vertex
// and index stream; consecutive draws that share a texture and a blend function go out as one
// draw call. Pictures in one atlas page (TextureAtlas) share its texture, their texture
// coordinates mapped into it. Textures are uploaded on first use with premultiplied alpha (no dark
// fringes under linear filtering, and a correct alpha channel in saved pictures), after which a
// texture read from a file lets its pixels in memory go (Texture2D); a blend function given for
// straight alpha (source factor GL_SRC_ALPHA) is applied as its premultiplied equivalent
// (GL_ONE), so the default blend and additive particle blends look as their straight-alpha
// definitions say. A draw without a texture uses a 1 x 1 white one (a solid colour). A flat quad
// wholly outside what the window or target shows, and a quad of no area, are dropped before they
// reach GL.
//
// The camera is a perspective of the design space: a 60 degree vertical field of view with the
// eye on the centre's normal at the distance where the design height exactly fills the view, so
// the z = 0 plane maps exactly onto the window and 3D rotations turn with real depth. Back faces
// are drawn (a sprite turned 180 degrees about y shows mirrored); there is no depth test: nodes
// paint in scene-graph order.
//
// Threading and lifetime: create, use and destroy it on one thread, with its GL context current.
// Textures it uploaded keep their GPU name until they are destroyed or the renderer goes; a
// texture that outlives the renderer frees nothing later, and another renderer uploads it again.
// When the GL context is lost, forgetGpuObjects drops every name without a GL call (the context
// may be dead already); the renderer is then destroyed and a new one made over the new context.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/GLView.h"
#include "engine/image/Image.h"
#include "engine/render/RenderContext.h"

namespace eng {

class GlesRenderer final : public RenderContext {
 public:
  struct Config {
    int frameWidth = 1024;  // the window's size in pixels (the design space is scaled onto it)
    int frameHeight = 768;
    // true: the window is a framebuffer object of the frame size that this renderer owns (a
    // headless host: readFrame gives what a window would show). false: framebuffer 0, which the
    // host shows and swaps.
    bool offscreenWindow = true;
    // Depth and stencil of the offscreen window (its colour is always RGBA8).
    GLContextAttributes attributes;
    // How much of the pictures waiting for their first draw uploadAhead sends per frame, in
    // bytes (whole rows, at least one). On llvmpipe a new texture costs about 0.8 ms per MB (the
    // driver's fresh memory faulting in), so 256 KB keeps a frame's share near 0.2 ms.
    size_t uploadAheadBytesPerFrame = 256 * 1024;
    // How much of the pictures a scene about to enter draws first sendBeforeEntering sends per
    // frame once their textures are made (one texture made a frame, alone), in bytes: a copy
    // into storage already made costs about 0.3 ms per MB on llvmpipe.
    size_t enteringBytesPerFrame = 4u << 20;
  };

  // Needs a current GLES 2 (or later) context. Null, with the reason in *error, when the
  // shaders or the offscreen window cannot be made.
  static std::unique_ptr<GlesRenderer> create(const Config& config, std::string* error = nullptr);
  ~GlesRenderer() override;

  void beginFrame(Size designSize) override;
  void endFrame() override;
  void drawQuad(const TexturedQuad& quad) override;
  // Indices must address the given vertices; a call with more than 65536 vertices, an index out
  // of range or an incomplete triangle draws nothing.
  void drawTriangles(const Texture2D* texture, BlendFunc blend, const Vertex* vertices,
                     size_t vertexCount, const uint16_t* indices, size_t indexCount) override;
  // GL_MAX_TEXTURE_SIZE of the context, asked once when the renderer is made.
  int maxTextureSize() const override;
  size_t drawCallsLastFrame() const override { return drawCallsLastFrame_; }
  // Textures sent to the GPU with the last frame: first draws (in the window or a render target)
  // since the frame before ended, and what uploadAhead completed after it.
  size_t uploadsLastFrame() const override { return uploadsLastFrame_; }
  // Sends the next rows of the first texture without a GPU copy (and on, within the budget of
  // the config): one texture at a time, in strips of whole rows. A texture drawn before it is
  // complete gets its remaining rows then. Nothing while window drawing is off (no frame is
  // seen, so none needs to be smooth).
  void uploadAhead(std::span<Texture2D* const> textures) override;
  // A texture's storage made in one frame, its rows enteringBytesPerFrame a frame after it.
  bool sendBeforeEntering(std::span<Texture2D* const> pictures) override;
  bool sendsBeforeEntering() const override { return !lost_ && windowDrawing_; }

  std::unique_ptr<RenderTarget> createTarget(int width, int height) override;
  bool beginTarget(RenderTarget& target, Size designSize) override;
  bool beginTargetArea(RenderTarget& target, Size designSize, Rect area) override;
  void endTarget() override;
  void clearTarget(RenderTarget& target, Color4F color) override;
  std::optional<Image> readTarget(RenderTarget& target) override;
  std::optional<Image> keepTarget(RenderTarget& target) override;
  std::optional<Image> keepTargetInto(RenderTarget& target, std::vector<uint8_t> storage) override;
  std::unique_ptr<RenderTarget> remakeTarget(const Image& kept) override;
  // After it the renderer makes no GL call at all, its destructor included: it draws nothing,
  // reads nothing (readFrame gives nothing) and makes no target.
  void forgetGpuObjects() override;
  bool hasForgottenGpuObjects() const { return lost_; }

  // What the window shows after the last frame: RGBA8 of the window's size, top row first, opaque.
  std::optional<Image> readFrame();
  // A host that looks at the window only now and then (the headless driver) turns window drawing
  // off for the frames nobody sees: their window draws cost no GL work, and the window keeps the
  // last picture drawn. Render targets draw as always. On by default.
  void setWindowDrawing(bool on) { windowDrawing_ = on; }
  bool isWindowDrawing() const { return windowDrawing_; }
  // Returns once the GPU has done everything asked of it so far (glFinish). Where no swap paces
  // the frames (an offscreen window), a host that times frames from outside waits for each:
  // otherwise llvmpipe answers at once and a later frame pays for all the queued ones.
  void finish();
  int frameWidth() const { return config_.frameWidth; }
  int frameHeight() const { return config_.frameHeight; }
  // A window on framebuffer 0 whose host changes its size (a canvas's backing store following
  // the screen's pixels): the frames from the next one on fill the new size, the design space
  // scaled onto it. False, and nothing changes, for an offscreen window (its framebuffer keeps
  // the size it was made with) or an empty size.
  bool setWindowSize(int width, int height);

  // World (design units) to clip space for a window over a design space of the given size.
  static Mat4 windowCamera(Size designSize);
  // The same camera cropped to a target of width x height pixels that starts at world (0, 0).
  static Mat4 targetCamera(Size designSize, int width, int height);

 private:
  struct Gpu;
  struct Sending;
  struct Pass;
  explicit GlesRenderer(const Config& config);
  bool init(std::string* error);
  // The GL texture to draw a picture with (its atlas page's, if it has one), uploading it on
  // first use; 0 when it cannot be had. Null: the white texture.
  uint32_t textureFor(const Texture2D* picture);
  // Whether the texture can go to the GPU: a size GL takes, and pixels in memory (reloaded from
  // the file if they were let go).
  bool uploadable(const Texture2D* texture);
  // Registers a complete upload: the texture's GPU name, its release hook, its pixels let go.
  void adopt(const Texture2D* texture, uint32_t name);
  // Sends rows [from, to) of the texture bound to GL_TEXTURE_2D.
  static void sendCellRows(const Texture2D& picture, int begin, int rows,
                           std::vector<uint8_t>& scratch);
  static void uploadRows(const Texture2D* texture, int from, int to);
  // What a texture sends, in rows: a picture's own, or each picture of a page with its padding
  // rows (TextureAtlas), in the page's order.
  static int rowsToSend(const Texture2D* texture);
  // Sends rows from `from` on to the texture bound to GL_TEXTURE_2D: at least one, then as many
  // whole rows as `budget` bytes pay for. Returns the row reached.
  int sendRows(const Texture2D* texture, int from, size_t budget);
  static size_t sentBytes(const Texture2D* texture, int from, int to);
  // A texture sent in strips (Gpu::Sending): let go of when nobody else holds it any more; its
  // storage made; up to `budget` bytes of its rows sent (at least one row), adopted when
  // complete. sendSome returns the bytes sent.
  void dropUnwanted(Sending& sending);
  void startSending(Sending& sending, Texture2D* texture);
  size_t sendSome(Sending& sending, size_t budget);
  void append(uint32_t texture, BlendFunc blend, size_t vertexCount, size_t indexCount);
  void flush();
  void applyPass();

  Config config_;
  std::unique_ptr<Gpu> gpu_;
  size_t drawCalls_ = 0;
  size_t drawCallsLastFrame_ = 0;
  size_t uploadsThisFrame_ = 0, uploadsLastFrame_ = 0;
  bool windowDrawing_ = true;
  bool lost_ = false;  // forgetGpuObjects was called
};

}  // namespace eng
