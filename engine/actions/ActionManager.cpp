/*
 * Keeps one entry per target, found through a map and stepped in the order of a vector, with a
 * reference held on the actions in it. Removing an action only nulls its slot; compact() closes
 * the gaps and frees entries left empty, and a removal made during update() leaves that to the end
 * of the run. Call-backs can therefore add and remove actions in mid-step without shifting the
 * indices in use.
 */
#include "engine/actions/ActionManager.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace eng {

ActionManager::~ActionManager() {
  for (Entry* e : order_) {
    for (Action* a : e->actions)
      if (a) a->release();
    delete e;
  }
}

ActionManager::Entry* ActionManager::find(const Node* target) {
  auto it = targets_.find(target);
  return it == targets_.end() ? nullptr : it->second;
}

const ActionManager::Entry* ActionManager::find(const Node* target) const {
  auto it = targets_.find(target);
  return it == targets_.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (!action || !target) {
    warnOnce("actions", !action ? "ActionManager::addAction refused on " + nodeDescription(target) +
                                      ": null action"
                                : std::string("ActionManager::addAction refused: null target"));
    return;
  }
  Entry* e = find(target);
  // The paused argument counts only for a target without an entry; an existing entry keeps its own
  // state.
  if (!e) {
    e = new Entry;
    e->target = target;
    e->paused = paused;
    targets_[target] = e;
    order_.push_back(e);
  }
  action->retain();
  e->actions.push_back(action);
  action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
  if (!action) return;
  // The search goes through the action's own target, so a stopped action finds no entry, and a
  // part inside a Sequence or Spawn matches no slot and is left alone.
  Entry* e = find(action->getTarget());
  if (!e) return;
  for (Action*& slot : e->actions) {
    if (slot == action) {
      slot = nullptr;
      action->stop();
      action->release();
      break;
    }
  }
  if (!updating_) compact();
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
  Entry* e = find(target);
  if (!e) return;
  for (Action*& slot : e->actions) {
    if (!slot) continue;
    Action* a = slot;
    slot = nullptr;
    a->stop();
    a->release();
  }
  if (!updating_) compact();
}

void ActionManager::pauseTarget(const Node* target) {
  if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(const Node* target) {
  if (Entry* e = find(target)) e->paused = false;
}

size_t ActionManager::numberOfRunningActionsInTarget(const Node* target) const {
  const Entry* e = find(target);
  if (!e) return 0;
  return static_cast<size_t>(std::count_if(e->actions.begin(), e->actions.end(),
                                           [](const Action* a) { return a != nullptr; }));
}

void ActionManager::update(double dt) {
  updating_ = true;
  // Both counts are taken before their loops, so what a call-back adds waits for the next frame.
  // Indices stay valid when the vectors grow.
  size_t targetCount = order_.size();
  for (size_t i = 0; i < targetCount; ++i) {
    Entry* e = order_[i];
    if (e->paused) continue;
    size_t count = e->actions.size();
    for (size_t j = 0; j < count; ++j) {
      Action* a = e->actions[j];
      if (!a) continue;
      // A removal inside the step drops the manager's reference; this one keeps the action alive
      // until the checks below are over.
      RefPtr<Action> keep(a);
      a->step(dt);
      // The step may have removed it (a call-back stopping its own node's actions).
      if (e->actions[j] == a && a->isDone()) {
        e->actions[j] = nullptr;
        a->stop();
        a->release();
      }
      if (e->paused) break;
    }
  }
  updating_ = false;
  compact();
}

void ActionManager::compact() {
  for (Entry* e : order_)
    e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
  // A partition keeps the empty entries' pointers intact at the tail, where they can still be
  // deleted; being stable, it preserves the stepping order.
  auto firstEmpty = std::stable_partition(order_.begin(), order_.end(),
                                          [](const Entry* e) { return !e->actions.empty(); });
  for (auto it = firstEmpty; it != order_.end(); ++it) {
    targets_.erase((*it)->target);
    delete *it;
  }
  order_.erase(firstEmpty, order_.end());
}

}  // namespace eng
