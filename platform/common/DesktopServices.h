// The host services of the desktop window and of the headless driver, which stands in for it in
// tests: a more-apps page only with the demo ads, and a photo taken out of the gallery copied
// into the user's pictures folder.
#pragma once

#include <string>

#include "engine/core/HostServices.h"

namespace platform {

// The user's pictures folder as xdg-user-dir reports it: XDG_PICTURES_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs), with $HOME expanded; else
// ~/Pictures. Empty when there is no home folder to go by.
std::string userPicturesFolder();

class DesktopServices : public eng::HostServices {
 public:
  // picturesFolder: where exported pictures go; empty for userPicturesFolder().
  DesktopServices(bool moreAppsPage, std::string picturesFolder)
      : moreAppsPage_(moreAppsPage), picturesFolder_(std::move(picturesFolder)) {}

  bool hasMoreAppsPage() const override { return moreAppsPage_; }
  // A copy under the picture's own name, prefixed "Tattoo Studio " (with a number added when
  // that name is taken: nothing there is ever overwritten), into the folder, made if missing.
  bool exportPicture(const std::string& fullPath, std::string& where) override;

 private:
  bool moreAppsPage_;
  std::string picturesFolder_;
};

}  // namespace platform
