/*
 * Shows an Animation's pictures on a sprite by turning the action's progress into a frame index.
 * Animate takes its duration from the Animation, and touches the sprite's texture only when the
 * index moves.
 */
#include "engine/actions/Animate.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"

namespace eng {

Animation* Animation::create(const std::vector<std::string>& files, double delayPerFrame) {
  std::vector<Texture2D*> frames;
  for (const auto& f : files) frames.push_back(Director::shared().getTextureCache().addImage(f));
  return makeAutoreleased<Animation>(frames, delayPerFrame);
}

Animation::Animation(const std::vector<Texture2D*>& frames, double delay)
    : frames_(frames.begin(), frames.end()), delay_(delay) {}

Animation::~Animation() = default;

Animate* Animate::create(Animation* animation) {
  if (!animation) {
    warnOnce("actions", "Animate::create refused: null animation; returns null");
    return nullptr;
  }
  return makeAutoreleased<Animate>(animation);
}

// Reads the duration through the pointer, so create has to turn null away first.
Animate::Animate(Animation* animation)
    : ActionInterval(animation->getDuration()), animation_(animation) {}

void Animate::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // No frame index equals this, so a restarted action sets its first picture again.
  shown_ = SIZE_MAX;
  // Said at the start, not at each update: the frames it would show go nowhere all along.
  if (!dynamic_cast<Sprite*>(target))
    warnOnce("actions", "Animate refused on " + nodeDescription(target) +
                            ": not a sprite; its frames are not shown");
}

void Animate::update(double t) {
  auto* sprite = dynamic_cast<Sprite*>(target_);
  size_t n = animation_->frameCount();
  if (!sprite || n == 0) return;
  // With 4 frames, t = 0.5 gives 2, and t = 1 gives 4, held to 3. An eased t below 0 gives 0.
  size_t i =
      std::min(n - 1, static_cast<size_t>(std::max(0.0, std::floor(t * static_cast<double>(n)))));
  if (i == shown_) return;
  // Noted before the null check, so a missing picture leaves the previous one on the sprite.
  shown_ = i;
  if (Texture2D* frame = animation_->frame(i)) sprite->setTexture(frame);
}

}  // namespace eng
