/*
 * Applies timed and instant actions to a scene node. Motion and fade actions read the node's state
 * in startWithTarget, then write a blend of start and goal for a progress t that runs from 0 to 1.
 * Sequence and Spawn drive other actions through the same calls, in the order startWithTarget,
 * update, stop, turning their own progress back into seconds and handing every part its own share.
 * RepeatForever works from frame time in step instead. A call-back run inside update may stop the
 * action that runs it, so target_ is tested again before work goes on.
 */
#include "engine/actions/Actions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace eng {
namespace {

// The short way from `from` to `to`, in (-180, 180]; exactly -180 stays -180, so a half turn keeps
// the direction it was asked for.
float shortestTurn(float from, float to) {
  // Drops whole turns first, so 350 to 10 gives -340, which the correction below turns into 20.
  float start = std::fmod(from, 360.0f);
  float diff = to - start;
  if (diff > 180) diff -= 360;
  if (diff < -180) diff += 360;
  return diff;
}

// t is not clamped, so an easing curve that passes 1 carries the value beyond b: from 0 to 10 at
// 1.1 gives 11.
float lerp(float a, float b, double t) {
  return static_cast<float>(a + (b - a) * t);
}

constexpr std::string_view kActionsTag = "actions";

// A null part (a create that refused) is left out and said; no part at all makes no action.
std::vector<FiniteTimeAction*> nonNullParts(const char* call,
                                            const std::vector<FiniteTimeAction*>& actions) {
  std::vector<FiniteTimeAction*> kept;
  for (auto* a : actions)
    if (a) kept.push_back(a);
  if (kept.empty())
    warnOnce(kActionsTag,
             std::string(call) + " refused: " +
                 (actions.empty() ? std::string("no actions given")
                                  : "all " + std::to_string(actions.size()) + " actions are null") +
                 "; returns null");
  else if (kept.size() < actions.size())
    warnOnce(kActionsTag, std::string(call) + ": " + std::to_string(actions.size() - kept.size()) +
                              " null action(s) of " + std::to_string(actions.size()) + " left out");
  return kept;
}

}  // namespace

void CallFunc::update(double) {
  // Calling an empty std::function would throw, so an empty one does nothing.
  if (fn_) fn_();
}

void Show::update(double) {
  if (target_) target_->setVisible(true);
}

void Hide::update(double) {
  if (target_) target_->setVisible(false);
}

// ---- Sequence -----------------------------------------------------------------------------

static double totalDuration(const std::vector<FiniteTimeAction*>& actions) {
  double sum = 0;
  for (auto* a : actions) sum += a->getDuration();
  return sum;
}

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
  // The explicit vector selects the other overload, which holds the checks.
  return create(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
  std::vector<FiniteTimeAction*> kept = nonNullParts("Sequence::create", actions);
  // The constructor dereferences every part, so it must be given a non-empty list without nulls.
  if (kept.empty()) return nullptr;
  return makeAutoreleased<Sequence>(kept);
}

Sequence::Sequence(const std::vector<FiniteTimeAction*>& actions)
    : ActionInterval(totalDuration(actions)), actions_(actions.begin(), actions.end()) {
  // Each start is the sum of the durations before it: parts of 1, 0 and 2 seconds start at 0, 1
  // and 1.
  double t = 0;
  for (const auto& a : actions_) {
    starts_.push_back(t);
    t += a->getDuration();
  }
}

// Only rewinds. update starts each part when its turn comes, so a MoveTo reads the position the
// part before it left behind.
void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  current_ = 0;
  currentStarted_ = false;
}

void Sequence::stop() {
  if (current_ < actions_.size() && currentStarted_) actions_[current_]->stop();
  // Puts the index past the last part, so a later update finds nothing to run.
  current_ = actions_.size();
  ActionInterval::stop();
}

