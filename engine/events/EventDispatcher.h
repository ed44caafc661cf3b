// Delivers touches and key events to listeners in priority order: fixed-priority listeners below
// zero first, then node listeners from the node drawn on top down to the one drawn first, then
// fixed-priority listeners above zero. Only listeners of nodes in the running scene hear events;
// a node that leaves the scene pauses its listeners, and cleanup removes them. Handlers may add
// or remove listeners and replace the scene while an event is being delivered.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/events/EventListener.h"
#include "engine/events/TouchAreas.h"

namespace eng {

class Node;
class Touch;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class EventDispatcher {
 public:
  EventDispatcher() = default;
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;
  ~EventDispatcher();

  // The listener is retained until removed. A listener can be registered once.
  void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
  // priority must not be 0 (that band is the scene graph's).
  void addEventListenerWithFixedPriority(EventListener* listener, int priority);
  void removeEventListener(EventListener* listener);
  void removeEventListenersForTarget(const Node* node);
  void pauseEventListenersForTarget(const Node* node);
  void resumeEventListenersForTarget(const Node* node);
  size_t listenerCount() const { return listeners_.size(); }

  // The scene whose drawing order decides node priorities (the director sets it).
  void setSceneRoot(Node* root) { root_ = root; }
  // While held, listeners of nodes hear nothing; fixed-priority listeners (host overlays) still
  // do. The director holds them from a scene replacement until the frame that carries it out:
  // the running scene is leaving, and a touch or key that reached it then would act on a screen
  // the child has already left (a second popup over a leaving activity, say). A touch claimed
  // before the hold still finishes its claim, silently.
  void holdNodeListeners(bool held) { nodeListenersHeld_ = held; }
  bool areNodeListenersHeld() const { return nodeListenersHeld_; }

  // Where set, a touch landing beside a target's picture, in the target's grown area
  // (TouchAreas.h), is aimed at the picture's centre before any listener hears it, for all its
  // phases: every hit test of the screens then sees a touch on the picture. The source is asked
  // at each landing, so the areas follow the screen as it is then. Empty: touches are taken
  // where they land.
  using TouchAreaSource = std::function<TouchAreaRequest()>;
  void setTouchAreaSource(TouchAreaSource source) { touchAreaSource_ = std::move(source); }
  // The areas a landing would be measured against now; none without a source.
  std::vector<TouchArea> touchAreas() const;

  void dispatchTouch(TouchPhase phase, Touch* touch);
  void dispatchKey(bool pressed, KeyCode key);

 private:
  std::vector<EventListener*> sortedListeners(EventListener::Kind kind);
  void compact();

  std::vector<EventListener*> listeners_;  // retained; null marks a removed slot
  Node* root_ = nullptr;
  TouchAreaSource touchAreaSource_;
  bool nodeListenersHeld_ = false;
  uint64_t nextOrder_ = 0;
  int dispatching_ = 0;

  // Cache of the listeners in delivery order, valid while nothing in the graph or the listener
  // set has changed.
  struct SortCache {
    uint64_t graphVersion = UINT64_MAX;
    uint64_t listenersVersion = UINT64_MAX;
    const Node* root = nullptr;
    std::vector<EventListener*> touch, keyboard;
  } cache_;
  uint64_t listenersVersion_ = 0;
};

}  // namespace eng
