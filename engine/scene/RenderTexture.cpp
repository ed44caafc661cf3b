#include "engine/scene/RenderTexture.h"

#include <algorithm>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/render/PictureSaver.h"
#include "engine/render/Texture2D.h"

namespace eng {
namespace {

// Every render texture alive (game thread only), for the context's loss and the frame's copies.
std::vector<RenderTexture*>& liveTextures() {
  static std::vector<RenderTexture*> live;
  return live;
}

// The director calls these at each frame's end and around a lost context once the first render
// texture exists; before that there is nothing to keep.
void registerWithTheDirector() {
  static const bool registered = [] {
    Director::shared().addRenderHooks({.frameEnd = &RenderTexture::keepDrawnPictures,
                                       .contextLost = &RenderTexture::forgetTargets,
                                       .contextReady = &RenderTexture::remakeTargets});
    return true;
  }();
  (void)registered;
}

}  // namespace

RenderTexture* RenderTexture::create(int width, int height) {
  return makeAutoreleased<RenderTexture>(width, height);
}

RenderTexture::RenderTexture(int width, int height)
    : width_(std::max(width, 1)), height_(std::max(height, 1)) {
  setContentSize({static_cast<float>(width_), static_cast<float>(height_)});
  registerWithTheDirector();
  liveTextures().push_back(this);
}

RenderTexture::~RenderTexture() {
  end();
  std::erase(liveTextures(), this);
}

RenderTarget* RenderTexture::target(RenderContext& ctx) {
  if (!target_) target_ = kept_ ? ctx.remakeTarget(*kept_) : ctx.createTarget(width_, height_);
  return target_.get();
}

bool RenderTexture::keep(RenderContext& ctx) {
  if (!target_) return false;
  std::optional<Image> image = ctx.keepTarget(*target_);
  if (!image) return false;
  kept_ = std::move(image);
  // Still between begin() and end(): what comes next is not in the copy.
  drawnSinceKept_ = active_ != nullptr;
  return true;
}

void RenderTexture::keepDrawnPictures(RenderContext& ctx) {
  for (RenderTexture* rt : liveTextures())
    if (rt->drawnSinceKept_ && !rt->active_) rt->keep(ctx);
}

void RenderTexture::forgetTargets() {
  for (RenderTexture* rt : liveTextures()) {
    // The pass went with the renderer's objects: nothing to end.
    rt->active_ = nullptr;
    rt->target_.reset();
  }
}

void RenderTexture::remakeTargets(RenderContext& ctx) {
  for (RenderTexture* rt : liveTextures())
    if (rt->kept_ && !rt->target_) rt->target(ctx);
}

void RenderTexture::begin() {
  beginOn(std::nullopt);
}

void RenderTexture::beginInArea(Rect area) {
  beginOn(area);
}

void RenderTexture::beginOn(std::optional<Rect> area) {
  if (active_) return;
  RenderContext* ctx = Director::shared().getRenderContext();
  if (!ctx) return;
  RenderTarget* t = target(*ctx);
  if (!t) return;
  const Size design = Director::shared().getWinSize();
  auto start = [&](RenderTarget& on) {
    return area ? ctx->beginTargetArea(on, design, *area) : ctx->beginTarget(on, design);
  };
  if (!start(*t)) {
    // Made by a renderer that has gone: start again on this one, from the copy kept.
    ctx->endTarget();
    target_.reset();
    t = target(*ctx);
    if (!t) return;
    if (!start(*t)) {
      ctx->endTarget();
      return;
    }
  }
  active_ = ctx;
  drawnSinceKept_ = true;
}

void RenderTexture::beginWithClear(Color4F color) {
  begin();
  if (active_) active_->clearTarget(*target_, color);
}

void RenderTexture::draw(Node* node) {
  if (!node) return;
  if (!active_) {
    begin();
    if (!active_) return;
    draw(node);
    end();
    return;
  }
  Node* parent = node->getParent();
  node->visit(*active_, parent ? parent->getNodeToWorldTransform() : Mat4::identity(), false);
}

void RenderTexture::end() {
  if (!active_) return;
  active_->endTarget();
  active_ = nullptr;
}

void RenderTexture::clear(Color4F color) {
  RenderContext* ctx = active_ ? active_ : Director::shared().getRenderContext();
  if (!ctx) return;
  if (RenderTarget* t = target(*ctx)) {
    ctx->clearTarget(*t, color);
    drawnSinceKept_ = true;
  }
}

std::optional<Image> RenderTexture::readPixels() {
  RenderContext* ctx = active_ ? active_ : Director::shared().getRenderContext();
  if (!ctx) return std::nullopt;
  // Read from the GPU whenever it answers (the copy then costs no second read at the frame's
  // end); a context that keeps no copies still reads.
  if (target_ && !keep(*ctx)) return ctx->readTarget(*target_);
  if (!kept_) return std::nullopt;
  Image image = *kept_;
  unpremultiplyAlpha(image.pixels);
  return image;
}

std::optional<Image> RenderTexture::takePixels(std::vector<uint8_t> storage) {
  RenderContext* ctx = active_ ? active_ : Director::shared().getRenderContext();
  if (!ctx) return std::nullopt;
  if (target_) {
    std::optional<Image> image = ctx->keepTargetInto(*target_, std::move(storage));
    if (image) {
      // Nothing drawn since has to be kept at the frame's end: the caller has the pixels.
      kept_.reset();
      drawnSinceKept_ = false;
      return image;
    }
  }
  return kept_;
}

bool RenderTexture::saveToFile(const std::string& fileName, SaveCallback done) {
  const std::string fullPath = FileUtils::shared().writablePath() + fileName;
  std::optional<Image> image;
  if (!fileName.empty()) image = readPixels();
  // Without pixels the save still goes through the saver, which fails it: the call-back comes
  // later on the game thread, as for a save that failed while writing.
  const bool started = image && !image->empty();
  PictureSaver::save(
      {PictureFile{fullPath, started ? std::make_shared<const Image>(std::move(*image)) : nullptr}},
      [self = RefPtr<RenderTexture>(this), fullPath,
       done = std::move(done)](const std::vector<bool>& written) {
        if (done) done(self.get(), fullPath, written.front());
      });
  return started;
}

void RenderTexture::waitForPendingSaves() {
  PictureSaver::waitUntilWritten();
}

}  // namespace eng
