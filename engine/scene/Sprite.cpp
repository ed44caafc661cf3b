#include "engine/scene/Sprite.h"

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

Sprite::~Sprite() {
  if (texture_) texture_->release();
}

std::string_view Sprite::textureName() const {
  return texture_ ? std::string_view(texture_->getName()) : std::string_view();
}

void Sprite::setTexture(const std::string& file) {
  setTexture(Director::shared().getTextureCache().addImage(file));
}

void Sprite::setTexture(Texture2D* texture) {
  if (texture) texture->retain();
  if (texture_) texture_->release();
  texture_ = texture;
  setContentSize(texture_ ? texture_->getContentSize() : Size{});
}

void Sprite::draw(RenderContext& ctx, const Mat4& transform) {
  if (!texture_ || opacity_ == 0) return;
  TexturedQuad quad;
  quad.texture = texture_;
  quad.transform = transform;
  quad.size = contentSize_;
  quad.color = {color_.r, color_.g, color_.b, opacity_};
  quad.blend = blend_;
  quad.flipX = flippedX_;
  quad.flipY = flippedY_;
  ctx.drawQuad(quad);
}

}  // namespace eng
