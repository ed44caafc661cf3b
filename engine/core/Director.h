// The director runs the frame loop: it owns the running scene, the scheduler, the action
// manager, the event dispatcher and the texture cache. Hosts call mainLoop(dt) once per frame
// while the animation runs.
//
// One frame, in order: a replacement asked for since the last frame takes effect (the old scene
// leaves and is destroyed, the new one enters); unless paused, the scheduler ticks (actions, then
// per-frame updates, then timed calls); the scene is drawn; the autorelease pool is drained.
// Because replacements wait for the frame boundary, a handler that replaces the scene runs safely
// to its end; of several replacements in one frame the last wins. From the replacement to that
// boundary the leaving scene hears no touch and no key, so nothing it does then can undo what
// the handler set up for the next screen. A host may hold a replacement back further, frame by
// frame, until the new scene's pictures are there (setSceneReadiness). So does the director,
// a few frames at most, while the atlas pages of a new scene's first frame go to the GPU in
// parts, when making them in that frame would cost more than a frame (kFirstFrameMakesAtMost).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/core/Scheduler.h"
#include "engine/events/EventDispatcher.h"

namespace eng {

class GLView;
class Scene;
class TextureCache;
class Texture2D;
class RenderContext;

enum class DirectorOp { Pause, Resume, StopAnimation, StartAnimation, End };
const char* directorOpName(DirectorOp op);

class Director {
 public:
  // The one director; it lives for the whole process.
  static Director& shared();

  // The view; the director retains it.
  void setOpenGLView(GLView* view);
  GLView* getOpenGLView() const { return view_.get(); }
  // The design-space size (1024 x 768 once the game has set its design resolution).
  Size getWinSize() const;

  void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
  double getAnimationInterval() const { return animationInterval_; }
  void setDisplayStats(bool on) { displayStats_ = on; }
  bool isDisplayStats() const { return displayStats_; }

  // Both take effect at the next frame boundary; the director retains the scene.
  void runWithScene(Scene* scene);
  void replaceScene(Scene* scene);
  Scene* getRunningScene() const { return running_.get(); }

  // Pausing stops actions and timed calls; drawing and events go on.
  void pause();
  void resume();
  bool isPaused() const { return paused_; }

  // Stopping the animation stops the whole frame loop (hosts stop calling mainLoop).
  void stopAnimation();
  void startAnimation();
  bool isAnimating() const { return animating_; }

  // Ends the game: the running scene is released and hosts close. Nothing, on a host that cannot
  // end the application (HostServices::canEndApplication: a browser page).
  void end();
  bool hasEnded() const { return ended_; }

  void mainLoop(double dt);
  // Draws the running scene through the render context (mainLoop does this every frame), then
  // lets the context send pictures ahead of their first draw.
  void drawScene();
  uint64_t getFrameCount() const { return frames_; }
  // Seconds of frames run so far, paused or not: the host's clock as the game sees it, for what
  // must count time while the engine is paused (it stops with the animation, in the background).
  double getFrameClock() const { return frameClock_; }
  // Whether a replacement is waiting for the next frame boundary.
  bool isSceneChangePending() const { return static_cast<bool>(pending_); }
  // The scene a replacement is waiting to bring in, or null; the director holds it.
  Scene* getPendingScene() const { return pending_.get(); }

  // Whether a scene asked for may enter now: a host whose pictures arrive while the game runs (a
  // page on a slow network) answers false until the scene's pictures are there. It is asked at
  // every frame boundary while a replacement waits; false keeps the leaving scene running and
  // drawing (and, as for any pending replacement, hearing no touch and no key) for one more frame.
  // It may replace the pending scene itself (replaceScene: with one built afresh once the pictures
  // are there); the new one is asked at the next boundary. Empty, the default: every scene is
  // ready. reset() empties it.
  void setSceneReadiness(std::function<bool(Scene*)> ready) { readiness_ = std::move(ready); }
  // A pending scene whose first frame would make more than this many bytes of atlas pages
  // (TextureAtlas) waits while its renderer sends them, a bounded part a frame
  // (RenderContext::sendBeforeEntering), at most kMostFramesBeforeEntering frames; the leaving
  // scene shows and runs meanwhile and, as for any pending replacement, hears no touch or key.
  // Only frames whose window is drawn wait (a driver's frames nobody looks at do not).
  static constexpr size_t kFirstFrameMakesAtMost = 2u << 20;
  static constexpr int kMostFramesBeforeEntering = 30;
  // Whether the last frame boundary kept a pending scene out because it was not ready (a host's
  // loading bar shows while it is).
  bool isWaitingForScene() const { return waitingForScene_; }
  // Gives up a replacement that waits (the child pressed back or tapped while the loading bar
  // showed): the running scene stays, and hears touches and keys again.
  void cancelWaitingScene();

