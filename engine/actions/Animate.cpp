#include "engine/actions/Animate.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"

namespace eng {

Animation* Animation::create(const std::vector<std::string>& files, double delayPerFrame) {
  std::vector<Texture2D*> frames;
  for (const auto& f : files) frames.push_back(Director::shared().getTextureCache().addImage(f));
  return makeAutoreleased<Animation>(std::move(frames), delayPerFrame);
}

Animation::Animation(std::vector<Texture2D*> frames, double delay)
    : frames_(std::move(frames)), delay_(delay) {
  for (Texture2D* t : frames_)
    if (t) t->retain();
}

Animation::~Animation() {
  for (Texture2D* t : frames_)
    if (t) t->release();
}

Animate* Animate::create(Animation* animation) {
  if (!animation) return nullptr;
  return makeAutoreleased<Animate>(animation);
}

Animate::Animate(Animation* animation)
    : ActionInterval(animation->getDuration()), animation_(animation) {
  animation_->retain();
}

Animate::~Animate() {
  animation_->release();
}

void Animate::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  shown_ = SIZE_MAX;
}

void Animate::update(double t) {
  auto* sprite = dynamic_cast<Sprite*>(target_);
  size_t n = animation_->frameCount();
  if (!sprite || n == 0) return;
  size_t i =
      std::min(n - 1, static_cast<size_t>(std::max(0.0, std::floor(t * static_cast<double>(n)))));
  if (i == shown_) return;
  shown_ = i;
  if (Texture2D* frame = animation_->frame(i)) sprite->setTexture(frame);
}

}  // namespace eng
