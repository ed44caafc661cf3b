// Damaged assets: the game played by the test player from a copy of the asset folder that has
// been damaged in one way: emptied, every picture truncated or made huge, every particle
// definition replaced by garbage or nested far too deep, every sound removed. Nothing may crash
// or take the machine's memory; screens without pictures have nothing to hit, so the title
// screen simply stays; a game without particles or sounds plays to the end.
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "engine/core/Director.h"
#include "engine/render/TextureCache.h"
#include "tests/robustness/Robustness.h"

namespace {

namespace fs = std::filesystem;

enum class Damage {
  Empty,
  TruncatedPictures,
  HugePictures,
  GarbageParticles,
  DeepParticles,
  NoSounds
};

// A valid, all-transparent 8192 x 8192 RGBA PNG: some 260 KB on storage, 256 MiB decoded. The
// rows are deflated as they are made, so writing it costs no such buffer.
std::string hugePng() {
  constexpr uint32_t kSide = 8192;
  auto chunk = [](const std::string& type, const std::string& body) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(body.size() >> shift);
    const std::string typed = type + body;
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    out += typed;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(crc >> shift);
    return out;
  };
  std::string header;
  for (uint32_t v : {kSide, kSide})
    for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>(v >> shift);
  header += std::string("\x08\x06\x00\x00\x00", 5);
  z_stream zs{};
  deflateInit(&zs, 9);
  const std::vector<Bytef> row(1 + kSide * 4, 0);  // filter byte 0, then transparent pixels
  std::string data;
  std::vector<Bytef> out(1 << 16);
  for (uint32_t y = 0; y <= kSide; ++y) {
    const bool last = y == kSide;
    zs.next_in = const_cast<Bytef*>(row.data());
    zs.avail_in = last ? 0 : static_cast<uInt>(row.size());
    int rc = Z_OK;
    do {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      rc = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
      data.append(reinterpret_cast<const char*>(out.data()), out.size() - zs.avail_out);
    } while (zs.avail_out == 0 || (last && rc != Z_STREAM_END));
  }
  deflateEnd(&zs);
  return "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) + chunk("IDAT", data) + chunk("IEND", "");
}

// Binary property-list arrays nested `levels` deep (4-byte offsets and references), 9 bytes a
// level: 100,000 levels stay within the size bound.
std::string deepBinaryList(uint32_t levels) {
  auto be = [](std::string& out, uint64_t v, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
  };
  std::string out = "bplist00";
  std::vector<uint32_t> offsets;
  for (uint32_t i = 0; i < levels; ++i) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    out += static_cast<char>(i + 1 < levels ? 0xA1 : 0xA0);
    if (i + 1 < levels) be(out, i + 1, 4);
  }
  const uint64_t table = out.size();
  for (uint32_t at : offsets) be(out, at, 4);
  out += std::string(6, '\0') + "\x04\x04";
  be(out, levels, 8);
  be(out, 0, 8);
  be(out, table, 8);
  return out;
}

