/*
 * Finds the folder for exported pictures and copies a picture there under a free name. An
 * explicitly configured folder wins; otherwise the lookup goes through the environment, then the
 * user-dirs file, then a default under the home folder.
 */
#include "platform/common/DesktopServices.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace platform {
namespace fs = std::filesystem;

namespace {

std::string environment(const char* name) {
  // getenv gives null for an unset variable, which std::string cannot be built from; unset and
  // empty therefore look the same to callers.
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file (shell assignments, "$HOME/..." or an
// absolute path), or empty.
std::string picturesDirIn(const fs::path& file, const std::string& home) {
  std::ifstream in(file);
  const std::string key = "XDG_PICTURES_DIR=";
  for (std::string line; std::getline(in, line);) {
    // The key must start the line, so commented-out or indented assignments are skipped.
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // With home "/home/u", "$HOME/Art" becomes "/home/u/Art".
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    // An empty or relative value does not end the search; the first absolute one in the file wins.
    if (!value.empty() && value.front() == '/') return value;
  }
  return {};
}

}  // namespace

std::string userPicturesFolder() {
  const std::string home = environment("HOME");
  std::string config = environment("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  if (!config.empty())
    if (std::string dir = picturesDirIn(fs::path(config) / "user-dirs.dirs", home); !dir.empty())
      return dir;
  return home.empty() ? "" : home + "/Pictures";
}

bool DesktopServices::exportPicture(const std::string& fullPath, std::string& where) {
  const std::string folder = picturesFolder_.empty() ? userPicturesFolder() : picturesFolder_;
  if (folder.empty()) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path source(fullPath);
  const std::string stem = "Tattoo Studio " + source.stem().string();
  fs::path target = fs::path(folder) / (stem + source.extension().string());
  // If "Tattoo Studio 7.png" is taken, "Tattoo Studio 7 (2).png" is tried next, up to (9999).
  for (int n = 2; fs::exists(target, ec) && n < 10000; ++n)
    target =
        fs::path(folder) / (stem + " (" + std::to_string(n) + ")" + source.extension().string());
  // With copy_options::none an existing target is an error, so running out of numbers fails
  // instead of overwriting. A folder that could not be created also ends here as false.
  if (!fs::copy_file(source, target, fs::copy_options::none, ec) || ec) return false;
  where = target.string();
  return true;
}

}  // namespace platform
