// Input that arrives between a scene replacement and the frame that carries it out. The leaving
// screen must take none of it: whatever the answer that replaced it set up for the next screen
// (the engine resumed, the music resumed, the top banner back) holds there, and the game goes on
// working. Each race is played with no frame between its inputs, as a fast child or a busy
// device delivers them.
#include "engine/audio/AudioEngine.h"
#include "tests/game/GameRun.h"

namespace {

struct Race {
  const char* what;
  enum Start { Choice, OpenBook, PlayArea, DressUp } start;
  std::vector<std::string> inputs;  // driver commands or "down PATH" / "tap PATH"
  const char* scene;                // where the race lands
  bool settleThroughPopup;          // a popup is rightly open: answer Yes to go on
};

class SceneChangeRace : public GameRun {
 protected:
  void frame() { run("frames 1"); }
  void down(const std::string& path) {
    auto [x, y] = centre(path);
    run("down " + std::to_string(x) + " " + std::to_string(y));
  }
  void toChoice() {
    start();
    frame();
    tapNode("playButton");
    frame();
  }
  void toOpenBook() {
    toChoice();
    tapNode("viewButtons[0]");
    frame();
    wait(1.1);  // the cover opens
  }
  void toPlayArea() {
    toOpenBook();
    tap(700, 400);  // the page showing
    frame();
    wait(0.6);
  }
  void toDressUp() {
    toChoice();
    tapNode("viewButtons[1]");
    frame();
    wait(1.7);
  }
  // The leave popup over the activity, past the half second in which it takes no answer.
  void openPopup() {
    run("back");
    wait(0.5);
  }
  static constexpr const char* kYes = "Exit_PopUp_Ad_View/yesButton";
  static constexpr const char* kNo = "Exit_PopUp_Ad_View/noButton";

  int popupsShown() const {
    int n = 0;
    const json d = dump();
    for (const json& node : d["nodes"])
      if (node["path"] == kYes && node["x"].get<float>() < 5000) ++n;
    return n;
  }
  // Whether the rectangle banner is up: the later of its show and hide calls was a show.
  bool rectangleBannerShown() const {
    bool shown = false;
    for (const json& e : trace("java")) {
      if (e["method"] == "showRectangleBanner") shown = true;
      if (e["method"] == "rectangleBannerHide") shown = false;
    }
    return shown;
  }
  void expectWorking() {
    json d = dump();
    EXPECT_FALSE(d["paused"]);
    EXPECT_EQ(d["globals"]["open_check"], 0);
    EXPECT_TRUE(eng::AudioEngine::shared().isBackgroundMusicPlaying());
    EXPECT_FALSE(rectangleBannerShown());
    EXPECT_EQ(popupsShown(), 0);
  }
  // From wherever the race left the game, on to a play area, whose back key must then open
  // exactly one popup that freezes it.
  void expectNextPlayAreaOpensOnePopup() {
    if (scene() == "Level_Screen") {
      tapNode("viewButtons[0]");
      frame();
    }
    if (scene() == "Level_screen_book") {
      wait(1.1);
      tap(700, 400);
      frame();
      wait(0.6);
    }
    ASSERT_EQ(scene(), "Tatoo_Draw_Playarea_one");
    run("back");
    EXPECT_EQ(popupsShown(), 1);
    EXPECT_TRUE(dump()["paused"]);
    EXPECT_EQ(dump()["globals"]["open_check"], 1);
  }
  // One race from a fresh game; a failed step ends this race only.
  void play(const Race& race) {
    freshGame();
    switch (race.start) {
      case Race::Choice:
        toChoice();
        break;
      case Race::OpenBook:
        toOpenBook();
        break;
      case Race::PlayArea:
        toPlayArea();
        break;
      case Race::DressUp:
        toDressUp();
        break;
    }
    for (const std::string& input : race.inputs) {
      if (input == "popup")
        openPopup();
      else if (input == "down yes")
        down(kYes);
      else if (input == "down no")
        down(kNo);
      else if (input == "down page")
        run("down 700 400");
      else if (input == "down back area")
        down("viewButtons[0]");
      else if (input == "tap home")
        tapNode("homeButton");
      else if (input == "up")
        run("up 0 0");
      else
        run(input);
    }
    run("up 0 0");
    frame();
    ASSERT_EQ(scene(), race.scene);
    if (race.settleThroughPopup) {
      EXPECT_EQ(popupsShown(), 1);
      wait(0.5);
      tapNode(kYes);
      frame();
      ASSERT_EQ(scene(), "Level_Screen");
    }
    expectWorking();
    expectNextPlayAreaOpensOnePopup();
  }
};

TEST_F(SceneChangeRace, TheLeavingScreenTakesNoInput) {
  const Race races[] = {
      {"Yes then back", Race::PlayArea, {"popup", "down yes", "back"}, "Level_Screen", false},
      {"Yes then a home tap",
       Race::PlayArea,
       {"popup", "down yes", "up", "tap home"},
       "Level_Screen",
       false},
      {"No then back",
       Race::PlayArea,
       {"popup", "down no", "back"},
       "Tatoo_Draw_Playarea_one",
       true},
      {"a book page tap then back",
       Race::OpenBook,
       {"down page", "back"},
       "Tatoo_Draw_Playarea_one",
       false},
      {"the dress-up's Yes then back",
       Race::DressUp,
       {"popup", "down yes", "back"},
       "Level_Screen",
       false},
      {"a choice-screen tap then back",
       Race::Choice,
       {"down back area", "back"},
       "Level_screen_book",
       false},
  };
  for (const Race& race : races) {
    SCOPED_TRACE(race.what);
    play(race);
  }
}

}  // namespace
