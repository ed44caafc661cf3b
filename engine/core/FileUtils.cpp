#include "engine/core/FileUtils.h"

#include <filesystem>
#include <fstream>
#include <new>

namespace eng {
namespace fs = std::filesystem;

namespace {

// The folder made absolute against the current directory; as given when that cannot be known.
std::string absoluteFolder(const std::string& folder) {
  if (folder.empty()) return folder;
  std::error_code ec;
  fs::path p = fs::absolute(folder, ec);
  if (ec) return folder;
  return p.lexically_normal().string();
}

}  // namespace

FileUtils& FileUtils::shared() {
  static FileUtils f;
  return f;
}

void FileUtils::setSearchPaths(std::vector<std::string> folders) {
  for (std::string& folder : folders) folder = absoluteFolder(folder);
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

std::optional<std::vector<uint8_t>> FileUtils::getDataFromFile(std::string_view name,
                                                               size_t maxBytes,
                                                               FileReadFailure* failure) const {
  auto fail = [failure](FileReadFailure why) -> std::optional<std::vector<uint8_t>> {
    if (failure) *failure = why;
    return std::nullopt;
  };
  if (failure) *failure = FileReadFailure::None;
  std::string path = fullPathForFilename(name);
  if (path.empty()) return fail(FileReadFailure::Missing);
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) return fail(FileReadFailure::Unreadable);
  if (size > maxBytes) return fail(FileReadFailure::TooLarge);
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(FileReadFailure::Unreadable);
  std::vector<uint8_t> data;
  try {
    data.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return fail(FileReadFailure::Unreadable);
  }
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (in.bad()) return fail(FileReadFailure::Unreadable);
  // A file written meanwhile: what was there up to the size looked at, never more.
  data.resize(static_cast<size_t>(in.gcount()));
  return data;
}

void FileUtils::setWritablePath(std::string folder) {
  if (folder.empty()) folder = "./";
  folder = absoluteFolder(folder);
  if (folder.back() != '/') folder += '/';
  writablePath_ = std::move(folder);
}

}  // namespace eng
