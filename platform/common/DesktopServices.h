// The host services of the desktop window and of the headless driver, which stands in for it in
// tests: a more-apps page only with the demo ads, a photo taken out of the gallery copied into
// the user's pictures folder, the user's trash of the freedesktop.org layout, a document opened
// with the desktop's handler for it (xdg-open), and the clock.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/HostServices.h"

namespace platform {

// The user's pictures folder as xdg-user-dir reports it: XDG_PICTURES_DIR of
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs), with $HOME expanded; else
// ~/Pictures. Empty when there is no home folder to go by.
std::string userPicturesFolder();
// The user's home trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash. Empty when there is no
// home folder to go by.
std::string userTrashFolder();
// A program's full path as the shell would find it on $PATH, or empty.
std::string findOnPath(const std::string& program);
// Starts the program with these arguments, straight from its argv (no shell ever reads them, so
// a file name holding spaces, quotes or `$(...)` is only a name), without waiting for it; the
// child is reaped when it ends. Whether it started.
bool startProgram(const std::vector<std::string>& argv);

class DesktopServices : public eng::HostServices {
 public:
  struct Setup {
    bool moreAppsPage = false;
    // Where exported pictures go; empty for userPicturesFolder().
    std::string picturesFolder;
    // Where the game's documents are (PRIVACY.md); empty: none installed.
    std::string documentsFolder;
    // Whether a document is handed to the desktop's handler; off, its path is only given in the
    // log (the headless driver, which must not open windows in a test run).
    bool openDocuments = false;
    // The time of day in seconds since 1970; empty for the system's clock.
    std::function<double()> clock;
  };
  explicit DesktopServices(Setup setup) : setup_(std::move(setup)) {}
  void setDocumentsFolder(std::string folder) { setup_.documentsFolder = std::move(folder); }

  bool hasMoreAppsPage() const override { return setup_.moreAppsPage; }
  // A copy under the picture's own name, prefixed "Tattoo Studio " (with a number added when
  // that name is taken: nothing there is ever overwritten), into the folder, made if missing.
  bool exportPicture(const std::string& fullPath, std::string& where) override;
  std::string userTrashFolder() const override;
  // The file in the documents folder, given to xdg-open when there is one on $PATH; otherwise
  // (and always when openDocuments is off) `said` names the file for the log.
  bool showDocument(const std::string& page, const std::string& file, std::string& said) override;
  double wallClockSeconds() const override;

 private:
  Setup setup_;
};

}  // namespace platform
