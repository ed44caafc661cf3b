#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace eng {

Sprite* Sprite::create() {
  return makeAutoreleased<Sprite>();
}

Sprite* Sprite::create(const std::string& file) {
  Sprite* s = create();
  s->setTexture(file);
  return s;
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
  Sprite* s = create();
  s->setTexture(texture);
  return s;
}

Sprite::Sprite() {
  setAnchorPoint({0.5f, 0.5f});
}

Sprite::~Sprite() = default;

std::string_view Sprite::textureName() const {
  return texture_ ? std::string_view(texture_->getName()) : std::string_view();
}

void Sprite::setTexture(const std::string& file) {
  setTexture(Director::shared().getTextureCache().addImage(file));
}

void Sprite::setTexture(Texture2D* texture) {
  texture_ = texture;
  setContentSize(texture_ ? texture_->getContentSize() : Size{});
}

uint8_t Sprite::alphaAtPoint(Vec2 parentPoint) const {
  if (!texture_ || contentSize_.width <= 0 || contentSize_.height <= 0) return 0;
  const AffineTransform toParent = getNodeToParentAffine();
  if (toParent.a * toParent.d - toParent.b * toParent.c == 0) return 0;
  const Vec2 local = toParent.inverse().apply(parentPoint);
  // As the renderer lays the picture over the content: u runs left to right, v from the top row
  // (the content's top edge) down.
  float u = local.x / contentSize_.width;
  float v = 1 - local.y / contentSize_.height;
  if (flippedX_) u = 1 - u;
  if (flippedY_) v = 1 - v;
  const int w = texture_->getPixelsWide(), h = texture_->getPixelsHigh();
  const float px = u * static_cast<float>(w), py = v * static_cast<float>(h);
  // The closed edges belong to the picture, as they do to the bounding box; the slack absorbs
  // the rounding of the inverse transform there.
  constexpr float kSlack = 1.0f / 256;
  if (!(px >= -kSlack && px <= static_cast<float>(w) + kSlack && py >= -kSlack &&
        py <= static_cast<float>(h) + kSlack))
    return 0;
  const int x = std::clamp(static_cast<int>(std::floor(px)), 0, w - 1);
  const int y = std::clamp(static_cast<int>(std::floor(py)), 0, h - 1);
  return texture_->alphaAt(x, y);
}

void Sprite::draw(RenderContext& ctx, const Mat4& transform) {
  if (!texture_ || opacity_ == 0) return;
  TexturedQuad quad;
  quad.texture = texture_.get();
  quad.transform = transform;
  quad.size = contentSize_;
  quad.color = {color_.r, color_.g, color_.b, opacity_};
  quad.blend = blend_;
  quad.flipX = flippedX_;
  quad.flipY = flippedY_;
  ctx.drawQuad(quad);
}

}  // namespace eng
