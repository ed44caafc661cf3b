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
// Bring-back: the left margin, below the previous arrow and clear of the first column's frames.
constexpr Vec2 kRestoreAt{52, 240};
// The remove button asks again for this long after the gate, then forgets it was asked: a
// grown-up taps twice in a row, a child given the tablet later does not find it armed.
constexpr double kAskSeconds = 5;
constexpr const char* kRemovePicture = "Photo_Remove.png";
constexpr const char* kRemoveAgainPicture = "Photo_Remove_Confirm.png";
// The folder a photo taken out flies into, in the top of the right margin, and the times.
constexpr Vec2 kFolderAt{962, 640};
constexpr double kLeaveSeconds = 0.6;
constexpr double kFolderStaysSeconds = 1.5;
constexpr double kFailedStaysSeconds = 2.5;
constexpr int kFolderZ = 20;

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
  // One round takes 2.1 seconds: a rest of 1.5, then a wiggle. The middle turn covers 16 degrees,
  // twice the others, so it gets twice their time and the speed stays even.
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
  removeButton = addPicture(kRemovePicture, kRemoveAt.x, kRemoveAt.y, "removeButton", 10);
  restoreButton = addPicture("Photo_Restore.png", kRestoreAt.x, kRestoreAt.y, "restoreButton", 10);
  exportFolder =
      addPicture("Export_Folder.png", kFolderAt.x, kFolderAt.y, "exportFolder", kFolderZ);
  exportFolder->setVisible(false);
  exportFailed = Sprite::create("Export_Failed.png");
  const Size folderSize = exportFolder->getContentSize();
  exportFailed->setPosition(folderSize.width * 0.78f, folderSize.height * 0.3f);
  exportFolder->addChild(exportFailed, 1, "exportFailed");
  lookForRemovedPhoto();

  showPage(0);
  listenForTouchesAndKeys();
  return true;
}

std::vector<std::pair<std::string, int>> Gallery_Screen::debugState() const {
  return {{"photoCount", static_cast<int>(album.size())},
          {"page", page},
          {"pageCount", pageCount()},
          {"shownPhoto", shownPhoto},
          {"removeAsked", removeAsked ? 1 : 0},
          {"canBringBack", removedPhoto ? 1 : 0},
          {"picturesOnTheirWay", picturesOnTheirWay}};
}

