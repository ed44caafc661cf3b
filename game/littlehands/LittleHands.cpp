#include "game/littlehands/LittleHands.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/GLView.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace eng;

namespace {

bool gOn = false;
bool gLeftHand = false;

// What a finger aims at on each screen, by the name of the member that holds it (a name ending in
// '[' stands for every entry of that array), and the drawing areas that stay the child's own:
// the board traced on, the body worked on, the girl dressed. Overlays that take every touch while
// they show (the popup, the gate, the settings) are listed as modal: the buttons below them then
// draw no finger.
struct ScreenTargets {
  std::string_view screen;
  bool modal;
  std::vector<std::string_view> targets;
  std::vector<std::string_view> drawingAreas;
};

const std::vector<ScreenTargets>& screenTargets() {
  static const std::vector<ScreenTargets> table = {
      {"Main_Screen",
       false,
       {"playButton", "continueButton", "galleryButton", "settingsButton"},
       {}},
      {"Level_Screen", false, {"homeButton", "viewButtons["}, {}},
      {"Level_screen_book", false, {"nextButton", "homeButton", "refreshButton"}, {}},
      {"TattooPlayArea",
       false,
       {"homeButton", "doneButton", "colourBoxes[", "towel", "againButton", "bookButton"},
       {"drawingBoard", "bodyView", "bodyCloseUp"}},
      {"girl_DRessup",
       false,
       {"homeButton", "nextButton", "previousButton", "categoryButtons[", "clothItems[",
        "hatItems[", "necklaceItems[", "purseItems[", "shoeItems[", "cameraButton"},
       {"body"}},
      {"Gallery_Screen",
       false,
       {"homeButton", "previousButton", "nextButton", "exportButton", "removeButton",
        "thumbnails["},
       {}},
      {"Exit_PopUp_Ad_View", true, {"yesButton", "noButton", "moreButton"}, {}},
      // The gate keeps children out: its keys stay as small as they are drawn. Nothing of the
      // screen below draws a finger while it shows.
      {"Parental_Gate", true, {}, {}},
      {"Settings_View",
       true,
       {"musicToggle", "effectsToggle", "littleHandsToggle", "leftHandToggle", "closeButton"},
       {}},
  };
  return table;
}

bool named(std::string_view name, const std::vector<std::string_view>& names) {
  return std::any_of(names.begin(), names.end(), [name](std::string_view n) {
    return n.back() == '[' ? name.substr(0, n.size()) == n : name == n;
  });
}

const ScreenTargets* tableOf(const Node* node) {
  const std::string_view cls = node->className();
  // The six play areas share one behaviour and one list.
  const bool playArea = cls.substr(0, 20) == "Tatoo_Draw_Playarea_";
  for (const ScreenTargets& s : screenTargets())
    if (s.screen == cls || (playArea && s.screen == "TattooPlayArea")) return &s;
  return nullptr;
}

struct Owner {
  const ScreenTargets* table;
  int z;  // the owner's z-order under its parent: the popup 100, the gate 200
  std::vector<TouchTarget> targets;
  std::vector<Rect> drawingAreas;
};

// Depth first; owner is the index in owners of the screen or overlay the node belongs to, or -1.
void collect(const Node* node, int owner, std::vector<Owner>& owners) {
  if (!node->isVisible()) return;
  if (const ScreenTargets* t = tableOf(node)) {
    owners.push_back({t, node->getLocalZOrder(), {}, {}});
    owner = static_cast<int>(owners.size()) - 1;
  } else if (owner >= 0) {
    Owner& o = owners[static_cast<size_t>(owner)];
    const std::string_view name = node->getName();
    const Rect box = node->getWorldBoundingBox();
    // A button parked off the screen, or rolled up to nothing, is not there to be hit.
    const Size win = Director::shared().getWinSize();
    const bool shown = !box.empty() && box.maxX() > 0 && box.minX() < win.width && box.maxY() > 0 &&
                       box.minY() < win.height;
    if (shown && node->getOpacity() > 0 && named(name, o.table->targets))
      o.targets.push_back({node, box});
    else if (named(name, o.table->drawingAreas))
      o.drawingAreas.push_back(box);
  }
  for (const Node* child : node->getChildren()) collect(child, owner, owners);
}

TouchAreaRequest currentRequest() {
  TouchAreaRequest request;
  const Scene* scene = Director::shared().getRunningScene();
  if (!scene) return request;
  std::vector<Owner> owners;
  collect(scene, -1, owners);
  const Owner* modal = nullptr;
  // A modal layer counts while it shows a button (the popup lingers as it goes) or is the gate.
  for (const Owner& o : owners)
    if (o.table->modal && (!o.targets.empty() || o.table->targets.empty()) &&
        (!modal || o.z >= modal->z))
      modal = &o;
  request.minimum = LittleHands::fingerSize();
  const Size win = Director::shared().getWinSize();
  request.screen = {0, 0, win.width, win.height};
  for (const Owner& o : owners) {
    if (modal && &o != modal) continue;
    request.targets.insert(request.targets.end(), o.targets.begin(), o.targets.end());
    request.keepOut.insert(request.keepOut.end(), o.drawingAreas.begin(), o.drawingAreas.end());
  }
  return request;
}

}  // namespace

bool LittleHands::on() {
  return gOn;
}

bool LittleHands::leftHand() {
  return gLeftHand;
}

void LittleHands::set(bool littleHands, bool leftHand) {
  gOn = littleHands;
  gLeftHand = leftHand;
  Director::shared().getEventDispatcher().setTouchAreaSource(
      littleHands ? EventDispatcher::TouchAreaSource(currentRequest) : nullptr);
}

Size LittleHands::fingerSize() {
  const GLView* view = Director::shared().getOpenGLView();
  const Vec2 mm = view ? view->millimetresPerDesignUnit() : Vec2{};
  if (mm.x <= 0 || mm.y <= 0) return {kFingerDesignUnits, kFingerDesignUnits};
  return {kFingerMillimetres / mm.x, kFingerMillimetres / mm.y};
}
