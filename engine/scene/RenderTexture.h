// RenderTexture: an offscreen RGBA8 picture that nodes are drawn into and that can be saved as a
// PNG in the writable folder.
//
// One pixel is one design unit; world (0, 0) lands on the picture's bottom-left pixel, so a
// 1024 x 768 render texture receives exactly what the design space shows, seen through the same
// camera. The node itself shows nothing when it is in a scene.
//
// Without a renderer (tests, a host without GL) begin, draw and end do nothing, and a save
// reports failure through its call-back; nothing ever crashes for want of GL.
//
// A lost GL context takes the picture's GPU side with it, and a context lost without warning (a
// browser's) leaves nothing to read back. So each render texture keeps a copy of its pixels in
// memory (width x height x 4 bytes, premultiplied as the GPU holds them), taken at the end of
// each frame in which it was drawn into or cleared, and only then (keepDrawnPictures, a hook
// of the director's frame end), or when it is read (readPixels, a save: that read-back is the
// copy). A context that still answers when it is lost gives what was drawn since as well. On a new
// context the picture is made again from that copy, byte for byte.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/image/Image.h"
#include "engine/render/RenderContext.h"
#include "engine/scene/Node.h"

namespace eng {

class RenderTexture : public Node {
 public:
  // width x height pixels (at least 1 each), transparent until drawn into.
  static RenderTexture* create(int width, int height);

  std::string_view className() const override { return "RenderTexture"; }

  // Drawing goes into the picture from begin() to end() (pairs may come inside a frame or
  // between frames; a second begin() before end() is ignored).
  void begin();
  void beginWithClear(Color4F color);
  // As begin(), but what is drawn until end() goes into `area` of the picture only (pixels from
  // its top-left corner, as readPixels' rows run), which then shows the whole design space as
  // the whole picture does after begin(): several pictures in one, read back at once.
  void beginInArea(Rect area);
  // Draws the node and its subtree as it is now: its current world transform, colour, opacity
  // and visibility (an invisible node draws nothing). Outside begin()/end() it brackets itself.
  void draw(Node* node);
  using Node::draw;
  void end();
  // Fills the whole picture with a colour (straight alpha), e.g. transparent to start over.
  void clear(Color4F color);

  int getPixelsWide() const { return width_; }
  int getPixelsHigh() const { return height_; }
  // The picture as drawn so far (straight alpha, top row first), or nothing without a renderer.
  std::optional<Image> readPixels();
  // The picture as the GPU holds it (premultiplied alpha, top row first), read back without a
  // copy kept: for a picture read once and let go, whose pixels are turned into pictures off the
  // game thread. A render texture read this way is not remade after a lost context (its last
  // copy is given, if it has one).
  // storage: memory to read into, made ready ahead (ReadBackStorage); used only when it is
  // exactly width x height x 4 bytes.
  std::optional<Image> takePixels(std::vector<uint8_t> storage = {});

  // Called on the game thread once the save has finished: the render texture, the full path,
  // and whether the file is now in place.
  using SaveCallback = std::function<void(RenderTexture*, const std::string& fullPath, bool ok)>;
  // Saves the picture as a PNG with alpha to FileUtils::shared().writablePath() + fileName.
  // The pixels are read now, on the game thread; encoding and writing run on a worker thread,
  // into a temporary file in the same folder that is renamed into place, so the file under
  // fileName is either the earlier one or the complete new one, never a truncated picture. The
  // call-back `done` (may be empty) and FileUtils::reportWrite run later on the game thread,
  // handed over through the scheduler (so not while the director is paused); the render texture
  // is kept alive until then. Returns whether the save was started; when it was not (no
  // renderer, an empty name) the call-back still comes, with ok false.
  bool saveToFile(const std::string& fileName, SaveCallback done);
  // Blocks until every save started so far has been written (its call-back may still be waiting
  // for the next tick), those of PictureSaver included. For shutdown, tests and benchmarks.
  static void waitForPendingSaves();

  // ---- A lost GL context (the director's render hooks, which the first one registers) -----
  // Keeps a copy of every render texture drawn into since its last copy (a GPU read-back each):
  // after each frame, and when the context is lost, where it may fail (a dead context) and the
  // last copy stays.
  static void keepDrawnPictures(RenderContext& ctx);
  // Lets go of every render texture's GPU side without a GL call (after the renderer forgot its
  // objects); begin/end pairs left open are closed.
  static void forgetTargets();
  // Makes the GPU side again on the new context from the copies kept.
  static void remakeTargets(RenderContext& ctx);

 protected:
  ENG_FACTORY_ACCESS;
  RenderTexture(int width, int height);
  ~RenderTexture() override;

 private:
  // The target, made (from the copy kept, if any) when there is none.
  RenderTarget* target(RenderContext& ctx);
  // begin() over the whole picture or over an area of it.
  void beginOn(std::optional<Rect> area);
  // Reads the target into kept_; false (kept_ as it was) when it cannot be read.
  bool keep(RenderContext& ctx);

  int width_, height_;
  std::unique_ptr<RenderTarget> target_;
  RenderContext* active_ = nullptr;  // the context between begin() and end()
  // The pixels as last read from the GPU (premultiplied, top row first), and whether drawing
  // (or a clear) may have changed the target since.
  std::optional<Image> kept_;
  bool drawnSinceKept_ = false;
};

}  // namespace eng
