/*
 * Moves files into and out of a trash directory in which a small text record accompanies each
 * file. put writes the record before it moves the file in, while restore and purge deal with the
 * file before its record, so a run cut short between the two steps leaves a record without a file,
 * which entries passes over. Nothing is cached: entries reads the disk on each call, and purge
 * works from that same listing.
 */
#include "engine/core/TrashFolder.h"

#include "engine/core/FileUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace eng {
namespace fs = std::filesystem;

namespace {

constexpr const char* kInfoSuffix = ".trashinfo";
constexpr const char* kHeader = "[Trash Info]";
// An info file is a few lines; anything much larger is not one.
constexpr std::uintmax_t kMaxInfoBytes = 8192;

// '/' counts as plain here so that a path keeps its separators when encoded.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

// Works byte by byte, so a space becomes "%20" and a two-byte UTF-8 letter becomes two escapes.
// '%' turns into "%25", which keeps decoding unambiguous, and a newline into "%0A", so a file name
// cannot break the info's line structure.
std::string percentEncoded(std::string_view path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: a negative char would make c >> 4 an index before the start of
  // kHex.
  for (unsigned char c : path) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reverses percentEncoded: "%2F" gives 2 * 16 + 15 = 47, which is '/'. An escape cut off by the
// end of the text or holding a non-hex digit makes the whole text unreadable, not just that
// character.
std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const int hi = i + 1 < text.size() ? hexValue(text[i + 1]) : -1;
    const int lo = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    // Skips the two digits; the loop's own step passes the '%'.
    i += 2;
  }
  return out;
}

// The local time of day as the format wants it, YYYY-MM-DDThh:mm:ss.
std::string localDate(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// Reverses localDate, reading the text in the current time zone.
std::optional<int64_t> fromLocalDate(std::string_view text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // Catches text after the seconds: the extra %c then matches too, sscanf returns 7 instead of 6
  // and the date is refused.
  char tail = 0;
  // sscanf needs a terminating zero, which a string_view does not promise.
  const std::string copy(text);
  if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
  std::tm local{};
  local.tm_year = y - 1900;
  local.tm_mon = mo - 1;
  local.tm_mday = d;
  local.tm_hour = h;
  local.tm_min = mi;
  local.tm_sec = s;
  // Lets mktime work out whether summer time applied at that date.
  local.tm_isdst = -1;
  const std::time_t t = std::mktime(&local);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<int64_t>(t);
}

// Creates the file only if it is not there (the info file reserves its name, as the layout
// asks, so that two programs trashing at once never take the same one) and writes the text.
bool createExclusive(const std::string& path, const std::string& text) {
  // O_EXCL makes open fail with EEXIST when the name is taken; put reads errno to tell that case
  // from the others.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool closed = ::close(fd) == 0;
  // A short write or a failed close counts as failure, and the partial file goes so that its name
  // is free again.
  if (!ok || !closed) ::unlink(path.c_str());
  return ok && closed;
}

// Tests the target first because rename would silently replace a file already there.
bool moveFile(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::exists(to, ec)) return false;
  fs::rename(from, to, ec);
  if (!ec) return true;
  // Another disk: a copy, and the original removed only once the copy is whole.
  if (!copyToNewFile(from.string(), to.string()).empty()) return false;
  // If the original will not go, the copy is taken back, so that a failed move does not leave the
  // file in two places.
  if (!fs::remove(from, ec) || ec) {
    fs::remove(to, ec);
    return false;
  }
  return true;
}

}  // namespace

std::string TrashFolder::infoText(const std::string& originalPath, int64_t removedAt) {
  return std::string(kHeader) + "\nPath=" + percentEncoded(originalPath) +
         "\nDeletionDate=" + localDate(removedAt) + "\n";
}

// For each key the first value that reads right counts, and lines outside the [Trash Info] section
// are ignored. The entry's name stays empty, since the text does not hold it; entries fills it in
// from the info's file name.
std::optional<TrashFolder::Entry> TrashFolder::readInfo(std::string_view text) {
  std::optional<std::string> path;
  std::optional<int64_t> date;
  bool header = false, inSection = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline is still read: substr took all the rest, and the empty view
    // then ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Any other section heading switches reading off again, while header remembers that the
      // right one was seen.
      inSection = line == kHeader;
      header = header || inSection;
      continue;
    }
    if (!inSection) continue;
    if (line.rfind("Path=", 0) == 0 && !path) path = percentDecoded(line.substr(5));
    if (line.rfind("DeletionDate=", 0) == 0 && !date) date = fromLocalDate(line.substr(13));
  }
  if (!header || !path || path->empty() || path->front() != '/' || !date) return std::nullopt;
  Entry e;
  e.originalPath = *path;
  e.removedAt = *date;
  return e;
}

