/*
 * Holds the registered listeners and passes touches and keys to them one after another: negative
 * fixed priorities first, then listeners on nodes from the topmost drawn down, then positive
 * priorities. That order is cached and rebuilt when the node graph, the set of listeners or the
 * root changes. Each dispatch walks its own retained copy, so handlers may add or remove
 * listeners; emptied slots are cleared out once the outermost dispatch is over. After its
 * beginning, a touch goes only to the listeners that claimed it.
 */
#include "engine/events/EventDispatcher.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/events/Touch.h"
#include "engine/scene/Node.h"

namespace eng {
namespace {
constexpr std::string_view kEventsTag = "events";
}  // namespace

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
  return makeAutoreleased<EventListenerTouchOneByOne>();
}

EventListenerKeyboard* EventListenerKeyboard::create() {
  return makeAutoreleased<EventListenerKeyboard>();
}

// Gives back the reference taken at registration; slots emptied by a removal are null.
EventDispatcher::~EventDispatcher() {
  for (EventListener* l : listeners_)
    if (l) l->release();
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* l, Node* node) {
  if (!l || !node || l->registered_) {
    warnOnce(kEventsTag, "EventDispatcher::addEventListenerWithSceneGraphPriority refused for " +
                             nodeDescription(node) + ": " +
                             (!l      ? "null listener"
                              : !node ? "null node"
                                      : "listener already registered"));
    return;
  }
  // This reference is held as long as the listener has a slot, and is released on removal or in
  // the destructor.
  l->retain();
  l->registered_ = true;
  l->target_ = node;
  l->fixedPriority_ = 0;
  // On a node that is not running the listener starts out paused and hears nothing until
  // resumeEventListenersForTarget is called for that node.
  l->paused_ = !node->isRunning();
  l->order_ = ++nextOrder_;
  listeners_.push_back(l);
  // Marks the cached order as stale, so the next sortedListeners call rebuilds it.
  ++listenersVersion_;
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* l, int priority) {
  if (!l || l->registered_ || priority == 0) {
    warnOnce(kEventsTag, "EventDispatcher::addEventListenerWithFixedPriority refused at priority " +
                             std::to_string(priority) + ": " +
                             (!l               ? "null listener"
                              : l->registered_ ? "listener already registered"
                                               : "priority 0 is the scene graph's"));
    return;
  }
  l->retain();
  l->registered_ = true;
  // A null target is what marks a fixed-priority listener, both when sorting and when node
  // listeners are held back.
  l->target_ = nullptr;
  l->fixedPriority_ = priority;
  l->paused_ = false;
  l->order_ = ++nextOrder_;
  listeners_.push_back(l);
  ++listenersVersion_;
}

void EventDispatcher::removeEventListener(EventListener* l) {
  if (!l) return;
  for (EventListener*& slot : listeners_) {
    if (slot != l) continue;
    slot = nullptr;
    // A dispatch under way may still hold this listener in its copy; it tests this flag and passes
    // over it.
    l->registered_ = false;
    l->target_ = nullptr;
    // Comes after the last write to the listener, since this may be the final reference.
    l->release();
    ++listenersVersion_;
    break;
  }
  if (!dispatching_) compact();
}

// node serves only for comparison. It must not be null, because fixed-priority listeners have a
// null target and would all match.
void EventDispatcher::removeEventListenersForTarget(const Node* node) {
  bool removed = false;
  for (EventListener*& slot : listeners_) {
    if (!slot || slot->target_ != node) continue;
    EventListener* l = slot;
    slot = nullptr;
    l->registered_ = false;
    l->target_ = nullptr;
    l->release();
    removed = true;
  }
  if (removed) ++listenersVersion_;
  if (!dispatching_) compact();
}

// Pausing leaves the cached order valid, so the version stays as it is; the flag is read when an
// event is delivered.
void EventDispatcher::pauseEventListenersForTarget(const Node* node) {
  for (EventListener* l : listeners_)
    if (l && l->target_ == node) l->paused_ = true;
}

