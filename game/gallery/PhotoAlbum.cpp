#include "game/gallery/PhotoAlbum.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/core/FileUtils.h"
#include "engine/render/PictureSaver.h"

namespace {

constexpr const char* kLogTag = "gallery";
constexpr const char* kPrefix = "photo-";
constexpr const char* kPhotoSuffix = ".png";
constexpr const char* kThumbnailSuffix = "-thumb.png";

// The game writes exactly this many digits, so its numbers run from 1 to kLargestNumber.
constexpr size_t kDigits = 6;
constexpr int kLargestNumber = 999999;

std::string numbered(int number, const char* suffix) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06d", number);
  return std::string(kPrefix) + digits + suffix;
}

// The number of a file name the game writes ("photo-000012.png" with kPhotoSuffix gives 12), or
// 0 for any other name: temporary files of interrupted writes, and the names a sync tool or a
// person may make (more or fewer digits, a sign, zero, a number past kLargestNumber). Only the
// game's own form counts, so no name can overflow the numbering and no two names give one photo.
int numberIn(const std::string& name, const char* suffix) {
  const std::string_view prefix = kPrefix, end = suffix;
  if (name.size() != prefix.size() + kDigits + end.size()) return 0;
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  if (name.compare(prefix.size() + kDigits, end.size(), end) != 0) return 0;
  int number = 0;
  for (size_t i = prefix.size(); i < prefix.size() + kDigits; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

// What this process knows of each folder's numbers: the highest it has seen there (listed, given
// or removed), and every number it has given or removed. A photo still being written, or one
// removed since, keeps its number, so a number is never given twice in a run (the texture cache
// knows pictures by their path).
struct FolderNumbers {
  int highest = 0;
  std::set<int> spent;
};

FolderNumbers& numbersOf(const std::string& folder) {
  static std::map<std::string, FolderNumbers> folders;
  return folders[folder];
}

// The numbers in use in the folder: its photos' and its thumbnails' (a thumbnail left from a
// photo that was never written must not be taken for a later photo's own).
std::set<int> numbersInUse(const std::string& folder) {
  std::set<int> used;
  for (const std::string& name : eng::FileUtils::listFiles(folder)) {
    if (int n = numberIn(name, kPhotoSuffix)) used.insert(n);
    if (int n = numberIn(name, kThumbnailSuffix)) used.insert(n);
  }
  return used;
}

// The next photo's number: one past the highest in use or known, or, once the numbers have run
// out (only a made-up name gets there), the lowest that is neither in the folder nor spent.
int nextNumber(const std::string& folder) {
  const std::set<int> used = numbersInUse(folder);
  FolderNumbers& known = numbersOf(folder);
  if (!used.empty()) known.highest = std::max(known.highest, *used.rbegin());
  int next = 0;
  if (known.highest < kLargestNumber) {
    next = known.highest + 1;
  } else {
    for (int n = 1; n <= kLargestNumber && !next; ++n)
      if (!used.count(n) && !known.spent.count(n)) next = n;
    if (!next) return 0;
  }
  known.highest = std::max(known.highest, next);
  known.spent.insert(next);
  return next;
}

}  // namespace

std::string PhotoAlbum::folderPath() {
  return eng::FileUtils::shared().writablePath() + kFolder + "/";
}

std::string PhotoAlbum::photoName(int number) {
  return numbered(number, kPhotoSuffix);
}

std::string PhotoAlbum::thumbnailName(int number) {
  return numbered(number, kThumbnailSuffix);
}

std::vector<Photo> PhotoAlbum::photos() {
  const std::string folder = folderPath();
  std::vector<Photo> found;
  for (const std::string& name : eng::FileUtils::listFiles(folder))
    if (int n = numberIn(name, kPhotoSuffix))
      found.push_back({n, folder + photoName(n), folder + thumbnailName(n)});
  std::sort(found.begin(), found.end(),
            [](const Photo& a, const Photo& b) { return a.number > b.number; });
  // What the folder shows now is learnt, so removing its newest photo cannot hand the number on.
  FolderNumbers& known = numbersOf(folder);
  if (!found.empty()) known.highest = std::max(known.highest, found.front().number);
  return found;
}

void PhotoAlbum::keep(std::shared_ptr<const eng::Image> photo, std::function<void(bool)> done) {
  auto fail = [&](const std::string& why) {
    eng::log(eng::LogPriority::Warn, kLogTag, "photo not kept: " + why);
    if (done) done(false);
  };
  if (!photo || photo->empty()) return fail("there was no picture to keep (no renderer)");
  const std::string folder = folderPath();
  if (!eng::FileUtils::createFolder(folder)) return fail("cannot make the folder " + folder);

  const int number = nextNumber(folder);
  if (!number) return fail("every number is taken in " + folder);
  const std::string path = folder + photoName(number);
  // The photo first, and its thumbnail only once the photo is written: a thumbnail without its
  // photo is a picture the gallery never shows, and one a later photo could be taken for.
  std::vector<eng::PictureFile> files = {
      {path, photo, 1},
      {folder + thumbnailName(number), photo, kThumbnailShrink, /*onlyAfterThePrevious=*/true}};
  eng::PictureSaver::save(
      std::move(files), [path, done = std::move(done)](const std::vector<bool>& written) {
        const bool kept = written[0];
        if (!kept)
          eng::log(eng::LogPriority::Warn, kLogTag, "photo not kept: cannot write " + path);
        else if (!written[1])
          eng::log(eng::LogPriority::Warn, kLogTag, "photo kept without its thumbnail: " + path);
        if (done) done(kept);
      });
}

bool PhotoAlbum::remove(const Photo& photo) {
  const std::string folder = folderPath();
  if (photo.path.compare(0, folder.size(), folder) == 0) {
    FolderNumbers& known = numbersOf(folder);
    known.highest = std::max(known.highest, photo.number);
    known.spent.insert(photo.number);
  }
  eng::FileUtils::removeFile(photo.thumbnailPath);
  return eng::FileUtils::removeFile(photo.path);
}
