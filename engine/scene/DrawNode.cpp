#include "engine/scene/DrawNode.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"

namespace eng {

namespace {

// Vertices per chunk: far below the 65536 a 16-bit index reaches, so a chunk never has to be
// split, and small enough that appending does not move much memory.
constexpr size_t kChunkVertices = 8192;

uint8_t toByte(float v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

}  // namespace

DrawNode* DrawNode::create(float defaultLineWidth) {
  return makeAutoreleased<DrawNode>(defaultLineWidth);
}

void DrawNode::drawSegment(Vec2 from, Vec2 to, float radius, Color4F color) {
  const bool radiusOk = radius > 0 && std::isfinite(radius);
  if (!radiusOk || !std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) ||
      !std::isfinite(to.y)) {
    // No value in the text: a stroke may carry a new bad value every frame, and one line per
    // node and reason is all there is to say.
    warnOnce("scene",
             "DrawNode::drawSegment refused on " + nodeDescription(this) + ": " +
                 (radiusOk ? "an end point is not finite" : "radius not positive and finite"));
    return;
  }
  // A capsule is convex: one fan from its centre covers it with no overlap, so a translucent
  // colour stays even. Each round end is a half circle of `steps` pieces; more for wider strokes.
  const int steps = std::clamp(static_cast<int>(std::ceil(radius / 2)) + 4, 6, 32);
  Vec2 d = to - from;
  float len = d.length();
  float angle = len > 0 ? std::atan2(d.y, d.x) : 0;
  Color4B c{toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a)};

  const size_t count = 1 + 2 * (static_cast<size_t>(steps) + 1);
  if (chunks_.empty() || chunks_.back().vertices.size() + count > kChunkVertices)
    chunks_.emplace_back();
  Chunk& chunk = chunks_.back();
  const auto base = static_cast<uint16_t>(chunk.vertices.size());
  Vec2 mid = (from + to) * 0.5f;
  chunk.vertices.push_back({mid.x, mid.y, 0, 0, 0, c});
  // Counter-clockwise round the rim: the end at `to` from its right side (angle - 90) through
  // the front to its left side, then the end at `from` round the back; the fan closes the band.
  for (int end = 0; end < 2; ++end) {
    Vec2 centre = end == 0 ? to : from;
    float start = angle - kPi / 2 + static_cast<float>(end) * kPi;
    for (int i = 0; i <= steps; ++i) {
      float a = start + kPi * static_cast<float>(i) / static_cast<float>(steps);
      chunk.vertices.push_back(
          {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), 0, 0, 0, c});
    }
  }
  const auto rim = static_cast<uint16_t>(count - 1);
  for (uint16_t i = 0; i < rim; ++i) {
    chunk.indices.push_back(base);
    chunk.indices.push_back(static_cast<uint16_t>(base + 1 + i));
    chunk.indices.push_back(static_cast<uint16_t>(base + 1 + (i + 1) % rim));
  }
  ++segmentCount_;
}

void DrawNode::clear() {
  chunks_.clear();
  scratch_.clear();
  segmentCount_ = 0;
}

void DrawNode::draw(RenderContext& ctx, const Mat4& transform) {
  if (chunks_.empty() || opacity_ == 0) return;
  for (const Chunk& chunk : chunks_) {
    scratch_.resize(chunk.vertices.size());
    for (size_t i = 0; i < chunk.vertices.size(); ++i) {
      const Vertex& v = chunk.vertices[i];
      Vec3 w = transform.transformPoint({v.x, v.y, 0});
      Color4B c = v.color;
      c.r = static_cast<uint8_t>(c.r * color_.r / 255);
      c.g = static_cast<uint8_t>(c.g * color_.g / 255);
      c.b = static_cast<uint8_t>(c.b * color_.b / 255);
      c.a = static_cast<uint8_t>(c.a * opacity_ / 255);
      scratch_[i] = {w.x, w.y, w.z, 0, 0, c};
    }
    ctx.drawTriangles(nullptr, blend_, scratch_.data(), scratch_.size(), chunk.indices.data(),
                      chunk.indices.size());
  }
}

}  // namespace eng
