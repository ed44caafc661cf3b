// ProgressTimer: shows part of a sprite's picture by a percentage, as a bar (the part grows
// along x and/or y) or radially (a clockwise sweep from twelve o'clock around the midpoint).
//
// Bar: for each axis whose change rate is 1 the visible extent is percentage / 100 of that axis,
// placed by the midpoint (0: grows from the low edge, 1: from the high edge, 0.5: from the
// centre outwards); an axis with rate 0 is always full, and rates in between blend the two. The
// node's content size is the sprite's; the sprite is not a child: the timer draws its picture,
// colour and opacity itself (colour and opacity set on the timer go to the sprite).
#pragma once

#include "engine/scene/Sprite.h"

namespace eng {

class ProgressTimer : public Node {
 public:
  enum class Type { Radial, Bar };

  // The timer retains the sprite; a null sprite gives a timer that draws nothing.
  static ProgressTimer* create(Sprite* sprite);

  std::string_view className() const override { return "ProgressTimer"; }
  std::string_view textureName() const override;

  void setType(Type type) { type_ = type; }
  Type getType() const { return type_; }
  // Normalised point of the content (0..1 each axis): where a bar grows from, or the centre of
  // the radial sweep.
  void setMidpoint(Vec2 midpoint);
  Vec2 getMidpoint() const { return midpoint_; }
  // Per axis, 0..1: 1 lets the percentage shape that axis, 0 keeps it full (bars only).
  void setBarChangeRate(Vec2 rate);
  Vec2 getBarChangeRate() const { return barChangeRate_; }
  // Percent shown, clamped to 0..100.
  void setPercentage(float percent);
  float getPercentage() const { return percentage_; }

  void setSprite(Sprite* sprite);
  Sprite* getSprite() const { return sprite_.get(); }

  void setOpacity(uint8_t opacity) override;
  void setColor(Color3B color) override;

  void draw(RenderContext& ctx, const Mat4& transform) override;

 protected:
  ENG_FACTORY_ACCESS;
  ProgressTimer() { setAnchorPoint({0.5f, 0.5f}); }
  ~ProgressTimer() override = default;

 private:
  void drawBar(RenderContext& ctx, const Mat4& transform);
  void drawRadial(RenderContext& ctx, const Mat4& transform);

  RefPtr<Sprite> sprite_;
  Type type_ = Type::Radial;
  Vec2 midpoint_{0.5f, 0.5f};
  Vec2 barChangeRate_{1, 1};
  float percentage_ = 0;
};

}  // namespace eng
