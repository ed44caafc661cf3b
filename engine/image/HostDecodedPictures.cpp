/*
 * Keeps decoded pictures in one shared map keyed by full path, and reads a picture from there
 * before falling back to decoding the file.
 */
#include "engine/image/HostDecodedPictures.h"

#include <map>

#include "engine/core/FileUtils.h"
#include "engine/image/PictureFile.h"

namespace eng::host_decoded {
namespace {

// A handful at most: the gallery's shown page, or one batch of the saver.
std::map<std::string, std::shared_ptr<const Image>>& heldPictures() {
  static std::map<std::string, std::shared_ptr<const Image>> pictures;
  return pictures;
}

}  // namespace

void hold(const std::string& fullPath, std::shared_ptr<const Image> image) {
  // A null or empty image is ignored, and an earlier hold of the same path then stays in place.
  if (image && !image->empty()) heldPictures()[fullPath] = std::move(image);
}

void drop(const std::string& fullPath) {
  heldPictures().erase(fullPath);
}

std::shared_ptr<const Image> find(const std::string& fullPath) {
  auto it = heldPictures().find(fullPath);
  return it == heldPictures().end() ? nullptr : it->second;
}

std::optional<Image> readPicture(const std::string& fullPath) {
  // Copies the pixels, so the caller may change its result while the held picture stays as it was.
  if (std::shared_ptr<const Image> image = find(fullPath)) return *image;
  auto data = FileUtils::shared().getDataFromFile(fullPath);
  if (!data) return std::nullopt;
  auto image = decodePicture(*data);
  if (!image || image->empty()) return std::nullopt;
  return image;
}

}  // namespace eng::host_decoded
