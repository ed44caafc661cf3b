// The shell's navigation graph and back-key rule, the banner squeeze, the music keeper and the
// title screen's pulsing play button, played through the driver.
#include <cmath>

#include "tests/game/GameRun.h"

namespace {

class Shell : public GameRun {
 protected:
  // One step of a walk through the screens: "tap NODE", "slide NODE" (a finger that lands
  // elsewhere and moves onto it), "back", "wait S". Each is followed by a frame, so a replaced
  // scene is running when the step ends.
  void step(const std::string& s) {
    if (s.rfind("tap ", 0) == 0) {
      tapNode(s.substr(4));
    } else if (s.rfind("slide ", 0) == 0) {
      auto [x, y] = centre(s.substr(6));
      run("down 1000 700");
      run("move " + std::to_string(x) + " " + std::to_string(y));
      run("up " + std::to_string(x) + " " + std::to_string(y));
    } else if (s == "back") {
      run("back");
    } else if (s.rfind("wait ", 0) == 0) {
      run(s);
    } else {
      FAIL() << "bad step " << s;
    }
    run("frames 1");
  }
  std::vector<int> flags() const {
    json g = dump()["globals"];
    return {g["back_view"].get<int>(), g["hand_view"].get<int>(), g["leg_view"].get<int>()};
  }
};

struct Walk {
  const char* what;
  std::vector<std::string> steps;
  const char* scene;       // "" once the game has ended
  std::vector<int> flags;  // back_view, hand_view, leg_view
};

TEST_F(Shell, NavigationGraphAndBackKeyRule) {
  const Walk walks[] = {
      {"launch", {}, "Main_Screen", {1, 0, 0}},
      {"play", {"tap playButton"}, "Level_Screen", {1, 0, 0}},
      {"title quits on back", {"back"}, "", {1, 0, 0}},
      {"choice back to title", {"tap playButton", "back"}, "Main_Screen", {1, 0, 0}},
      {"choice home", {"tap playButton", "tap homeButton"}, "Main_Screen", {1, 0, 0}},
      {"slide onto home", {"tap playButton", "slide homeButton"}, "Main_Screen", {1, 0, 0}},
      {"back area", {"tap playButton", "tap viewButtons[0]"}, "Level_screen_book", {1, 0, 0}},
      {"hand area", {"tap playButton", "tap viewButtons[2]"}, "Level_screen_book", {0, 1, 0}},
      {"leg area", {"tap playButton", "tap viewButtons[3]"}, "Level_screen_book", {0, 0, 1}},
      {"hand then back area",
       {"tap playButton", "tap viewButtons[2]", "back", "tap viewButtons[0]"},
       "Level_screen_book",
       {1, 0, 0}},
      {"dress-up keeps flags",
       {"tap playButton", "tap viewButtons[3]", "back", "tap viewButtons[1]"},
       "girl_DRessup",
       {0, 0, 1}},
      {"book back key",
       {"tap playButton", "tap viewButtons[0]", "back"},
       "Level_Screen",
       {1, 0, 0}},
      {"book home after opening",
       {"tap playButton", "tap viewButtons[0]", "wait 1.1", "tap homeButton"},
       "Main_Screen",
       {1, 0, 0}},
  };
  for (const Walk& w : walks) {
    SCOPED_TRACE(w.what);
    freshGame();
    start();
    run("frames 1");
    for (const std::string& s : w.steps) step(s);
    EXPECT_EQ(scene(), w.scene);
    EXPECT_EQ(flags(), w.flags);
    driver.reset();
  }
}

TEST_F(Shell, QuittingFromTheTitleEndsTheDirector) {
  start();
  run("frames 1");
  run("back");
  run("frames 1");
  bool ended = false;
  for (const json& e : trace("director")) ended |= e["op"] == "end";
  EXPECT_TRUE(ended);
  EXPECT_TRUE(dump()["scene"].is_null());
}

TEST_F(Shell, DressUpChoiceAsksForAnInterstitialFirst) {
  start();
  run("frames 1");
  step("tap playButton");
  size_t before = traceLength();
  step("tap viewButtons[1]");
  std::vector<std::string> calls = javaCallsSince(before);
  // The choice's own calls, then the dress-up's opening (its banner squeeze and banners).
  std::vector<std::string> expected = {"rectangleBannerHide", "bannerAdTop",
                                       "interstitialAd",      "bannerHeight",
                                       "rectangleBannerHide", "bannerAdTop"};
  EXPECT_EQ(calls, expected);
}

TEST_F(Shell, TattooChoicesAskForNoInterstitial) {
  start();
  run("frames 1");
  step("tap playButton");
  size_t before = traceLength();
  step("tap viewButtons[0]");
  for (const std::string& m : javaCallsSince(before)) EXPECT_NE(m, "interstitialAd");
}

// Height 0 at set-up leaves the screen alone; once the banner reports 50 the next tick squeezes
// the screen towards its bottom edge; later ticks leave it.
TEST_F(Shell, BannerSqueezeAtTheFirstTickAfterAHeight) {
  start(0);
  run("frames 1");
  auto top = [&] { return node("background")["box"][3].get<float>(); };
  EXPECT_FLOAT_EQ(top(), 768);
  wait(1.5);
  EXPECT_FLOAT_EQ(top(), 768);
  run("banner 50");
  wait(0.4);  // the tick at 2 s has not come yet
  EXPECT_FLOAT_EQ(top(), 768);
  wait(0.2);
  EXPECT_NEAR(top(), 768 - 50, 1e-3);
  EXPECT_FLOAT_EQ(node("background")["box"][1].get<float>(), 0);  // pivot on the bottom edge
  run("banner 100");
  wait(3);
  EXPECT_NEAR(top(), 768 - 50, 1e-3);
}

// A banner height that would flip or blank the screen counts as none.
TEST_F(Shell, NonsenseBannerHeightsAreIgnored) {
  for (int height : {-50, 768, 5000}) {
    SCOPED_TRACE(height);
    freshGame();
    start(height);
    wait(2.1);
    EXPECT_FLOAT_EQ(node("background")["box"][3].get<float>(), 768);
    driver.reset();
  }
}

TEST_F(Shell, MusicIsRestartedWithinASecond) {
  start();
  wait(0.5);
  run("stop-music");
  size_t before = traceLength();
  wait(1.0);
  auto all = trace();
  std::vector<std::string> ops;
  for (size_t i = before; i < all.size(); ++i)
    if (all[i]["ev"] == "audio") ops.push_back(all[i]["op"]);
  ASSERT_GE(ops.size(), 3u);
  EXPECT_EQ(ops[0], "playMusic");
  EXPECT_EQ(ops[1], "musicVolume");
  for (size_t i = before; i < all.size(); ++i) {
    if (all[i]["op"] == "playMusic") {
      EXPECT_EQ(all[i]["file"], "background2.mp3");
      EXPECT_EQ(all[i]["loop"], true);
    }
    if (all[i]["op"] == "musicVolume") {
      EXPECT_FLOAT_EQ(all[i]["value"].get<float>(), 0.4f);
    }
  }
}

// Launch starts the music once and sets both volumes; going to the background and back makes no
// audio call of its own.
TEST_F(Shell, LaunchMusicAndLifecycle) {
  start();
  auto audio = trace("audio");
  ASSERT_GE(audio.size(), 3u);
  EXPECT_EQ(audio[0]["op"], "playMusic");
  EXPECT_FLOAT_EQ(audio[1]["value"].get<float>(), 0.4f);
  EXPECT_EQ(audio[2]["op"], "effectsVolume");
  EXPECT_FLOAT_EQ(audio[2]["value"].get<float>(), 1.2f);
  wait(1);
  size_t before = trace("audio").size();
  run("background");
  wait(5);
  run("foreground");
  EXPECT_EQ(trace("audio").size(), before);
}

// The play button's box follows its pulse: a point near its edge at rest hits only while it is
// large.
TEST_F(Shell, PlayButtonHitBoxFollowsItsPulse) {
  start();
  wait(0.5);  // the pulse is at its largest (1.1)
  json big = node("playButton");
  EXPECT_NEAR(big["sx"].get<float>(), 1.1f, 1e-4);
  float edgeX = big["box"][2].get<float>() - 2;
  float y = (big["box"][1].get<float>() + big["box"][3].get<float>()) / 2;
  wait(1.0);  // now at its smallest (0.7)
  json small = node("playButton");
  EXPECT_NEAR(small["sx"].get<float>(), 0.7f, 1e-4);
  EXPECT_LT(small["box"][2].get<float>(), edgeX);
  tap(edgeX, y);
  run("frames 1");
  EXPECT_EQ(scene(), "Main_Screen");
  wait(0.5);  // large again
  tap(edgeX, y);
  run("frames 1");
  EXPECT_EQ(scene(), "Level_Screen");
}

TEST_F(Shell, TouchThatSlidesOntoThePlayButtonDoesNothing) {
  start();
  wait(0.2);
  auto [x, y] = centre("playButton");
  run("down 900 700");
  run("move " + std::to_string(x) + " " + std::to_string(y));
  run("up " + std::to_string(x) + " " + std::to_string(y));
  run("frames 1");
  EXPECT_EQ(scene(), "Main_Screen");
}

TEST_F(Shell, ChoiceScreenTitleFadesWithAPeriodOfOneSecond) {
  start();
  run("frames 1");
  step("tap playButton");
  wait(0.5 - 1.0 / 60);
  EXPECT_EQ(node("title")["opacity"], 100);
  wait(0.5);
  EXPECT_EQ(node("title")["opacity"], 255);
  wait(0.5);
  EXPECT_EQ(node("title")["opacity"], 100);
}

}  // namespace
