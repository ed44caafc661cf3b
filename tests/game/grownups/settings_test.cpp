// The grown-ups' sound settings, played through the driver: reached from the title only through
// the parental gate, honoured by the audio engine for every sound, kept across launches in the
// writable folder, and never a way out of the game.
#include <filesystem>
#include <fstream>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/core/Director.h"
#include "engine/core/HostServices.h"
#include "game/grownups/Settings_View.h"
#include "game/grownups/SoundSettings.h"
#include "tests/game/GameRun.h"

namespace {

namespace fs = std::filesystem;

class Settings : public GameRun {
 protected:
  void SetUp() override {
    GameRun::SetUp();
    start();
    wait(1);
  }
  // The driver's audio backend, to hear what actually plays.
  static eng::RecordingAudioBackend& sound() {
    auto* rec = dynamic_cast<eng::RecordingAudioBackend*>(&eng::AudioEngine::shared().backend());
    EXPECT_NE(rec, nullptr);
    static eng::RecordingAudioBackend none;
    return rec ? *rec : none;
  }
  bool gateShown() const { return !node("Parental_Gate").is_null(); }
  bool settingsShown() const { return !node("Settings_View").is_null(); }
  void typeAnswer(int answer) {
    for (char digit : std::to_string(answer))
      tapNode("Parental_Gate/digits[" + std::string(1, digit) + "]");
  }
  int gateAnswer() const {
    const json q = dump()["state"]["gate"];
    return q["a"].get<int>() * q["b"].get<int>();
  }
  // From the title, through the gate, to the settings past their first half second.
  void openSettings() {
    tapNode("settingsButton");
    ASSERT_TRUE(gateShown());
    wait(0.5);
    typeAnswer(gateAnswer());
    ASSERT_FALSE(gateShown());
    ASSERT_TRUE(settingsShown());
    wait(0.5);
  }
  json settingsState() const { return dump()["state"]["settings"]; }
  std::string keptFile() const {
    std::ifstream in(folder / SoundSettings::kFileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<json> playsOf(const std::string& op) const {
    std::vector<json> plays;
    for (const json& e : trace("audio"))
      if (e["op"] == op) plays.push_back(e);
    return plays;
  }
  std::vector<json> warnings(const std::string& tag) const {
    std::vector<json> said;
    for (const json& e : trace("log"))
      if (e["tag"] == tag && e["priority"] == "warn") said.push_back(e);
    return said;
  }
};

// A page whose grown-ups' pictures are still on their way: the settings button and the gate
// behind it answer nothing yet (no layer of empty pictures, no pause left behind), and open as
// ever once the pictures are there.
TEST_F(Settings, NothingOpensBeforeItsPanelHasArrived) {
  struct Loading : eng::HostServices {
    bool isAssetAvailable(const std::string& name) const override {
      asked.push_back(name);
      return arrived;
    }
    mutable std::vector<std::string> asked;
    bool arrived = false;
  } page;
  eng::HostServices& driverServices = eng::HostServices::current();
  eng::HostServices::install(&page);
  tapNode("settingsButton");
  wait(0.5);
  EXPECT_FALSE(gateShown());
  EXPECT_FALSE(dump()["paused"]);
  auto* title =
      static_cast<eng::Layer*>(eng::Director::shared().getRunningScene()->getChildren().front());
  Settings_View::openOver(title);
  EXPECT_FALSE(settingsShown());
  EXPECT_FALSE(dump()["paused"]);
  EXPECT_EQ(page.asked, (std::vector<std::string>{"Gate_Panel.png", "Settings_Panel.png"}));

  page.arrived = true;
  openSettings();
  EXPECT_EQ(node("Settings_View/panel")["texture"], "Settings_Panel.png");
  eng::HostServices::install(&driverServices);
}

TEST_F(Settings, MuteIsHonouredAndRememberedAcrossARestart) {
  EXPECT_EQ(playsOf("playMusic").front().count("muted"), 0u);  // the line as it always was
  openSettings();
  EXPECT_EQ(settingsState(), json({{"music", 1}, {"effects", 1}}));
  EXPECT_EQ(node("Settings_View/musicToggle")["texture"], "Toggle_Music_On.png");
  tapNode("Settings_View/musicToggle");
  tapNode("Settings_View/effectsToggle");
  EXPECT_EQ(settingsState(), json({{"music", 0}, {"effects", 0}}));
  EXPECT_EQ(node("Settings_View/musicToggle")["texture"], "Toggle_Music_Off.png");
  EXPECT_EQ(node("Settings_View/effectsToggle")["texture"], "Toggle_Effects_Off.png");
  EXPECT_EQ(keptFile(), "music=off\neffects=off\n");
  const std::vector<json> writes = trace("file");
  ASSERT_EQ(writes.size(), 2u);  // one a tap
  EXPECT_EQ(writes.back()["path"], (folder / SoundSettings::kFileName).string());
  EXPECT_TRUE(writes.back()["ok"]);
  EXPECT_EQ(sound().musicVolume(), 0.0f);
  EXPECT_EQ(sound().effectCount(), 0u);

  // Muted music still counts as playing: the title's once-a-second check leaves it alone.
  tapNode("Settings_View/closeButton");
  const size_t musicStarts = playsOf("playMusic").size();
  wait(3);
  EXPECT_EQ(playsOf("playMusic").size(), musicStarts);
  EXPECT_TRUE(sound().music().playing);

  // Every sound of the game, not only the title's: the play button's click and the next screen.
  tapNode("playButton");
  run("frames 1");
  wait(1);
  ASSERT_EQ(scene(), "Level_Screen");
  const std::vector<json> effects = playsOf("playEffect");
  ASSERT_FALSE(effects.empty());
  EXPECT_TRUE(effects.back()["muted"]);
  EXPECT_EQ(sound().effectCount(), 0u);

  // A new launch on the same folder starts silent, and the settings show what was kept.
  driver.reset();
  start();
  wait(1);
  const std::vector<json> music = playsOf("playMusic");
  ASSERT_FALSE(music.empty());
  for (const json& m : music) EXPECT_TRUE(m["muted"]);
  EXPECT_EQ(sound().musicVolume(), 0.0f);
  openSettings();
  EXPECT_EQ(settingsState(), json({{"music", 0}, {"effects", 0}}));
  EXPECT_EQ(node("Settings_View/musicToggle")["texture"], "Toggle_Music_Off.png");
  for (const json& e : playsOf("playEffect")) EXPECT_TRUE(e["muted"]) << e;
  EXPECT_EQ(sound().effectCount(), 0u);

  // Music back on: the game's own volume, the same music, no restart.
  tapNode("Settings_View/musicToggle");
  EXPECT_FLOAT_EQ(sound().musicVolume(), 0.4f);
  EXPECT_EQ(playsOf("playMusic").size(), music.size());
  tapNode("Settings_View/effectsToggle");  // the click of switching them on is heard
  EXPECT_EQ(playsOf("playEffect").back().count("muted"), 0u);
  EXPECT_EQ(sound().effectCount(), 1u);
  EXPECT_EQ(keptFile(), "music=on\neffects=on\n");
}

// Each from a fresh launch on a folder holding the file as given.
TEST_F(Settings, ADamagedFileGivesTheDefaults) {
  struct Case {
    const char* what;
    std::string contents;
    bool music, effects, damaged;
  };
  std::string huge = "music=off\neffects=off\n";
  huge.resize(SoundSettings::kMaxBytes + 1, '\n');
  const Case cases[] = {
      {"what the game writes", "music=off\neffects=on\n", false, true, false},
      {"in the other order, without the last newline", "effects=off\nmusic=on", true, false, false},
      {"one setting left out", "effects=off\n", true, false, false},
      {"line ends of another system", "music=off\r\neffects=off\r\n", false, false, false},
      {"empty", "", true, true, false},
      {"garbage", "\x89PNG\r\n\x1a\n\xff\xfe", true, true, true},
      {"a value misspelt", "music=of\neffects=off\n", true, true, true},
      {"the hands' help as the game writes it",
       "music=off\neffects=on\nlittlehands=on\nlefthand=on\n", false, true, false},
      {"the hands' help misspelt", "littlehands=yes\n", true, true, true},
      {"the hands' help twice", "lefthand=on\nlefthand=off\n", true, true, true},
      {"a value in capitals", "music=OFF\n", true, true, true},
      {"an unknown key", "music=off\nvolume=3\n", true, true, true},
      {"a key twice", "music=off\nmusic=on\n", true, true, true},
      {"a line without a value", "music=off\neffects\n", true, true, true},
      {"spaces around", "music = off\n", true, true, true},
      {"a byte of zero", std::string("music=off\0", 10), true, true, true},
      {"too large to read", huge, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    driver.reset();
    {
      std::ofstream out(folder / SoundSettings::kFileName, std::ios::binary | std::ios::trunc);
      out << c.contents;
    }
    start();
    wait(1);
    const eng::AudioEngine& audio = eng::AudioEngine::shared();
    EXPECT_EQ(!audio.musicMuted(), c.music);
    EXPECT_EQ(!audio.effectsMuted(), c.effects);
    EXPECT_EQ(warnings("settings").size(), c.damaged ? 1u : 0u);
    EXPECT_TRUE(trace("file").empty());  // reading writes nothing back
  }
}

// A folder that will not take the file (a folder is in its place): the toggles work all the same,
// and the failure is said once, however often it happens.
TEST_F(Settings, AFailedWriteLeavesTheGamePlaying) {
  driver.reset();
  fs::create_directories(folder / SoundSettings::kFileName);
  start();
  wait(1);
  EXPECT_FALSE(eng::AudioEngine::shared().musicMuted());  // no file to read: the defaults
  openSettings();
  tapNode("Settings_View/effectsToggle");
  tapNode("Settings_View/effectsToggle");
  tapNode("Settings_View/musicToggle");
  EXPECT_EQ(settingsState(), json({{"music", 0}, {"effects", 1}}));
  EXPECT_TRUE(eng::AudioEngine::shared().musicMuted());
  const std::vector<json> writes = trace("file");
  ASSERT_EQ(writes.size(), 3u);
  for (const json& w : writes) EXPECT_FALSE(w["ok"]);
  EXPECT_EQ(warnings("settings").size(), 1u);
  tapNode("Settings_View/closeButton");
  tapNode("playButton");
  run("frames 1");
  EXPECT_EQ(scene(), "Level_Screen");
}

// What does not open the settings, each from the title.
TEST_F(Settings, NothingButPassingTheGateOpensThem) {
  struct Case {
    const char* what;
    const char* step;
  };
  const Case cases[] = {
      {"a wrong answer", "wrong"},
      {"the gate's close button", "close"},
      {"the back key, which the title does not hear", "back"},
      {"taps in the gate's first half second", "early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tapNode("settingsButton");
    ASSERT_TRUE(gateShown());
    const std::string step = c.step;
    if (step != "early") wait(0.5);
    if (step == "wrong" || step == "early") {
      const int answer = gateAnswer();
      typeAnswer(answer == 81 ? 80 : answer + 1);
      if (step == "early") typeAnswer(answer);
    }
    if (step == "close") tapNode("Parental_Gate/closeButton");
    if (step == "back") run("back");
    EXPECT_FALSE(settingsShown());
    EXPECT_FALSE(dump()["state"].contains("settings"));
    EXPECT_EQ(scene(), "Main_Screen");
    if (gateShown()) tapNode("Parental_Gate/closeButton");
    wait(0.5);
  }
  EXPECT_TRUE(trace("file").empty());
}

// While the settings show, nothing reaches the title: not its buttons, not its back key (which
// ends the game). Their own back key closes them, and only then does the title hear it.
TEST_F(Settings, TheirBackKeyAndTouchesStayWithThem) {
  openSettings();
  EXPECT_TRUE(dump()["paused"]);
  for (const char* below : {"galleryButton", "playButton", "settingsButton"}) {
    SCOPED_TRACE(below);
    tapNode(below);
    run("frames 1");
    EXPECT_EQ(scene(), "Main_Screen");
    EXPECT_FALSE(gateShown());
    EXPECT_TRUE(settingsShown());
  }
  EXPECT_EQ(settingsState(), json({{"music", 1}, {"effects", 1}}));
  run("back");
  run("frames 1");
  EXPECT_EQ(scene(), "Main_Screen");
  EXPECT_FALSE(settingsShown());
  EXPECT_FALSE(dump()["paused"]);

  // Opened again: a tap on a toggle in its first half second is not a tap on it.
  tapNode("settingsButton");
  wait(0.5);
  typeAnswer(gateAnswer());
  ASSERT_TRUE(settingsShown());
  tapNode("Settings_View/musicToggle");
  EXPECT_EQ(settingsState()["music"], 1);
  wait(0.5);
  tapNode("Settings_View/closeButton");
  EXPECT_FALSE(settingsShown());
  run("back");  // now the title's: the game ends
  run("frames 1");
  EXPECT_TRUE(dump()["scene"].is_null());
}

}  // namespace

namespace {

// The hands' toggles flip their help and are kept like the sound's, beside them in the file;
// their lines are there only while on, so a file of the sound alone is what it always was.
TEST_F(Settings, TheHandsTogglesAreKeptAcrossARestart) {
  openSettings();
  EXPECT_EQ(dump()["state"]["hands"], json({{"littleHands", 0}, {"leftHand", 0}}));
  tapNode("Settings_View/littleHandsToggle");
  tapNode("Settings_View/leftHandToggle");
  EXPECT_EQ(dump()["state"]["hands"], json({{"littleHands", 1}, {"leftHand", 1}}));
  EXPECT_EQ(node("Settings_View/littleHandsToggle")["texture"], "Toggle_LittleHands_On.png");
  EXPECT_EQ(keptFile(), "music=on\neffects=on\nlittlehands=on\nlefthand=on\n");
  driver.reset();
  start();
  wait(1);
  openSettings();
  EXPECT_EQ(dump()["state"]["hands"], json({{"littleHands", 1}, {"leftHand", 1}}));
  tapNode("Settings_View/littleHandsToggle");
  tapNode("Settings_View/leftHandToggle");
  EXPECT_EQ(keptFile(), "music=on\neffects=on\n");
}

// The info pictogram in the panel's top-left corner, clear of the toggles and the close button,
// shows the privacy statement; the headless driver only names the installed file in the log.
TEST_F(Settings, TheInfoButtonNamesThePrivacyStatement) {
  openSettings();
  const json info = node("Settings_View/infoButton");
  ASSERT_FALSE(info.is_null());
  auto overlaps = [](const json& a, const json& b) {
    return a["box"][0] < b["box"][2] && b["box"][0] < a["box"][2] && a["box"][1] < b["box"][3] &&
           b["box"][1] < a["box"][3];
  };
  for (const char* other :
       {"musicToggle", "effectsToggle", "littleHandsToggle", "leftHandToggle", "closeButton"})
    EXPECT_FALSE(overlaps(info, node(std::string("Settings_View/") + other))) << other;
  const json panel = node("Settings_View/panel");
  EXPECT_TRUE(info["box"][0] >= panel["box"][0] && info["box"][1] >= panel["box"][1]);
  EXPECT_EQ(fs::path(info["texture"].get<std::string>()).filename(), "Info_Button.png");

  const SoundSettings before = SoundSettings::current();
  tapNode("Settings_View/infoButton");
  EXPECT_TRUE(settingsShown());
  EXPECT_EQ(SoundSettings::current(), before);
  std::string said;
  for (const json& e : trace("log"))
    if (e["tag"] == "settings") said = e["text"];
  const fs::path statement = fs::path(TS_SOURCE_DIR) / "docs" / "PRIVACY.md";
  EXPECT_EQ(said, "privacy statement (not shown): " + statement.string());
  EXPECT_TRUE(fs::exists(statement));
}

}  // namespace
