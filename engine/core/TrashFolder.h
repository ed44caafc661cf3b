// A trash folder in the freedesktop.org layout, the one desktops use for the user's home trash
// (~/.local/share/Trash) and the game uses for a bin of its own: a removed file lies in files/
// under a name unique there, and info/<that name>.trashinfo says where it came from and when:
//
//     [Trash Info]
//     Path=/home/ann/.local/share/tattoo-studio/gallery/photo-000004.png
//     DeletionDate=2027-01-02T12:34:56
//
// Path is absolute and percent-encoded, DeletionDate the local time. A file manager lists such an
// entry in its trash and can put it back; the game finds its own entries by their Path. What does
// not read right (an info without its file, a file without its info, an info that is not one)
// is left alone and never offered. Game thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class TrashFolder {
 public:
  // root: the trash's own folder (holding files/ and info/), made when the first file goes in.
  explicit TrashFolder(std::string root) : root_(std::move(root)) {}

  struct Entry {
    std::string name;          // in files/ (and info/, with ".trashinfo")
    std::string originalPath;  // where it was removed from
    int64_t removedAt = 0;     // seconds since 1970 UTC, to the second
  };

  // Moves the file in (renamed, or copied and removed where the trash is on another disk),
  // removed at `now` (seconds since 1970). The entry; nothing when it could not go in, and the
  // file is then where it was and the trash as it was.
  std::optional<Entry> put(const std::string& fullPath, double now) const;

  // The entries that read right, whose file is there and whose original path lies in `folder`
  // (a path ending in '/'), newest first.
  std::vector<Entry> entries(std::string_view folder) const;

  // Moves the entry's file to `to`, which must not exist yet, and removes its info. Whether it
  // is back.
  bool restore(const Entry& entry, const std::string& to) const;

  // Deletes for good every entry of `folder` (as entries) removed before `before`; how many.
  int purge(std::string_view folder, int64_t before) const;

  // The full path of the entry's file and of its info.
  std::string filePath(const Entry& entry) const;
  std::string infoPath(const Entry& entry) const;
  const std::string& root() const { return root_; }

  // The info file's text for a file removed from `originalPath` at `removedAt`, and what a text
  // says (nothing when it does not read as one).
  static std::string infoText(const std::string& originalPath, int64_t removedAt);
  static std::optional<Entry> readInfo(std::string_view text);

 private:
  std::string root_;
};

}  // namespace eng
