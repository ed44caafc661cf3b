#include "engine/core/Director.h"

#include <algorithm>
#include <vector>

#include "engine/core/FileWriter.h"
#include "engine/core/GLView.h"
#include "engine/core/HostServices.h"
#include "engine/render/PictureSaver.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Scene.h"

namespace eng {

const char* directorOpName(DirectorOp op) {
  switch (op) {
    case DirectorOp::Pause:
      return "pause";
    case DirectorOp::Resume:
      return "resume";
    case DirectorOp::StopAnimation:
      return "stopAnimation";
    case DirectorOp::StartAnimation:
      return "startAnimation";
    case DirectorOp::End:
      return "end";
  }
  return "unknown";
}

Director& Director::shared() {
  static Director* director = new Director;
  return *director;
}

Director::Director() : textureCache_(std::make_unique<TextureCache>()) {}

void Director::setOpenGLView(GLView* view) {
  view_ = view;
}

Size Director::getWinSize() const {
  return view_ ? view_->getDesignResolutionSize() : Size{1024, 768};
}

void Director::runWithScene(Scene* scene) {
  replaceScene(scene);
}

void Director::replaceScene(Scene* scene) {
  if (!scene || ended_) return;
  pending_ = scene;
  // The running scene is leaving: from now on it takes no touch or key (see the dispatcher).
  if (running_) dispatcher_.holdNodeListeners(true);
}

void Director::cancelWaitingScene() {
  if (!waitingForScene_) return;
  waitingForScene_ = false;
  pending_ = nullptr;
  entering_ = nullptr;
  enteringPictures_.clear();
  if (running_) dispatcher_.holdNodeListeners(false);
}

void Director::pause() {
  if (paused_) return;
  paused_ = true;
  report(DirectorOp::Pause);
}

void Director::resume() {
  if (!paused_) return;
  paused_ = false;
  report(DirectorOp::Resume);
}

void Director::stopAnimation() {
  animating_ = false;
  report(DirectorOp::StopAnimation);
}

void Director::startAnimation() {
  animating_ = true;
  report(DirectorOp::StartAnimation);
}

void Director::end() {
  if (ended_ || !HostServices::current().canEndApplication()) return;
  ended_ = true;
  report(DirectorOp::End);
}

namespace {

// A walk of the scene that draws nothing and notes the pictures waiting for an atlas page that
// the window's frame will draw: those whose quads show (quadShows, as the renderer leaves the
// others out). Render targets draw nothing here.
class PicturesDrawn final : public RenderContext {
 public:
  explicit PicturesDrawn(Size window) : window_(window) {}
  std::vector<const Texture2D*> waiting;

  void beginFrame(Size) override {}
  void endFrame() override {}
  void drawQuad(const TexturedQuad& q) override {
    if (!q.texture || !q.texture->awaitsAtlas()) return;
    Vec3 world[4];
    if (quadShows(q, {0, 0, window_.width, window_.height}, world)) note(q.texture);
  }
  void drawTriangles(const Texture2D* texture, BlendFunc, const Vertex*, size_t, const uint16_t*,
                     size_t) override {
    if (texture && texture->awaitsAtlas()) note(texture);
  }
  size_t drawCallsLastFrame() const override { return 0; }

