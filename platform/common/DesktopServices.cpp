/*
 * Answers the desktop host's questions about the user's machine: folders from environment
 * variables, programs on PATH, and exporting or opening files. The free functions keep no state
 * between calls and mostly signal "not found" with an empty string. The class methods build on
 * them, with values in setup_ taking precedence: showDocument passes what findOnPath returns to
 * startProgram, and exportPicture falls back to userPicturesFolder when no folder is configured.
 */
#include "platform/common/DesktopServices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#ifndef __EMSCRIPTEN__
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves this declaration to the program; startProgram passes it on so the child inherits
// the game's environment.
extern char** environ;
#endif

#include "engine/core/FileUtils.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// Unset and set-but-empty variables both come back as "", so callers test only for empty.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file (shell assignments, "$HOME/..." or an
// absolute path), or empty.
std::string picturesDirIn(const fs::path& file, const std::string& home) {
  // A missing or unreadable file counts as empty text, which skips the loop and leads the caller
  // to its fallback.
  const std::string text = eng::readWholeFile(file.string()).value_or("");
  const std::string key = "XDG_PICTURES_DIR=";
  for (size_t at = 0; at < text.size();) {
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    const std::string line = text.substr(at, eol - at);
    // Advanced before any continue, or a line that doesn't match would be scanned forever.
    at = eol + 1;
    // The key must start the line, so a commented-out "#XDG_PICTURES_DIR=" is passed over.
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // With home "/home/ann", "$HOME/Photos" loses its first 5 characters and becomes
    // "/home/ann/Photos".
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    // A relative or empty value is not accepted; the scan goes on to later lines.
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

std::string userTrashFolder() {
  const std::string home = environment("HOME");
  std::string data = environment("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is treated as if it were unset.
  if (data.empty() || data.front() != '/') data = home.empty() ? "" : home + "/.local/share";
  return data.empty() ? "" : data + "/Trash";
}

std::string findOnPath(const std::string& program) {
  const std::string path = environment("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    // The last entry has no colon, so npos is clamped to the length; start then becomes length + 1
    // and ends the loop.
    const size_t end = std::min(path.find(':', start), path.size());
    const std::string dir = path.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    const fs::path candidate = fs::path(dir) / program;
#ifndef __EMSCRIPTEN__
    // X_OK also succeeds on a searchable directory, hence the second test.
    if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate))
      return candidate.string();
#endif
  }
  return {};
}

bool startProgram(const std::vector<std::string>& argv) {
#ifdef __EMSCRIPTEN__
  (void)argv;
  return false;
#else
  if (argv.empty()) return false;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // posix_spawn finds the end of the arguments by this null; the other pointers borrow from argv,
  // which outlives the call.
  args.push_back(nullptr);
  pid_t child = 0;
  // Unlike posix_spawnp this does no PATH search, so the first argument must already be a usable
  // path.
  if (posix_spawn(&child, argv.front().c_str(), nullptr, nullptr, args.data(), environ) != 0)
    return false;
  // xdg-open may stay until the viewer closes; the game goes on, and the child is reaped.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return true;
#endif
}

std::string DesktopServices::userTrashFolder() const {
  // The qualifier is needed: a bare call would find this member again and recurse without end.
  return platform::userTrashFolder();
}

double DesktopServices::wallClockSeconds() const {
  return setup_.clock ? setup_.clock() : HostServices::wallClockSeconds();
}

bool DesktopServices::showDocument(const std::string& page, const std::string& file,
                                   std::string& said) {
  (void)page;
  std::error_code ec;
  const fs::path document = fs::path(setup_.documentsFolder) / file;
  // The empty check stops a bare file name from being looked up in the working directory.
  if (setup_.documentsFolder.empty() || !fs::is_regular_file(document, ec)) {
    said = "the document " + file + " is not installed";
    return false;
  }
  // Set before trying to open, so the failures below still leave the path for the log.
  said = document.string();
  if (!setup_.openDocuments) return false;
  const std::string opener = findOnPath("xdg-open");
  if (opener.empty() || !startProgram({opener, document.string()})) return false;
  said = "opened " + document.string();
  return true;
}

bool DesktopServices::exportPicture(const std::string& fullPath, std::string& where) {
  const std::string folder =
      setup_.picturesFolder.empty() ? userPicturesFolder() : setup_.picturesFolder;
  if (folder.empty()) {
    where = "there is no home folder to find the pictures folder in";
    return false;
  }
  std::error_code ec;
  // create_directories also returns false when the folder already exists; only ec tells that from
  // a failure.
  if (!fs::create_directories(folder, ec) && ec) {
    where = "cannot make the folder " + folder + ": " + ec.message();
    return false;
  }
  const fs::path source(fullPath);
  const std::string stem = "Tattoo Studio " + source.stem().string();
  fs::path target = fs::path(folder) / (stem + source.extension().string());
  // If "Tattoo Studio cat.png" is taken, "Tattoo Studio cat (2).png" is tried next, with suffixes
  // up to 9999.
  for (int n = 2; fs::exists(target, ec) && n < 10000; ++n)
    target =
        fs::path(folder) / (stem + " (" + std::to_string(n) + ")" + source.extension().string());
  if (std::string why = eng::copyToNewFile(source.string(), target.string()); !why.empty()) {
    where = "cannot copy it to " + target.string() + ": " + why;
    return false;
  }
  where = target.string();
  return true;
}

}  // namespace platform
