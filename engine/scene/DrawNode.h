// DrawNode: vector shapes drawn in the node's space. Segments are capsules: a band of twice the
// radius between the two points with round ends, in one solid colour (straight alpha), which the
// node's colour and opacity tint like any other node. Shapes stay until clear().
#pragma once

#include <vector>

#include "engine/render/RenderContext.h"
#include "engine/scene/Node.h"

namespace eng {

class DrawNode : public Node {
 public:
  // defaultLineWidth: in design units, kept for callers that draw lines without a radius.
  static DrawNode* create(float defaultLineWidth = 2);

  std::string_view className() const override { return "DrawNode"; }

  // radius in design units; a radius of zero or less (or not a number) adds nothing. Equal end
  // points give a round dot.
  void drawSegment(Vec2 from, Vec2 to, float radius, Color4F color);
  void clear();
  size_t segmentCount() const { return segmentCount_; }
  float getDefaultLineWidth() const { return defaultLineWidth_; }

  void setBlendFunc(BlendFunc f) { blend_ = f; }
  BlendFunc getBlendFunc() const { return blend_; }

  void draw(RenderContext& ctx, const Mat4& transform) override;

 protected:
  ENG_FACTORY_ACCESS;
  explicit DrawNode(float defaultLineWidth) : defaultLineWidth_(defaultLineWidth) {}

 private:
  // Shapes in node space, kept as independent chunks that each fit one draw submission.
  struct Chunk {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
  };
  float defaultLineWidth_;
  size_t segmentCount_ = 0;
  BlendFunc blend_;
  std::vector<Chunk> chunks_;
  std::vector<Vertex> scratch_;  // world-space copy for drawing, kept to avoid reallocating
};

}  // namespace eng
