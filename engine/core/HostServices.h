// What a host offers the game beyond the engine's own services: whether its ad facade has a
// more-apps page, whether an asset has arrived yet, and how a picture leaves the app for the
// user (a copy into the desktop's pictures folder, a download in the browser, the system's photo
// collection on a phone), where the user's trash is, how a document is shown to a grown-up, and
// the time of day. The host installs its implementation before launch; until then (and for tests
// that install none) the defaults answer: no more-apps page, every asset there, nothing can
// leave, no trash of the user's, no document shown, the system's clock. Game thread only.
#pragma once

#include <functional>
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
  // True when it went; `where` then says where (a path, "a download"), for the log; false when
  // it did not, and `where` then says why ("no pictures folder", the system's reason).
  virtual bool exportPicture(const std::string& fullPath, std::string& where) {
    (void)fullPath;
    where = "this device has no place to put pictures";
    return false;
  }

  // Makes a picture of the writable folder ready for a plain read (getDataFromFile, the texture
  // cache), then calls ready(whether it can be read) on the game thread. A host that keeps the
  // folder's pictures elsewhere than in memory (a page's IndexedDB) lists them at start and
  // brings one in only when it is asked for, so that a start or a gallery page costs the same
  // with a thousand photos as with none; ready may then come frames later, or never when the
  // screen is gone (the caller guards against that). Everywhere else the file is there: ready
  // comes at once, inside the call. Each fetchFile is followed by releaseFile once the bytes have
  // been read (a texture made of them), so that the host can let go of them again.
  virtual void fetchFile(const std::string& fullPath, std::function<void(bool)> ready) {
    (void)fullPath;
    ready(true);
  }
  virtual void releaseFile(const std::string& fullPath) { (void)fullPath; }

  // The user's own trash, a folder in the freedesktop.org trash layout (files/ and info/; see
  // TrashFolder), where a removed photo goes so that the user can still find it; empty when the
  // host has none (the game then keeps a bin of its own in the writable folder).
  virtual std::string userTrashFolder() const { return {}; }

  // Shows a grown-up a document of the game's (the privacy statement): `page` is its name on the
  // game's web site ("privacy.html"), `file` its name among the installed documents
  // ("PRIVACY.md"). A page opens it in a new tab, the desktop with its handler for the file.
  // True when it was shown; `said` then tells how, or else why not (for the log, which names
  // the file where nothing could show it).
  virtual bool showDocument(const std::string& page, const std::string& file, std::string& said) {
    (void)page;
    said = "nothing can show " + file + " here";
    return false;
  }

  // Whether what the game keeps (the photos, the saved picture) stays until someone removes it:
  // a desktop's or a phone's files do (Kept); a browser short of disk may clear a site's storage
  // unless it granted the site persistence, and a page without storage keeps nothing past the
  // visit (MayBeCleared). The grown-ups' settings show which.
  enum class KeepsakeSafety { Kept, MayBeCleared };
  virtual KeepsakeSafety keepsakeSafety() const { return KeepsakeSafety::Kept; }

  // The time of day: seconds since 1970-01-01 UTC. A host with a virtual clock (the headless
  // driver) runs it on from the real time of its start with its own frames, so that waits in
  // tests count as they would on a device.
  virtual double wallClockSeconds() const;

  // The host's services; never null (the defaults when no host installed any).
  static HostServices& current();
  // Installs the host's services (not owned; they must outlive their use); null puts back the
  // defaults.
  static void install(HostServices* services);
};

}  // namespace eng