 private:
  void note(const Texture2D* t) {
    if (std::find(waiting.begin(), waiting.end(), t) == waiting.end()) waiting.push_back(t);
  }
  Size window_;
};

}  // namespace

void Director::applyPendingScene() {
  waitingForScene_ = false;
  if (!pending_) return;
  if (readiness_) {
    Scene* asked = pending_.get();
    const bool ready = readiness_(asked);
    // A hook that put another scene in its place has not answered for that one yet.
    if (!ready || pending_.get() != asked) {
      waitingForScene_ = static_cast<bool>(pending_);
      return;
    }
  }
  if (!firstFramePicturesSent()) return;
  RefPtr<Scene> next = std::move(pending_);
  if (running_) {
    leaveRunningScene();
    textureCache_->sceneChanged();
  }
  running_ = std::move(next);
  dispatcher_.setSceneRoot(running_.get());
  dispatcher_.holdNodeListeners(false);
  running_->onEnter();
  // What the scene asked for while it was made shares its atlas pages (TextureAtlas).
  textureCache_->atlas().sceneEntered();
  if (sceneObserver_) sceneObserver_(running_.get());
}

bool Director::firstFramePicturesSent() {
  // A scene's first frame that made its atlas pages itself (a book's page of 18 MB: 14 ms to make
  // on llvmpipe, 5 ms more to fill) cost more than a frame. Instead the leaving scene keeps
  // showing for a few frames more while they go to the GPU, a bounded part a frame. Only where it
  // is worth a wait, and never for long: the scene's first frame sends what is left.
  auto enter = [this] {
    entering_ = nullptr;
    enteringPictures_.clear();
    return true;
  };
  if (!running_ || !render_ || contextLost_ || !render_->sendsBeforeEntering()) return enter();
  if (entering_ != pending_) {
    entering_ = pending_;
    enteringFrames_ = 0;
    enteringPictures_.clear();
    PicturesDrawn drawn(getWinSize());
    entering_->visit(drawn, Mat4::identity(), false);
    // Only its atlas pages are waited for: which pictures they hold and what they cost follow
    // from the scene alone, so the frame it enters in is the same in every run. (Pictures of
    // their own drawn first may have gone ahead or not, as the workers' decodes fell.)
    size_t toMake = 0;
    for (const Texture2D* picture : drawn.waiting) toMake += picture->byteSize();
    if (toMake < kFirstFrameMakesAtMost) return enter();
    // Its pages are made now, of what its first frame draws, as that frame would make them.
    textureCache_->atlas().closeDrawn(drawn.waiting);
    for (const Texture2D* picture : drawn.waiting)
      if (picture->atlasPage() && picture->gpuName() == 0)
        enteringPictures_.emplace_back(const_cast<Texture2D*>(picture));
    // This frame sends nothing: it may be the one a tap asked for the scene in.
    return false;
  }
  std::vector<Texture2D*> pictures;
  for (const RefPtr<Texture2D>& p : enteringPictures_) pictures.push_back(p.get());
  if (!render_->sendBeforeEntering(pictures) && ++enteringFrames_ < kMostFramesBeforeEntering)
    return false;
  return enter();
}

void Director::mainLoop(double dt) {
  if (ended_) {
    releaseScenes();
    return;
  }
  if (!animating_) return;
  applyPendingScene();
  if (!paused_) scheduler_.update(dt);
  drawScene();
  ++frames_;
  frameClock_ += dt;
  AutoreleasePool::instance().drain();
}

void Director::leaveRunningScene() {
  // No longer the running scene while it leaves, and let go of before anything else happens.
  RefPtr<Scene> old = std::move(running_);
  old->onExit();
  old->cleanup();
}

void Director::releaseScenes() {
  waitingForScene_ = false;
  pending_ = nullptr;
  entering_ = nullptr;
  enteringPictures_.clear();
  if (running_) leaveRunningScene();
  dispatcher_.setSceneRoot(nullptr);
  dispatcher_.holdNodeListeners(false);
  AutoreleasePool::instance().drain();
}

void Director::setRenderContext(RenderContext* ctx) {
  render_ = ctx;
  textureCache_->setRendererMaxTextureSize(ctx ? ctx->maxTextureSize() : 0);
}

void Director::drawScene() {
  if (!render_ || contextLost_) return;
  if (running_) {
    TextureAtlas& atlas = textureCache_->atlas();
    if (atlas.waiting() > 0) {
      // The pictures waiting for a page that this frame shows share pages, the rest wait on
      // the GPU's side as textures of their own (TextureAtlas).
      PicturesDrawn drawn(getWinSize());
      running_->visit(drawn, Mat4::identity(), false);
      atlas.closeDrawn(drawn.waiting);
    }
    render_->beginFrame(getWinSize());
    running_->visit(*render_, Mat4::identity(), false);
    render_->endFrame();
    std::span<Texture2D* const> ahead = textureCache_->texturesWithoutGpuCopy();
    std::vector<Texture2D*> others;
    if (entering_) {
      // A scene about to enter sends its own (firstFramePicturesSent); the frames ahead of it
      // make none of its textures too.
      for (Texture2D* t : ahead)
        if (std::none_of(enteringPictures_.begin(), enteringPictures_.end(),
                         [t](const RefPtr<Texture2D>& p) {
                           return p.get() == t ||
                                  (t->atlasPage() && p->atlasPage() == t->atlasPage());
                         }))
          others.push_back(t);
      ahead = others;
    }
    render_->uploadAhead(ahead);
  }
  // Ahead of a loss that may come without warning (a render texture keeps a copy of its pixels).
  for (const RenderHooks& h : renderHooks_)
    if (h.frameEnd) h.frameEnd(*render_);
}

void Director::contextLost() {
  if (contextLost_) return;
  contextLost_ = true;
  if (render_) {
    // Read back while the context may still answer; then nothing more goes to it.
    for (const RenderHooks& h : renderHooks_)
      if (h.frameEnd) h.frameEnd(*render_);
    render_->forgetGpuObjects();
  }
  for (const RenderHooks& h : renderHooks_)
    if (h.contextLost) h.contextLost();
}

void Director::contextReady() {
  contextLost_ = false;
  // Textures upload again at their next draw (or ahead of it), their pixels reloaded from their
  // files where they were let go; only the render targets have contents to put back now.
  if (!render_) return;
  for (const RenderHooks& h : renderHooks_)
    if (h.contextReady) h.contextReady(*render_);
}

void Director::reset() {
  // Work handed over from a picture save belongs to the scenes being let go.
  PictureSaver::waitUntilWritten();
  FileWriter::waitUntilWritten();
  scheduler_.dropPendingGameThreadWork();
  releaseScenes();
  textureCache_->removeAllTextures();
  readiness_ = {};
  waitingForScene_ = false;
  paused_ = false;
  animating_ = true;
  ended_ = false;
  contextLost_ = false;
  frames_ = 0;
  frameClock_ = 0;
}

}  // namespace eng
