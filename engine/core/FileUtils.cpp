#include "engine/core/FileUtils.h"

#include <filesystem>
#include <fstream>

namespace eng {
namespace fs = std::filesystem;

FileUtils& FileUtils::shared() {
  static FileUtils f;
  return f;
}

void FileUtils::setSearchPaths(std::vector<std::string> folders) {
  searchPaths_ = std::move(folders);
}

std::string FileUtils::fullPathForFilename(std::string_view name) const {
  if (name.empty()) return {};
  std::error_code ec;
  fs::path p{std::string(name)};
  if (p.is_absolute()) return fs::is_regular_file(p, ec) ? p.string() : std::string();
  for (const std::string& folder : searchPaths_) {
    fs::path candidate = fs::path(folder) / p;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  if (searchPaths_.empty() && fs::is_regular_file(p, ec)) return p.string();
  return {};
}

std::optional<std::vector<uint8_t>> FileUtils::getDataFromFile(std::string_view name) const {
  std::string path = fullPathForFilename(name);
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

void FileUtils::setWritablePath(std::string folder) {
  if (folder.empty()) folder = "./";
  if (folder.back() != '/') folder += '/';
  writablePath_ = std::move(folder);
}

}  // namespace eng
