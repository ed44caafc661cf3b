/*
 * Draws a sprite's picture cut down to a percentage, either as a bar that grows along one or both
 * axes or as a clockwise sweep around a midpoint. The setters clamp their input, and draw() picks
 * the bar or radial path from the type. Both paths work out the visible part in 0..1 coordinates,
 * then scale it by the content size copied in setSprite(). Texture, blend, flips, colour and
 * opacity are read from the sprite at draw time, so the colour and opacity setters here pass their
 * values on to it.
 */
#include "engine/scene/ProgressTimer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Texture2D.h"

namespace eng {

namespace {

float clamp01(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

// The visible part [lo, hi] of one axis, in 0..1: the extent the rate asks for, centred on the
// midpoint and pushed back inside the content where it would stick out.
void barAxis(float midpoint, float rate, float fraction, float& lo, float& hi) {
  // Rate 0 keeps the axis at full extent whatever the fraction; rate 1 makes the extent equal the
  // fraction. Rate 0.5 at fraction 0.5 gives 0.5 + 0.25 = 0.75.
  float extent = (1 - rate) + fraction * rate;
  lo = midpoint - extent / 2;
  hi = midpoint + extent / 2;
  // Shifting keeps the extent: midpoint 0 with extent 0.25 starts as [-0.125, 0.125] and becomes
  // [0, 0.25].
  if (lo < 0) {
    hi -= lo;
    lo = 0;
  }
  if (hi > 1) {
    lo -= hi - 1;
    hi = 1;
  }
  lo = clamp01(lo);
  hi = clamp01(hi);
}

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
  ProgressTimer* t = makeAutoreleased<ProgressTimer>();
  t->setSprite(sprite);
  return t;
}

std::string_view ProgressTimer::textureName() const {
  return sprite_ ? sprite_->textureName() : std::string_view();
}

void ProgressTimer::setSprite(Sprite* sprite) {
  sprite_ = sprite;
  setContentSize(sprite_ ? sprite_->getContentSize() : Size{});
  if (sprite_) {
    // The timer's own appearance is the sprite's from now on.
    opacity_ = sprite_->getOpacity();
    color_ = sprite_->getColor();
  }
}

void ProgressTimer::setMidpoint(Vec2 m) {
  midpoint_ = {clamp01(m.x), clamp01(m.y)};
}

void ProgressTimer::setBarChangeRate(Vec2 r) {
  barChangeRate_ = {clamp01(r.x), clamp01(r.y)};
}

void ProgressTimer::setPercentage(float percent) {
  // std::clamp would let NaN through, and draw()'s test for <= 0 would not stop it either.
  if (std::isnan(percent)) percent = 0;
  percentage_ = std::clamp(percent, 0.0f, 100.0f);
}

void ProgressTimer::setOpacity(uint8_t opacity) {
  Node::setOpacity(opacity);
  if (sprite_) sprite_->setOpacity(opacity);
}

void ProgressTimer::setColor(Color3B color) {
  Node::setColor(color);
  if (sprite_) sprite_->setColor(color);
}

void ProgressTimer::draw(RenderContext& ctx, const Mat4& transform) {
  if (!sprite_ || !sprite_->getTexture() || sprite_->getOpacity() == 0 || percentage_ <= 0) return;
  if (type_ == Type::Bar)
    drawBar(ctx, transform);
  else
    drawRadial(ctx, transform);
}

void ProgressTimer::drawBar(RenderContext& ctx, const Mat4& transform) {
  const float fraction = percentage_ / 100;
  float x0, x1, y0, y1;
  barAxis(midpoint_.x, barChangeRate_.x, fraction, x0, x1);
  barAxis(midpoint_.y, barChangeRate_.y, fraction, y0, y1);
  if (x1 <= x0 || y1 <= y0) return;
  const Size size = contentSize_;
  TexturedQuad q;
  q.texture = sprite_->getTexture();
  q.transform = transform * Mat4::translation(x0 * size.width, y0 * size.height, 0);
  q.size = {(x1 - x0) * size.width, (y1 - y0) * size.height};
  // Picture rows run top down; a flip mirrors which part of the picture lands there.
  q.flipX = sprite_->isFlippedX();
  q.flipY = sprite_->isFlippedY();
  float u0 = q.flipX ? 1 - x1 : x0;
  // A bar filled to y 0..0.25 takes v from 0.75 unflipped, the bottom quarter of the picture, and
  // from 0 when flipped.
  float v0 = q.flipY ? y0 : 1 - y1;
  q.uv = {u0, v0, x1 - x0, y1 - y0};
  Color3B c = sprite_->getColor();
  q.color = {c.r, c.g, c.b, sprite_->getOpacity()};
  q.blend = sprite_->getBlendFunc();
  ctx.drawQuad(q);
}

void ProgressTimer::drawRadial(RenderContext& ctx, const Mat4& transform) {
  // A fan around the midpoint: the top of the sweep, every corner the sweep has passed, and the
  // point where it ends, all on the content's border (normalised coordinates).
  const float sweep = percentage_ / 100 * 2 * kPi;
  const Vec2 c = midpoint_;
  // Angles run clockwise from straight up, hence sine for x and cosine for y. The nearest border
  // along the ray wins; components near zero are skipped to avoid dividing by them.
  auto borderPoint = [&](float angle) {
    float dx = std::sin(angle), dy = std::cos(angle);
    float t = 1e9f;
    if (dx > 1e-6f) t = std::min(t, (1 - c.x) / dx);
    if (dx < -1e-6f) t = std::min(t, -c.x / dx);
    if (dy > 1e-6f) t = std::min(t, (1 - c.y) / dy);
    if (dy < -1e-6f) t = std::min(t, -c.y / dy);
    return Vec2{clamp01(c.x + dx * t), clamp01(c.y + dy * t)};
  };
  auto angleOf = [&](Vec2 p) {
    float a = std::atan2(p.x - c.x, p.y - c.y);
    // atan2 gives negative angles on the left half; adding a turn makes them comparable with the
    // sweep. From the centre, corner (0, 0) goes from -135 to 225 degrees.
    return a < 0 ? a + 2 * kPi : a;
  };
  std::vector<Vec2> rim{borderPoint(0)};
  std::vector<std::pair<float, Vec2>> corners;
  for (Vec2 p : {Vec2{0, 0}, Vec2{1, 0}, Vec2{0, 1}, Vec2{1, 1}}) {
    // A corner lying on the midpoint has no direction, so it cannot be ordered by angle.
    if (p == c) continue;
    float a = angleOf(p);
    // From the centre at 25%, only corner (1, 1) at 45 degrees is passed, so the rim is (0.5, 1),
    // (1, 1), (1, 0.5).
    if (a > 0 && a < sweep) corners.push_back({a, p});
  }
  std::sort(corners.begin(), corners.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& corner : corners) rim.push_back(corner.second);
  rim.push_back(borderPoint(sweep));

  const Size size = contentSize_;
  Color3B col = sprite_->getColor();
  Color4B color{col.r, col.g, col.b, sprite_->getOpacity()};
  bool fx = sprite_->isFlippedX(), fy = sprite_->isFlippedY();
  std::vector<Vertex> vertices;
  vertices.reserve(rim.size() + 1);
  auto vertex = [&](Vec2 p) {
    Vec3 w = transform.transformPoint({p.x * size.width, p.y * size.height, 0});
    // The flips go into the texture coordinates here, since drawTriangles gets no flip flags.
    vertices.push_back({w.x, w.y, w.z, fx ? 1 - p.x : p.x, fy ? p.y : 1 - p.y, color});
  };
  vertex(c);
  for (Vec2 p : rim) vertex(p);
  std::vector<uint16_t> indices;
  // Vertex 0 is the midpoint, shared by every triangle; three rim points give two triangles.
  for (size_t i = 1; i + 1 < vertices.size(); ++i) {
    indices.push_back(0);
    indices.push_back(static_cast<uint16_t>(i));
    indices.push_back(static_cast<uint16_t>(i + 1));
  }
  ctx.drawTriangles(sprite_->getTexture(), sprite_->getBlendFunc(), vertices.data(),
                    vertices.size(), indices.data(), indices.size());
}

}  // namespace eng
