// The grown-ups' settings over the title, once the parental gate is passed: on a panel, a big
// toggle for the music and one for the sound effects, and below them a smaller one for "little
// hands" and one for "left hand" (LittleHands.h), each showing its state by its picture
// alone (no words: the grown-up may not read the game's language). A tap on a toggle flips its
// setting at once, for the audio engine to honour, and keeps it in the writable folder
// (SoundSettings). A pictogram at its top says whether the keepsakes are safe from the host
// clearing them or best taken out (HostServices::keepsakeSafety); an info pictogram in the
// panel's top-left corner shows the privacy statement (the host's showDocument: a new tab in the
// browser, the desktop's handler for the file, or its path in the log). The close button and
// the back key close it. While it shows, the engine below is paused and no touch or key reaches
// the title; it ignores touches in its first half second, since its toggles lie where the gate's
// keys were.
#pragma once

#include "game/app/ScreenOverlay.h"

namespace eng {
class Sprite;
}

class Settings_View : public ScreenOverlay {
 public:
  std::string_view className() const override { return "Settings_View"; }
  static Settings_View* create() { return createScreen<Settings_View>(); }
  bool init() override;
  // The settings in force, for automation, 1 for on: settings.music and settings.effects,
  // hands.littleHands and hands.leftHand.
  std::vector<std::pair<std::string, int>> debugState() const override;

  // Lays the settings over the screen at z-order 100 and pauses the engine until they close,
  // which puts the pause back as it was; nothing when they already show.
  static void openOver(eng::Layer* screen);

 private:
  void onOverlayTouch(eng::Vec2 point) override;
  void showSettings();
  void showPrivacyStatement();

  eng::Sprite* backdrop = nullptr;
  eng::Sprite* panel = nullptr;
  eng::Sprite* musicToggle = nullptr;
  eng::Sprite* effectsToggle = nullptr;
  eng::Sprite* littleHandsToggle = nullptr;
  eng::Sprite* leftHandToggle = nullptr;
  eng::Sprite* closeButton = nullptr;
  eng::Sprite* storageSafety = nullptr;  // a pictogram: the keepsakes safe, or best taken out
  eng::Sprite* infoButton = nullptr;
};
