// The tattoo book: the cover's first second, page turns, which design a tap opens, and the
// refresh after the sixth turn.
#include <algorithm>

#include "game/app/ScreenPictures.h"
#include "game/tattoo/DesignTable.h"
#include "tests/game/GameRun.h"

namespace {

// Drives the book from launch by taps, the back key and timed waits, then checks the scene name,
// the dumped state, node properties and the trace. Each test starts with openBook, which leaves
// bookState at 1. Tests that turn pages first wait 1.1 seconds, because taps do nothing until
// bookState is 2. After that, turn and tapPageArea combine into longer paths, each turn being
// given time to end before the next tap.
class Book : public GameRun {
 protected:
  // From launch to an open book (its cover still closed), with the back chosen.
  void openBook() {
    start();
    run("frames 1");
    tapNode("playButton");
    run("frames 1");
    tapNode("viewButtons[0]");
    run("frames 1");
    ASSERT_EQ(scene(), "Level_screen_book");
  }
  json state() const { return dump()["state"]; }
  // Taps the next button and lets the turn finish.
  void turn() {
    tapNode("nextButton");
    // A turn is still running 0.2 seconds after the tap, and a tap made then is ignored, so a
    // shorter wait could lose the next turn.
    wait(0.7);
  }
  // The page area: the spot where every unturned page lies.
  void tapPageArea() {
    tap(700, 400);
    run("frames 1");
  }
};

TEST_F(Book, TapsAreIgnoredWhileTheCoverOpens) {
  openBook();
  EXPECT_EQ(state()["bookState"], 1);
  wait(0.5);
  tapNode("homeButton");
  tapPageArea();
  tapNode("nextButton");
  run("frames 1");
  EXPECT_EQ(scene(), "Level_screen_book");
  EXPECT_EQ(state()["pageIndex"], 0);
  // With the 0.5 seconds above this makes 1.1 in total, enough for the cover to finish.
  wait(0.6);
  EXPECT_EQ(state()["bookState"], 2);
}

TEST_F(Book, BackKeyWorksAtOnce) {
  openBook();
  // No wait comes first: unlike taps, the back key is heard while bookState is still 1.
  run("back");
  run("frames 1");
  EXPECT_EQ(scene(), "Level_Screen");
}

struct Opening {
  int turns;
  const char* scene;
};

TEST_F(Book, PageAreaOpensTheDesignShowing) {
  const Opening cases[] = {{0, "Tatoo_Draw_Playarea_one"},   {1, "Tatoo_Draw_Playarea_two"},
                           {2, "Tatoo_Draw_Playarea_three"}, {3, "Tatoo_Draw_Playarea_four"},
                           {4, "Tatoo_Draw_Playarea_five"},  {5, "Tatoo_Draw_Playarea_six"}};
  for (const Opening& c : cases) {
    SCOPED_TRACE(c.scene);
    // The tap at the end of each case leaves the book, so the next case needs a new game.
    freshGame();
    openBook();
    wait(1.1);
    for (int i = 0; i < c.turns; ++i) turn();
    // Taken after the turns, so that only calls made by the page tap are compared.
    size_t before = traceLength();
    tapPageArea();
    EXPECT_EQ(scene(), c.scene);
    std::vector<std::string> calls = javaCallsSince(before);
    // Stops the test before begin() + 3 could run past the end of a shorter list.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 3),
              (std::vector<std::string>{"rectangleBannerHide", "bannerAdTop", "interstitialAd"}));
    driver.reset();
  }
}

TEST_F(Book, NothingReactsWhileAPageTurns) {
  openBook();
  wait(1.1);
  tapNode("nextButton");
  wait(0.2);
  tapNode("nextButton");  // ignored: still turning
  tapPageArea();          // ignored too
  EXPECT_EQ(scene(), "Level_screen_book");
  // The index moves when the turn starts, not when it ends: it is 1 while turning is still 1.
  EXPECT_EQ(state()["pageIndex"], 1);
  EXPECT_EQ(state()["turning"], 1);
  wait(0.5);
  EXPECT_EQ(state()["turning"], 0);
}

