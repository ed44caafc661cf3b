// Per-frame updates and one-shot timed calls of nodes. The director ticks it once per frame
// while not paused; each tick first steps the action manager, then the per-frame updates, then
// the timers. Targets are raw pointers: a node unschedules everything when it is cleaned up or
// destroyed (Node), so the scheduler never calls a node that has gone.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace eng {

class ActionManager;
class Node;

class Scheduler {
 public:
  explicit Scheduler(ActionManager& actions) : actions_(actions) {}
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Calls fn(elapsed) once, in the first tick at which `delay` seconds of unpaused ticking have
  // passed since now. The same key on the same target replaces the pending call.
  void scheduleOnce(Node* target, std::function<void(float)> fn, double delay, std::string key,
                    bool paused);
  void unschedule(const Node* target, const std::string& key);
  bool isScheduled(const Node* target, const std::string& key) const;
  void scheduleUpdate(Node* target, bool paused);
  void unscheduleUpdate(const Node* target);
  void unscheduleAllForTarget(const Node* target);
  void pauseTarget(const Node* target);
  void resumeTarget(const Node* target);
  size_t pendingTimers() const;

  // Hands work from another thread (a finished picture save) to the game thread: it runs at the
  // start of the next tick, in the order handed over. Safe to call from any thread.
  void performInGameThread(std::function<void()> fn);
  // Drops work that was handed over but has not run (for a fresh start).
  void dropPendingGameThreadWork();

  void update(double dt);

 private:
  struct Timer {
    Node* target;
    std::string key;
    std::function<void(float)> fn;
    double delay;
    double elapsed;
    bool paused;
    bool dead;
  };
  struct Updater {
    Node* target;
    bool paused;
    bool dead;
  };
  void compact();

  ActionManager& actions_;
  std::vector<Timer> timers_;
  std::vector<Updater> updaters_;
  bool ticking_ = false;
  std::mutex handOverMutex_;
  std::vector<std::function<void()>> handedOver_;
};

}  // namespace eng
