// What a host offers the game beyond the engine's own services: whether its ad facade has a
// more-apps page, whether an asset has arrived yet, and how a picture leaves the app for the
// user (a copy into the desktop's pictures folder, a download in the browser, the system's photo
// collection on a phone). The host installs its implementation before launch; until then (and
// for tests that install none) the defaults answer: no more-apps page, every asset there,
// nothing can leave. Game thread only.
#pragma once

#include <string>

namespace eng {

class HostServices {
 public:
  virtual ~HostServices() = default;

  // Whether the ad facade can show a more-apps page (showMoreApps does something).
  virtual bool hasMoreAppsPage() const { return false; }

  // Whether the game may end the application (the title's back key): a phone's app or a window
  // closes; a browser page cannot close itself, and would be left showing a title that answers
  // nothing, so there Director::end does nothing.
  virtual bool canEndApplication() const { return true; }

  // Whether an asset (a file name as the game asks for it, "Gate_Panel.png") can be read now. A
  // host whose assets arrive while the game runs (a page loading them screen by screen) answers
  // false until the file is there, so that a layer opened inside a screen does not open with
  // empty pictures; everywhere else every asset is there from the start.
  virtual bool isAssetAvailable(const std::string& name) const {
    (void)name;
    return true;
  }

  // Hands the picture file (a full path in the writable folder) to the user outside the app.
  // True when it went; `where` then says where (a path, "a download"), for the log.
  virtual bool exportPicture(const std::string& fullPath, std::string& where) {
    (void)fullPath;
    (void)where;
    return false;
  }

  // The host's services; never null (the defaults when no host installed any).
  static HostServices& current();
  // Installs the host's services (not owned; they must outlive their use); null puts back the
  // defaults.
  static void install(HostServices* services);
};

}  // namespace eng
