#include "game/grownups/GrownUps.h"

#include "game/app/PictogramButton.h"
#include "game/grownups/Parental_Gate.h"
#include "game/grownups/Settings_View.h"
#include "game/grownups/SoundSettings.h"

namespace {

// The title's top-right corner, clear of the title picture, the play button's pulse and the
// gallery's door. It stays still: nothing about it should call a child over.
constexpr float kSettingsButtonX = 970, kSettingsButtonY = 710;

}  // namespace

void prepareGrownUpsCorner() {
  Parental_Gate::reset();
  SoundSettings::forgetWriteFailure();
  SoundSettings::load().apply();
}

void addSettingsButtonTo(eng::Layer* title) {
  if (!title) return;
  addPictogramButton(
      title, "Settings_Button.png", kSettingsButtonX, kSettingsButtonY, "settingsButton", 0,
      [title] { Parental_Gate::openOver(title, [title] { Settings_View::openOver(title); }); });
}
