// The leave popup's rules, over a test activity that opens it the way the activities do: on the
// back key.
#include <algorithm>

#include "engine/core/Director.h"
#include "engine/events/EventDispatcher.h"
#include "game/app/GameScreen.h"
#include "game/screens/Exit_PopUp_Ad_View.h"
#include "tests/game/GameRun.h"

class TestActivity : public GameScreen {
  GAME_SCREEN_CLASS(TestActivity)
  bool init() override {
    if (!Layer::init()) return false;
    readWindowMetrics();
    listenForTouchesAndKeys();
    return true;
  }
  int touches = 0;

 protected:
  bool onTouchDown(eng::Touch*) override {
    ++touches;
    return true;
  }
  void onKeyRelease() override { Exit_PopUp_Ad_View::openOver(this); }
};

namespace {

class Popup : public GameRun {
 protected:
  void SetUp() override {
    GameRun::SetUp();
    startOnActivity(true);  // a host with a more-apps page, as on a phone
    ASSERT_NE(activity, nullptr);
  }
  // The game started, with or without the demo ads' more-apps page, then the test's own screen
  // in place of the title.
  void startOnActivity(bool moreAppsPage) {
    demoAds = moreAppsPage;
    start();
    run("frames 1");
    eng::Director::shared().replaceScene(TestActivity::createScene());
    run("frames 1");
    activity = dynamic_cast<TestActivity*>(
        eng::Director::shared().getRunningScene()->getChildren().front());
  }
  int popups() const {
    int n = 0;
    const json d = dump();
    for (const json& node : d["nodes"]) n += node["path"] == "Exit_PopUp_Ad_View";
    return n;
  }
  // The last popup's button, by its member name.
  std::string button(const char* member) const {
    return std::string("Exit_PopUp_Ad_View/") + member;
  }
  std::vector<std::string> audioOpsSince(size_t from) const {
    std::vector<std::string> ops;
    auto all = trace();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i]["ev"] == "audio") ops.push_back(all[i]["op"]);
    return ops;
  }
  TestActivity* activity = nullptr;
};

TEST_F(Popup, OpensOnceAndFreezesTheScreen) {
  size_t before = traceLength();
  run("back");
  run("back");
  EXPECT_EQ(popups(), 1);
  json d = dump();
  EXPECT_TRUE(d["paused"]);
  EXPECT_EQ(d["globals"]["open_check"], 1);
  EXPECT_EQ(audioOpsSince(before), (std::vector<std::string>{"pauseAllEffects", "pauseMusic"}));
  EXPECT_EQ(javaCallsSince(before),
            (std::vector<std::string>{"hideBanner", "showRectangleBanner"}));
  // Touches on the backdrop never reach the screen below.
  tap(100, 700);
  EXPECT_EQ(activity->touches, 0);
}

TEST_F(Popup, YesLeavesForTheActivityChoiceWithSoundResumed) {
  run("back");
  wait(0.5);
  size_t before = traceLength();
  auto [x, y] = centre(button("yesButton"));
  run("down " + std::to_string(x) + " " + std::to_string(y));  // answers on began
  EXPECT_EQ(audioOpsSince(before),
            (std::vector<std::string>{"stopAllEffects", "resumeAllEffects", "resumeMusic"}));
  // The banners first; then the activity choice, made at once, opens with its own calls.
  std::vector<std::string> calls = javaCallsSince(before);
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "bannerAdTop");
  EXPECT_EQ(calls[1], "rectangleBannerHide");
  run("up 0 0");  // the finger slid off: the answer stands
  run("frames 1");
  EXPECT_EQ(scene(), "Level_Screen");
  EXPECT_FALSE(dump()["paused"]);
  EXPECT_EQ(dump()["globals"]["open_check"], 0);
}

TEST_F(Popup, NoThenBackGivesANewWorkingPopup) {
  run("back");
  wait(0.5);
  size_t before = traceLength();
  tapNode(button("noButton"));
  EXPECT_EQ(audioOpsSince(before), (std::vector<std::string>{"resumeAllEffects", "resumeMusic"}));
  EXPECT_EQ(javaCallsSince(before),
            (std::vector<std::string>{"rectangleBannerHide", "bannerAdTop"}));
  json d = dump();
  EXPECT_FALSE(d["paused"]);
  EXPECT_EQ(d["globals"]["open_check"], 0);
  for (const char* member : {"backdropButton", "panel", "yesButton", "noButton", "moreButton"}) {
    EXPECT_EQ(node(button(member))["x"], 10000) << member;
  }
  tap(100, 700);
  EXPECT_EQ(activity->touches, 1);  // the hidden popup no longer catches touches

  run("back");
  EXPECT_EQ(popups(), 2);
  EXPECT_TRUE(dump()["paused"]);
  wait(0.5);
  tapNode(button("yesButton"));  // the newer popup, listed last
  run("frames 1");
  EXPECT_EQ(scene(), "Level_Screen");
}

