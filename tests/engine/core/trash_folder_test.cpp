// The trash folder's layout as file managers read it (files/ and info/*.trashinfo), a file put
// in and brought back byte for byte, and the damaged entries it never offers.
#include "engine/core/TrashFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace fs = std::filesystem;
using eng::TrashFolder;

namespace {

// Each test drives a TrashFolder on the real disk and judges it by the files it leaves there, so
// the fixture's scratch folder is the state the steps share. Order matters within a test: put
// fills the trash, entries takes a snapshot of it, and restore and purge then act on what put
// stored. Times come from a constant, not a clock, which keeps ages the same on every run.
class Trash : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("ts-trash-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died before TearDown may have left a folder under the same process id and test
    // name; leftovers would change the names put chooses and the entries counted.
    fs::remove_all(root);
    // The space makes percent-encoding visible in the info file's Path line. The Trash folder is
    // not made here, so its permissions are those TrashFolder gives it.
    gallery = root / "my games" / "gallery";
    fs::create_directories(gallery);
  }
  void TearDown() override { fs::remove_all(root); }

  // A file that cannot be opened reads as an empty string, so a match with non-empty content also
  // proves that the file is there.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path make(const std::string& name, const std::string& bytes) const {
    const fs::path p = gallery / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  std::string galleryPrefix() const { return gallery.string() + "/"; }

  fs::path root, gallery;
  const double kNow = 1798800000;  // 2027-01-01
};

TEST_F(Trash, AFileGoesInAsTheLayoutSaysAndComesBackWhole) {
  const TrashFolder trash((root / "Trash").string());
  const fs::path photo = make("photo-000002.png", "pixels\n\x01\x02");
  const auto entry = trash.put(photo.string(), kNow);
  ASSERT_TRUE(entry);
  EXPECT_FALSE(fs::exists(photo));
  EXPECT_EQ(read(root / "Trash/files/photo-000002.png"), "pixels\n\x01\x02");
  const std::string info = read(root / "Trash/info/photo-000002.png.trashinfo");
  // The path percent-encoded (the space of "my games"), the local date to the second.
  EXPECT_TRUE(std::regex_match(
      info,
      std::regex(
          "\\[Trash Info\\]\nPath=" + std::regex_replace(galleryPrefix(), std::regex(" "), "%20") +
          "photo-000002\\.png\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
      << info;
  EXPECT_EQ((fs::status(root / "Trash").permissions() & fs::perms::all), fs::perms::owner_all);

  // A second file of the same name takes another; the later removal comes first.
  const auto second = trash.put(make("photo-000002.png", "other").string(), kNow);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->name, "photo-000002.2.png");
  const auto listed = trash.entries(galleryPrefix());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].name, "photo-000002.2.png");
  EXPECT_EQ(listed[1].originalPath, photo.string());
  // The info file holds local time without a zone, so reading it back has to undo that conversion
  // to give the same second.
  EXPECT_EQ(listed[1].removedAt, static_cast<int64_t>(kNow));
  EXPECT_TRUE(trash.entries((root / "elsewhere/").string()).empty());

  // Never over a file that has taken its name since.
  make("photo-000002.png", "a new photo");
  // A refused restore must also leave the entry usable: the same listed[1] is restored under a
  // free name next.
  EXPECT_FALSE(trash.restore(listed[1], photo.string()));
  EXPECT_EQ(read(photo), "a new photo");
  ASSERT_TRUE(trash.restore(listed[1], (gallery / "photo-000009.png").string()));
  EXPECT_EQ(read(gallery / "photo-000009.png"), "pixels\n\x01\x02");
  EXPECT_FALSE(fs::exists(root / "Trash/info/photo-000002.png.trashinfo"));
  EXPECT_FALSE(fs::exists(root / "Trash/files/photo-000002.png"));
}

TEST_F(Trash, WhatCannotGoInStaysWhereItWas) {
  const fs::path photo = make("photo-000001.png", "x");
  std::ofstream(root / "not-a-folder") << "file";
  // The trash's own path is a regular file here, so no folders can be made beneath it. In the next
  // case the path is usable but the source file does not exist.
  EXPECT_FALSE(TrashFolder((root / "not-a-folder").string()).put(photo.string(), kNow));
  EXPECT_FALSE(TrashFolder((root / "Trash").string()).put((gallery / "gone.png").string(), kNow));
  EXPECT_EQ(read(photo), "x");
}

// Entries that do not read right are never offered, and only a whole one is purged.
TEST_F(Trash, DamagedEntriesAreLeftAlone) {
  const TrashFolder trash((root / "Trash").string());
  ASSERT_TRUE(trash.put(make("photo-000001.png", "one").string(), kNow - 40 * 86400));
  ASSERT_TRUE(trash.put(make("photo-000002.png", "two").string(), kNow));
  const fs::path info = root / "Trash/info", files = root / "Trash/files";
  const std::string path = "Path=" + galleryPrefix() + "photo-000003.png\n";
  struct Damage {
    const char* name;
    std::string info;  // empty: no info at all, the file alone
    bool withFile;
  };
  const Damage damages[] = {
      {"photo-000003.png", "[Trash Info]\n" + path + "DeletionDate=2027-01-02T10:00:00\n", false},
      {"photo-000004.png", "", true},
      {"photo-000005.png", "[Trash Info]\n" + path + "DeletionDate=yesterday\n", true},
      {"photo-000006.png", "[Other]\n" + path + "DeletionDate=2027-01-02T10:00:00\n", true},
      {"photo-000007.png",
       "[Trash Info]\nPath=relative/photo.png\nDeletionDate=2027-01-02T10:00:00\n", true},
      {"photo-000008.png", "[Trash Info]\nPath=%zz\nDeletionDate=2027-01-02T10:00:00\n", true},
      {"photo-000009.png", std::string(9000, 'x'), true},
  };
  // The two puts above have already made info/ and files/. An ofstream creates no folders and
  // would fail here without a sign.
  for (const Damage& d : damages) {
    if (!d.info.empty()) std::ofstream(info / (std::string(d.name) + ".trashinfo")) << d.info;
    if (d.withFile) std::ofstream(files / d.name) << "stray";
  }
  const auto listed = trash.entries(galleryPrefix());
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].name, "photo-000002.png");
  EXPECT_EQ(listed[1].name, "photo-000001.png");

  // The cutoff is kNow less 30 days, 1796208000. The entry dated 40 days back, 1795344000, falls
  // before it and goes; the one dated kNow stays, hence the count of 1.
  EXPECT_EQ(trash.purge(galleryPrefix(), static_cast<int64_t>(kNow) - 30 * 86400), 1);
  EXPECT_FALSE(fs::exists(files / "photo-000001.png"));
  EXPECT_FALSE(fs::exists(info / "photo-000001.png.trashinfo"));
  EXPECT_EQ(trash.entries(galleryPrefix()).size(), 1u);
  for (const Damage& d : damages)
    if (d.withFile) {
      EXPECT_TRUE(fs::exists(files / d.name)) << d.name;
    }
}

}  // namespace
