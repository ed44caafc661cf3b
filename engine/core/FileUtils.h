// Where files come from and go to: an ordered asset search path (read only) and one writable
// folder. Asset names are the game's own constants; the writable folder is set by the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// The largest asset file read whole, in bytes, unless the reader asks for a smaller bound. The
// game's largest picture is about 85 KB and its largest sound about 460 KB; a damaged or hostile
// file of gigabytes would otherwise be read whole (seconds of a frozen game, and its size in
// memory) before anything could look at it.
inline constexpr size_t kMaxAssetFileBytes = 32u << 20;

// Why getDataFromFile gave nothing.
enum class FileReadFailure { None, Missing, TooLarge, Unreadable };

class FileUtils {
 public:
  static FileUtils& shared();

  // A relative folder is taken against the current directory at the time of the call and kept
  // absolute, so that a full path handed out is one: the texture cache reads a picture through
  // its full path, which is looked up again, and a relative one would be sought below the folder
  // a second time (and found nowhere).
  void setSearchPaths(std::vector<std::string> folders);
  const std::vector<std::string>& searchPaths() const { return searchPaths_; }

  // Full path of an asset: the first search folder that holds it, an absolute name as it is, or
  // an empty string when nothing is found.
  std::string fullPathForFilename(std::string_view name) const;
  bool isFileExist(std::string_view name) const { return !fullPathForFilename(name).empty(); }

  // The whole file, or nothing when it is missing, unreadable or larger than maxBytes. The size
  // is looked at before anything is read, so a file that is too large costs neither time nor
  // memory. *failure (when given) says why nothing came, and None when the file came.
  std::optional<std::vector<uint8_t>> getDataFromFile(std::string_view name,
                                                      size_t maxBytes = kMaxAssetFileBytes,
                                                      FileReadFailure* failure = nullptr) const;

  // The writable folder, always ending in '/'. Hosts set it; a relative one is taken against the
  // current directory and kept absolute, as the search folders are. Until then it is "./".
  void setWritablePath(std::string folder);
  const std::string& writablePath() const { return writablePath_; }

  // Writing into the writable folder, where the game keeps what a child made. Full paths.
  //
  // Writes the bytes under a temporary name in the same folder (NAME.tmp-PID-N), forces them to
  // storage, then renames them over the name: a crash, a kill or a full disk leaves the earlier
  // file (or none), never a part of one. False, and nothing left behind, when it fails. Safe on
  // any thread; it does not report the write (the caller does, on the game thread).
  static bool writeFileAtomically(const std::string& fullPath, std::span<const uint8_t> bytes);
  // Removes the temporary files that writes interrupted by the end of their process (a kill, a
  // power cut) left in `folder` and in its sub-folders one level down. Only regular files named
  // as writeFileAtomically names them go, and only when that process has ended: a file of a
  // process that still runs is kept (it may be writing now), and so is anything whose process
  // cannot be told. Call it at start-up, before anything is written. Returns how many went.
  static int removeStaleTemporaryFiles(const std::string& folder);
  // The names (not paths) of the regular files in a folder, sorted; empty when it cannot be read.
  static std::vector<std::string> listFiles(const std::string& folder);
  // Makes the folder if it is missing, but not its parent: a writable folder that has gone stays
  // gone rather than coming back empty. Whether the folder now exists.
  static bool createFolder(const std::string& folder);
  // Removes one regular file; whether it is gone.
  static bool removeFile(const std::string& fullPath);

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

// A whole file's bytes by its path, at most maxBytes of them; nothing when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path,
                                         size_t maxBytes = kMaxAssetFileBytes);
// Copies a file to a path where no file is yet (never over one); empty, or what failed, and then
// nothing is left at `to`. stdio rather than std::filesystem::copy_file, whose library fallback
// brings iostreams and locales into the web program (13 % of it).
std::string copyToNewFile(const std::string& from, const std::string& to);

}  // namespace eng
