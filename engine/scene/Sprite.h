// Sprite: a node that shows a picture (a texture from the cache) at its content size, which is
// the picture's size in pixels. A missing or unreadable picture gives a valid empty sprite: zero
// size, an empty bounding box, nothing drawn; never a null and never a crash.
#pragma once

#include <string>

#include "engine/render/RenderContext.h"
#include "engine/scene/Node.h"

namespace eng {

class Texture2D;

class Sprite : public Node {
 public:
  static Sprite* create();
  static Sprite* create(const std::string& file);
  static Sprite* createWithTexture(Texture2D* texture);

  std::string_view className() const override { return "Sprite"; }
  std::string_view textureName() const override;

  // Changes the picture; a file that cannot be had leaves the sprite empty.
  void setTexture(const std::string& file);
  void setTexture(Texture2D* texture);
  Texture2D* getTexture() const { return texture_.get(); }

  // Mirroring in the picture's own frame; the bounding box does not change.
  void setFlippedX(bool flipped) { flippedX_ = flipped; }
  void setFlippedY(bool flipped) { flippedY_ = flipped; }
  bool isFlippedX() const { return flippedX_; }
  bool isFlippedY() const { return flippedY_; }

  // The alpha (0 to 255) of the picture the sprite shows under a point given in its parent's
  // space, the space of getBoundingBox (design units): the point goes back through the sprite's
  // transform (seen straight from above, as the box is), its content size (over which the
  // picture is stretched) and its flips to one pixel of the picture. 0 outside the content
  // rectangle, for an empty sprite and for a transform that flattens the sprite. Visibility and
  // opacity are not looked at: this is what the picture holds there, for hit tests. The first
  // query builds the texture's alpha plane (Texture2D::alphaAt).
  uint8_t alphaAtPoint(Vec2 parentPoint) const;

  void setBlendFunc(BlendFunc f) { blend_ = f; }
  BlendFunc getBlendFunc() const { return blend_; }

  void draw(RenderContext& ctx, const Mat4& transform) override;

 protected:
  ENG_FACTORY_ACCESS;
  Sprite();
  ~Sprite() override;  // where Texture2D is complete

 private:
  RefPtr<Texture2D> texture_;
  bool flippedX_ = false, flippedY_ = false;
  BlendFunc blend_;
};

}  // namespace eng