TEST_F(Book, TurnedPagesShowTheBlankBackAndMoveAside) {
  openBook();
  wait(1.1);
  json before = node("pages[0]");
  size_t interstitials = 0;
  turn();
  json after = node("pages[0]");
  EXPECT_EQ(after["texture"], "Book_Page.png");
  EXPECT_EQ(after["opacity"], 254);
  EXPECT_NEAR(after["x"].get<float>(), before["x"].get<float>() - 10, 1e-3);
  EXPECT_NEAR(after["y"].get<float>(), before["y"].get<float>() - 10, 1e-3);
  for (const json& e : trace("java")) interstitials += e["method"] == "interstitialAd";
  EXPECT_EQ(interstitials, 0u);  // turning pages asks for no ad
  std::vector<std::string> effects;
  for (const json& e : trace("audio"))
    if (e["op"] == "playEffect") effects.push_back(e["file"]);
  EXPECT_EQ(effects.back(), "page_turn_sound_fina.mp3");
}

TEST_F(Book, AfterSixTurnsOnlyRefreshLeads) {
  openBook();
  wait(1.1);
  for (int i = 0; i < 6; ++i) turn();
  wait(0.5);
  // One turn gives index 1, but six give 7, so the index is not simply the number of turns.
  EXPECT_EQ(state()["pageIndex"], 7);
  json last = node("pages[5]");
  EXPECT_EQ(last["texture"], "Book_Page.png");
  EXPECT_EQ(last["opacity"], 254);
  json refresh = node("refreshButton");
  EXPECT_NEAR(refresh["x"].get<float>(), 165.57f, 1e-3);
  EXPECT_NEAR(refresh["sx"].get<float>(), 0.8f, 1e-4);
  EXPECT_LT(node("nextButton")["box"][3].get<float>(), 0);  // gone below the window
  tapPageArea();
  EXPECT_EQ(scene(), "Level_screen_book");
  tapNode("refreshButton");
  run("frames 1");
  EXPECT_EQ(scene(), "Level_screen_book");
  // The scene name is the same before and after the refresh; the index back at 0 and bookState at
  // 1 show that the book began again.
  EXPECT_EQ(state()["pageIndex"], 0);
  EXPECT_EQ(state()["bookState"], 1);
}

// The book follows the design table: a page for each row, in order, and no more; the last page
// turned ends the turns; the pictures decoded ahead for the book, the title (continueButton) and
// each play area name every design's page, button and transfer sheet. A row added to the table
// without its page (or a book kept at a fixed size) fails here.
TEST_F(Book, HasAPageForEveryDesignOfTheTable) {
  openBook();
  wait(1.1);
  const std::vector<std::string> bookPictures = screen_pictures::book();
  const std::vector<std::string> titlePictures = screen_pictures::title();
  for (int k = 1; k <= kDesignCount; ++k) {
    SCOPED_TRACE("design " + std::to_string(k));
    const std::string page = "page_Tattoo_ (" + std::to_string(k) + ").png";
    EXPECT_EQ(node("pages[" + std::to_string(k - 1) + "]")["texture"], page);
    EXPECT_NE(std::find(bookPictures.begin(), bookPictures.end(), page), bookPictures.end());
    const std::string resume = "Continue_Tattoo_" + std::to_string(k) + ".png";
    EXPECT_NE(std::find(titlePictures.begin(), titlePictures.end(), resume), titlePictures.end());
    const std::vector<std::string> play = screen_pictures::playArea(k);
    EXPECT_NE(std::find(play.begin(), play.end(), designRow(k).outlineSheet), play.end());
  }
  EXPECT_TRUE(node("pages[" + std::to_string(kDesignCount) + "]").is_null());
  for (int i = 0; i < kDesignCount; ++i) turn();
  wait(0.5);
  EXPECT_EQ(state()["pageIndex"], kDesignCount + 1);
  turn();  // the next button has gone: nothing more turns
  EXPECT_EQ(state()["pageIndex"], kDesignCount + 1);
}

}  // namespace