void EventDispatcher::resumeEventListenersForTarget(const Node* node) {
  for (EventListener* l : listeners_)
    if (l && l->target_ == node) l->paused_ = false;
}

void EventDispatcher::compact() {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), nullptr), listeners_.end());
}

namespace {

// Numbers the nodes of a tree in drawing order (the same walk as Node::visit).
void numberInDrawingOrder(const Node* node, std::unordered_map<const Node*, size_t>& index,
                          size_t& next) {
  const auto& kids = node->getChildren();
  size_t i = 0;
  // Relies on the children being sorted by z: the walk stops at the first one that is not
  // negative. A node with children at z -1 and z 0 gives the first child 0, itself 1 and the
  // second child 2.
  for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i)
    numberInDrawingOrder(kids[i], index, next);
  index[node] = next++;
  for (; i < kids.size(); ++i) numberInDrawingOrder(kids[i], index, next);
}

}  // namespace

// Returns a copy of the cached list, so a rebuild during a nested dispatch does not disturb the
// caller. The pointers in it are not retained; the callers do that themselves.
std::vector<EventListener*> EventDispatcher::sortedListeners(EventListener::Kind kind) {
  if (cache_.graphVersion != Node::graphVersion() || cache_.listenersVersion != listenersVersion_ ||
      cache_.root != root_) {
    std::unordered_map<const Node*, size_t> drawIndex;
    size_t next = 0;
    // Without a root no node gets a number, and only fixed-priority listeners are left in the
    // order.
    if (root_) numberInDrawingOrder(root_, drawIndex, next);

    struct Keyed {
      EventListener* l;
      int band;        // 0: fixed < 0, 1: scene graph, 2: fixed > 0
      long long rank;  // within the band
    };
    std::vector<Keyed> keyed;
    for (EventListener* l : listeners_) {
      if (!l) continue;
      if (l->target_) {
        auto it = drawIndex.find(l->target_);
        if (it == drawIndex.end()) continue;  // not in the running scene
        // Negated so that what is drawn last hears first: draw index 7 gives rank -7, ahead of
        // index 2 with rank -2.
        keyed.push_back({l, 1, -static_cast<long long>(it->second)});
      } else {
        // Lower priorities come first within each band: -5 before -1, and 3 before 10. Equal
        // priorities fall to the later registration, by the order_ test below.
        keyed.push_back({l, l->fixedPriority_ < 0 ? 0 : 2, l->fixedPriority_});
      }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      if (a.band != b.band) return a.band < b.band;
      if (a.rank != b.rank) return a.rank < b.rank;
      // Two listeners on one node: the later registration hears first, like a later sibling.
      return a.l->order_ > b.l->order_;
    });
    // Both kinds are refilled together because they share one set of version marks.
    cache_.touch.clear();
    cache_.keyboard.clear();
    for (const Keyed& k : keyed)
      (k.l->getKind() == EventListener::Kind::TouchOneByOne ? cache_.touch : cache_.keyboard)
          .push_back(k.l);
    cache_.graphVersion = Node::graphVersion();
    cache_.listenersVersion = listenersVersion_;
    cache_.root = root_;
  }
  return kind == EventListener::Kind::TouchOneByOne ? cache_.touch : cache_.keyboard;
}

std::vector<TouchArea> EventDispatcher::touchAreas() const {
  if (!touchAreaSource_) return {};
  return layOutTouchAreas(touchAreaSource_());
}

