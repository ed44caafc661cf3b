// The photos a child has taken, kept for good: PNG files in the folder "gallery" inside the
// writable folder, numbered in the order they were taken ("photo-000001.png"), each with a small
// thumbnail beside it ("photo-000001-thumb.png", a quarter of each side). The folder is the only
// record: nothing else lists the photos, so what a parent copies in or out stays consistent, and
// nothing is ever deleted automatically. A removed photo goes to a trash, where it can be brought
// back: the user's own where the host has one (the desktop's ~/.local/share/Trash), else a bin of
// the game's in the writable folder ("bin", the same layout), which keeps it kBinDays days. Only
// the names the game writes (six digits, 000001 to 999999) are photos; whatever else a sync tool or
// a person puts there is left alone. Game thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/image/Image.h"

struct Photo {
  int number = 0;             // the order in which it was taken, from 1
  std::string path;           // full path of the photo
  std::string thumbnailPath;  // full path of its thumbnail (which may be missing)
};

class PhotoAlbum {
 public:
  static constexpr const char* kFolder = "gallery";
  // Thumbnails are the photo at 1/kThumbnailShrink of each side.
  static constexpr int kThumbnailShrink = 4;

  // The full path of the gallery folder, ending in '/'.
  static std::string folderPath();
  // The photos in the folder, newest first (highest number first). Their numbers are remembered
  // for the run, so removing the newest cannot hand its number to the next photo.
  static std::vector<Photo> photos();

  // Keeps a photo: gives it the next number (past every number in the folder, its thumbnails'
  // too, and every one given or removed in this run), then the picture saver writes the photo
  // and then, only if the photo was written, its thumbnail, off the game thread, each atomically
  // (a failed write loses no earlier photo).
  // done(kept) comes on the game thread once both are written or one has failed; a failure is
  // said once in the log. An empty photo (no renderer to take it with) is not kept.
  static void keep(std::shared_ptr<const eng::Image> photo,
                   std::function<void(bool kept)> done = {});
  // As keep, but the photo is made on the picture saver's worker just before it is written
  // (`develop` turns a read-back into the photo there, touching no engine object); one it makes
  // empty is not kept.
  static void keepDeveloped(std::function<eng::Image()> develop,
                            std::function<void(bool kept)> done = {});

  static constexpr const char* kBinFolder = "bin";
  static constexpr int kBinDays = 30;

  // Moves the photo into the user's trash or, where that cannot take it, the game's bin; its
  // thumbnail, which is made from it again, is deleted. Whether the photo went; `where` then
  // says where it lies now (for the log), else why it stayed.
  static bool remove(const Photo& photo, std::string& where);

  // A removed photo still in a trash.
  struct Removed {
    std::string trash;  // the trash folder's root
    std::string name;   // its entry there
    std::string originalPath;
    int64_t removedAt = 0;  // seconds since 1970
  };
  // The photo removed last from the gallery folder that is still in a trash (the user's or the
  // bin). The bin's photos older than kBinDays are deleted first.
  static std::optional<Removed> lastRemoved();
  // Puts the removed photo back under its own name, or the next number where that has been
  // taken since; its thumbnail is made again. The photo back, or nothing when it is gone.
  static std::optional<Photo> bringBack(const Removed& removed);

  // The file names of photo number n.
  static std::string photoName(int number);
  static std::string thumbnailName(int number);
};