// A particle definition whose one extra value is nested `levels` arrays deep.
std::string deepDefinition(int levels) {
  std::string out =
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>maxParticles</key>"
      "<integer>5</integer><key>textureFileName</key><string>particle_star.png</string>"
      "<key>nested</key>";
  for (int i = 0; i < levels; ++i) out += "<array>";
  for (int i = 0; i < levels; ++i) out += "</array>";
  return out + "</dict></plist>";
}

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
    case Damage::HugePictures: {
      // Every picture valid but 8192 x 8192, and the play button a 2 GB file (sparse, so it
      // costs no disk), which a reader that reads first and looks later would read whole.
      const std::string png = hugePng();
      for (const fs::path& file : filesEndingIn(to, ".png"))
        std::ofstream(file, std::ios::binary | std::ios::trunc) << png;
      fs::resize_file(to / "Play_Button.png", uintmax_t{2} << 30);
      break;
    }
    case Damage::DeepParticles: {
      // 200,000 levels of XML (3 MB, over the size bound), 100,000 of a binary list (within it,
      // over the depth bound) and 60,000 of XML: the first two overflowed the stack in libplist.
      size_t i = 0;
      for (const fs::path& plist : filesEndingIn(to, ".plist")) {
        std::ofstream out(plist, std::ios::binary | std::ios::trunc);
        switch (i++ % 3) {
          case 0:
            out << deepDefinition(200000);
            break;
          case 1:
            out << deepBinaryList(100000);
            break;
          default:
            out << deepDefinition(60000);
        }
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

  // A design played to its saved picture on the back, then a dress-up choice. The log of both
  // runs is kept in gameLog.
  void playTheWholeGame() {
    openDesignWith(assets().string(), writable().string(), 4, "back");
    ASSERT_TRUE(scene().rfind("Tatoo_Draw_Playarea", 0) == 0) << scene();
    playToTheEnd(3);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(fs::exists(writable() / "Image_Save_1.png"));
    EXPECT_TRUE(clapped());
    EXPECT_FALSE(node("savedPreview").is_null());
    gameLog = trace("log");
    driver.reset();

    startWith(assets().string(), writable().string());
    fromTheTitleToTheDressUp();
    ASSERT_EQ(scene(), "girl_DRessup");
    tapNode("slidePanelButton/categoryButtons[0]");
    wait(2.1);
    tapNode("clothItems[2]");
    EXPECT_EQ(state()["chosenItem"], 3);
    wait(2);  // the flight lands and its burst plays
    EXPECT_EQ(scene(), "girl_DRessup");
    for (const json& e : trace("log")) gameLog.push_back(e);
  }

  std::vector<json> gameLog;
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

TEST_F(DamagedAssets, HugePicturesAreRefusedUndecodedAndLeaveTheTitleScreenWithNothingToHit) {
  prepare(Damage::HugePictures);
  startWith(assets().string(), writable().string());
  const json d = dump();
  for (const json& n : d["nodes"]) EXPECT_TRUE(n["texture"].is_null()) << n["path"];
  EXPECT_EQ(eng::Director::shared().getTextureCache().totalBytes(), 0u);
  // One warning for each picture asked for, naming it and the bound it broke.
  size_t refused = 0;
  bool playButton = false;
  for (const json& e : trace("log")) {
    const std::string text = e["text"];
    if (text.rfind("picture refused: ", 0) != 0) continue;
    ++refused;
    EXPECT_EQ(e["priority"], "warn");
    if (text.find("Play_Button.png") != std::string::npos) {
      playButton = true;
      EXPECT_NE(text.find("larger than"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find("8192 x 8192 pixels"), std::string::npos) << text;
    }
  }
  EXPECT_GT(refused, 5u);
  EXPECT_TRUE(playButton);
  driver.reset();
  tapEverywhereOnTheTitle();
  EXPECT_EQ(eng::Director::shared().getTextureCache().totalBytes(), 0u);
}

TEST_F(DamagedAssets, DeeplyNestedParticleDefinitionsStillLetTheWholeGameBePlayed) {
  prepare(Damage::DeepParticles);
  playTheWholeGame();
  // Each definition is refused with one warning, however many systems are made from it.
  std::map<std::string, int> warnings;  // by text
  for (const json& e : gameLog)
    if (e["tag"] == "ParticleSystem") {
      EXPECT_EQ(e["priority"], "warn");
      ++warnings[e["text"]];
    }
  for (const auto& [text, count] : warnings) EXPECT_EQ(count, 1) << text;
  const std::map<std::string, int> expected = {
      {"particle definition refused: cover_final_.plist: larger than 1048576 bytes", 1},
      {"particle definition unreadable: dress_final.plist: nested deeper than 32 levels", 1},
      {"particle definition unreadable: pa_for_donut.plist: nested deeper than 32 levels", 1},
      {"particle definition refused: star_blink_star.plist: larger than 1048576 bytes", 1},
  };
  EXPECT_EQ(warnings, expected);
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
