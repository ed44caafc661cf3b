// The dress-up studio played through the driver on the virtual clock, reached from launch as a
// child reaches it, and touched where its nodes are drawn (their dumped boxes).
#include <algorithm>
#include <cmath>
#include <set>

#include "game/app/Praise.h"
#include "tests/game/GameRun.h"

namespace {

constexpr const char* kItems[] = {"clothItems", "hatItems", "necklaceItems", "purseItems",
                                  "shoeItems"};
constexpr const char* kWorn[] = {"wornCloth", "wornHat", "wornNecklace", "wornPurse", "wornShoes"};
constexpr const char* kFlying[] = {"flyingCloth", "flyingHat", "flyingNecklace", "flyingPurse",
                                   "flyingShoes"};
constexpr const char* kWornPictures[] = {
    "Dressup view_Use_Objects_Cloth_1_ (%d).png", "Dressup view_Use_Objects_Hat_back_ (%d).png",
    "Dressup view_Use_Objects_Neckless_ (%d).png", "Dressup view_Use_Objects_perse_1_ (%d).png",
    "Dressup view_Use_Objects_Shoes_ (%d).png"};

std::string item(int category, int n) {
  return std::string(kItems[category - 1]) + "[" + std::to_string(n - 1) + "]";
}
std::string button(int category) {
  return "slidePanelButton/categoryButtons[" + std::to_string(category - 1) + "]";
}
std::string worn(int category, int n) {
  std::string s = kWornPictures[category - 1];
  return s.replace(s.find("%d"), 2, std::to_string(n));
}

struct At {
  float x, y;
};
constexpr At kBody{613.83f, 365.03f};
constexpr At kNextIn{328.30f, 411.95f}, kNextOut{328.30f, 1000.00f};
constexpr At kPreviousIn{328.30f, 231.25f}, kPreviousOut{328.30f, -1000.00f};
constexpr At kTop{245.44f, 555.71f}, kMiddle{188.53f, 348.06f}, kBottom{235.46f, 135.41f},
    kSingle{220.00f, 348.06f}, kHighTop{245.44f, 559.71f};
constexpr At kAway{2000, 2000};

class DressUp : public GameRun {
 protected:
  // Launch, play, the dress-up choice; the scene runs from here.
  void enter(int bannerHeight = 0) {
    start(bannerHeight);
    run("frames 1");
    tapNode("playButton");
    run("frames 1");
    tapNode("viewButtons[1]");
    run("frames 1");
    ASSERT_EQ(scene(), "girl_DRessup");
  }
  // The entry animation over, category k open and its first page grown.
  void enterWithOpen(int k) {
    enter();
    wait(1.7);
    press(button(k));
  }
  // A press that locks the panel, then the 2.1 s until its new items are at full size.
  void press(const std::string& path) {
    tapNode(path);
    wait(2.1);
  }
  json state() const { return dump()["state"]; }
  static void expectAt(const json& n, At at, const std::string& what) {
    ASSERT_FALSE(n.is_null()) << what;
    EXPECT_NEAR(n["x"].get<float>(), at.x, 0.01) << what;
    EXPECT_NEAR(n["y"].get<float>(), at.y, 0.01) << what;
  }
  // A node of an earlier dump, so that one dump serves many looks.
  static json nodeIn(const json& d, const std::string& path) {
    json found;
    for (const json& n : d["nodes"])
      if (n["path"] == path) found = n;
    return found;
  }
  // The panel items of every category that are not at scale 0, as "clothItems[3]".
  std::set<std::string> itemsNotHidden() const { return itemsNotHidden(dump()); }
  static std::set<std::string> itemsNotHidden(const json& d) {
    std::set<std::string> out;
    for (const json& n : d["nodes"]) {
      std::string path = n["path"];
      for (const char* member : kItems)
        if (path.rfind(member, 0) == 0 && n["sx"].get<float>() != 0) out.insert(path);
    }
    return out;
  }
  // Audio after trace position `from`: played files, "stop" for stop-all, other ops by name.
  std::vector<std::string> audioSince(size_t from) const {
    std::vector<std::string> out;
    auto all = trace();
    for (size_t i = from; i < all.size(); ++i) {
      // The engine's own steps of the music under the praise are not the screen's calls.
      if (all[i]["ev"] != "audio" || all[i]["op"] == "musicDuck") continue;
      if (all[i]["op"] == "playEffect")
        out.push_back(all[i]["file"]);
      else if (all[i]["op"] == "stopAllEffects")
        out.push_back("stop");
      else
        out.push_back(all[i]["op"]);
    }
    return out;
  }
  int count(const std::string& path) const {
    int n = 0;
    const json d = dump();
    for (const json& node : d["nodes"]) n += node["path"] == path;
    return n;
  }
};

TEST_F(DressUp, EntryAnimationEndsWithTheWardrobeClosedAndItemOneWorn) {
  enter();
  wait(1.7);
  json d = dump();
  EXPECT_EQ(d["state"], json({{"category", 0}, {"page", 0}, {"navLock", 0}, {"chosenItem", 0}}));
  expectAt(node("objectsPanel"), {177.55f, 335.08f}, "panel");
  expectAt(node("slidePanelButton"), {83.71f, 384.00f}, "bar");
  expectAt(node("homeButton"), {947.29f, 596.65f}, "home");
  // In the bar's frame, 30 points below their design heights; the last lands at 1.7 s.
  const At buttons[] = {{92.69f, 572.64f},
                        {71.73f, 467.81f},
                        {69.73f, 364.98f},
                        {75.72f, 260.15f},
                        {84.70f, 155.33f}};
  for (int k = 1; k <= 5; ++k) expectAt(node(button(k)), buttons[k - 1], button(k));
  EXPECT_TRUE(itemsNotHidden().empty());
  expectAt(node("nextButton"), kNextOut, "next");
  expectAt(node("previousButton"), kPreviousOut, "previous");
  const int kWornZ[] = {1, 2, 3, 5, 4};
  for (int k = 1; k <= 5; ++k) {
    json w = node(kWorn[k - 1]);
    EXPECT_EQ(w["texture"], worn(k, 1));
    EXPECT_EQ(w["z"], kWornZ[k - 1]);
    expectAt(w, kBody, kWorn[k - 1]);
    json f = node(kFlying[k - 1]);
    EXPECT_EQ(f["texture"], worn(k, 1));
    EXPECT_EQ(f["z"], w["z"]);
    expectAt(f, k == 1 ? kBody : At{1200.00f, 365.03f}, kFlying[k - 1]);
  }
  EXPECT_EQ(node("flyingCloth")["box"], node("wornCloth")["box"]);
  for (int i = 0; i < 5; ++i) {
    json m = node("lockMarkers[" + std::to_string(i) + "]");
    EXPECT_FALSE(m["visible"].get<bool>());
    expectAt(m, kAway, "marker");
  }
  EXPECT_EQ(node("coverParticles")["z"], 20);
}

struct Shown {
  int n;
  At at;
};
struct PageRow {
  int category;
  int page;
  std::vector<Shown> items;
  bool nextOnScreen, previousOnScreen;
  std::vector<std::pair<int, At>> markers;  // lock markers placed (by index), the rest away
};

// Every page of every category, reached with the arrows forwards and then backwards.
TEST_F(DressUp, ArrowsPageEachCategoryForwardAndBack) {
  const std::vector<Shown> first = {{1, kTop}, {2, kMiddle}, {3, kBottom}};
  const std::vector<Shown> second = {{4, kTop}, {5, kMiddle}, {6, kBottom}};
  const std::vector<Shown> third = {{7, kTop}, {8, kMiddle}, {9, kBottom}};
  // Dresses are unlocked (flag 1): no marker is ever placed for them.
  const std::vector<std::pair<int, At>> m0 = {{0, kMiddle}}, m1 = {{1, kTop}, {2, kBottom}},
                                        m2 = {{3, kMiddle}};
  const PageRow rows[] = {
      {1, 0, first, true, false, {}},
      {1, 1, second, true, true, {}},
      {1, 2, third, true, true, {}},
      {1, 3, {{10, kSingle}}, false, true, {}},
      {2, 0, first, true, false, m0},
      {2, 1, second, true, true, m1},
      {2, 2, third, true, true, m2},
      {2, 3, {{10, kSingle}}, false, true, {}},
      {3, 0, first, true, false, m0},
      {3, 1, second, true, true, m1},
      {3, 2, {{7, kSingle}}, false, true, {}},
      {4, 0, first, true, false, m0},
      {4, 1, {{4, kHighTop}, {5, kMiddle}}, false, true, {{1, kTop}}},
      {5, 0, first, true, false, m0},
      {5, 1, {{4, kHighTop}, {5, kMiddle}}, false, true, {{1, kTop}}},
  };
  auto check = [&](const PageRow& r, const char* how) {
    SCOPED_TRACE(std::string(how) + " category " + std::to_string(r.category) + " page " +
                 std::to_string(r.page));
    const json d = dump();
    EXPECT_EQ(d["state"]["category"], r.category);
    EXPECT_EQ(d["state"]["page"], r.page);
    EXPECT_EQ(d["state"]["navLock"], 0);
    std::set<std::string> expected;
    for (const Shown& i : r.items) {
      expected.insert(item(r.category, i.n));
      json n = nodeIn(d, item(r.category, i.n));
      expectAt(n, i.at, item(r.category, i.n));
      EXPECT_FLOAT_EQ(n["sx"].get<float>(), 1) << item(r.category, i.n);
    }
    EXPECT_EQ(itemsNotHidden(d), expected);
    expectAt(nodeIn(d, "nextButton"), r.nextOnScreen ? kNextIn : kNextOut, "next");
    expectAt(nodeIn(d, "previousButton"), r.previousOnScreen ? kPreviousIn : kPreviousOut,
             "previous");
    for (int i = 0; i < 5; ++i) {
      At at = kAway;
      for (auto& [marker, slot] : r.markers)
        if (marker == i) at = slot;
      json m = nodeIn(d, "lockMarkers[" + std::to_string(i) + "]");
      expectAt(m, at, "marker " + std::to_string(i));
      EXPECT_FALSE(m["visible"].get<bool>());
    }
  };

  enter();
  wait(1.7);
  for (int k = 1; k <= 5; ++k) {
    std::vector<const PageRow*> pages;
    for (const PageRow& r : rows)
      if (r.category == k) pages.push_back(&r);
    press(button(k));
    check(*pages[0], "opened");
    for (size_t p = 1; p < pages.size(); ++p) {
      press("nextButton");
      check(*pages[p], "next");
    }
    for (size_t p = pages.size() - 1; p-- > 0;) {
      press("previousButton");
      check(*pages[p], "previous");
    }
  }
}

TEST_F(DressUp, PressLocksThePanelForTwoSecondsAndGrowsTheNewPageByTwoPointOne) {
  enterWithOpen(2);
  size_t before = traceLength();
  tapNode("nextButton");
  EXPECT_EQ(audioSince(before), (std::vector<std::string>{"stop", "change2_2.mp3"}));
  EXPECT_EQ(state()["navLock"], 1);
  EXPECT_EQ(state()["page"], 1);
  wait(1.0);
  // The old page has shrunk; the new one has not started.
  EXPECT_TRUE(itemsNotHidden().empty());
  wait(0.5);
  // Locked: the arrows and the category buttons do nothing, but a shown item still answers.
  before = traceLength();
  tapNode("previousButton");
  tapNode(button(3));
  EXPECT_EQ(state()["page"], 1);
  EXPECT_EQ(state()["category"], 2);
  EXPECT_TRUE(audioSince(before).empty());
  tapNode(item(2, 5));
  EXPECT_EQ(state()["chosenItem"], 5);
  run("frames 29");  // 119 frames after the press
  EXPECT_EQ(state()["navLock"], 1);
  run("frames 1");
  EXPECT_EQ(state()["navLock"], 0);
  EXPECT_NE(node(item(2, 4))["sx"].get<float>(), 1);  // still easing in
  wait(0.1);
  for (int n : {4, 5, 6}) EXPECT_FLOAT_EQ(node(item(2, n))["sx"].get<float>(), 1) << n;
}

struct Flight {
  int category;
  int n;
  double seconds;  // to landing
  bool halfScaleOnTheWay;
};

TEST_F(DressUp, ChoiceFliesACopyOntoTheGirlAndReskinsHerWornLayer) {
  const Flight flights[] = {
      {1, 3, 1.5, true}, {2, 2, 1.5, true}, {3, 1, 1.0, false},
      {4, 3, 1.5, true}, {5, 2, 1.5, true},
  };
  int wornNow[] = {1, 1, 1, 1, 1};
  enter();
  wait(1.7);
  for (const Flight& f : flights) {
    SCOPED_TRACE(kItems[f.category - 1]);
    press(button(f.category));
    // The burst of the choice before has removed itself.
    EXPECT_EQ(count("dressParticles"), 0);
    const std::string path = item(f.category, f.n);
    const json picked = node(path);
    const std::string copy = kFlying[f.category - 1];
    size_t before = traceLength();
    tapNode(path);
    EXPECT_EQ(audioSince(before), (std::vector<std::string>{"stop", "coloring_selected.mp3"}));
    EXPECT_EQ(state()["chosenItem"], f.n);
    json c = node(copy);
    EXPECT_TRUE(c["visible"].get<bool>());
    EXPECT_EQ(c["texture"], worn(f.category, f.n));
    EXPECT_EQ(c["sx"], 0);
    expectAt(c, {picked["x"].get<float>(), picked["y"].get<float>()}, "start");

    wait(0.5);
    EXPECT_FLOAT_EQ(node(copy)["sx"].get<float>(), f.halfScaleOnTheWay ? 0.5f : 1.0f);
    expectAt(node(copy), {picked["x"].get<float>(), picked["y"].get<float>()}, "grown in place");
    wait(0.25);
    expectAt(node(copy),
             {(picked["x"].get<float>() + kBody.x) / 2, (picked["y"].get<float>() + kBody.y) / 2},
             "half way");
    run("frames " + std::to_string(std::lround((f.seconds - 0.75) * 60) - 1));
    EXPECT_TRUE(node(copy)["visible"].get<bool>());
    EXPECT_EQ(node(kWorn[f.category - 1])["texture"], worn(f.category, wornNow[f.category - 1]));
    before = traceLength();
    run("frames 1");
    expectAt(node(copy), kBody, "on the body");
    // Landed: sparkles, one praise, the copy gone and the worn layer showing the choice.
    EXPECT_FALSE(node(copy)["visible"].get<bool>());
    wornNow[f.category - 1] = f.n;
    for (int k = 1; k <= 5; ++k)
      EXPECT_EQ(node(kWorn[k - 1])["texture"], worn(k, wornNow[k - 1])) << kWorn[k - 1];
    EXPECT_EQ(count("dressParticles"), 1);
    json burst = node("dressParticles");
    EXPECT_EQ(burst["z"], 20);
    expectAt(burst, {608.84f, 372.02f}, "burst");
    auto sounds = audioSince(before);
    ASSERT_EQ(sounds.size(), 3u);
    EXPECT_EQ(sounds[0], "stop");
    EXPECT_EQ(sounds[1], "stop");
    EXPECT_NE(std::find(kPraiseSounds.begin(), kPraiseSounds.end(), sounds[2]), kPraiseSounds.end())
        << sounds[2];
  }
}

int praises(const std::vector<std::string>& sounds) {
  int n = 0;
  for (const std::string& s : sounds)
    n += std::find(kPraiseSounds.begin(), kPraiseSounds.end(), s) != kPraiseSounds.end();
  return n;
}

TEST_F(DressUp, SecondChoiceDuringAFlightRestartsTheCopyAndOnlyItLands) {
  enterWithOpen(1);
  size_t before = traceLength();
  tapNode(item(1, 1));
  wait(0.7);  // on its way to the body
  const json second = node(item(1, 2));
  tapNode(item(1, 2));
  json c = node("flyingCloth");
  EXPECT_EQ(c["texture"], worn(1, 2));
  EXPECT_EQ(c["sx"], 0);
  expectAt(c, {second["x"].get<float>(), second["y"].get<float>()}, "restarted");
  wait(1.4);
  EXPECT_EQ(node("wornCloth")["texture"], worn(1, 1));  // the first flight never lands
  EXPECT_EQ(praises(audioSince(before)), 0);
  wait(0.1);
  EXPECT_EQ(node("wornCloth")["texture"], worn(1, 2));
  wait(3);
  EXPECT_EQ(praises(audioSince(before)), 1);
  EXPECT_EQ(state()["chosenItem"], 2);
}

// For a second after a category press the old category's items are still shrinking and can be
// chosen: such a choice dresses the girl in the item touched, in its own category.
TEST_F(DressUp, ChoiceWhileTheOldPageShrinksDressesItsOwnCategory) {
  enterWithOpen(1);
  for (int p = 1; p <= 3; ++p) press("nextButton");
  ASSERT_EQ(itemsNotHidden(), std::set<std::string>{item(1, 10)});
  tapNode(button(3));  // necklaces, which have no tenth
  wait(0.3);
  tapNode(item(1, 10));
  EXPECT_EQ(state()["category"], 3);
  EXPECT_EQ(node("flyingCloth")["texture"], worn(1, 10));
  wait(1.5);
  EXPECT_EQ(node("wornCloth")["texture"], worn(1, 10));
  EXPECT_FALSE(node("flyingCloth")["visible"].get<bool>());
  EXPECT_EQ(node("wornNecklace")["texture"], worn(3, 1));
  expectAt(node("flyingNecklace"), {1200.00f, 365.03f}, "necklace copy untouched");
  EXPECT_TRUE(node("flyingNecklace")["visible"].get<bool>());
}

TEST_F(DressUp, FlightsOfTwoCategoriesEachLandAsTheirOwnItem) {
  enterWithOpen(1);
  tapNode(button(3));
  wait(0.1);
  tapNode(item(1, 3));  // a shrinking dress: lands 1.5 s later
  wait(1.2);
  tapNode(item(3, 2));  // a growing necklace, chosen while the dress is still flying
  EXPECT_EQ(state()["chosenItem"], 2);
  wait(0.3);
  EXPECT_EQ(node("wornCloth")["texture"], worn(1, 3));
  wait(0.7);
  EXPECT_EQ(node("wornNecklace")["texture"], worn(3, 2));
  EXPECT_EQ(node("wornCloth")["texture"], worn(1, 3));
}

struct Opener {
  const char* how;
  std::vector<std::string> audio;  // up to the popup
};

TEST_F(DressUp, HomeButtonAndBackKeyOpenOneLeavePopupAndYesLeaves) {
  const Opener openers[] = {
      {"home", {"bottom icon click.mp3", "pauseAllEffects", "pauseMusic"}},
      {"back", {"pauseAllEffects", "pauseMusic"}},
  };
  for (const Opener& o : openers) {
    SCOPED_TRACE(o.how);
    freshGame();
    enter();
    wait(1.7);
    auto open = [&] { o.how == std::string("home") ? tapNode("homeButton") : run("back"); };
    size_t before = traceLength();
    open();
    EXPECT_EQ(audioSince(before), o.audio);
    json d = dump();
    EXPECT_TRUE(d["paused"]);
    EXPECT_EQ(d["globals"]["open_check"], 1);
    EXPECT_EQ(node("Exit_PopUp_Ad_View")["z"], 100);
    EXPECT_EQ(d["state"], json({{"category", 0}, {"page", 0}, {"navLock", 0}, {"chosenItem", 0}}));
    open();
    EXPECT_EQ(count("Exit_PopUp_Ad_View"), 1);
    // The second tap of a double tap on home lands on Yes, which waits out its first half
    // second: the child's outfit is not lost.
    run("frames 1");
    EXPECT_EQ(scene(), "girl_DRessup");
    wait(0.5);
    run("down " + std::to_string(centre("Exit_PopUp_Ad_View/yesButton").first) + " " +
        std::to_string(centre("Exit_PopUp_Ad_View/yesButton").second));
    run("frames 1");
    EXPECT_EQ(scene(), "Level_Screen");
    EXPECT_FALSE(dump()["paused"]);
    EXPECT_EQ(dump()["globals"]["open_check"], 0);
    driver.reset();
  }
}

// Squeezed below a banner from the start, every button still answers where it is drawn.
TEST_F(DressUp, AnswersWhereDrawnBelowTheBanner) {
  enter(96);
  wait(1.7);
  ASSERT_LT(node("slidePanelButton")["box"][3].get<float>(), 768 - 95);
  press(button(2));
  EXPECT_EQ(state()["category"], 2);
  press("nextButton");
  EXPECT_EQ(state()["page"], 1);
  tapNode(item(2, 6));
  EXPECT_EQ(state()["chosenItem"], 6);
  wait(1.5);
  EXPECT_EQ(node("wornHat")["texture"], worn(2, 6));
}

}  // namespace
