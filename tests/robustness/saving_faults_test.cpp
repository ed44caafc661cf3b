// Saving faults: the painted tattoo is saved, and its photo kept in the gallery, while the
// writable folder is missing, read-only, full, or failing its writes. The game must not crash,
// must keep the picture saved earlier and the photos kept earlier intact, must still run the
// completion call-back (the clapping) and bring what comes after Done, must show no preview of a
// file that is not there, must say once that the photo was not kept, and must leave no temporary
// file behind.
//
// A read-only folder and a full disk are real where the test may mount (root with the mount
// capability: a tmpfs, remounted read-only, or filled up). Elsewhere the read-only case uses a
// folder below a regular file, and the full case an injected write failure; the test says which
// ran. Writes are made to fail by this binary's own write(2) and fsync(2), which pass every call
// through unless a test asks them to fail for files in one folder. A save whose process is killed
// mid-write leaves its temporary file; the next start clears it.
#include <dlfcn.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "tests/robustness/Robustness.h"

namespace {

namespace fs = std::filesystem;

// The folder whose files fail their writes (with the errno given), or none. Set only while no
// save is running; the picture saver's thread reads it.
std::atomic<int> gFailErrno{0};
std::atomic<bool> gFailFsync{false};
char gFailFolder[4096];

bool fdIsInFailingFolder(int fd) {
  if (fd <= 2) return false;
  char link[64], target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return std::strncmp(target, gFailFolder, std::strlen(gFailFolder)) == 0;
}

template <class F>
F realFunction(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
  static auto real = realFunction<ssize_t (*)(int, const void*, size_t)>("write");
  if (int e = gFailErrno.load(); e && !gFailFsync.load() && fdIsInFailingFolder(fd)) {
    errno = e;
    return -1;
  }
  return real(fd, data, size);
}

extern "C" int fsync(int fd) {
  static auto real = realFunction<int (*)(int)>("fsync");
  if (int e = gFailErrno.load(); e && gFailFsync.load() && fdIsInFailingFolder(fd)) {
    errno = e;
    return -1;
  }
  return real(fd);
}

namespace {

class SavingFaults : public RobustPlayer {
 protected:
  void TearDown() override {
    gFailErrno = 0;
    gFailFsync = false;
    driver.reset();
    if (mounted_) ::umount2(mounted_->c_str(), MNT_DETACH);
    mounted_.reset();
    RobustPlayer::TearDown();
  }

  // A small tmpfs at `at`, or false where this process may not mount.
  bool mountTmpfs(const fs::path& at, const char* size) {
    fs::create_directories(at);
    std::string options = std::string("size=") + size + ",mode=0777";
    if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
    mounted_ = at.string();
    return true;
  }

  // An earlier saved picture, as a finished game would have left it.
  std::vector<char> plantEarlierPicture(const fs::path& writable) {
    fs::copy_file(TS_SOURCE_DIR "/assets/particle_star.png", writable / "Image_Save_1.png",
                  fs::copy_options::overwrite_existing);
    return bytesOf(writable / "Image_Save_1.png");
  }
  // An earlier photo in the gallery, as a finished game would have left it.
  std::vector<char> plantEarlierPhoto(const fs::path& writable) {
    fs::create_directories(writable / "gallery");
    fs::copy_file(TS_SOURCE_DIR "/assets/particle_star.png", writable / "gallery/photo-000001.png",
                  fs::copy_options::overwrite_existing);
    return bytesOf(writable / "gallery/photo-000001.png");
  }
  static std::vector<char> bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Design 4 on the back to Done and the second the save takes, with the writable folder given,
  // then what a child sees: the clapping, no preview; and the trace's failed write.
  void playAndExpectAFailedSave(const fs::path& writable) {
    openDesignWith(TS_SOURCE_DIR "/assets", writable.string(), 4, "back");
    playToTheEnd(3);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(clapped()) << "the completion call-back did not run";
    EXPECT_TRUE(node("savedPreview").is_null()) << "a preview of a picture that was not saved";
    std::vector<json> files = trace("file");
    ASSERT_FALSE(files.empty());
    for (const json& f : files) EXPECT_EQ(f["ok"], false) << f["path"];
    // The photo of the tattoo could not be kept either: said once, and nothing else of it.
    int photoWarnings = 0;
    for (const json& e : trace("log"))
      photoWarnings += e["tag"] == "gallery" && e["priority"] == "warn";
    EXPECT_EQ(photoWarnings, 1);
    EXPECT_FALSE(fs::exists(writable / "gallery" / "photo-000002.png"));
    EXPECT_EQ(scene(), "Tatoo_Draw_Playarea_four");
    run("frames 60");  // the game goes on
    EXPECT_FALSE(node("againButton").is_null()) << "what comes after Done did not come";
    if (fs::is_directory(writable)) {
      for (const auto& e : fs::directory_iterator(writable)) {
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos)
            << "left behind: " << e.path();
      }
    }
  }