  Scheduler& getScheduler() { return scheduler_; }
  ActionManager& getActionManager() { return actionManager_; }
  EventDispatcher& getEventDispatcher() { return dispatcher_; }
  TextureCache& getTextureCache() { return *textureCache_; }

  // The renderer that draws each frame; null draws nothing (tests, headless without GL). The
  // texture cache learns from it how large a picture may be.
  void setRenderContext(RenderContext* ctx);
  RenderContext* getRenderContext() const { return render_; }

  // ---- Losing the GL context (Android may drop it on a pause; a mobile driver at any time) ----
  // A host's sequence on a loss: contextLost(); the old renderer and context destroyed if still
  // there; a new context made current; setRenderContext(newRenderer); contextReady().

  // The host's GL context is gone, or is about to go: every GPU object of the engine (textures,
  // atlas pages, render targets, shaders, buffers) is forgotten without a GL call (its names
  // belong to the dead context), keeping on the CPU side what is needed to make it again. Safe
  // whether the old context is still current or already lost; drawing stops until contextReady.
  void contextLost();
  // A new context is current and its renderer installed (setRenderContext): the engine makes its
  // GPU objects again (textures from their pictures, render targets with their contents) and
  // frames draw as before. The game code does nothing.
  void contextReady();
  // Between contextLost and contextReady: frames run (actions, timers) but draw nothing.
  bool isContextLost() const { return contextLost_; }

  // What holds GPU objects of its own beyond the texture cache (render textures) registers its
  // part of the frame's end and of a lost context here, so that the director knows none of
  // them. Hooks run on the game thread, in the order registered; an empty one is skipped. They
  // stay for the process (reset keeps them).
  struct RenderHooks {
    // After each frame drawn through a renderer, and on contextLost before the renderer forgets
    // its objects, while the old context may still answer (a read-back may fail there).
    std::function<void(RenderContext&)> frameEnd;
    // On contextLost, once the renderer has forgotten its objects: GPU sides are let go of
    // without a GL call. Called with or without a renderer.
    std::function<void()> contextLost;
    // On contextReady, with the new renderer (not called without one).
    std::function<void(RenderContext&)> contextReady;
  };
  void addRenderHooks(RenderHooks hooks) { renderHooks_.push_back(std::move(hooks)); }

  // Observers for the automation driver's trace.
  void setSceneObserver(std::function<void(Scene*)> fn) { sceneObserver_ = std::move(fn); }
  void setOpObserver(std::function<void(DirectorOp)> fn) { opObserver_ = std::move(fn); }

  // Back to a fresh state: scenes released, managers emptied, flags cleared. For tests and for
  // hosts that start the game again in one process.
  void reset();

 private:
  Director();
  ~Director() = delete;  // lives for the process, so nodes destroyed late can still reach it
  void applyPendingScene();
  // Whether the pending scene may enter as far as its pictures go: false holds it (the leaving
  // scene showing) while what its first frame draws goes to the GPU (see the source).
  bool firstFramePicturesSent();
  void releaseScenes();
  // The running scene's exit and cleanup, after which the director holds it no more.
  void leaveRunningScene();
  void report(DirectorOp op) {
    if (opObserver_) opObserver_(op);
  }

  RefPtr<GLView> view_;
  RefPtr<Scene> running_;
  RefPtr<Scene> pending_;
  bool paused_ = false;
  bool animating_ = true;
  bool ended_ = false;
  bool displayStats_ = false;
  bool waitingForScene_ = false;
  // The pending scene whose first frame's pictures go to the GPU before it enters, those
  // pictures, and the frames it has waited for them.
  RefPtr<Scene> entering_;
  std::vector<RefPtr<Texture2D>> enteringPictures_;
  int enteringFrames_ = 0;
  bool contextLost_ = false;
  double animationInterval_ = 1.0 / 60;
  uint64_t frames_ = 0;
  double frameClock_ = 0;

  ActionManager actionManager_;
  Scheduler scheduler_{actionManager_};
  EventDispatcher dispatcher_;
  std::unique_ptr<TextureCache> textureCache_;
  RenderContext* render_ = nullptr;
  std::function<void(Scene*)> sceneObserver_;
  std::function<bool(Scene*)> readiness_;
  std::function<void(DirectorOp)> opObserver_;
  std::vector<RenderHooks> renderHooks_;
};

}  // namespace eng
