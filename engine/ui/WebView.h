// A web-view widget, only as far as the game needs it: a node with a size whose box can be told
// in screen pixels (where a host would lay a native web view over the game). It shows nothing.
#pragma once

#include "engine/scene/Node.h"

namespace eng {

class WebView : public Node {
 public:
  static WebView* create();
  std::string_view className() const override { return "WebView"; }
  void setBackgroundTransparent(bool transparent) { transparent_ = transparent; }
  void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
  void setSwallowTouches(bool swallow) { swallow_ = swallow; }

 private:
  ENG_FACTORY_ACCESS;
  WebView() { setAnchorPoint({0.5f, 0.5f}); }
  bool transparent_ = false, touchEnabled_ = true, swallow_ = false;
};

// The node's bounding box in frame pixels of the current view, measured from the top-left corner
// of the screen: {left, top, width, height}. Uses the node's parent chain as it stands; a node in
// no tree is converted from its own position in design units.
Rect nodeBoxToScreenRect(const Node* node);

}  // namespace eng
