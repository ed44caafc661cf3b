// Runs every node's actions. The director steps it once per frame (while not paused). Actions
// added during a step start being stepped in the next frame, so an action started at time t
// always ends at t + duration.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

class Action;
class Node;

class ActionManager {
 public:
  ActionManager() = default;
  ActionManager(const ActionManager&) = delete;
  ActionManager& operator=(const ActionManager&) = delete;
  ~ActionManager();

  // Retains the action and starts it on the target. A paused target's actions wait.
  void addAction(Action* action, Node* target, bool paused);
  // Stops (Action::stop) and releases; safe from inside a running action's call-back.
  void removeAction(Action* action);
  void removeAllActionsFromTarget(const Node* target);
  void pauseTarget(const Node* target);
  void resumeTarget(const Node* target);
  size_t numberOfRunningActionsInTarget(const Node* target) const;
  size_t numberOfTargets() const { return targets_.size(); }

  void update(double dt);

 private:
  struct Entry {
    Node* target = nullptr;
    std::vector<Action*> actions;  // retained; null marks a removed slot
    bool paused = false;
  };
  Entry* find(const Node* target);
  const Entry* find(const Node* target) const;
  void compact();

  // Entries in order of first use, so every run steps targets in the same order.
  std::vector<Entry*> order_;
  std::unordered_map<const Node*, Entry*> targets_;
  bool updating_ = false;
};

}  // namespace eng
