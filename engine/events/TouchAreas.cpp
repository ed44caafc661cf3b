#include "engine/events/TouchAreas.h"

#include <algorithm>

namespace eng {
namespace {

// Overlap with a width and a height: rectangles that only share an edge do not overlap.
bool overlaps(const Rect& a, const Rect& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

bool holds(const Rect& r, Vec2 p) {
  return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
}

Rect fromEdges(float minX, float minY, float maxX, float maxY) {
  return {minX, minY, std::max(0.0f, maxX - minX), std::max(0.0f, maxY - minY)};
}

// How far a target's area may reach, each way along one axis.
struct Span {
  float lo, hi;
};

// The area along one axis: the picture's span, grown about its middle to the minimum where the
// free span allows, and slid within the free span where one side is short (a button by the
// screen's edge or a board grows away from it).
Span place(float pictureLo, float pictureHi, float minimum, Span free) {
  const float length = std::max(pictureHi - pictureLo, std::min(minimum, free.hi - free.lo));
  float lo = (pictureLo + pictureHi) / 2 - length / 2;
  lo = std::min(lo, free.hi - length);
  lo = std::max(lo, free.lo);
  // The picture stays whole inside its area, whatever the free span says.
  lo = std::min(lo, pictureLo);
  return {lo, std::max(lo + length, pictureHi)};
}

struct Free {
  Span x, y;
};

Rect placed(const Rect& picture, Size minimum, const Free& f) {
  const Span x = place(picture.minX(), picture.maxX(), minimum.width, f.x);
  const Span y = place(picture.minY(), picture.maxY(), minimum.height, f.y);
  return fromEdges(x.lo, y.lo, x.hi, y.hi);
}

float area(const Rect& r) {
  return r.size.width * r.size.height;
}

// The gaps between two pictures along x and y; negative where they overlap along that axis.
float gapX(const Rect& a, const Rect& b) {
  return std::max(b.minX() - a.maxX(), a.minX() - b.maxX());
}
float gapY(const Rect& a, const Rect& b) {
  return std::max(b.minY() - a.maxY(), a.minY() - b.maxY());
}

// The free spans cut at a line beyond the picture, on the side where `beyond` lies.
Free cutAt(Free f, const Rect& picture, const Rect& beyond, bool alongX, float line) {
  if (alongX) {
    if (beyond.minX() >= picture.maxX())
      f.x.hi = std::min(f.x.hi, line);
    else
      f.x.lo = std::max(f.x.lo, line);
  } else if (beyond.minY() >= picture.maxY()) {
    f.y.hi = std::min(f.y.hi, line);
  } else {
    f.y.lo = std::max(f.y.lo, line);
  }
  return f;
}

}  // namespace

std::vector<TouchArea> layOutTouchAreas(const TouchAreaRequest& request) {
  const auto& targets = request.targets;
  const Size m = request.minimum;
  // What a target's area could reach at most: the picture and a minimum more on every side.
  auto reach = [m](const Rect& r) {
    return Rect(r.minX() - m.width, r.minY() - m.height, r.size.width + 2 * m.width,
                r.size.height + 2 * m.height);
  };
  const Rect& s = request.screen;
  const bool bounded = !s.empty();

  std::vector<TouchArea> out;
  for (size_t i = 0; i < targets.size(); ++i) {
    const Rect& picture = targets[i].picture;
    Free f{{bounded ? s.minX() : picture.minX() - m.width,
            bounded ? s.maxX() : picture.maxX() + m.width},
           {bounded ? s.minY() : picture.minY() - m.height,
            bounded ? s.maxY() : picture.maxY() + m.height}};
    bool pictureOnly = false;
    // Two neighbours that could reach each other split the gap between their pictures at its
    // middle, across the axis of the wider gap; both make the same choice, so their areas end on
    // one line and never overlap.
    for (size_t j = 0; j < targets.size(); ++j) {
      const Rect& other = targets[j].picture;
      if (j == i || !overlaps(reach(picture), reach(other))) continue;
      const float gx = gapX(picture, other), gy = gapY(picture, other);
      if (gx < 0 && gy < 0) {
        pictureOnly = true;  // overlapping pictures: neither grows over the other
        continue;
      }
      const bool alongX = gx >= gy;
      const float line = alongX ? (other.minX() >= picture.maxX() ? picture.maxX() + gx / 2
                                                                  : picture.minX() - gx / 2)
                                : (other.minY() >= picture.maxY() ? picture.maxY() + gy / 2
                                                                  : picture.minY() - gy / 2);
      f = cutAt(f, picture, other, alongX, line);
    }
    // A drawing area is cut off on whichever side leaves the largest area. One the picture lies
    // on is not: the button is drawn over it (the palette over the board once the tracing is
    // done, the towel over the body), and there the finger goes to the button.
    for (const Rect& keepOut : request.keepOut) {
      if (!overlaps(reach(picture), keepOut) || overlaps(picture, keepOut)) continue;
      if (!overlaps(placed(picture, m, f), keepOut)) continue;
      Free best = f;
      float bestArea = -1;
      auto consider = [&](bool alongX, float line) {
        const Free c = cutAt(f, picture, keepOut, alongX, line);
        const Rect r = placed(picture, m, c);
        if (!overlaps(r, keepOut) && area(r) > bestArea) {
          best = c;
          bestArea = area(r);
        }
      };
      if (keepOut.minX() >= picture.maxX()) consider(true, keepOut.minX());
      if (keepOut.maxX() <= picture.minX()) consider(true, keepOut.maxX());
      if (keepOut.minY() >= picture.maxY()) consider(false, keepOut.minY());
      if (keepOut.maxY() <= picture.minY()) consider(false, keepOut.maxY());
      if (bestArea < 0) pictureOnly = true;
      f = best;
    }
    out.push_back({targets[i].node, picture, pictureOnly ? picture : placed(picture, m, f)});
  }
  // The middle of a gap is a fair split when both sides need it; where a neighbour needs less
  // (it is large already, or grew away from its own edge), an area still short of the minimum
  // takes what is left, up to the nearest other area, drawing area or screen edge.
  for (size_t i = 0; i < out.size(); ++i) {
    Rect& a = out[i].area;
    auto blockers = [&](const Rect& probe) {
      std::vector<Rect> in;
      for (size_t j = 0; j < out.size(); ++j)
        if (j != i && overlaps(probe, out[j].area)) in.push_back(out[j].area);
      for (const Rect& k : request.keepOut)
        if (overlaps(probe, k) && !overlaps(out[i].picture, k)) in.push_back(k);
      return in;
    };
    for (int side = 0; side < 4; ++side) {
      const bool alongX = side < 2;
      const float shortBy = alongX ? m.width - a.size.width : m.height - a.size.height;
      if (shortBy <= 0) continue;
      const bool up = side % 2 == 0;
      // The strip the area would take on that side, and what stands in it.
      Rect strip = alongX ? (up ? Rect(a.maxX(), a.minY(), shortBy, a.size.height)
                                : Rect(a.minX() - shortBy, a.minY(), shortBy, a.size.height))
                          : (up ? Rect(a.minX(), a.maxY(), a.size.width, shortBy)
                                : Rect(a.minX(), a.minY() - shortBy, a.size.width, shortBy));
      float edge = alongX ? (up ? strip.maxX() : strip.minX()) : (up ? strip.maxY() : strip.minY());
      if (bounded)
        edge = alongX ? std::clamp(edge, s.minX(), s.maxX()) : std::clamp(edge, s.minY(), s.maxY());
      for (const Rect& b : blockers(strip)) {
        if (alongX)
          edge = up ? std::min(edge, b.minX()) : std::max(edge, b.maxX());
        else
          edge = up ? std::min(edge, b.minY()) : std::max(edge, b.maxY());
      }
      if (alongX)
        a = up ? fromEdges(a.minX(), a.minY(), std::max(a.maxX(), edge), a.maxY())
               : fromEdges(std::min(a.minX(), edge), a.minY(), a.maxX(), a.maxY());
      else
        a = up ? fromEdges(a.minX(), a.minY(), a.maxX(), std::max(a.maxY(), edge))
               : fromEdges(a.minX(), std::min(a.minY(), edge), a.maxX(), a.maxY());
    }
  }
  return out;
}

const TouchArea* touchAreaAt(const std::vector<TouchArea>& areas, Vec2 point) {
  for (const TouchArea& a : areas)
    if (holds(a.picture, point)) return &a;
  for (const TouchArea& a : areas)
    if (holds(a.area, point)) return &a;
  return nullptr;
}

}  // namespace eng
