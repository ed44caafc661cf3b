#include "game/gallery/Gallery_Screen.h"

#include <algorithm>

#include "engine/actions/Actions.h"
#include "engine/actions/Ease.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/HostServices.h"
#include "engine/events/Touch.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "game/app/PictogramButton.h"
#include "game/grownups/Parental_Gate.h"
#include "game/screens/Main_Screen.h"

using namespace eng;

namespace {

constexpr int kTag = 1100;

// Six frames in two rows, between the page arrows at the sides.
constexpr std::array<Vec2, Gallery_Screen::kPerPage> kSlots = {
    {{227, 505}, {512, 505}, {797, 505}, {227, 265}, {512, 265}, {797, 265}}};
// The windows of the two frames (Photo_Frame.png, Photo_Frame_Large.png) in their own pixels,
// and the size a picture is drawn at inside them, in design units: a thumbnail at 0.85 of its own
// 256 x 192, a photo at 0.75 of its 1024 x 768.
constexpr Size kFrameWindow{256, 192};
constexpr Size kThumbnailOnScreen{256 * 0.85f, 192 * 0.85f};
constexpr Size kLargeFrameWindow{768, 576};
constexpr Size kLargeOnScreen{1024 * 0.75f, 768 * 0.75f};
// What a photo that cannot be read is shown as, small and large, so it can still be opened and
// removed (an empty sprite has no size a tap could reach).
constexpr const char* kBrokenPicture = "Photo_Broken.png";
constexpr Vec2 kPreviousAt{60, 385};
constexpr Vec2 kNextAt{964, 385};
constexpr float kArrowScale = 0.8f;  // as the book's next button
constexpr Vec2 kHomeAt{55.75f, 49.55f};
constexpr Vec2 kLargeAt{512, 400};
constexpr Vec2 kEmptyAt{512, 400};
constexpr Vec2 kDoorAt{925, 95};
// The large view's grown-ups' buttons, in the margin right of the frame, below the next arrow.
constexpr Vec2 kExportAt{972, 240};
constexpr Vec2 kRemoveAt{972, 120};  // on the title: the grass at the right, clear of the girl

constexpr const char* kPageSound = "change2_2.mp3";
constexpr const char* kOpenSound = "selected.mp3";

RepeatForever* swinging(float degrees) {
  return RepeatForever::create(
      Sequence::create({RotateTo::create(0.5, degrees), RotateTo::create(0.5, -degrees)}));
}

}  // namespace

void Gallery_Screen::addDoorTo(Layer* title) {
  Button* door =
      addPictogramButton(title, "Gallery_Button.png", kDoorAt.x, kDoorAt.y, "galleryButton", 0,
                         [] { Director::shared().replaceScene(createScene()); });
  door->runAction(RepeatForever::create(
      Sequence::create({DelayTime::create(1.5), RotateTo::create(0.15, 8),
                        RotateTo::create(0.3, -8), RotateTo::create(0.15, 0)})));
}

bool Gallery_Screen::init() {
  if (!Layer::init()) return false;
  startBannerTick(kTag);
  readWindowMetrics();
  album = PhotoAlbum::photos();

  background = addBackground("Gallery_Bg.png");
  emptyFrame = addPicture("Gallery_Empty.png", kEmptyAt.x, kEmptyAt.y, "emptyFrame");
  emptyFrame->runAction(
      RepeatForever::create(Sequence::create({ScaleTo::create(1.0, 1.04f * scaleX, 1.04f * scaleY),
                                              ScaleTo::create(1.0, scaleX, scaleY)})));

  previousButton = addPicture("Next_Button.png", kPreviousAt.x, kPreviousAt.y, "previousButton", 10,
                              kArrowScale);
  previousButton->setFlippedX(true);
  nextButton = addPicture("Next_Button.png", kNextAt.x, kNextAt.y, "nextButton", 10, kArrowScale);
  homeButton = addPicture("btn_Home.png", kHomeAt.x, kHomeAt.y, "homeButton", 10, 0.8f);
  homeButton->runAction(swinging(10));
  exportButton = addPicture("Photo_Export.png", kExportAt.x, kExportAt.y, "exportButton", 10);
  removeButton = addPicture("Photo_Remove.png", kRemoveAt.x, kRemoveAt.y, "removeButton", 10);

  showPage(0);
  listenForTouchesAndKeys();
  return true;
}

std::vector<std::pair<std::string, int>> Gallery_Screen::debugState() const {
  return {{"photoCount", static_cast<int>(album.size())},
          {"page", page},
          {"pageCount", pageCount()},
          {"shownPhoto", shownPhoto}};
}

int Gallery_Screen::pageCount() const {
  return static_cast<int>((album.size() + kPerPage - 1) / kPerPage);
}

void Gallery_Screen::fitInFrame(Sprite* picture, Size onScreen, const char* frameName,
                                Size frameWindow) {
  const Size content = picture->getContentSize();
  if (content.width <= 0 || content.height <= 0) return;  // not even the broken picture loaded
  picture->setScale(onScreen.width / content.width * scaleX,
                    onScreen.height / content.height * scaleY);
  // The frame is the picture's child, so it grows and moves with it; its window covers the
  // picture's whole content.
  Sprite* frame = Sprite::create(frameName);
  frame->setPosition(content.width / 2, content.height / 2);
  frame->setScale(content.width / frameWindow.width, content.height / frameWindow.height);
  picture->addChild(frame, 0, "frame");
}

Sprite* Gallery_Screen::thumbnailSprite(const Photo& photo, int slot) {
  // A thumbnail that could not be written is drawn from the photo itself; a photo that cannot be
  // read either, as the broken picture.
  Sprite* s = Sprite::create(photo.thumbnailPath);
  if (!s->getTexture()) s = Sprite::create(photo.path);
  if (!s->getTexture()) s = Sprite::create(kBrokenPicture);
  const Vec2 at = kSlots[static_cast<size_t>(slot)];
  s->setPosition(design(at.x, at.y));
  fitInFrame(s, kThumbnailOnScreen, "Photo_Frame.png", kFrameWindow);
  return s;
}