void EventDispatcher::dispatchTouch(TouchPhase phase, Touch* touch) {
  if (!touch) {
    warnOnce(kEventsTag, "EventDispatcher::dispatchTouch refused: null touch");
    return;
  }
  // Keeps the touch alive to the end, even if a handler leads to its owner letting go of it.
  RefPtr<Touch> keepTouch(touch);
  if (phase == TouchPhase::Began && touchAreaSource_) {
    const std::vector<TouchArea> areas = touchAreas();
    const Vec2 p = touch->getLocation();
    // A touch that lands in an area but beside its picture is moved to the picture's centre: with
    // its lower corner at (100, 50) and a size of 40 by 20, to (120, 60). Touches on the picture,
    // or in no area, keep their place.
    if (const TouchArea* a = touchAreaAt(areas, p); a && !a->picture.containsPoint(p))
      touch->aimAt({a->picture.minX() + a->picture.size.width / 2,
                    a->picture.minY() + a->picture.size.height / 2});
  }
  // Retained, so that a listener removed by a handler still exists when its turn comes. One added
  // meanwhile is not in this copy and waits for the next event.
  std::vector<RefPtr<EventListener>> order;
  for (EventListener* l : sortedListeners(EventListener::Kind::TouchOneByOne))
    order.emplace_back(l);
  // A count, not a flag, because a handler may dispatch another event; only the outermost call may
  // compact the list.
  ++dispatching_;
  Event event(Event::Type::Touch);
  const int id = touch->getId();
  for (const RefPtr<EventListener>& ref : order) {
    auto* l = static_cast<EventListenerTouchOneByOne*>(ref.get());
    if (!l->registered_) continue;
    auto claim = std::find(l->claimed_.begin(), l->claimed_.end(), id);
    bool claimed = claim != l->claimed_.end();
    // While node listeners are held, their handlers are not called, but an ended or cancelled
    // touch still loses its claim, so that the id does not look claimed later.
    if (nodeListenersHeld_ && l->target_) {
      if (claimed && phase != TouchPhase::Began && phase != TouchPhase::Moved)
        l->claimed_.erase(claim);
      continue;
    }
    bool swallowNow = false;
    if (phase == TouchPhase::Began) {
      if (l->paused_ || !l->enabled_ || !l->onTouchBegan) continue;
      if (l->onTouchBegan(touch, &event)) {
        // No claim is recorded for a listener that removed itself in its handler, nor a second one
        // for an id it already holds.
        if (!claimed && l->registered_) l->claimed_.push_back(id);
        // A layer that took the touch and closed itself in doing so (a gate answered) still
        // keeps it from what lies below: the touch was its.
        swallowNow = l->swallow_;
      }
    } else {
      if (!claimed) continue;
      // A claimed touch is finished even by a paused listener, so its claim never goes stale.
      if (phase != TouchPhase::Moved) l->claimed_.erase(claim);
      if (!l->paused_ && l->enabled_) {
        const auto& handler = phase == TouchPhase::Moved   ? l->onTouchMoved
                              : phase == TouchPhase::Ended ? l->onTouchEnded
                                                           : l->onTouchCancelled;
        // For an end or a cancel the claim is already gone here, so a nested dispatch from the
        // handler does not find it.
        if (handler) handler(touch, &event);
      }
      // Applies to a paused or disabled listener too: a touch it claimed and swallows does not
      // reach the ones below.
      swallowNow = l->swallow_;
    }
    if (swallowNow || event.isStopped()) break;
  }
  --dispatching_;
  if (!dispatching_) compact();
}

// Keys have no claims: a release goes to whoever listens at that moment, whether or not it heard
// the press.
void EventDispatcher::dispatchKey(bool pressed, KeyCode key) {
  std::vector<RefPtr<EventListener>> order;
  for (EventListener* l : sortedListeners(EventListener::Kind::Keyboard)) order.emplace_back(l);
  ++dispatching_;
  Event event(Event::Type::Keyboard);
  for (const RefPtr<EventListener>& ref : order) {
    auto* l = static_cast<EventListenerKeyboard*>(ref.get());
    // Tested at each listener's turn and not when the copy is made, because an earlier handler may
    // have removed, paused or disabled it.
    if (!l->registered_ || l->paused_ || !l->enabled_) continue;
    if (nodeListenersHeld_ && l->target_) continue;
    const auto& handler = pressed ? l->onKeyPressed : l->onKeyReleased;
    if (handler) handler(key, &event);
    // Handling a key does not keep it from the listeners that follow; only stopping the event
    // does.
    if (event.isStopped()) break;
  }
  --dispatching_;
  if (!dispatching_) compact();
}

}  // namespace eng
