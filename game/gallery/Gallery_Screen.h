// The gallery: every photo the child has taken, newest first, six thumbnails a page with page
// arrows; a tap on a thumbnail shows the photo large, with arrows to the previous and next. The
// back key and the home button go back one step (the large photo to its page, the page to the
// title). An empty gallery shows an inviting empty frame. It is reached from the title screen by
// its door (addDoorTo). The large view also has two grown-ups' buttons, behind the parental gate:
// take the photo out of the app (the host's export: the pictures folder, a download) and remove
// it. A photo that cannot be read shows as a broken picture, small and large, and is removed as
// any other. Removing asks again once the gate is passed (the bin with a tick, for a few
// seconds) and puts the photo in a trash (PhotoAlbum), and while the photo removed last is still
// there a grown-up's button (behind the gate, in the left margin, on a page and in the large
// view) brings it back. A photo taken out flies into a folder pictogram; one that could not be
// shows a cross on the folder, and the log says why. Only what is shown is read: the photos'
// names at the opening, then the shown page's thumbnails or the one photo shown large, each in a
// plain frame until its picture arrives (a page's host may bring it in from its storage frames
// later), and the texture cache lets go of them when the view changes.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/app/GameScreen.h"
#include "game/gallery/PhotoAlbum.h"

namespace eng {
class Button;
class Sprite;
}  // namespace eng

class Gallery_Screen : public GameScreen {
  GAME_SCREEN_CLASS(Gallery_Screen)
  bool init() override;
  std::vector<std::pair<std::string, int>> debugState() const override;

  static constexpr int kPerPage = 6;
  // The title screen's door: the button galleryButton, which opens the gallery.
  static void addDoorTo(eng::Layer* title);

 protected:
  bool onTouchDown(eng::Touch* touch) override;
  void onKeyRelease() override;

 private:
  int pageCount() const;
  void showPage(int page);
  void showPhoto(int index);
  void backOneStep();
  void placeArrows(bool hasPrevious, bool hasNext);
  // The grown-ups' buttons of the large view, each behind the parental gate.
  void askToRemove();
  void stopAskingToRemove();
  void removeShownPhoto();
  void takeOutShownPhoto();
  void showTakenOut(bool went);
  void bringBackRemovedPhoto();
  // Whether a removed photo can be brought back, looked up again after every change.
  void lookForRemovedPhoto();
  // Puts the photo's thumbnail in the slot, or the photo itself shrunk where its thumbnail is
  // missing, or the broken picture where neither can be read, scaled to the thumbnail's size on
  // screen; an empty frame holds the slot until the picture arrives.
  void showThumbnail(const Photo& photo, int slot);
  // A frame with nothing in its window, as big as a picture framed by fitInFrame would be.
  eng::Sprite* emptyFrameAt(eng::Vec2 at, eng::Size onScreen, const char* frameName,
                            eng::Size frameWindow);
  // Reads the first of paths[first...] that is a picture, asking the host for each file first
  // (HostServices::fetchFile), and hands its sprite to place, or the broken picture's when none
  // is; nothing is placed once the view it was asked for has changed or the screen has gone.
  void fetchPicture(std::vector<std::string> paths, size_t first,
                    std::function<void(eng::Sprite*)> place);
  // The view changes (another page, a photo large, back to a page): the pictures of the one
  // before are let go of, and any still on their way are not placed.
  void newView();
  // Scales the picture to onScreen (design units) and frames it with frameName, whose clear
  // window is frameWindow in the frame's own pixels.
  void fitInFrame(eng::Sprite* picture, eng::Size onScreen, const char* frameName,
                  eng::Size frameWindow);

  std::vector<Photo> album;  // newest first, as found when the screen opened
  int page = 0;
  int shownPhoto = -1;  // the index in album of the photo shown large, -1 for the page
  int view = 0;         // counts the views shown, so a picture fetched for an earlier is dropped
  int picturesOnTheirWay = 0;             // of this view, still in their empty frames
  std::vector<std::string> heldPictures;  // the photos' files this view holds textures of
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);  // a fetch's answer checks it

  eng::Sprite* background = nullptr;
  std::array<eng::Sprite*, kPerPage> thumbnails{};
  eng::Sprite* fullView = nullptr;
  eng::Sprite* emptyFrame = nullptr;
  eng::Sprite* previousButton = nullptr;
  eng::Sprite* nextButton = nullptr;
  eng::Sprite* homeButton = nullptr;
  eng::Sprite* exportButton = nullptr;  // the large view's: take the photo out of the app
  eng::Sprite* removeButton = nullptr;  // the large view's: remove it
  bool removeAsked = false;  // removeButton shows the bin with a tick: its next tap removes
  eng::Sprite* restoreButton = nullptr;  // brings the last removed photo back
  std::optional<PhotoAlbum::Removed> removedPhoto;
  eng::Sprite* exportFolder = nullptr;  // where a photo taken out is seen to go
  eng::Sprite* exportFailed = nullptr;  // the cross on it
};
