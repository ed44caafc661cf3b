/*
 * Converts a node's world box to a top-left based rectangle, through the current view if there is
 * one.
 */
#include "engine/ui/WebView.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/GLView.h"

namespace eng {

WebView* WebView::create() {
  return makeAutoreleased<WebView>();
}

Rect nodeBoxToScreenRect(const Node* node) {
  if (!node) {
    warnOnce("ui", "nodeBoxToScreenRect refused: null node; the box is empty");
    return {};
  }
  Rect world = node->getWorldBoundingBox();
  const GLView* view = Director::shared().getOpenGLView();
  if (!view) {
    Size win = Director::shared().getWinSize();
    // Only y is flipped here, with no scaling: in a window 768 high, a box with maxY 700 gets top
    // 68.
    return {world.minX(), win.height - world.maxY(), world.size.width, world.size.height};
  }
  return view->drawingRectToFrame(world);
}

}  // namespace eng
