// Frame animation: a list of pictures shown one after another, each for the same time, on a
// sprite.
#pragma once

#include <string>
#include <vector>

#include "engine/actions/Action.h"

namespace eng {

class Texture2D;

class Animation : public Ref {
 public:
  // Loads the pictures through the texture cache; a missing picture is skipped when shown.
  static Animation* create(const std::vector<std::string>& files, double delayPerFrame);
  size_t frameCount() const { return frames_.size(); }
  Texture2D* frame(size_t i) const { return frames_[i].get(); }
  double getDelayPerFrame() const { return delay_; }
  double getDuration() const { return delay_ * static_cast<double>(frames_.size()); }

 private:
  ENG_FACTORY_ACCESS;
  Animation(const std::vector<Texture2D*>& frames, double delay);
  ~Animation() override;                   // where Texture2D is complete
  std::vector<RefPtr<Texture2D>> frames_;  // null for a missing picture
  double delay_;
};

class Animate : public ActionInterval {
 public:
  static Animate* create(Animation* animation);
  void startWithTarget(Node* target) override;
  void update(double t) override;

 private:
  ENG_FACTORY_ACCESS;
  explicit Animate(Animation* animation);
  ~Animate() override = default;
  RefPtr<Animation> animation_;  // never null
  size_t shown_ = SIZE_MAX;
};

}  // namespace eng