void Gallery_Screen::showPage(int newPage) {
  page = std::clamp(newPage, 0, std::max(pageCount() - 1, 0));
  shownPhoto = -1;
  emptyFrame->setVisible(album.empty());
  exportButton->setVisible(false);
  removeButton->setVisible(false);
  if (fullView) {
    fullView->removeFromParent();
    fullView = nullptr;
  }
  for (int i = 0; i < kPerPage; ++i) {
    Sprite*& slot = thumbnails[static_cast<size_t>(i)];
    if (slot) slot->removeFromParent();
    slot = nullptr;
    // Only this page's thumbnails are decoded: a gallery of hundreds opens as fast as one of six.
    const size_t index = static_cast<size_t>(page * kPerPage + i);
    if (index >= album.size()) continue;
    slot = thumbnailSprite(album[index], i);
    addChild(slot, 1, memberName("thumbnails", i));
  }
  placeArrows(page > 0, page + 1 < pageCount());
}

void Gallery_Screen::showPhoto(int index) {
  shownPhoto = std::clamp(index, 0, static_cast<int>(album.size()) - 1);
  for (Sprite*& slot : thumbnails) {
    if (slot) slot->removeFromParent();
    slot = nullptr;
  }
  if (fullView) fullView->removeFromParent();
  fullView = Sprite::create(album[static_cast<size_t>(shownPhoto)].path);
  if (!fullView->getTexture()) fullView = Sprite::create(kBrokenPicture);
  fullView->setPosition(design(kLargeAt.x, kLargeAt.y));
  fitInFrame(fullView, kLargeOnScreen, "Photo_Frame_Large.png", kLargeFrameWindow);
  addChild(fullView, 1, "fullView");
  // It opens with a little grow, as a picture picked up.
  const float fullX = fullView->getScaleX(), fullY = fullView->getScaleY();
  fullView->setScale(0.9f * fullX, 0.9f * fullY);
  fullView->runAction(EaseBackOut(ScaleTo::create(0.25, fullX, fullY)));
  placeArrows(shownPhoto > 0, shownPhoto + 1 < static_cast<int>(album.size()));
  exportButton->setVisible(true);
  removeButton->setVisible(true);
}

void Gallery_Screen::placeArrows(bool hasPrevious, bool hasNext) {
  previousButton->setVisible(hasPrevious);
  nextButton->setVisible(hasNext);
}

void Gallery_Screen::backOneStep() {
  if (shownPhoto >= 0)
    showPage(shownPhoto / kPerPage);
  else
    Director::shared().replaceScene(Main_Screen::createScene());
}

bool Gallery_Screen::onTouchDown(Touch* touch) {
  const Vec2 p = touchPoint(touch);
  auto hit = [&](const Sprite* s) {
    return s && s->isVisible() && s->getBoundingBox().containsPoint(p);
  };
  if (hit(homeButton)) {
    playEffectOnce(kClickSound);
    backOneStep();
    return true;
  }
  const int step = hit(previousButton) ? -1 : hit(nextButton) ? 1 : 0;
  if (step != 0) {
    playEffectOnce(kPageSound);
    if (shownPhoto >= 0)
      showPhoto(shownPhoto + step);
    else
      showPage(page + step);
    return true;
  }
  if (shownPhoto >= 0) {
    if (hit(exportButton)) {
      playEffectOnce(kClickSound);
      Parental_Gate::openOver(this, [this] { takeOutShownPhoto(); });
    } else if (hit(removeButton)) {
      playEffectOnce(kClickSound);
      Parental_Gate::openOver(this, [this] { removeShownPhoto(); });
    }
    return true;
  }
  for (int i = 0; i < kPerPage; ++i) {
    if (!hit(thumbnails[static_cast<size_t>(i)])) continue;
    playEffectOnce(kOpenSound);
    showPhoto(page * kPerPage + i);
    break;
  }
  return true;
}

void Gallery_Screen::removeShownPhoto() {
  if (shownPhoto < 0 || shownPhoto >= static_cast<int>(album.size())) return;
  const Photo gone = album[static_cast<size_t>(shownPhoto)];
  // The large view lets go of the picture first, and the cache of both, so nothing keeps them.
  if (fullView) {
    fullView->removeFromParent();
    fullView = nullptr;
  }
  Director::shared().getTextureCache().removeTexture(gone.path);
  Director::shared().getTextureCache().removeTexture(gone.thumbnailPath);
  if (!PhotoAlbum::remove(gone)) {
    log(LogPriority::Warn, "gallery", "photo could not be removed: " + gone.path);
    showPhoto(shownPhoto);
    return;
  }
  log(LogPriority::Info, "gallery", "photo removed: " + gone.path);
  album.erase(album.begin() + shownPhoto);
  if (album.empty())
    showPage(0);
  else
    showPhoto(std::min(shownPhoto, static_cast<int>(album.size()) - 1));
}

void Gallery_Screen::takeOutShownPhoto() {
  if (shownPhoto < 0 || shownPhoto >= static_cast<int>(album.size())) return;
  const Photo& photo = album[static_cast<size_t>(shownPhoto)];
  std::string where;
  if (HostServices::current().exportPicture(photo.path, where))
    log(LogPriority::Info, "gallery", "photo taken out: " + photo.path + " to " + where);
  else
    log(LogPriority::Warn, "gallery", "photo could not be taken out: " + photo.path);
}

void Gallery_Screen::onKeyRelease() {
  backOneStep();
}
