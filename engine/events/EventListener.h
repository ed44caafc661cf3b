// Listeners for the two kinds of input the game takes: one finger at a time, and key releases.
// A listener belongs to a node (scene-graph priority: what is drawn on top hears first) or has a
// fixed priority (lower numbers first; hosts use it for overlays drawn over the game).
#pragma once

#include <functional>
#include <vector>

#include "engine/base/Ref.h"

namespace eng {

class Node;
class Touch;

// Carried to handlers; a handler may stop it from reaching listeners further down.
class Event {
 public:
  enum class Type { Touch, Keyboard };
  explicit Event(Type type) : type_(type) {}
  Type getType() const { return type_; }
  void stopPropagation() { stopped_ = true; }
  bool isStopped() const { return stopped_; }

 private:
  Type type_;
  bool stopped_ = false;
};

enum class KeyCode {
  Unknown,
  Back,  // Android's back key
  Escape,
  Backspace,
  Enter,
  Space,
  Menu,
};

class EventListener : public Ref {
 public:
  enum class Kind { TouchOneByOne, Keyboard };
  Kind getKind() const { return kind_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }
  Node* getTarget() const { return target_; }

 protected:
  explicit EventListener(Kind kind) : kind_(kind) {}

 private:
  friend class EventDispatcher;
  Kind kind_;
  bool enabled_ = true;
  bool paused_ = false;
  bool registered_ = false;
  Node* target_ = nullptr;  // null for fixed-priority listeners
  int fixedPriority_ = 0;
  uint64_t order_ = 0;  // order of registration, for ties
};

class EventListenerTouchOneByOne : public EventListener {
 public:
  static EventListenerTouchOneByOne* create();

  // began answers whether the listener claims the touch; only claimed touches bring moved,
  // ended and cancelled. A swallowing listener that claims a touch keeps it from the listeners
  // below it.
  std::function<bool(Touch*, Event*)> onTouchBegan;
  std::function<void(Touch*, Event*)> onTouchMoved;
  std::function<void(Touch*, Event*)> onTouchEnded;
  std::function<void(Touch*, Event*)> onTouchCancelled;

  void setSwallowTouches(bool swallow) { swallow_ = swallow; }
  bool isSwallowTouches() const { return swallow_; }

 private:
  ENG_FACTORY_ACCESS;
  friend class EventDispatcher;
  EventListenerTouchOneByOne() : EventListener(Kind::TouchOneByOne) {}
  bool swallow_ = false;
  std::vector<int> claimed_;  // ids of the touches this listener claimed
};

class EventListenerKeyboard : public EventListener {
 public:
  static EventListenerKeyboard* create();
  std::function<void(KeyCode, Event*)> onKeyPressed;
  std::function<void(KeyCode, Event*)> onKeyReleased;

 private:
  ENG_FACTORY_ACCESS;
  EventListenerKeyboard() : EventListener(Kind::Keyboard) {}
};

}  // namespace eng
