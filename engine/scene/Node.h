// Node: the element of the scene graph. Holds a 2D transform (plus a 3D rotation for tilts and
// page swings), colour and opacity, visibility, a local z-order, a tag and a name, and its
// children, which it retains. Nodes are reference counted (engine/base/Ref.h): make them with a
// factory (create()), which hands them to the autorelease pool; adding a node to a parent keeps it.
//
// Conventions the game relies on:
// - Rotation is in degrees and positive turns clockwise on screen.
// - The bounding box is the axis-aligned box, in the parent's space, of the content rectangle
//   (0, 0, width, height) transformed by the node's transform; it follows scale, rotation and skew.
// - Children draw in order of local z-order; equal z-orders keep their order of arrival, and a
//   node whose z-order changes arrives anew (it draws above its new equals). Children with
//   negative z draw before their parent, the others after it.
// - Taking a node out of the tree (removeFromParent, removeChild, or its scene being replaced)
//   stops its actions, its scheduled calls and its event listeners, recursively, so no call-back
//   ever reaches a node that has left.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace eng {

class Action;
class Touch;
class RenderContext;

class Node : public Ref {
 public:
  static Node* create();

  // The dynamic class name, shown by the automation driver's dump.
  virtual std::string_view className() const { return "Node"; }
  // The file name of the picture the node currently shows, or empty for none.
  virtual std::string_view textureName() const { return {}; }