int Gallery_Screen::pageCount() const {
  // Rounds up: 7 photos give (7 + 5) / 6 = 2 pages, 6 give 1, and an empty album gives 0.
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

Sprite* Gallery_Screen::emptyFrameAt(Vec2 at, Size onScreen, const char* frameName,
                                     Size frameWindow) {
  Sprite* frame = Sprite::create(frameName);
  frame->setPosition(design(at.x, at.y));
  frame->setScale(onScreen.width / frameWindow.width * scaleX,
                  onScreen.height / frameWindow.height * scaleY);
  return frame;
}

void Gallery_Screen::newView() {
  ++view;
  picturesOnTheirWay = 0;
  TextureCache& cache = Director::shared().getTextureCache();
  for (const std::string& path : heldPictures) cache.removeTexture(path);
  heldPictures.clear();
}

void Gallery_Screen::fetchPicture(std::vector<std::string> paths, size_t first,
                                  std::function<void(Sprite*)> place) {
  if (first >= paths.size()) {
    place(Sprite::create(kBrokenPicture));
    return;
  }
  const std::string path = paths[first];
  const std::weak_ptr<bool> screen = alive;
  const int forView = view;
  HostServices::current().fetchFile(path, [this, screen, forView, path, paths = std::move(paths),
                                           first, place = std::move(place)](bool readable) mutable {
    const bool wanted = !screen.expired() && forView == view;
    Sprite* picture = nullptr;
    if (wanted && readable) {
      picture = Sprite::create(path);
      if (!picture->getTexture()) picture = nullptr;
    }
    // The texture holds the pixels now; the host may let go of the file's bytes.
    HostServices::current().releaseFile(path);
    if (!wanted) return;
    if (!picture) return fetchPicture(std::move(paths), first + 1, std::move(place));
    heldPictures.push_back(path);
    place(picture);
  });
}

void Gallery_Screen::showThumbnail(const Photo& photo, int slot) {
  const size_t i = static_cast<size_t>(slot);
  const Vec2 at = kSlots[i];
  thumbnails[i] = emptyFrameAt(at, kThumbnailOnScreen, "Photo_Frame.png", kFrameWindow);
  addChild(thumbnails[i], 1, memberName("thumbnails", slot));
  ++picturesOnTheirWay;
  // A thumbnail that could not be written is drawn from the photo itself; a photo that cannot be
  // read either, as the broken picture.
  fetchPicture({photo.thumbnailPath, photo.path}, 0, [this, i, at](Sprite* picture) {
    picture->setPosition(design(at.x, at.y));
    fitInFrame(picture, kThumbnailOnScreen, "Photo_Frame.png", kFrameWindow);
    if (thumbnails[i]) thumbnails[i]->removeFromParent();
    thumbnails[i] = picture;
    addChild(picture, 1, memberName("thumbnails", static_cast<int>(i)));
    --picturesOnTheirWay;
  });
}

void Gallery_Screen::showPage(int newPage) {
  page = std::clamp(newPage, 0, std::max(pageCount() - 1, 0));
  shownPhoto = -1;
  emptyFrame->setVisible(album.empty());
  exportButton->setVisible(false);
  removeButton->setVisible(false);
  stopAskingToRemove();
  if (fullView) {
    fullView->removeFromParent();
    fullView = nullptr;
  }
  for (Sprite*& slot : thumbnails) {
    if (slot) slot->removeFromParent();
    slot = nullptr;
  }
  newView();
  // Only this page's thumbnails are read: a gallery of hundreds opens as fast as one of six.
  for (int i = 0; i < kPerPage; ++i) {
    const size_t index = static_cast<size_t>(page * kPerPage + i);
    if (index < album.size()) showThumbnail(album[index], i);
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
  newView();
  fullView = emptyFrameAt(kLargeAt, kLargeOnScreen, "Photo_Frame_Large.png", kLargeFrameWindow);
  addChild(fullView, 1, "fullView");
  ++picturesOnTheirWay;
  fetchPicture({album[static_cast<size_t>(shownPhoto)].path}, 0, [this](Sprite* picture) {
    picture->setPosition(design(kLargeAt.x, kLargeAt.y));
    fitInFrame(picture, kLargeOnScreen, "Photo_Frame_Large.png", kLargeFrameWindow);
    if (fullView) fullView->removeFromParent();
    fullView = picture;
    addChild(fullView, 1, "fullView");
    --picturesOnTheirWay;
    // It opens with a little grow, as a picture picked up.
    const float fullX = fullView->getScaleX(), fullY = fullView->getScaleY();
    fullView->setScale(0.9f * fullX, 0.9f * fullY);
    fullView->runAction(EaseBackOut(ScaleTo::create(0.25, fullX, fullY)));
  });
  placeArrows(shownPhoto > 0, shownPhoto + 1 < static_cast<int>(album.size()));
  exportButton->setVisible(true);
  removeButton->setVisible(true);
  stopAskingToRemove();
}

void Gallery_Screen::placeArrows(bool hasPrevious, bool hasNext) {
  previousButton->setVisible(hasPrevious);
  nextButton->setVisible(hasNext);
}

void Gallery_Screen::backOneStep() {
  // The page comes from the photo now shown, not from where the large view was opened: after
  // stepping on to index 13, back leads to page 2.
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
  if (hit(restoreButton)) {
    playEffectOnce(kClickSound);
    Parental_Gate::openOver(this, [this] { bringBackRemovedPhoto(); });
    return true;
  }
  if (shownPhoto >= 0) {
    if (hit(removeButton)) {
      playEffectOnce(kClickSound);
      if (removeAsked)
        removeShownPhoto();
      else
        Parental_Gate::openOver(this, [this] { askToRemove(); });
      return true;
    }
    stopAskingToRemove();  // a tap anywhere else: the grown-up did not mean it
    if (hit(exportButton)) {
      playEffectOnce(kClickSound);
      Parental_Gate::openOver(this, [this] { takeOutShownPhoto(); });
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

void Gallery_Screen::lookForRemovedPhoto() {
  removedPhoto = PhotoAlbum::lastRemoved();
  restoreButton->setVisible(removedPhoto.has_value());
}

void Gallery_Screen::askToRemove() {
  if (shownPhoto < 0) return;
  removeAsked = true;
  removeButton->setTexture(kRemoveAgainPicture);
  removeButton->stopAllActions();
  removeButton->runAction(Sequence::create(
      {ScaleTo::create(0.12, 1.15f * scaleX, 1.15f * scaleY), ScaleTo::create(0.12, scaleX, scaleY),
       DelayTime::create(kAskSeconds - 0.24), CallFunc::create([this] { stopAskingToRemove(); })}));
}

void Gallery_Screen::stopAskingToRemove() {
  if (!removeAsked) return;
  removeAsked = false;
  removeButton->stopAllActions();
  removeButton->setScale(scaleX, scaleY);
  removeButton->setTexture(kRemovePicture);
}

void Gallery_Screen::removeShownPhoto() {
  stopAskingToRemove();
  if (shownPhoto < 0 || shownPhoto >= static_cast<int>(album.size())) return;
  const Photo gone = album[static_cast<size_t>(shownPhoto)];
  // The large view lets go of the picture first, and the cache of both, so nothing keeps them.
  if (fullView) {
    fullView->removeFromParent();
    fullView = nullptr;
  }
  Director::shared().getTextureCache().removeTexture(gone.path);
  Director::shared().getTextureCache().removeTexture(gone.thumbnailPath);
  std::string where;
  if (!PhotoAlbum::remove(gone, where)) {
    log(LogPriority::Warn, "gallery", "photo could not be removed: " + gone.path + ": " + where);
    showPhoto(shownPhoto);
    return;
  }
  log(LogPriority::Info, "gallery", "photo removed: " + gone.path + " to " + where);
  album.erase(album.begin() + shownPhoto);
  lookForRemovedPhoto();
  if (album.empty())
    showPage(0);
  else
    showPhoto(std::min(shownPhoto, static_cast<int>(album.size()) - 1));
}

void Gallery_Screen::bringBackRemovedPhoto() {
  if (!removedPhoto) return;
  const std::optional<Photo> back = PhotoAlbum::bringBack(*removedPhoto);
  if (!back) {
    log(LogPriority::Warn, "gallery",
        "photo could not be brought back: " + removedPhoto->originalPath);
    lookForRemovedPhoto();
    return;
  }
  log(LogPriority::Info, "gallery", "photo brought back: " + back->path);
  Director::shared().getTextureCache().removeTexture(back->path);
  Director::shared().getTextureCache().removeTexture(back->thumbnailPath);
  album = PhotoAlbum::photos();
  lookForRemovedPhoto();
  const auto at = std::find_if(album.begin(), album.end(),
                               [&](const Photo& p) { return p.number == back->number; });
  if (at != album.end()) showPhoto(static_cast<int>(at - album.begin()));
}

void Gallery_Screen::takeOutShownPhoto() {
  if (shownPhoto < 0 || shownPhoto >= static_cast<int>(album.size())) return;
  const Photo& photo = album[static_cast<size_t>(shownPhoto)];
  std::string where;
  const bool went = HostServices::current().exportPicture(photo.path, where);
  if (went)
    log(LogPriority::Info, "gallery", "photo taken out: " + photo.path + " to " + where);
  else
    log(LogPriority::Warn, "gallery", "photo could not be taken out: " + photo.path + ": " + where);
  showTakenOut(went);
}

void Gallery_Screen::showTakenOut(bool went) {
  exportFolder->stopAllActions();
  exportFolder->setVisible(true);
  exportFolder->setOpacity(255);
  exportFolder->setRotation(0);
  exportFolder->setScale(scaleX, scaleY);
  exportFailed->setVisible(!went);
  const Vec2 folderAt = design(kFolderAt.x, kFolderAt.y);
  if (!went) {
    // A shake, and the cross stays a while: it did not go.
    exportFolder->runAction(Sequence::create(
        {RotateTo::create(0.08, 10), RotateTo::create(0.16, -10), RotateTo::create(0.16, 10),
         RotateTo::create(0.08, 0), DelayTime::create(kFailedStaysSeconds), FadeTo::create(0.3, 0),
         Hide::create()}));
    return;
  }
  // A copy of the photo shrinks into the folder, which then bobs as it takes it.
  if (Node* earlier = getChildByName("leavingPhoto")) earlier->removeFromParent();
  if (fullView) {
    Sprite* leaving = Sprite::create(std::string(fullView->textureName()));
    leaving->setPosition(fullView->getPosition());
    leaving->setScale(fullView->getScaleX(), fullView->getScaleY());
    addChild(leaving, kFolderZ - 1, "leavingPhoto");
    leaving->runAction(Sequence::create(
        {Spawn::create({EaseBackIn(MoveTo::create(kLeaveSeconds, folderAt)),
                        ScaleTo::create(kLeaveSeconds, 0.05f * scaleX, 0.05f * scaleY),
                        FadeTo::create(kLeaveSeconds, 160)}),
         Hide::create()}));
  }
  exportFolder->runAction(Sequence::create(
      {DelayTime::create(kLeaveSeconds), ScaleTo::create(0.1, 1.2f * scaleX, 1.2f * scaleY),
       EaseBackOut(ScaleTo::create(0.25, scaleX, scaleY)), DelayTime::create(kFolderStaysSeconds),
       FadeTo::create(0.3, 0), Hide::create()}));
}

void Gallery_Screen::onKeyRelease() {
  backOneStep();
}
