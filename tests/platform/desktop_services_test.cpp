// The desktop's services on their own: a document handed to xdg-open straight from its argv (a
// file name a shell would read as commands is only a name), or named when nothing can open it;
// the user's trash where the freedesktop.org layout puts it; a photo exported to the pictures
// folder.
#include "platform/common/DesktopServices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

class Environment {
 public:
  Environment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~Environment() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("ts-services-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "docs");
    fs::create_directories(dir / "bin");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(Services, ADocumentGoesToXdgOpenAsOneArgument) {
  // A file name with a space, quotes and a command substitution in it.
  const std::string name = "PRIVACY $(touch pwned) 'x'.md";
  std::ofstream(dir / "docs" / name) << "# Privacy\n";
  const fs::path record = dir / "argv.txt";
  {
    std::ofstream opener(dir / "bin" / "xdg-open");
    opener << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string()
           << ".tmp'\nmv '" << record.string() << ".tmp' '" << record.string() << "'\n";
  }
  fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
  const Environment path("PATH", (dir / "bin").string() + ":/usr/bin:/bin");

  platform::DesktopServices::Setup setup;
  setup.documentsFolder = (dir / "docs").string();
  setup.openDocuments = true;
  platform::DesktopServices services(setup);
  std::string said;
  ASSERT_TRUE(services.showDocument("privacy.html", name, said)) << said;
  EXPECT_EQ(said, "opened " + (dir / "docs" / name).string());
  for (int i = 0; i < 500 && !fs::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(record);
  const std::string args{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(args, (dir / "docs" / name).string() + "\n");
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
  EXPECT_FALSE(fs::exists(dir / "docs" / "pwned"));
}

TEST_F(Services, WithoutAnOpenerTheDocumentIsNamed) {
  std::ofstream(dir / "docs" / "PRIVACY.md") << "# Privacy\n";
  const Environment path("PATH", (dir / "bin").string());  // no xdg-open there
  platform::DesktopServices::Setup setup;
  setup.documentsFolder = (dir / "docs").string();
  struct Row {
    bool openDocuments;
    std::string file;
    std::string said;
  };
  const Row rows[] = {
      {true, "PRIVACY.md", (dir / "docs" / "PRIVACY.md").string()},
      {false, "PRIVACY.md", (dir / "docs" / "PRIVACY.md").string()},
      {true, "MISSING.md", "the document MISSING.md is not installed"},
  };
  for (const Row& r : rows) {
    setup.openDocuments = r.openDocuments;
    platform::DesktopServices services(setup);
    std::string said;
    EXPECT_FALSE(services.showDocument("privacy.html", r.file, said));
    EXPECT_EQ(said, r.said);
  }
}

TEST_F(Services, TheUsersTrashFollowsXdgDataHome) {
  const Environment home("HOME", "/home/ann");
  {
    const Environment data("XDG_DATA_HOME", "/data/ann");
    EXPECT_EQ(platform::userTrashFolder(), "/data/ann/Trash");
  }
  const Environment relative("XDG_DATA_HOME", "not/absolute");
  EXPECT_EQ(platform::userTrashFolder(), "/home/ann/.local/share/Trash");
}

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(Services, AnExportCopiesEveryByteUnderANewNameEachTime) {
  // A photo taken out of the gallery: larger than one chunk of the copy, with every byte value.
  const fs::path photo = dir / "Photo_000001.png";
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7);
  std::ofstream(photo, std::ios::binary) << bytes;
  platform::DesktopServices::Setup setup;
  setup.picturesFolder = (dir / "Pictures").string();
  platform::DesktopServices services(setup);
  std::string first, second;
  ASSERT_TRUE(services.exportPicture(photo.string(), first)) << first;
  ASSERT_TRUE(services.exportPicture(photo.string(), second)) << second;
  EXPECT_EQ(fs::path(first).filename(), "Tattoo Studio Photo_000001.png");
  EXPECT_EQ(fs::path(second).filename(), "Tattoo Studio Photo_000001 (2).png");
  EXPECT_EQ(contents(first), bytes);
  EXPECT_EQ(contents(second), bytes);
  // A copy that cannot be made says why and leaves nothing behind.
  std::string why;
  EXPECT_FALSE(services.exportPicture((dir / "missing.png").string(), why));
  EXPECT_NE(why.find("cannot copy it to"), std::string::npos) << why;
  EXPECT_FALSE(fs::exists(dir / "Pictures" / "Tattoo Studio missing.png"));
}

}  // namespace
