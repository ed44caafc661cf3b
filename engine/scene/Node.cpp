/*
 * Builds and walks the retained tree of nodes: parents hold their children, transforms are
 * composed on demand, and running state spreads down from a parent that is already running.
 * Attaching goes through a check and then a shared insert, and every removal ends in one detach
 * step that exits, cleans up and releases the child in that order. Actions, scheduled calls and
 * listeners live in managers owned by the shared Director and are keyed by the node, so entering
 * resumes them, exiting pauses them and cleanup removes them. Children are sorted lazily, just
 * before their order is needed for drawing or handed to a caller.
 */
#include "engine/scene/Node.h"

#include <algorithm>

#include "engine/actions/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/Touch.h"

namespace eng {

namespace {
constexpr std::string_view kSceneTag = "scene";
}  // namespace

uint64_t Node::graphVersion_ = 0;
// One counter for all nodes, incremented before use: the first number given is 1, and 0 means the
// node has never been attached or given a new z-order.
uint64_t Node::nextOrderOfArrival_ = 0;

std::string nodeDescription(const Node* node) {
  if (!node) return "null";
  std::string s(node->className());
  if (node->getName().empty())
    s += " (unnamed)";
  else
    s += " \"" + node->getName() + '"';
  if (std::string_view picture = node->textureName(); !picture.empty())
    s.append(" (").append(picture).append(")");
  return s;
}

Node* Node::create() {
  return makeAutoreleased<Node>();
}

Node::Node() = default;

Node::~Node() {
  // A node that never joined a tree may still have actions, calls or listeners registered:
  // forget them so no manager keeps a dangling pointer.
  Director& d = Director::shared();
  d.getActionManager().removeAllActionsFromTarget(this);
  d.getScheduler().unscheduleAllForTarget(this);
  d.getEventDispatcher().removeEventListenersForTarget(this);
  // Children are released, not cleaned up: a node being destroyed has already left the tree, so
  // its subtree was cleaned up then.
  for (Node* child : children_) {
    // Someone else may still hold the child after this release, so its pointer back to the dying
    // parent must be cleared first.
    child->parent_ = nullptr;
    child->release();
  }
}

void Node::setPosition(Vec2 p) {
  position_ = p;
}

void Node::setAnchorPoint(Vec2 a) {
  anchor_ = a;
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) {
  ignoreAnchorForPosition_ = ignore;
}

// The hook runs after the new size is stored, and also when the size is unchanged.
void Node::setContentSize(Size s) {
  contentSize_ = s;
  onContentSizeChanged();
}

void Node::setScale(float sx, float sy) {
  scaleX_ = sx;
  scaleY_ = sy;
}

void Node::setRotation(float degrees) {
  rotation3D_.z = degrees;
}

void Node::setRotation3D(Vec3 degrees) {
  rotation3D_ = degrees;
}

void Node::setSkewX(float degrees) {
  skewX_ = degrees;
}
void Node::setSkewY(float degrees) {
  skewY_ = degrees;
}

// ---- Tree ---------------------------------------------------------------------------------

void Node::addChild(Node* child) {
  addChild(child, 0);
}

void Node::addChild(Node* child, int localZOrder) {
  if (!acceptsChild(child)) return;
  insertChild(child, localZOrder);
}

// The name is set only once the child is accepted, so a refused child keeps the name it had.
void Node::addChild(Node* child, int localZOrder, std::string name) {
  if (!acceptsChild(child)) return;
  child->setName(std::move(name));
  insertChild(child, localZOrder);
}

bool Node::acceptsChild(const Node* child) const {
  std::string why;
  if (!child)
    why = "null child";
  else if (child == this)
    why = "a node cannot be its own child";
  else if (child->parent_ == this)
    why = nodeDescription(child) + " is already its child";
  else if (child->parent_)
    why = nodeDescription(child) + " already has a parent, " + nodeDescription(child->parent_);
  else
    return true;
  warnOnce(kSceneTag, "Node::addChild refused on " + nodeDescription(this) + ": " + why);
  return false;
}

// The child is retained, linked and listed before onEnter runs, so that its onEnter sees a
// complete tree and may even remove the child again. Under a parent that is not running, onEnter
// waits until the parent's own onEnter.
void Node::insertChild(Node* child, int z) {
  child->retain();
  child->parent_ = this;
  child->localZ_ = z;
  child->orderOfArrival_ = ++nextOrderOfArrival_;
  children_.push_back(child);
  childrenNeedSort_ = true;
  ++graphVersion_;
  if (running_) child->onEnter();
}

// The caller has already taken the child out of children_. The parent link stays set through
// onExit and cleanup, so overrides can still reach the parent. The release comes last because it
// may destroy the child.
void Node::detachChild(Node* child, bool cleanup) {
  if (child->running_) child->onExit();
  if (cleanup) child->cleanup();
  child->parent_ = nullptr;
  ++graphVersion_;
  child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  // Erased before detaching: the call-backs run by detachChild may change children_, which would
  // invalidate the iterator. Erasing keeps the order of the rest, so no new sort is needed.
  children_.erase(it);
  detachChild(child, cleanup);
}

void Node::removeFromParent(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

// Emptying the list first means call-backs run during the loop see a parent without children, and
// a child they add goes into the new list and stays.
void Node::removeAllChildren(bool cleanup) {
  std::vector<Node*> old;
  old.swap(children_);
  for (Node* child : old) detachChild(child, cleanup);
}

const std::vector<Node*>& Node::getChildren() const {
  sortChildrenIfNeeded();
  return children_;
}

// Example: children (z 0, arrival 5), (z 0, arrival 7) and (z -1, arrival 9) end up in the order
// 9, 5, 7.
void Node::sortChildrenIfNeeded() const {
  if (!childrenNeedSort_) return;
  std::stable_sort(children_.begin(), children_.end(), [](const Node* a, const Node* b) {
    if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
    return a->orderOfArrival_ < b->orderOfArrival_;
  });
  childrenNeedSort_ = false;
}

// Searches direct children only, in their stored order, without sorting first; with duplicate
// names the result can therefore depend on whether a sort has happened since the last change.
Node* Node::getChildByName(std::string_view name) const {
  for (Node* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

Node* Node::getChildByTag(int tag) const {
  for (Node* c : children_)
    if (c->tag_ == tag) return c;
  return nullptr;
}

void Node::setLocalZOrder(int z) {
  // Setting the same z again is no new arrival: the node keeps its place among its equals.
  if (z == localZ_) return;
  localZ_ = z;
  // A node given a new z-order arrives anew: among equal z-orders, the one set last draws on top
  // (the book relies on this to stack its turned pages).
  orderOfArrival_ = ++nextOrderOfArrival_;
  if (parent_) parent_->childrenNeedSort_ = true;
  ++graphVersion_;
}

// ---- Geometry -----------------------------------------------------------------------------

Mat4 Node::getNodeToParentTransform() const {
  // The rightmost factor acts on a point first: anchor shift, skew, scale, rotation about x, y,
  // then z, and last the position. Example: content 100 x 50, anchor (0.5, 0.5), scale 2, position
  // (200, 100): corner (0, 0) goes to (-50, -25), then (-100, -50), then (100, 50).
  Vec2 ap = getAnchorPointInPoints();
  float x = position_.x, y = position_.y;
  if (ignoreAnchorForPosition_) {
    x += ap.x;
    y += ap.y;
  }
  Mat4 m = Mat4::translation(x, y, 0);
  // Negated because positive degrees turn clockwise here, while the mathematical sense is
  // counter-clockwise. Parts with no effect are skipped to save matrix products.
  if (rotation3D_.z != 0) m = m * Mat4::rotationZ(-degToRad(rotation3D_.z));
  if (rotation3D_.y != 0) m = m * Mat4::rotationY(degToRad(rotation3D_.y));
  if (rotation3D_.x != 0) m = m * Mat4::rotationX(degToRad(rotation3D_.x));
  if (scaleX_ != 1 || scaleY_ != 1) m = m * Mat4::scale(scaleX_, scaleY_, 1);
  if (skewX_ != 0 || skewY_ != 0) {
    Mat4 k;
    k.at(0, 1) = std::tan(degToRad(skewX_));
    k.at(1, 0) = std::tan(degToRad(skewY_));
    m = m * k;
  }
  if (ap.x != 0 || ap.y != 0) m = m * Mat4::translation(-ap.x, -ap.y, 0);
  return m;
}

Mat4 Node::getNodeToWorldTransform() const {
  Mat4 m = getNodeToParentTransform();
  // Each ancestor is multiplied on the left, so the node's own transform acts first and the root's
  // last. Nothing is cached; the cost grows with depth.
  for (const Node* p = parent_; p; p = p->parent_) m = p->getNodeToParentTransform() * m;
  return m;
}

Rect Node::getBoundingBox() const {
  Rect content(0, 0, contentSize_.width, contentSize_.height);
  return getNodeToParentAffine().applyToRect(content);
}

Rect Node::getWorldBoundingBox() const {
  Rect content(0, 0, contentSize_.width, contentSize_.height);
  return getNodeToWorldTransform().toAffine().applyToRect(content);
}

Vec2 Node::convertToNodeSpace(Vec2 world) const {
  Mat4 inv;
  // A transform that cannot be inverted, such as one with a scale of 0, gives (0, 0), which a
  // caller cannot tell from a real hit on the origin.
  if (!getNodeToWorldTransform().inverse(inv)) return {0, 0};
  Vec3 p = inv.transformPoint({world.x, world.y, 0});
  return {p.x, p.y};
}

Vec2 Node::convertToWorldSpace(Vec2 local) const {
  Vec3 p = getNodeToWorldTransform().transformPoint({local.x, local.y, 0});
  return {p.x, p.y};
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
  return convertToNodeSpace(touch->getLocation());
}

// ---- Actions and scheduling -----------------------------------------------------------------

Action* Node::runAction(Action* action) {
  if (!action) {
    warnOnce(kSceneTag, "Node::runAction refused on " + nodeDescription(this) + ": null action");
    return nullptr;
  }
  // Added paused when the node is not running yet; onEnter resumes it.
  Director::shared().getActionManager().addAction(action, this, !running_);
  return action;
}

void Node::stopAllActions() {
  Director::shared().getActionManager().removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
  Director::shared().getActionManager().removeAction(action);
}

size_t Node::getNumberOfRunningActions() const {
  return Director::shared().getActionManager().numberOfRunningActionsInTarget(this);
}

void Node::scheduleOnce(std::function<void(float)> fn, float delay, std::string key) {
  if (!fn)
    warnOnce(kSceneTag, "Node::scheduleOnce refused on " + nodeDescription(this) +
                            ": no function for \"" + key + '"');
  Director::shared().getScheduler().scheduleOnce(this, std::move(fn), delay, std::move(key),
                                                 !running_);
}

void Node::unschedule(const std::string& key) {
  Director::shared().getScheduler().unschedule(this, key);
}

bool Node::isScheduled(const std::string& key) const {
  return Director::shared().getScheduler().isScheduled(this, key);
}

void Node::scheduleUpdate() {
  Director::shared().getScheduler().scheduleUpdate(this, !running_);
}

void Node::unscheduleUpdate() {
  Director::shared().getScheduler().unscheduleUpdate(this);
}

void Node::update(float) {}

void Node::unscheduleAllCallbacks() {
  Director::shared().getScheduler().unscheduleAllForTarget(this);
}

// ---- Life cycle -----------------------------------------------------------------------------

void Node::onEnter() {
  // Set before anything else, so a child added from a call-back below is entered at once by
  // insertChild.
  running_ = true;
  Director& d = Director::shared();
  d.getActionManager().resumeTarget(this);
  d.getScheduler().resumeTarget(this);
  d.getEventDispatcher().resumeEventListenersForTarget(this);
  // Copy: a child's onEnter may add or remove siblings.
  std::vector<Node*> kids = children_;
  for (Node* c : kids) {
    RefPtr<Node> keep(c);
    // A child may have been moved away, or already entered, by a sibling's onEnter; the checks
    // skip it. The RefPtr keeps the child alive should its own onEnter remove it.
    if (c->parent_ == this && !c->running_) c->onEnter();
  }
}

// The reverse of onEnter: children exit first, while this node still counts as running, and its
// own actions, calls and listeners pause after theirs.
void Node::onExit() {
  std::vector<Node*> kids = children_;
  for (Node* c : kids) {
    RefPtr<Node> keep(c);
    if (c->parent_ == this && c->running_) c->onExit();
  }
  Director& d = Director::shared();
  d.getActionManager().pauseTarget(this);
  d.getScheduler().pauseTarget(this);
  d.getEventDispatcher().pauseEventListenersForTarget(this);
  running_ = false;
}

// Leaves the running state and the tree links alone; detachChild calls onExit before it and
// unlinks after it.
void Node::cleanup() {
  Director& d = Director::shared();
  d.getActionManager().removeAllActionsFromTarget(this);
  d.getScheduler().unscheduleAllForTarget(this);
  d.getEventDispatcher().removeEventListenersForTarget(this);
  std::vector<Node*> kids = children_;
  for (Node* c : kids) {
    RefPtr<Node> keep(c);
    c->cleanup();
  }
}

// ---- Drawing --------------------------------------------------------------------------------

void Node::visit(RenderContext& ctx, const Mat4& parentTransform, bool parentDirty) {
  // Hiding a node hides its whole subtree, since the children are reached only from here.
  if (!visible_) return;
  Mat4 world = parentTransform * getNodeToParentTransform();
  sortChildrenIfNeeded();
  // Both loops share i, which relies on the sort above: with z-orders -1, 0 and 3, the first loop
  // stops at i = 1, the node draws itself, and the second loop visits the other two on top.
  size_t i = 0;
  for (; i < children_.size() && children_[i]->localZ_ < 0; ++i)
    children_[i]->visit(ctx, world, parentDirty);
  draw(ctx, world);
  for (; i < children_.size(); ++i) children_[i]->visit(ctx, world, parentDirty);
}

void Node::draw(RenderContext&, const Mat4&) {}

}  // namespace eng