  std::optional<std::string> mounted_;
};

TEST_F(SavingFaults, AMissingWritableFolder) {
  playAndExpectAFailedSave(folder / "never-made");
  EXPECT_FALSE(fs::exists(folder / "never-made"));
}

TEST_F(SavingFaults, AReadOnlyWritableFolderKeepsTheEarlierPicture) {
  const fs::path writable = folder / "readonly";
  if (mountTmpfs(writable, "1m")) {
    std::vector<char> earlier = plantEarlierPicture(writable);
    std::vector<char> earlierPhoto = plantEarlierPhoto(writable);
    ASSERT_EQ(::mount(nullptr, writable.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    std::printf("saving faults: read-only: a tmpfs remounted read-only\n");
    playAndExpectAFailedSave(writable);
    EXPECT_EQ(bytesOf(writable / "Image_Save_1.png"), earlier);
    EXPECT_EQ(bytesOf(writable / "gallery/photo-000001.png"), earlierPhoto);
  } else {
    // No mounting here (and root writes through any mode bits): a folder below a regular file
    // cannot be written either.
    std::ofstream(folder / "a-file") << "not a folder";
    std::printf("saving faults: read-only: no mount allowed, a folder below a regular file\n");
    playAndExpectAFailedSave(folder / "a-file" / "pictures");
  }
}

TEST_F(SavingFaults, AFullDiskKeepsTheEarlierPicture) {
  const fs::path writable = folder / "full";
  std::vector<char> earlier;
  std::vector<char> earlierPhoto;
  if (mountTmpfs(writable, "256k")) {
    earlier = plantEarlierPicture(writable);
    earlierPhoto = plantEarlierPhoto(writable);
    // Fill every block that is left.
    std::ofstream filler(writable / "filler", std::ios::binary);
    std::vector<char> block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
    std::printf("saving faults: full: a 256 KiB tmpfs, filled up\n");
  } else {
    fs::create_directories(writable);
    earlier = plantEarlierPicture(writable);
    earlierPhoto = plantEarlierPhoto(writable);
    std::snprintf(gFailFolder, sizeof gFailFolder, "%s/", writable.c_str());
    gFailErrno = ENOSPC;
    std::printf("saving faults: full: no mount allowed, writes fail with ENOSPC\n");
  }
  playAndExpectAFailedSave(writable);
  EXPECT_EQ(bytesOf(writable / "Image_Save_1.png"), earlier);
  EXPECT_EQ(bytesOf(writable / "gallery/photo-000001.png"), earlierPhoto);
}

// Faults only an injected failure reaches everywhere: the disk says no at write, or only when
// the data is forced to storage.
TEST_F(SavingFaults, FailingWritesAndFlushesKeepTheEarlierPicture) {
  struct Case {
    const char* what;
    int error;
    bool atFsync;
  };
  const Case cases[] = {
      {"write: no space", ENOSPC, false},
      {"fsync: input/output error", EIO, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshGame();
    const fs::path writable = folder / "failing";
    fs::create_directories(writable);
    std::vector<char> earlier = plantEarlierPicture(writable);
    std::vector<char> earlierPhoto = plantEarlierPhoto(writable);
    std::snprintf(gFailFolder, sizeof gFailFolder, "%s/", writable.c_str());
    gFailFsync = c.atFsync;
    gFailErrno = c.error;
    playAndExpectAFailedSave(writable);
    EXPECT_EQ(bytesOf(writable / "Image_Save_1.png"), earlier);
    EXPECT_EQ(bytesOf(writable / "gallery/photo-000001.png"), earlierPhoto);
    gFailErrno = 0;
    driver.reset();
  }
}

// A photo that cannot be written leaves none of its files: no thumbnail without its photo, which
// a later photo of that number could show as its own. The next photo has a number of its own and
// its own thumbnail. A full tmpfs with room for a thumbnail and not a photo where the test may
// mount; elsewhere the photo's writes alone fail.
TEST_F(SavingFaults, APhotoThatCannotBeWrittenLeavesNoThumbnail) {
  const fs::path writable = folder / "photos";
  const bool mounted = mountTmpfs(writable, "1m");
  if (!mounted) fs::create_directories(writable);
  const fs::path gallery = writable / "gallery";
  startWith(TS_SOURCE_DIR "/assets", writable.string());
  fromTheTitleToTheDressUp();
  ASSERT_EQ(scene(), "girl_DRessup");
  auto photograph = [&] {
    tapNode("cameraButton");
    run("frames 2");
    wait(1.0);  // the flash and the camera's rest
  };
  photograph();
  ASSERT_TRUE(fs::exists(gallery / "photo-000001-thumb.png"));

  const fs::path filler = writable / "filler";
  if (mounted) {
    // Room for a thumbnail and a little more, not for a photo.
    const auto thumbnail = fs::file_size(gallery / "photo-000001-thumb.png");
    ASSERT_LT(thumbnail * 3, fs::file_size(gallery / "photo-000001.png"));
    std::ofstream out(filler, std::ios::binary);
    std::vector<char> block(4096, 'x');
    while (fs::space(writable).available > thumbnail + 16384 &&
           out.write(block.data(), static_cast<std::streamsize>(block.size())))
      out.flush();
    std::printf("saving faults: photo: a 1 MiB tmpfs with %ju bytes left\n",
                static_cast<uintmax_t>(fs::space(writable).available));
  } else {
    std::snprintf(gFailFolder, sizeof gFailFolder, "%s", (gallery / "photo-000002.png").c_str());
    gFailErrno = ENOSPC;
    std::printf("saving faults: photo: no mount allowed, the photo's writes fail with ENOSPC\n");
  }
  size_t before = trace().size();
  photograph();
  EXPECT_FALSE(fs::exists(gallery / "photo-000002.png"));
  EXPECT_FALSE(fs::exists(gallery / "photo-000002-thumb.png")) << "a thumbnail without its photo";
  int warnings = 0;
  const std::vector<json> all = trace();
  for (size_t i = before; i < all.size(); ++i)
    warnings += all[i]["ev"] == "log" && all[i]["tag"] == "gallery";
  EXPECT_EQ(warnings, 1);

  gFailErrno = 0;
  fs::remove(filler);
  photograph();
  EXPECT_TRUE(fs::exists(gallery / "photo-000003.png"));
  EXPECT_TRUE(fs::exists(gallery / "photo-000003-thumb.png"));
  run("back");
  wait(0.5);
  tapNode("Exit_PopUp_Ad_View/yesButton");
  run("frames 1");
  run("back");
  run("frames 1");
  tapNode("galleryButton");
  run("frames 1");
  ASSERT_EQ(scene(), "Gallery_Screen");
  EXPECT_EQ(dump()["state"]["photoCount"], 2);
  for (auto [slot, name] : {std::pair{0, "photo-000003-thumb.png"}, {1, "photo-000001-thumb.png"}})
    EXPECT_EQ(
        fs::path(node("thumbnails[" + std::to_string(slot) + "]")["texture"].get<std::string>())
            .filename(),
        name);
}

// The id of a process that has ended (a child that exits at once, reaped).
pid_t endedProcess() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A save killed mid-write leaves NAME.tmp-PID-N. The next start clears those of ended processes
// (this one's included: nothing is saving yet) in the writable folder and its sub-folders one level
// down, and touches nothing else: a process that still runs may be saving.
TEST_F(SavingFaults, StartUpClearsTemporaryFilesOfInterruptedSaves) {
  const fs::path writable = folder / "writable";
  fs::create_directories(writable / "gallery" / "deeper");
  const std::string ended = std::to_string(endedProcess());
  const std::string running = std::to_string(::getppid());
  const std::string self = std::to_string(::getpid());
  const std::vector<fs::path> stale = {
      writable / ("Image_Save_1.png.tmp-" + ended + "-3"),
      writable / ("Image_Save_2.png.tmp-" + self + "-1"),
      writable / "gallery" / ("photo.png.tmp-" + ended + "-12"),
  };
  const std::vector<fs::path> kept = {
      writable / ("Image_Save_3.png.tmp-" + running + "-1"),
      writable / "gallery" / "deeper" / ("photo.png.tmp-" + ended + "-1"),
      writable / "Image_Save_1.png",
      writable / ("notes.tmp-" + ended),
      writable / ("notes.tmp-" + ended + "-"),
      writable / ("notes.tmp-" + ended + "-1x"),
      writable / (".tmp-" + ended + "-1"),
      writable / "notes.tmp-0-1",
      writable / "notes.tmp--5-1",
  };
  for (const auto* list : {&stale, &kept})
    for (const fs::path& p : *list) std::ofstream(p) << "picture";
  const fs::path namedFolder = writable / ("folder.png.tmp-" + ended + "-1");
  const fs::path namedLink = writable / ("link.png.tmp-" + ended + "-1");
  fs::create_directory(namedFolder);
  fs::create_symlink(writable / "Image_Save_1.png", namedLink);

  startWith(TS_SOURCE_DIR "/assets", writable.string());
  for (const fs::path& p : stale) EXPECT_FALSE(fs::exists(p)) << "not cleared: " << p;
  for (const fs::path& p : kept) EXPECT_TRUE(fs::exists(p)) << "cleared: " << p;
  EXPECT_TRUE(fs::is_directory(namedFolder));
  EXPECT_TRUE(fs::is_symlink(namedLink));
  auto filesLog = [&] {
    std::vector<std::string> texts;
    for (const json& e : trace("log"))
      if (e["tag"] == "files") texts.push_back(e["text"]);
    return texts;
  };
  EXPECT_EQ(filesLog(),
            std::vector<std::string>{"cleared 3 temporary files of interrupted picture saves"});

  driver.reset();
  startWith(TS_SOURCE_DIR "/assets", writable.string());
  EXPECT_TRUE(filesLog().empty()) << "nothing was left to clear";
}

}  // namespace
