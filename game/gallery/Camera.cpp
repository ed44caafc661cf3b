/*
 * Photographs a screen by drawing it into an offscreen texture with some nodes hidden, reading the
 * pixels back and handing the album a function that makes them opaque. For the camera button, one
 * touch gathers the nodes to leave out, takes the photo, then plays the sound and starts the
 * flash. The screen is changed and restored within the same call, while the function given to the
 * album works on the pixels alone and touches no node.
 */
#include "game/gallery/Camera.h"

#include <utility>

#include "engine/actions/Actions.h"
#include "engine/core/Director.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/app/GameScreen.h"
#include "game/app/PictogramButton.h"
#include "game/gallery/PhotoAlbum.h"

using namespace eng;

void exposeScreen(RenderTexture* film, Layer* screen, const std::vector<Node*>& leaveOut) {
  std::vector<Node*> hidden;
  for (Node* n : leaveOut) {
    // Nodes already hidden are not recorded, so the last loop cannot reveal something that was
    // invisible before the photo.
    if (!n || !n->isVisible()) continue;
    n->setVisible(false);
    hidden.push_back(n);
  }
  const float scaleX = screen->getScaleX(), scaleY = screen->getScaleY();
  screen->setScale(1, 1);
  film->draw(screen);
  screen->setScale(scaleX, scaleY);
  for (Node* n : hidden) n->setVisible(true);
}

Image opaquePhotoFrom(const Image& premultiplied, int top, int height) {
  const size_t stride = static_cast<size_t>(premultiplied.width) * 4;
  // Rows outside the picture give an empty image instead of a read past its pixels: with 768 rows,
  // top 700 and height 100 would end at 800 and is refused.
  if (top < 0 || height <= 0 || top + height > premultiplied.height) return {};
  Image photo;
  photo.width = premultiplied.width;
  photo.height = height;
  const auto from = premultiplied.pixels.begin() + static_cast<long>(stride * top);
  photo.pixels.assign(from, from + static_cast<long>(stride * height));
  // Premultiplied colour is the colour over black; the game's blending never reads what is
  // under it, so this is the screen drawn over opaque black, pixel for pixel.
  for (size_t i = 3; i < photo.pixels.size(); i += 4) photo.pixels[i] = 255;
  return photo;
}

void keepPhotoOf(Layer* screen, const std::vector<Node*>& leaveOut) {
  const Size size = Director::shared().getWinSize();
  std::optional<Image> read;
  if (screen && Director::shared().getRenderContext()) {
    RenderTexture* film =
        RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
    film->begin();
    exposeScreen(film, screen, leaveOut);
    film->end();
    read = film->takePixels();
  }
  // Reached without a screen or render context, and also when the read-back returns nothing.
  if (!read) return PhotoAlbum::keep(nullptr);  // no renderer: said in the log, nothing kept
  // Shared ownership keeps the pixels alive after this function returns, and copying the lambda
  // does not copy them.
  auto pixels = std::make_shared<const Image>(std::move(*read));
  PhotoAlbum::keepDeveloped([pixels] { return opaquePhotoFrom(*pixels, 0, pixels->height); });
}

namespace {

constexpr const char* kShutterSound = "camera_shutter.mp3";
constexpr const char* kFlashPicture = "Camera_Flash.png";

// A white veil over the whole window, out of sight until a photo is taken.
Sprite* addFlash(Layer* screen) {
  const Size size = Director::shared().getWinSize();
  Sprite* veil = Sprite::create(kFlashPicture);
  const Size picture = veil->getContentSize();
  veil->setPosition(size.width / 2, size.height / 2);
  if (picture.width > 0 && picture.height > 0)
    veil->setScale(size.width / picture.width, size.height / picture.height);
  veil->setVisible(false);
  screen->addChild(veil, 90, "cameraFlash");
  return veil;
}

void fire(Sprite* veil) {
  // A photo taken within 0.35 seconds of the last finds its fade still running, whose Hide would
  // cut the new flash short.
  veil->stopAllActions();
  veil->setOpacity(230);
  veil->setVisible(true);
  veil->runAction(Sequence::create({FadeTo::create(0.35, 0), Hide::create()}));
}

}  // namespace

void addCameraButton(Layer* screen, float x, float y,
                     std::function<std::vector<Node*>()> leaveOut) {
  Sprite* veil = addFlash(screen);
  Button* button = addPictogramButton(screen, "Camera_Button.png", x, y, "cameraButton", 60, {},
                                      /*click=*/false);
  button->addTouchEventListener(
      [screen, button, veil, leaveOut = std::move(leaveOut)](Ref*, Button::TouchEventType type) {
        if (type != Button::TouchEventType::Began) return;
        std::vector<Node*> out = leaveOut ? leaveOut() : std::vector<Node*>{};
        out.push_back(button);
        // The veil may still be fading from the previous photo, so it must be left out too.
        out.push_back(veil);
        keepPhotoOf(screen, out);
        playEffectOnce(kShutterSound);
        fire(veil);
      });
}
