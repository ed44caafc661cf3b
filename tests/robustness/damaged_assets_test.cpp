// Damaged assets: the game played by the test player from a copy of the asset folder that has
// been damaged in one way: emptied, every picture truncated, every particle definition replaced
// by garbage, every sound removed. Nothing may crash; screens without pictures have nothing to
// hit, so the title screen simply stays; a game without particles or sounds plays to the end.
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/robustness/Robustness.h"

namespace {

namespace fs = std::filesystem;

enum class Damage { Empty, TruncatedPictures, GarbageParticles, NoSounds };

std::vector<fs::path> filesEndingIn(const fs::path& dir, const std::string& ending) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.size() >= ending.size() &&
        name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
      out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Copies the real assets into `to` and damages the copy.
void damagedCopy(const fs::path& to, Damage damage) {
  fs::create_directories(to);
  if (damage == Damage::Empty) return;
  fs::copy(TS_SOURCE_DIR "/assets", to, fs::copy_options::recursive);
  std::mt19937 rng(7);
  switch (damage) {
    case Damage::Empty:
      break;
    case Damage::TruncatedPictures: {
      // Nothing left, the signature and header only (the size still reads), or half the file.
      size_t i = 0;
      for (const fs::path& png : filesEndingIn(to, ".png")) {
        const uintmax_t size = fs::file_size(png);
        const uintmax_t keep[] = {0, std::min<uintmax_t>(33, size), size / 2};
        fs::resize_file(png, keep[i++ % 3]);
      }
      break;
    }
    case Damage::GarbageParticles: {
      // Random bytes, and a property list's opening that never closes.
      size_t i = 0;
      for (const fs::path& plist : filesEndingIn(to, ".plist")) {
        std::ofstream out(plist, std::ios::binary | std::ios::trunc);
        if (i++ % 2 == 0) {
          for (int k = 0; k < 4096; ++k) out.put(static_cast<char>(rng() & 0xff));
        } else {
          out << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>maxParticles</key>"
                 "<real>1e30</real><key>textureFileName</key><string>";
        }
      }
      break;
    }
    case Damage::NoSounds:
      for (const char* ending : {".mp3", ".wav"})
        for (const fs::path& sound : filesEndingIn(to, ending)) fs::remove(sound);
      break;
  }
}

class DamagedAssets : public RobustPlayer {
 protected:
  fs::path assets() const { return folder / "assets"; }
  fs::path writable() const { return folder / "writable"; }
  void prepare(Damage damage) {
    damagedCopy(assets(), damage);
    fs::create_directories(writable());
  }

  // Taps and drags all over the title screen, the play button's place among them, and waits:
  // with no pictures nothing can be hit, so the title screen stays. The back key still ends
  // the game, as it does from the title with every picture in place.
  void tapEverywhereOnTheTitle() {
    startWith(assets().string(), writable().string());
    ASSERT_EQ(scene(), "Main_Screen");
    tap(314.33f, 180.2f);  // where the play button is drawn with its picture
    for (float y = 20; y < 768; y += 60)
      for (float x = 20; x < 1024; x += 60) tap(x, y);
    run("down 10 10");
    for (int i = 0; i < 50; ++i)
      run("move " + std::to_string(20 * i) + " " + std::to_string(15 * i));
    run("up 1000 750");
    wait(3);
    EXPECT_EQ(scene(), "Main_Screen");
    run("back");
    run("frames 1");
    EXPECT_EQ(scene(), "");
  }

  // A design played to its saved picture on the back, then a dress-up choice.
  void playTheWholeGame() {
    openDesignWith(assets().string(), writable().string(), 4, "back");
    ASSERT_TRUE(scene().rfind("Tatoo_Draw_Playarea", 0) == 0) << scene();
    playToTheEnd(3);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(fs::exists(writable() / "Image_Save_1.png"));
    EXPECT_TRUE(clapped());
    EXPECT_FALSE(node("savedPreview").is_null());
    driver.reset();

    startWith(assets().string(), writable().string());
    tapNode("playButton");
    run("frames 1");
    tapNode("viewButtons[1]");
    run("frames 1");
    ASSERT_EQ(scene(), "girl_DRessup");
    wait(1.7);
    tapNode("slidePanelButton/categoryButtons[0]");
    wait(2.1);
    tapNode("clothItems[2]");
    EXPECT_EQ(state()["chosenItem"], 3);
    wait(2);  // the flight lands and its burst plays
    EXPECT_EQ(scene(), "girl_DRessup");
  }
};

TEST_F(DamagedAssets, AnEmptyAssetFolderLeavesTheTitleScreenWithNothingToHit) {
  prepare(Damage::Empty);
  startWith(assets().string(), writable().string());
  // Every picture is empty.
  const json d = dump();
  for (const json& n : d["nodes"]) EXPECT_TRUE(n["texture"].is_null()) << n["path"];
  driver.reset();
  tapEverywhereOnTheTitle();
}

TEST_F(DamagedAssets, TruncatedPicturesLeaveTheTitleScreenWithNothingToHit) {
  prepare(Damage::TruncatedPictures);
  tapEverywhereOnTheTitle();
}

TEST_F(DamagedAssets, GarbageParticleDefinitionsStillLetTheWholeGameBePlayed) {
  prepare(Damage::GarbageParticles);
  playTheWholeGame();
}

TEST_F(DamagedAssets, MissingSoundsStillLetTheWholeGameBePlayed) {
  prepare(Damage::NoSounds);
  playTheWholeGame();
}

}  // namespace
