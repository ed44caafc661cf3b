#include "game/gallery/PhotoAlbum.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "engine/base/Log.h"
#include "engine/core/FileUtils.h"
#include "engine/core/HostServices.h"
#include "engine/core/TrashFolder.h"
#include "engine/image/HostDecodedPictures.h"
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

namespace {

// Numbers the photo and hands it and its thumbnail to the picture saver: `photo`, or what
// `develop` makes of its read-back on the worker.
void keepPhoto(std::shared_ptr<const eng::Image> photo, std::function<eng::Image()> develop,
               std::function<void(bool)> done) {
  auto fail = [&](const std::string& why) {
    eng::log(eng::LogPriority::Warn, kLogTag, "photo not kept: " + why);
    if (done) done(false);
  };
  if (!develop && (!photo || photo->empty()))
    return fail("there was no picture to keep (no renderer)");
  const std::string folder = PhotoAlbum::folderPath();
  if (!eng::FileUtils::createFolder(folder)) return fail("cannot make the folder " + folder);

  const int number = nextNumber(folder);
  if (!number) return fail("every number is taken in " + folder);
  const std::string path = folder + PhotoAlbum::photoName(number);
  // The photo first, and its thumbnail only once the photo is written: a thumbnail without its
  // photo is a picture the gallery never shows, and one a later photo could be taken for.
  std::vector<eng::PictureFile> files = {
      {path, photo, 1},
      {folder + PhotoAlbum::thumbnailName(number), photo, PhotoAlbum::kThumbnailShrink,
       /*onlyAfterThePrevious=*/true}};
  eng::PictureSaver::Develop developOnWorker;
  if (develop)
    developOnWorker = [develop = std::move(develop)](std::vector<eng::PictureFile>& pictures) {
      auto made = std::make_shared<const eng::Image>(develop());
      if (made->empty()) return;  // both fail
      for (eng::PictureFile& picture : pictures) picture.image = made;
    };
  eng::PictureSaver::save(
      std::move(files), std::move(developOnWorker),
      [path, done = std::move(done)](const std::vector<bool>& written) {
        const bool kept = written[0];
        if (!kept)
          eng::log(eng::LogPriority::Warn, kLogTag, "photo not kept: cannot write " + path);
        else if (!written[1])
          eng::log(eng::LogPriority::Warn, kLogTag, "photo kept without its thumbnail: " + path);
        if (done) done(kept);
      });
}

}  // namespace

void PhotoAlbum::keep(std::shared_ptr<const eng::Image> photo, std::function<void(bool)> done) {
  keepPhoto(std::move(photo), nullptr, std::move(done));
}

void PhotoAlbum::keepDeveloped(std::function<eng::Image()> develop,
                               std::function<void(bool)> done) {
  keepPhoto(nullptr, std::move(develop), std::move(done));
}

namespace {

std::string binPath() {
  return eng::FileUtils::shared().writablePath() + PhotoAlbum::kBinFolder;
}

// The trashes a removed photo may be in: the user's first, then the game's bin.
std::vector<std::string> trashes() {
  std::vector<std::string> roots;
  if (std::string user = eng::HostServices::current().userTrashFolder(); !user.empty())
    roots.push_back(user);
  roots.push_back(binPath());
  return roots;
}

// Only the game's own names are its photos: a trash holds whatever else the user removed.
bool isPhotoName(const std::string& originalPath) {
  const size_t slash = originalPath.rfind('/');
  return numberIn(originalPath.substr(slash == std::string::npos ? 0 : slash + 1), kPhotoSuffix) !=
         0;
}

void purgeOldBin(double now) {
  const int purged = eng::TrashFolder(binPath()).purge(
      PhotoAlbum::folderPath(), static_cast<int64_t>(now) - int64_t{PhotoAlbum::kBinDays} * 86400);
  if (purged > 0)
    eng::log(eng::LogPriority::Info, kLogTag,
             "the bin let go of " + std::to_string(purged) + " photo" + (purged == 1 ? "" : "s") +
                 " removed more than " + std::to_string(PhotoAlbum::kBinDays) + " days ago");
}

}  // namespace

bool PhotoAlbum::remove(const Photo& photo, std::string& where) {
  const std::string folder = folderPath();
  if (photo.path.compare(0, folder.size(), folder) == 0) {
    FolderNumbers& known = numbersOf(folder);
    known.highest = std::max(known.highest, photo.number);
    known.spent.insert(photo.number);
  }
  const double now = eng::HostServices::current().wallClockSeconds();
  std::optional<eng::TrashFolder::Entry> trashed;
  std::string trash;
  for (const std::string& root : trashes()) {
    trashed = eng::TrashFolder(root).put(photo.path, now);
    if (!trashed) continue;
    trash = root;
    break;
  }
  if (!trashed) {
    where = "neither the trash nor the bin could take it";
    return false;
  }
  eng::FileUtils::removeFile(photo.thumbnailPath);
  const eng::TrashFolder folderOfIt(trash);
  where = folderOfIt.filePath(*trashed);
  // A host that keeps files elsewhere too (a page's storage) hears of the change.
  eng::FileUtils::shared().reportWrite(folderOfIt.infoPath(*trashed), true);
  if (trash == binPath()) purgeOldBin(now);
  return true;
}

std::optional<PhotoAlbum::Removed> PhotoAlbum::lastRemoved() {
  purgeOldBin(eng::HostServices::current().wallClockSeconds());
  std::optional<Removed> last;
  for (const std::string& root : trashes()) {
    for (const eng::TrashFolder::Entry& e : eng::TrashFolder(root).entries(folderPath())) {
      if (!isPhotoName(e.originalPath)) continue;
      if (!last || e.removedAt > last->removedAt)
        last = Removed{root, e.name, e.originalPath, e.removedAt};
      break;  // newest first: the first photo is this trash's last
    }
  }
  return last;
}

std::optional<Photo> PhotoAlbum::bringBack(const Removed& removed) {
  const std::string folder = folderPath();
  if (!eng::FileUtils::createFolder(folder)) return std::nullopt;
  const std::string name = removed.originalPath.substr(removed.originalPath.rfind('/') + 1);
  int number = numberIn(name, kPhotoSuffix);
  // Its own name if nothing in the folder has taken it since (the picture under that name left
  // the texture cache with the photo), else a new number, as a new photo would get.
  if (!number || numbersInUse(folder).count(number)) {
    number = nextNumber(folder);
  } else {
    FolderNumbers& known = numbersOf(folder);
    known.highest = std::max(known.highest, number);
    known.spent.insert(number);
  }
  if (!number) return std::nullopt;
  eng::TrashFolder::Entry entry{removed.name, removed.originalPath, removed.removedAt};
  const Photo back{number, folder + photoName(number), folder + thumbnailName(number)};
  if (!eng::TrashFolder(removed.trash).restore(entry, back.path)) return std::nullopt;
  eng::FileUtils::shared().reportWrite(back.path, true);
  // The thumbnail again, off the game thread; until it is written the gallery draws the photo.
  // The photo's bytes may have to be brought in first (a page's storage).
  eng::HostServices::current().fetchFile(back.path, [path = back.path,
                                                     thumbnail = back.thumbnailPath](bool ready) {
    // As the texture cache reads it: a host that decodes the photo itself holds the pixels.
    std::optional<eng::Image> image;
    if (ready) image = eng::host_decoded::readPicture(path);
    eng::HostServices::current().releaseFile(path);
    if (image)
      eng::PictureSaver::save(
          {{thumbnail, std::make_shared<const eng::Image>(std::move(*image)), kThumbnailShrink}},
          [](const std::vector<bool>&) {});
  });
  return back;
}
