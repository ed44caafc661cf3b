/*
 * Steps everything that runs per frame in a fixed order: work handed over by other threads, then
 * actions, per-frame updates and timers. Removal during the tick only marks entries dead, so
 * indexes stay valid while callbacks run; compact() erases them at the end, or at once when no
 * tick is running. The handed-over queue has a mutex, while timers and updaters have none and
 * belong to the ticking thread.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/scene/Node.h"

namespace eng {

void Scheduler::scheduleOnce(Node* target, std::function<void(float)> fn, double delay,
                             std::string key, bool paused) {
  if (!target || !fn) return;
  // Dropping the old entry first keeps at most one live timer per target and key; the replacement
  // counts from zero.
  unschedule(target, key);
  timers_.push_back({target, std::move(key), std::move(fn), delay, 0.0, paused, false});
}

void Scheduler::unschedule(const Node* target, const std::string& key) {
  for (Timer& t : timers_)
    if (!t.dead && t.target == target && t.key == key) t.dead = true;
  if (!ticking_) compact();
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const Timer& t) { return !t.dead && t.target == target && t.key == key; });
}

void Scheduler::scheduleUpdate(Node* target, bool paused) {
  // A target already registered keeps its entry and its pause state; the new paused argument is
  // then ignored.
  for (Updater& u : updaters_)
    if (!u.dead && u.target == target) return;
  updaters_.push_back({target, paused, false});
}

void Scheduler::unscheduleUpdate(const Node* target) {
  for (Updater& u : updaters_)
    if (u.target == target) u.dead = true;
  if (!ticking_) compact();
}

void Scheduler::unscheduleAllForTarget(const Node* target) {
  for (Timer& t : timers_)
    if (t.target == target) t.dead = true;
  for (Updater& u : updaters_)
    if (u.target == target) u.dead = true;
  if (!ticking_) compact();
}

void Scheduler::pauseTarget(const Node* target) {
  for (Timer& t : timers_)
    if (t.target == target) t.paused = true;
  for (Updater& u : updaters_)
    if (u.target == target) u.paused = true;
}

void Scheduler::resumeTarget(const Node* target) {
  for (Timer& t : timers_)
    if (t.target == target) t.paused = false;
  for (Updater& u : updaters_)
    if (u.target == target) u.paused = false;
}

size_t Scheduler::pendingTimers() const {
  return static_cast<size_t>(
      std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return !t.dead; }));
}

void Scheduler::performInGameThread(std::function<void()> fn) {
  if (!fn) return;
  std::lock_guard<std::mutex> lock(handOverMutex_);
  handedOver_.push_back(std::move(fn));
}

void Scheduler::dropPendingGameThreadWork() {
  std::lock_guard<std::mutex> lock(handOverMutex_);
  handedOver_.clear();
}

void Scheduler::update(double dt) {
  // Swapping the queue out lets the work run unlocked, so a job can hand over another without
  // deadlock; that one waits for the next tick.
  std::vector<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(handOverMutex_);
    work.swap(handedOver_);
  }
  for (auto& fn : work) fn();

  ticking_ = true;
  actions_.update(dt);

  size_t count = updaters_.size();
  // Indexing survives appends that reallocate the vector; updaters added meanwhile lie past count
  // and first run next tick.
  for (size_t i = 0; i < count; ++i) {
    if (updaters_[i].dead || updaters_[i].paused) continue;
    Node* target = updaters_[i].target;
    RefPtr<Node> keep(target);
    target->update(static_cast<float>(dt));
  }

  // Timers scheduled during this tick start counting at the next one.
  count = timers_.size();
  for (size_t i = 0; i < count; ++i) {
    Timer& t = timers_[i];
    if (t.dead || t.paused) continue;
    t.elapsed += dt;
    // The epsilon lets a sum of frame times that rounding left just short of the delay still fire
    // now.
    if (t.elapsed < t.delay - kActionTimeEpsilon) continue;
    // Marked before the call, so inside the callback the key already reads as free and can be
    // scheduled again.
    t.dead = true;
    // Move the call out first: it may schedule more timers (reallocating timers_).
    auto fn = std::move(t.fn);
    auto elapsed = static_cast<float>(t.elapsed);
    RefPtr<Node> keep(t.target);
    fn(elapsed);
  }
  ticking_ = false;
  compact();
}

void Scheduler::compact() {
  timers_.erase(
      std::remove_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.dead; }),
      timers_.end());
  updaters_.erase(
      std::remove_if(updaters_.begin(), updaters_.end(), [](const Updater& u) { return u.dead; }),
      updaters_.end());
}

}  // namespace eng
