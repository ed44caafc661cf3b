// Where files come from and go to: an ordered asset search path (read only) and one writable
// folder. Asset names are the game's own constants; the writable folder is set by the host.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class FileUtils {
 public:
  static FileUtils& shared();

  void setSearchPaths(std::vector<std::string> folders);
  const std::vector<std::string>& searchPaths() const { return searchPaths_; }

  // Full path of an asset: the first search folder that holds it, an absolute name as it is, or
  // an empty string when nothing is found.
  std::string fullPathForFilename(std::string_view name) const;
  bool isFileExist(std::string_view name) const { return !fullPathForFilename(name).empty(); }

  // The whole file, or nothing when it is missing or unreadable.
  std::optional<std::vector<uint8_t>> getDataFromFile(std::string_view name) const;

  // The writable folder, always ending in '/'. Hosts set it; it defaults to the working folder.
  void setWritablePath(std::string folder);
  const std::string& writablePath() const { return writablePath_; }

  // Whoever writes a file into the writable folder reports it here (path, whether it worked);
  // the automation driver traces it.
  void setWriteObserver(std::function<void(const std::string& path, bool ok)> observer) {
    writeObserver_ = std::move(observer);
  }
  void reportWrite(const std::string& path, bool ok) const {
    if (writeObserver_) writeObserver_(path, ok);
  }

 private:
  std::vector<std::string> searchPaths_;
  std::string writablePath_ = "./";
  std::function<void(const std::string&, bool)> writeObserver_;
};

}  // namespace eng
