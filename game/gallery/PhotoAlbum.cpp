#include "game/gallery/PhotoAlbum.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

#include "engine/base/Log.h"
#include "engine/core/FileUtils.h"
#include "engine/render/PictureSaver.h"

namespace {

constexpr const char* kLogTag = "gallery";
constexpr const char* kPrefix = "photo-";
constexpr const char* kPhotoSuffix = ".png";
constexpr const char* kThumbnailSuffix = "-thumb.png";

std::string numbered(int number, const char* suffix) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%06d", number);
  return std::string(kPrefix) + digits + suffix;
}

// The number of a photo's file name ("photo-000012.png" gives 12), or 0 for any other name
// (thumbnails, temporary files of interrupted writes, whatever else is in the folder).
int photoNumber(const std::string& name) {
  const std::string prefix = kPrefix, suffix = kPhotoSuffix;
  if (name.size() <= prefix.size() + suffix.size()) return 0;
  if (name.compare(0, prefix.size(), prefix) != 0) return 0;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return 0;
  const char* first = name.data() + prefix.size();
  const char* last = name.data() + name.size() - suffix.size();
  int number = 0;
  auto [end, ec] = std::from_chars(first, last, number);
  if (ec != std::errc() || end != last || number <= 0) return 0;
  return number;
}

// The last number given in each folder in this process: a photo still being written, or one
// removed since, keeps its number, so a number is never given twice (the texture cache knows
// pictures by their path).
std::map<std::string, int>& lastNumbers() {
  static std::map<std::string, int> numbers;
  return numbers;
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
    if (int n = photoNumber(name))
      found.push_back({n, folder + photoName(n), folder + thumbnailName(n)});
  std::sort(found.begin(), found.end(),
            [](const Photo& a, const Photo& b) { return a.number > b.number; });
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

  std::vector<Photo> existing = photos();
  int& last = lastNumbers()[folder];
  last = std::max(last, existing.empty() ? 0 : existing.front().number) + 1;
  const std::string path = folder + photoName(last);
  // The photo first: a thumbnail without its photo would be a picture the gallery never shows.
  std::vector<eng::PictureFile> files = {{path, photo, 1},
                                         {folder + thumbnailName(last), photo, kThumbnailShrink}};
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
  eng::FileUtils::removeFile(photo.thumbnailPath);
  return eng::FileUtils::removeFile(photo.path);
}
