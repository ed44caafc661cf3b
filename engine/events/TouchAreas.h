// Touch areas larger than the pictures a finger aims at. A small finger (or a shaky one) lands
// beside a small button as often as on it; where the game asks for it, the area around each
// button's picture answers as the picture does. Each area grows from its picture, centred on it,
// to a minimum size, and is cut back where it would cover another button's picture or area (two
// neighbours share the gap between them, at its middle) or a drawing area the game keeps out (a
// board the child draws on: a touch there must stay a touch there; a button drawn over the
// drawing area is not kept off it). An area short of room on one
// side (the screen's edge, a board) grows on the other. Pictures are never moved or resized; a
// touch that lands on a picture is taken where it landed, as always.
#pragma once

#include <vector>

#include "engine/base/Geometry.h"

namespace eng {

class Node;

struct TouchTarget {
  const Node* node = nullptr;  // not owned; what the dump names
  Rect picture;                // drawing coordinates, design units
};

struct TouchAreaRequest {
  Size minimum;  // each area's least width and height, design units; zero: no growth
  std::vector<TouchTarget> targets;
  std::vector<Rect> keepOut;  // drawing areas no touch area may cover
  Rect screen;                // where a finger can land; an area lies inside it (empty: anywhere)
};

struct TouchArea {
  const Node* node = nullptr;
  Rect picture;
  Rect area;  // holds the picture; never overlaps another target's area or a keep-out area
};

// One area for each target, in the targets' order.
std::vector<TouchArea> layOutTouchAreas(const TouchAreaRequest& request);

// The area a point lands in: the target whose picture holds it (the first of them), else the
// one whose grown area does; null where none does.
const TouchArea* touchAreaAt(const std::vector<TouchArea>& areas, Vec2 point);

}  // namespace eng