  // ---- Transform --------------------------------------------------------------------------
  void setPosition(Vec2 p);
  void setPosition(float x, float y) { setPosition({x, y}); }
  Vec2 getPosition() const { return position_; }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }
  void setPositionX(float x) { setPosition({x, position_.y}); }
  void setPositionY(float y) { setPosition({position_.x, y}); }

  // Normalised: (0, 0) is the bottom left of the content, (1, 1) the top right.
  void setAnchorPoint(Vec2 a);
  Vec2 getAnchorPoint() const { return anchor_; }
  Vec2 getAnchorPointInPoints() const {
    return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
  }
  // A node that ignores its anchor point for its position places its bottom-left corner at its
  // position; the anchor point stays the pivot of scaling and rotation. Layers and scenes do this.
  void setIgnoreAnchorPointForPosition(bool ignore);
  bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorForPosition_; }

  virtual void setContentSize(Size s);
  Size getContentSize() const { return contentSize_; }

  void setScale(float s) { setScale(s, s); }
  void setScale(float sx, float sy);
  void setScaleX(float sx) { setScale(sx, scaleY_); }
  void setScaleY(float sy) { setScale(scaleX_, sy); }
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  // The uniform scale; meaningful when x and y agree (returns the x scale).
  float getScale() const { return scaleX_; }

  // Degrees, clockwise positive: the turn in the screen plane (the z part of the 3D rotation).
  void setRotation(float degrees);
  float getRotation() const { return rotation3D_.z; }
  // Degrees about the x, y and z axes; z is the same value as getRotation().
  void setRotation3D(Vec3 degrees);
  Vec3 getRotation3D() const { return rotation3D_; }

  void setSkewX(float degrees);
  void setSkewY(float degrees);
  float getSkewX() const { return skewX_; }
  float getSkewY() const { return skewY_; }

  // ---- Appearance -------------------------------------------------------------------------
  virtual void setOpacity(uint8_t opacity) { opacity_ = opacity; }
  uint8_t getOpacity() const { return opacity_; }
  virtual void setColor(Color3B c) { color_ = c; }
  Color3B getColor() const { return color_; }
  void setVisible(bool v) { visible_ = v; }
  bool isVisible() const { return visible_; }

  // ---- Identity ---------------------------------------------------------------------------
  void setTag(int tag) { tag_ = tag; }
  int getTag() const { return tag_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& getName() const { return name_; }

  // ---- Tree -------------------------------------------------------------------------------
  void addChild(Node* child);
  void addChild(Node* child, int localZOrder);
  void addChild(Node* child, int localZOrder, std::string name);
  // cleanup: stop the child's actions, scheduled calls and listeners (the default; always
  // wanted unless the node is moved to another parent at once).
  void removeChild(Node* child, bool cleanup = true);
  void removeFromParent(bool cleanup = true);
  void removeAllChildren(bool cleanup = true);
  Node* getParent() const { return parent_; }
  // Children in drawing order (z-order, then order of arrival).
  const std::vector<Node*>& getChildren() const;
  size_t getChildrenCount() const { return children_.size(); }
  Node* getChildByName(std::string_view name) const;
  Node* getChildByTag(int tag) const;

  void setLocalZOrder(int z);
  int getLocalZOrder() const { return localZ_; }
  uint64_t getOrderOfArrival() const { return orderOfArrival_; }

  // ---- Geometry ---------------------------------------------------------------------------
  Mat4 getNodeToParentTransform() const;
  Mat4 getNodeToWorldTransform() const;
  AffineTransform getNodeToParentAffine() const { return getNodeToParentTransform().toAffine(); }
  // Axis-aligned box of the content rectangle in the parent's space. Empty content gives an
  // empty box (zero size) at the node's anchor.
  Rect getBoundingBox() const;
  // The same box in world space (the scene's space; design units, origin bottom left).
  Rect getWorldBoundingBox() const;
  Vec2 convertToNodeSpace(Vec2 worldPoint) const;
  Vec2 convertToWorldSpace(Vec2 nodePoint) const;
  // A touch's location (drawing coordinates) in this node's space.
  Vec2 convertTouchToNodeSpace(const Touch* touch) const;

  // ---- Actions ----------------------------------------------------------------------------
  // Runs the action on this node; the node's action manager keeps it until it is done or
  // stopped. Returns the action.
  Action* runAction(Action* action);
  void stopAllActions();
  void stopAction(Action* action);
  size_t getNumberOfRunningActions() const;

  // ---- Scheduling -------------------------------------------------------------------------
  // Calls fn once after delay seconds of running (not paused) time; fn receives the elapsed
  // time. Scheduling a key that is still pending on this node replaces it (the delay counts
  // from now).
  void scheduleOnce(std::function<void(float)> fn, float delaySeconds, std::string key);
  void unschedule(const std::string& key);
  bool isScheduled(const std::string& key) const;
  // update(dt) every frame while the node is running.
  void scheduleUpdate();
  void unscheduleUpdate();
  virtual void update(float dt);
  void unscheduleAllCallbacks();

  // ---- Life cycle -------------------------------------------------------------------------
  // onEnter runs when the node joins a running scene (actions, calls and listeners resume),
  // onExit when it leaves (they pause). cleanup stops them for good.
  virtual void onEnter();
  virtual void onExit();
  virtual void cleanup();
  bool isRunning() const { return running_; }

  // ---- Drawing ----------------------------------------------------------------------------
  // Visits the subtree in drawing order. Nodes that draw override draw(); the renderer is set
  // by the host.
  virtual void visit(RenderContext& ctx, const Mat4& parentTransform, bool parentDirty);
  virtual void draw(RenderContext& ctx, const Mat4& transform);

  // Increments whenever any node's children or z-orders change anywhere: lets the event
  // dispatcher cache the scene-graph order of its listeners.
  static uint64_t graphVersion() { return graphVersion_; }

 protected:
  ENG_FACTORY_ACCESS;
  Node();
  ~Node() override;
  void sortChildrenIfNeeded() const;
  virtual void onContentSizeChanged() {}

  Vec2 position_;
  Vec2 anchor_{0, 0};
  Size contentSize_;
  float scaleX_ = 1, scaleY_ = 1;
  Vec3 rotation3D_;
  float skewX_ = 0, skewY_ = 0;
  uint8_t opacity_ = 255;
  Color3B color_;
  bool visible_ = true;
  bool ignoreAnchorForPosition_ = false;
  bool running_ = false;

 private:
  // Whether addChild may take the child; says why not once (engine/base/Log.h warnOnce).
  bool acceptsChild(const Node* child) const;
  void insertChild(Node* child, int z);
  void detachChild(Node* child, bool cleanup);

  int tag_ = -1;
  std::string name_;
  int localZ_ = 0;
  uint64_t orderOfArrival_ = 0;
  Node* parent_ = nullptr;
  mutable std::vector<Node*> children_;
  mutable bool childrenNeedSort_ = false;

  static uint64_t graphVersion_;
  static uint64_t nextOrderOfArrival_;
};

// The node as a warning names it: its class, its name and the picture it shows, e.g.
// `Sprite "star" (star.png)`, `Node (unnamed)`; "null" for no node.
std::string nodeDescription(const Node* node);

}  // namespace eng