// A touch can land past the window's edge (a host's or a test's): the popup, and the gate laid
// over it, take it as any other, and the screen below hears none of it.
TEST_F(Popup, TouchesOutsideTheWindowStayWithThePopupAndTheGate) {
  const std::pair<float, float> outside[] = {{40, -0.1f},  {40, -500},     {40, 768.1f},
                                             {-0.1f, 300}, {1024.1f, 300}, {-50, -50}};
  run("back");
  wait(0.5);
  size_t before = traceLength();
  for (auto [x, y] : outside) tap(x, y);
  run("frames 2");
  EXPECT_EQ(activity->touches, 0);
  EXPECT_EQ(popups(), 1);
  EXPECT_LT(node(button("yesButton"))["x"].get<float>(), 5000) << "the answers went away";
  EXPECT_TRUE(dump()["paused"]);
  EXPECT_TRUE(javaCallsSince(before).empty());
  EXPECT_TRUE(audioOpsSince(before).empty());

  tapNode(button("moreButton"));
  ASSERT_FALSE(node("Parental_Gate").is_null());
  wait(0.5);
  for (auto [x, y] : outside) tap(x, y);
  EXPECT_FALSE(node("Parental_Gate").is_null());
  EXPECT_EQ(activity->touches, 0);
  EXPECT_TRUE(javaCallsSince(before).empty());
  run("back");  // the gate closes; the popup still answers
  tapNode(button("noButton"));
  EXPECT_FALSE(dump()["paused"]);
  tap(40, -0.1f);  // the popup is gone: the screen has its touches again
  EXPECT_EQ(activity->touches, 1);
}

// More asks a grown-up first: the more-apps page opens only once the parental gate is passed,
// and the popup, the paused engine and the paused sound stay as they were.
TEST_F(Popup, MoreOpensTheMoreAppsPageBehindTheGate) {
  run("back");
  wait(0.5);
  size_t before = traceLength();
  tapNode(button("moreButton"));
  ASSERT_FALSE(node("Parental_Gate").is_null());
  EXPECT_TRUE(javaCallsSince(before).empty());
  const int a = dump()["state"]["gate"]["a"], b = dump()["state"]["gate"]["b"];
  wait(0.5);
  for (char digit : std::to_string(a * b))
    tapNode("Parental_Gate/digits[" + std::string(1, digit) + "]");
  EXPECT_EQ(javaCallsSince(before), (std::vector<std::string>{"moreApps"}));
  EXPECT_TRUE(node("Parental_Gate").is_null());
  EXPECT_TRUE(dump()["paused"]);
  EXPECT_EQ(popups(), 1);
  const std::vector<std::string> audio = audioOpsSince(before);
  EXPECT_EQ(std::count(audio.begin(), audio.end(), "resumeMusic"), 0);
  tapNode(button("noButton"));
  EXPECT_FALSE(dump()["paused"]);
}

// Without a more-apps page (no ads: the desktop and the browser), there is no button leading
// nowhere.
TEST_F(Popup, NoMoreAppsPageMeansNoMoreButton) {
  freshGame();
  startOnActivity(false);
  run("back");
  EXPECT_EQ(popups(), 1);
  EXPECT_TRUE(node(button("moreButton")).is_null());
  wait(0.5);
  tapNode(button("noButton"));  // the other answers are as they were
  EXPECT_FALSE(dump()["paused"]);
}

// The answers wait out the popup's first half second on the frame clock, which runs while the
// engine is paused; a touch in that time is swallowed and does nothing at all.
TEST_F(Popup, AnswersIgnoreTouchesInTheFirstHalfSecond) {
  for (const char* member : {"yesButton", "noButton", "moreButton"}) {
    SCOPED_TRACE(member);
    freshGame();  // a fresh game for each answer
    startOnActivity(true);
    ASSERT_NE(activity, nullptr);
    run("back");
    size_t before = traceLength();
    run("frames 29");  // just under half a second
    tapNode(button(member));
    run("frames 1");
    EXPECT_EQ(scene(), "TestActivity");
    EXPECT_TRUE(dump()["paused"]);
    EXPECT_EQ(dump()["globals"]["open_check"], 1);
    EXPECT_TRUE(javaCallsSince(before).empty());
    EXPECT_TRUE(audioOpsSince(before).empty());
    EXPECT_EQ(activity->touches, 0);
    tapNode(button(member));  // half a second has passed: an answer (more asks a grown-up)
    EXPECT_TRUE(!javaCallsSince(before).empty() || !node("Parental_Gate").is_null());
  }
}

}  // namespace
