#include "game/grownups/Settings_View.h"

#include "engine/base/Log.h"
#include "engine/core/HostServices.h"
#include "engine/scene/Sprite.h"
#include "game/grownups/SoundSettings.h"

using namespace eng;

namespace {

// As the leave popup: over the screen, below a parental gate.
constexpr int kViewZ = 100;
constexpr const char* kName = "Settings_View";

// The panel's 620 x 520 hangs from the top edge the gate's has (y 594), so its corners keep their
// places; the sound toggles are the first row, the hands' help a row of smaller toggles below.
constexpr Vec2 kSettingsPanelAt{512, 334};
constexpr const char* kSettingsPanelPicture = "Settings_Panel.png";
constexpr Vec2 kMusicAt{392, 384};
constexpr Vec2 kEffectsAt{632, 384};
constexpr Vec2 kLittleHandsAt{392, 184};
constexpr Vec2 kLeftHandAt{632, 184};
constexpr float kHandsToggleScale = 0.7f;   // 140 x 140: a grown-up's choice, not a child's
constexpr Vec2 kSettingsCloseAt{800, 572};  // on the panel's top-right corner, as the gate's
constexpr Vec2 kInfoAt{244, 552};           // inside its top-left corner, clear of the toggles
// The privacy statement: its page on the game's site, its file among the installed documents.
constexpr const char* kPrivacyPage = "privacy.html";
constexpr const char* kPrivacyFile = "PRIVACY.md";
// At the panel's top centre: whether the keepsakes stay until someone removes them, or the host
// may clear them (a browser short of disk) and they are best taken out.
constexpr Vec2 kSafetyAt{512, 538};

const char* safetyPicture(HostServices::KeepsakeSafety safety) {
  return safety == HostServices::KeepsakeSafety::Kept ? "Keepsakes_Safe.png"
                                                      : "Keepsakes_At_Risk.png";
}

const char* musicPicture(bool on) {
  return on ? "Toggle_Music_On.png" : "Toggle_Music_Off.png";
}
const char* effectsPicture(bool on) {
  return on ? "Toggle_Effects_On.png" : "Toggle_Effects_Off.png";
}
const char* littleHandsPicture(bool on) {
  return on ? "Toggle_LittleHands_On.png" : "Toggle_LittleHands_Off.png";
}
const char* leftHandPicture(bool on) {
  return on ? "Toggle_LeftHand_On.png" : "Toggle_LeftHand_Off.png";
}

}  // namespace

void Settings_View::openOver(Layer* screen) {
  // Pictures still on their way (a page loading them): the tap does nothing yet.
  if (!screen || screen->getChildByName(kName) ||
      !HostServices::current().isAssetAvailable(kSettingsPanelPicture))
    return;
  layOver(screen, create(), kViewZ, kName);
}

bool Settings_View::init() {
  if (!Layer::init()) return false;
  readWindowMetrics();
  backdrop = addPicture("trans-bg_new.png", 512, 384, "backdrop");
  panel = addPicture(kSettingsPanelPicture, kSettingsPanelAt.x, kSettingsPanelAt.y, "panel");
  musicToggle = addPicture(musicPicture(true), kMusicAt.x, kMusicAt.y, "musicToggle");
  effectsToggle = addPicture(effectsPicture(true), kEffectsAt.x, kEffectsAt.y, "effectsToggle");
  littleHandsToggle = addPicture(littleHandsPicture(false), kLittleHandsAt.x, kLittleHandsAt.y,
                                 "littleHandsToggle", 0, kHandsToggleScale);
  leftHandToggle = addPicture(leftHandPicture(false), kLeftHandAt.x, kLeftHandAt.y,
                              "leftHandToggle", 0, kHandsToggleScale);
  closeButton = addPicture("Gate_Close.png", kSettingsCloseAt.x, kSettingsCloseAt.y, "closeButton");
  storageSafety = addPicture(safetyPicture(HostServices::current().keepsakeSafety()), kSafetyAt.x,
                             kSafetyAt.y, "storageSafety");
  infoButton = addPicture("Info_Button.png", kInfoAt.x, kInfoAt.y, "infoButton");
  showSettings();

  takeAllInput();
  return true;
}

std::vector<std::pair<std::string, int>> Settings_View::debugState() const {
  const SoundSettings s = SoundSettings::current();
  return {{"settings.music", s.music ? 1 : 0},
          {"settings.effects", s.effects ? 1 : 0},
          {"hands.littleHands", s.littleHands ? 1 : 0},
          {"hands.leftHand", s.leftHand ? 1 : 0}};
}

void Settings_View::showPrivacyStatement() {
  std::string said;
  const bool shown = HostServices::current().showDocument(kPrivacyPage, kPrivacyFile, said);
  // Where nothing could show it, the log names the file, for the grown-up to open by hand.
  log(LogPriority::Info, "settings",
      std::string("privacy statement") + (shown ? ": " : " (not shown): ") + said);
}

void Settings_View::showSettings() {
  const SoundSettings s = SoundSettings::current();
  musicToggle->setTexture(musicPicture(s.music));
  effectsToggle->setTexture(effectsPicture(s.effects));
  littleHandsToggle->setTexture(littleHandsPicture(s.littleHands));
  leftHandToggle->setTexture(leftHandPicture(s.leftHand));
}

void Settings_View::onOverlayTouch(Vec2 p) {
  auto hit = [&](const Sprite* s) { return s->getBoundingBox().containsPoint(p); };
  if (hit(closeButton)) {
    playEffectOnce(kClickSound);
    closeOverlay();
    return;
  }
  if (hit(infoButton)) {
    playEffectOnce(kClickSound);
    showPrivacyStatement();
    return;
  }
  const bool music = hit(musicToggle), effects = hit(effectsToggle);
  const bool littleHands = hit(littleHandsToggle), leftHand = hit(leftHandToggle);
  if (!music && !effects && !littleHands && !leftHand) return;
  SoundSettings s = SoundSettings::current();
  if (music) s.music = !s.music;
  if (effects) s.effects = !s.effects;
  if (littleHands) s.littleHands = !s.littleHands;
  if (leftHand) s.leftHand = !s.leftHand;
  s.apply();
  showSettings();
  // After the flip: effects switched off make no click, effects switched on are heard at once.
  playEffectOnce(kClickSound);
  s.save();
}
