#include "platform/common/DesktopServices.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#ifndef __EMSCRIPTEN__
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace platform {
namespace fs = std::filesystem;

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs file (shell assignments, "$HOME/..." or an
// absolute path), or empty.
std::string picturesDirIn(const fs::path& file, const std::string& home) {
  // stdio, not iostreams: the web program carries no stream or locale code.
  std::string text;
  if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, n);
    std::fclose(in);
  }
  const std::string key = "XDG_PICTURES_DIR=";
  for (size_t at = 0; at < text.size();) {
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos) eol = text.size();
    const std::string line = text.substr(at, eol - at);
    at = eol + 1;
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return {};
}

// Copies a file to a path where none is yet; empty, or what failed. With stdio rather than
// std::filesystem::copy_file, whose library fallback brings iostreams and locales into the web
// program (13 % of it).
std::string copyNewFile(const fs::path& source, const fs::path& target) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(source.c_str(), "rb"), std::fclose);
  if (!in) return std::strerror(errno);
  // "x": never over a file already there.
  std::FILE* out = std::fopen(target.c_str(), "wbx");
  if (!out) return std::strerror(errno);
  char chunk[64 * 1024];
  bool ok = true;
  for (size_t n; ok && (n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;)
    ok = std::fwrite(chunk, 1, n, out) == n;
  ok = ok && !std::ferror(in.get());
  const int saved = errno;
  if (std::fclose(out) != 0) ok = false;
  if (ok) return {};
  std::error_code ignored;
  fs::remove(target, ignored);
  return std::strerror(saved ? saved : EIO);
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
  if (data.empty() || data.front() != '/') data = home.empty() ? "" : home + "/.local/share";
  return data.empty() ? "" : data + "/Trash";
}

std::string findOnPath(const std::string& program) {
  const std::string path = environment("PATH");
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find(':', start), path.size());
    const std::string dir = path.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    const fs::path candidate = fs::path(dir) / program;
#ifndef __EMSCRIPTEN__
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
  args.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv.front().c_str(), nullptr, nullptr, args.data(), environ) != 0)
    return false;
  // xdg-open may stay until the viewer closes; the game goes on, and the child is reaped.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return true;
#endif
}

std::string DesktopServices::userTrashFolder() const {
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
  if (setup_.documentsFolder.empty() || !fs::is_regular_file(document, ec)) {
    said = "the document " + file + " is not installed";
    return false;
  }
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
  if (!fs::create_directories(folder, ec) && ec) {
    where = "cannot make the folder " + folder + ": " + ec.message();
    return false;
  }
  const fs::path source(fullPath);
  const std::string stem = "Tattoo Studio " + source.stem().string();
  fs::path target = fs::path(folder) / (stem + source.extension().string());
  for (int n = 2; fs::exists(target, ec) && n < 10000; ++n)
    target =
        fs::path(folder) / (stem + " (" + std::to_string(n) + ")" + source.extension().string());
  if (std::string why = copyNewFile(source, target); !why.empty()) {
    where = "cannot copy it to " + target.string() + ": " + why;
    return false;
  }
  where = target.string();
  return true;
}

}  // namespace platform
