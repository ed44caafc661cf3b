#include "engine/core/FileUtils.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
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

constexpr std::string_view kTemporaryMark = ".tmp-";

std::string temporaryName(const std::string& path, unsigned serial) {
  return path + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
         std::to_string(serial);
}

// The process id in a temporary name (NAME.tmp-PID-N, NAME not empty, PID and N decimal), or 0
// when the name is not one.
pid_t temporaryNameOwner(std::string_view name) {
  const size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return 0;
  std::string_view rest = name.substr(mark + kTemporaryMark.size());
  const size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return 0;
  auto decimal = [](std::string_view digits, long long& value) {
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') return false;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return ec == std::errc() && end == digits.data() + digits.size();
  };
  long long pid = 0, serial = 0;
  if (!decimal(rest.substr(0, dash), pid) || !decimal(rest.substr(dash + 1), serial)) return 0;
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return 0;
  return static_cast<pid_t>(pid);
}

// Whether the process has certainly ended. A process of another user still answers (EPERM), and
// a system that cannot tell (no kill, as in a browser) keeps the file.
bool processHasEnded(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool writeAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<size_t>(n));
  }
  return true;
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
  // stdio, not iostreams: the web program carries no stream or locale code.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!in) return fail(FileReadFailure::Unreadable);
  std::vector<uint8_t> data;
  try {
    data.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return fail(FileReadFailure::Unreadable);
  }
  const size_t got = std::fread(data.data(), 1, data.size(), in.get());
  if (std::ferror(in.get())) return fail(FileReadFailure::Unreadable);
  // A file written meanwhile: what was there up to the size looked at, never more.
  data.resize(got);
  return data;
}

void FileUtils::setWritablePath(std::string folder) {
  if (folder.empty()) folder = "./";
  folder = absoluteFolder(folder);
  if (folder.back() != '/') folder += '/';
  writablePath_ = std::move(folder);
}

bool FileUtils::writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  static std::atomic<unsigned> counter{0};
  std::string temp = temporaryName(path, ++counter);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable; a folder that cannot be synced does not undo the write.
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

int FileUtils::removeStaleTemporaryFiles(const std::string& folder) {
  const pid_t self = ::getpid();
  int removed = 0;
  std::vector<fs::path> folders{fs::path(folder)};
  for (size_t i = 0; i < folders.size(); ++i) {
    std::error_code ec;
    for (fs::directory_iterator it(folders[i], ec), end; !ec && it != end; it.increment(ec)) {
      // Not followed through links: a link is neither another folder to sweep nor a file.
      std::error_code typeError;
      const fs::file_type type = it->symlink_status(typeError).type();
      if (typeError) continue;
      if (type == fs::file_type::directory && i == 0) folders.push_back(it->path());
      if (type != fs::file_type::regular) continue;
      // This process's own are stale too: nothing is written before the sweep, so they are an
      // earlier process's that had the same id (in a browser every page has the same).
      const pid_t owner = temporaryNameOwner(it->path().filename().string());
      if (owner == 0 || (owner != self && !processHasEnded(owner))) continue;
      std::error_code removeError;
      if (fs::remove(it->path(), removeError)) ++removed;
    }
  }
  return removed;
}

std::vector<std::string> FileUtils::listFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->symlink_status(typeError).type() == fs::file_type::regular && !typeError)
      names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool FileUtils::createFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directory(folder, ec);
  return fs::is_directory(folder, ec);
}

bool FileUtils::removeFile(const std::string& fullPath) {
  std::error_code ec;
  if (fs::symlink_status(fullPath, ec).type() != fs::file_type::regular) return false;
  return fs::remove(fullPath, ec) && !ec;
}

std::optional<std::string> readWholeFile(const std::string& path, size_t maxBytes) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!in) return std::nullopt;
  std::string text;
  char chunk[16 * 1024];
  for (size_t n; text.size() < maxBytes && (n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0;)
    text.append(chunk, std::min(n, maxBytes - text.size()));
  if (std::ferror(in.get())) return std::nullopt;
  return text;
}

std::string copyToNewFile(const std::string& from, const std::string& to) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(from.c_str(), "rb"), std::fclose);
  if (!in) return std::strerror(errno);
  // "x": never over a file already there.
  std::FILE* out = std::fopen(to.c_str(), "wbx");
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
  fs::remove(to, ignored);
  return std::strerror(saved ? saved : EIO);
}

}  // namespace eng