void Sequence::update(double t) {
  // Elapsed time inside the sequence; t may exceed 1 only under easing, which we clamp so that
  // the parts still run in order.
  double now = std::clamp(t, 0.0, 1.0) * duration_;
  if (t >= 1.0) now = duration_;
  // One long frame may finish several parts. With parts of 1, 0 and 2 seconds and now at 1.5, the
  // first two complete and the third gets 0.5 / 2 = 0.25.
  while (current_ < actions_.size()) {
    FiniteTimeAction* a = actions_[current_].get();
    if (!currentStarted_) {
      if (now < starts_[current_] - kActionTimeEpsilon) break;
      a->startWithTarget(target_);
      currentStarted_ = true;
    }
    double local = now - starts_[current_];
    double d = a->getDuration();
    if (local >= d - kActionTimeEpsilon) {
      // Holds the part until its stop has returned, whatever its last update sets off.
      RefPtr<FiniteTimeAction> keep(a);
      // A part gets a final 1.0 even when the frame overshoots its end, so it lands on its goal
      // before the next one starts.
      a->update(1.0);
      a->stop();
      ++current_;
      currentStarted_ = false;
      // A call-back may have stopped this sequence (stopAllActions on its own target).
      if (!target_) return;
      continue;
    }
    a->update(d > 0 ? local / d : 1.0);
    break;
  }
}

// ---- Spawn --------------------------------------------------------------------------------

static double longestDuration(const std::vector<FiniteTimeAction*>& actions) {
  double m = 0;
  for (auto* a : actions) m = std::max(m, a->getDuration());
  return m;
}

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
  std::vector<FiniteTimeAction*> kept = nonNullParts("Spawn::create", actions);
  if (kept.empty()) return nullptr;
  return makeAutoreleased<Spawn>(kept);
}

Spawn::Spawn(const std::vector<FiniteTimeAction*>& actions)
    : ActionInterval(longestDuration(actions)), actions_(actions.begin(), actions.end()) {}

void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Cleared on each start so that a repeated spawn runs all its parts again; stop also reads one
  // flag per part.
  finished_.assign(actions_.size(), false);
  for (const auto& a : actions_) a->startWithTarget(target);
}

void Spawn::stop() {
  for (size_t i = 0; i < actions_.size(); ++i)
    if (!finished_[i]) actions_[i]->stop();
  ActionInterval::stop();
}

// Parts of 1 and 3 seconds at t 0.5 give now 1.5: the first completes, the second gets 0.5.
void Spawn::update(double t) {
  double now = t >= 1.0 ? duration_ : std::clamp(t, 0.0, 1.0) * duration_;
  // Testing target_ on each pass ends the loop once a part's call-back has stopped the spawn.
  for (size_t i = 0; i < actions_.size() && target_; ++i) {
    if (finished_[i]) continue;
    FiniteTimeAction* a = actions_[i].get();
    double d = a->getDuration();
    if (now >= d - kActionTimeEpsilon) {
      // Set before the part's last update, so that if a call-back stops this spawn, Spawn::stop
      // skips the part and it is not stopped twice.
      finished_[i] = true;
      a->update(1.0);
      a->stop();
    } else {
      // now is at least 0 and below d here, so d cannot be 0.
      a->update(now / d);
    }
  }
}

// ---- RepeatForever ------------------------------------------------------------------------

RepeatForever* RepeatForever::create(FiniteTimeAction* action) {
  if (!action) {
    warnOnce(kActionsTag, "RepeatForever::create refused: null action; returns null");
    return nullptr;
  }
  return makeAutoreleased<RepeatForever>(action);
}

void RepeatForever::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  periodElapsed_ = 0;
  inner_->startWithTarget(target);
}

void RepeatForever::stop() {
  inner_->stop();
  Action::stop();
}