std::string TrashFolder::filePath(const Entry& entry) const {
  return (fs::path(root_) / "files" / entry.name).string();
}

std::string TrashFolder::infoPath(const Entry& entry) const {
  return (fs::path(root_) / "info" / (entry.name + kInfoSuffix)).string();
}

std::optional<TrashFolder::Entry> TrashFolder::put(const std::string& fullPath, double now) const {
  std::error_code ec;
  const fs::path source(fullPath);
  // symlink_status does not follow links, so a link is refused even when it points to a regular
  // file.
  if (fs::symlink_status(source, ec).type() != fs::file_type::regular) return std::nullopt;
  // The layout's own folders, private to the user as a trash should be.
  for (const fs::path& dir : {fs::path(root_), fs::path(root_) / "files", fs::path(root_) / "info"})
    if (fs::create_directories(dir, ec); !fs::is_directory(dir, ec)) return std::nullopt;
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::replace, ec);

  Entry e;
  // Absolute and free of "." and ".." parts, because entries compares this path as text with the
  // start of its folder.
  e.originalPath = fs::absolute(source, ec).lexically_normal().string();
  e.removedAt = static_cast<int64_t>(now);
  const std::string text = infoText(e.originalPath, e.removedAt);
  const std::string stem = source.stem().string(), extension = source.extension().string();
  // For photo.png the names tried are photo.png, photo.2.png, photo.3.png and so on up to
  // photo.999.png.
  for (int n = 1; n < 1000; ++n) {
    e.name = n == 1 ? stem + extension : stem + "." + std::to_string(n) + extension;
    if (fs::exists(filePath(e), ec)) continue;
    if (!createExclusive(infoPath(e), text)) {
      // The name was reserved by another program or by a leftover info, so the next number is
      // tried. Any other error ends the attempt.
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    if (moveFile(source, filePath(e))) return e;
    // Gives the reserved name back, as no file came to stand under it.
    fs::remove(infoPath(e), ec);
    return std::nullopt;
  }
  return std::nullopt;
}

std::vector<TrashFolder::Entry> TrashFolder::entries(std::string_view folder) const {
  // With the info's own time, finer than the date's seconds: of two files removed in one second
  // the later one comes first.
  std::vector<std::pair<Entry, fs::file_time_type>> found;
  std::error_code ec;
  const fs::path infoFolder = fs::path(root_) / "info";
  // A missing info folder sets ec at once and gives an empty list; an error midway ends the
  // listing with what was found so far.
  for (fs::directory_iterator it(infoFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string fileName = it->path().filename().string();
    const std::string suffix = kInfoSuffix;
    if (fileName.size() <= suffix.size() ||
        fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::error_code fileEc;
    // A size that cannot be read comes back as the largest uintmax_t, so it fails this test as
    // well.
    if (!it->is_regular_file(fileEc) || it->file_size(fileEc) > kMaxInfoBytes) continue;
    const std::string text = readWholeFile(it->path().string(), kMaxInfoBytes).value_or("");
    std::optional<Entry> e = readInfo(text);
    // A plain text prefix, which is why folder must end in '/': "/a/pics" would also match
    // "/a/pics2/x.png". Files from subfolders match too.
    if (!e || e->originalPath.compare(0, folder.size(), folder) != 0) continue;
    e->name = fileName.substr(0, fileName.size() - suffix.size());
    if (fs::symlink_status(filePath(*e), fileEc).type() != fs::file_type::regular) continue;
    const fs::file_time_type written = fs::last_write_time(it->path(), fileEc);
    found.emplace_back(std::move(*e), written);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    if (a.first.removedAt != b.first.removedAt) return a.first.removedAt > b.first.removedAt;
    // The name settles what both times leave equal, so the order does not depend on how the
    // directory was listed.
    return a.second != b.second ? a.second > b.second : a.first.name > b.first.name;
  });
  std::vector<Entry> newestFirst;
  for (auto& [e, written] : found) newestFirst.push_back(std::move(e));
  return newestFirst;
}

// The result depends on the move alone. An info that could not be removed does no harm to the
// listing, since entries skips it once its file is gone.
bool TrashFolder::restore(const Entry& entry, const std::string& to) const {
  if (!moveFile(filePath(entry), to)) return false;
  std::error_code ec;
  fs::remove(infoPath(entry), ec);
  return true;
}

// The limit itself is kept: with before = 100, an entry removed at 99 goes and one removed at 100
// stays.
int TrashFolder::purge(std::string_view folder, int64_t before) const {
  int purged = 0;
  for (const Entry& e : entries(folder)) {
    if (e.removedAt >= before) continue;
    std::error_code ec;
    // The file first: an info left without its file is never offered.
    if (fs::remove(filePath(e), ec) && !ec) ++purged;
    fs::remove(infoPath(e), ec);
  }
  return purged;
}

}  // namespace eng