void RepeatForever::step(double dt) {
  double period = inner_->getDuration();
  if (period <= kActionTimeEpsilon) {
    // A period of nothing (an instant action): run it once a frame rather than without end.
    inner_->update(1.0);
    inner_->stop();
    if (target_) inner_->startWithTarget(target_);
    return;
  }
  periodElapsed_ += dt;
  // With a period of 1, 0.9 elapsed and a dt of 0.3, the inner action completes, restarts and goes
  // on at 0.2. A frame longer than several periods completes each of them in turn.
  while (target_ && periodElapsed_ >= period - kActionTimeEpsilon) {
    inner_->update(1.0);
    inner_->stop();
    periodElapsed_ -= period;
    if (!target_) return;
    inner_->startWithTarget(target_);
  }
  // The tolerance can end a period slightly early and leave a tiny negative remainder, which is
  // raised to 0.
  if (target_) inner_->update(std::max(0.0, periodElapsed_) / period);
}

// ---- Motion -------------------------------------------------------------------------------

void MoveTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Read at start, not at creation, so the move begins wherever the node is by then.
  from_ = target->getPosition();
  delta_ = to_ - from_;
}

void MoveTo::update(double t) {
  if (target_)
    target_->setPosition(lerp(from_.x, from_.x + delta_.x, t),
                         lerp(from_.y, from_.y + delta_.y, t));
}

// delta_ stays as created and only from_ is read anew, so repeated runs add up: by 5 from 10 ends
// at 15, then at 20.
void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getPosition();
}

void MoveBy::update(double t) {
  // Writes an absolute position worked out from from_, so a position set by others during the move
  // is overwritten.
  if (target_)
    target_->setPosition(lerp(from_.x, from_.x + delta_.x, t),
                         lerp(from_.y, from_.y + delta_.y, t));
}

void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  fromX_ = target->getScaleX();
  fromY_ = target->getScaleY();
}

void ScaleTo::update(double t) {
  if (target_) target_->setScale(lerp(fromX_, toX_, t), lerp(fromY_, toY_, t));
}

void RotateTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = std::fmod(target->getRotation(), 360.0f);
  diff_ = shortestTurn(from_, to_);
}

void RotateTo::update(double t) {
  // The final angle can differ from to_ by a full turn: 350 to 10 ends at 370, which looks the
  // same.
  if (target_) target_->setRotation(lerp(from_, from_ + diff_, t));
}

void RotateTo3D::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  Vec3 r = target->getRotation3D();
  from_ = {std::fmod(r.x, 360.0f), std::fmod(r.y, 360.0f), std::fmod(r.z, 360.0f)};
  // Each axis picks its own direction, so one may turn forwards while another turns back.
  diff_ = {shortestTurn(from_.x, to_.x), shortestTurn(from_.y, to_.y),
           shortestTurn(from_.z, to_.z)};
}

void RotateTo3D::update(double t) {
  if (target_)
    target_->setRotation3D({lerp(from_.x, from_.x + diff_.x, t),
                            lerp(from_.y, from_.y + diff_.y, t),
                            lerp(from_.z, from_.z + diff_.z, t)});
}

void SkewTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  fromX_ = target->getSkewX();
  fromY_ = target->getSkewY();
}

void SkewTo::update(double t) {
  if (!target_) return;
  target_->setSkewX(lerp(fromX_, toX_, t));
  target_->setSkewY(lerp(fromY_, toY_, t));
}

// ---- Appearance ---------------------------------------------------------------------------

void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  from_ = target->getOpacity();
}

void FadeTo::update(double t) {
  if (!target_) return;
  double v = from_ + (static_cast<double>(to_) - from_) * t;
  // Easing can push v out of range, and a bare cast would wrap: 0 to 255 at 1.1 rounds to 281,
  // which would become 25.
  target_->setOpacity(static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)));
}

void Blink::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  originalVisible_ = target->isVisible();
}

void Blink::stop() {
  // Must come before the base stop, after which target_ can no longer be relied on.
  if (target_) target_->setVisible(originalVisible_);
  ActionInterval::stop();
}

void Blink::update(double t) {
  if (!target_ || isDone()) return;
  // With 2 blinks a slice is 0.5: t 0.2 is hidden, 0.4 is shown and 0.6 is hidden again. The
  // constructor keeps times_ at 1 or more, so the division holds.
  double slice = 1.0 / times_;
  double m = std::fmod(t, slice);
  target_->setVisible(m > slice / 2);
}

}  // namespace eng
