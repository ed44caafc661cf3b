// The screens a child can reach next have their pictures decoded ahead while the one before
// shows, so that making them decodes nothing on the game thread: each set-up finds every picture
// it asks for among those its previous screen named (game/app/ScreenPictures).
#include "engine/core/Director.h"
#include "engine/render/TextureCache.h"
#include "tests/game/GameRun.h"

namespace {

class Prefetch : public GameRun {
 protected:
  void TearDown() override {
    cache().setUnusedBudget(kDefaultBudget);
    GameRun::TearDown();
  }
  static eng::TextureCache& cache() { return eng::Director::shared().getTextureCache(); }
  // Lets the decodes the showing screen started end, as they would while a child looks at it.
  void look() {
    wait(1);
    cache().waitForPrefetches();
  }
  const size_t kDefaultBudget = cache().unusedBudget();
};

TEST_F(Prefetch, TheBooksPicturesAreDecodedWhileTheChoiceShows) {
  start();
  run("frames 1");
  tapNode("playButton");
  run("frames 1");
  ASSERT_EQ(scene(), "Level_Screen");
  look();
  // The book's pictures take more than the budget: the first ones, up to it, beside the title's
  // (asked for in the same scene interval at launch, so not let go of for them).
  EXPECT_GT(cache().prefetchedBytes(), cache().unusedBudget() / 2);
  EXPECT_LE(cache().prefetchedBytes(), cache().unusedBudget());
  const size_t decodes = cache().gameThreadDecodes();
  tapNode("viewButtons[0]");
  run("frames 1");
  ASSERT_EQ(scene(), "Level_screen_book");
  // What did not fit was decoded on the pool while the book was made (or, at most, here).
  EXPECT_LE(cache().gameThreadDecodes() - decodes, 3u);
}

// With room for all of them, every set-up finds all its pictures decoded: the tables name every
// picture the set-ups ask for.
TEST_F(Prefetch, EverySetUpFindsItsPicturesDecodedAhead) {
  struct Step {
    const char* what;
    std::function<void()> act;  // from the screen before, once it has been looked at
    const char* scene;
  };
  const std::vector<Step> steps = {
      {"the choice from the title", [this] { tapNode("playButton"); }, "Level_Screen"},
      {"the book from the choice", [this] { tapNode("viewButtons[0]"); }, "Level_screen_book"},
      {"design 2 from its page",
       [this] {
         wait(1.1);  // the cover opens
         tapNode("nextButton");
         wait(0.7);
         look();
         tap(700, 400);
       },
       "Tatoo_Draw_Playarea_two"},
  };
  start();
  cache().setUnusedBudget(size_t{256} << 20);
  run("frames 1");
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    look();
    const size_t decodes = cache().gameThreadDecodes();
    s.act();
    run("frames 1");
    ASSERT_EQ(scene(), s.scene);
    EXPECT_EQ(cache().gameThreadDecodes(), decodes);
  }
}

// The title names the gallery's pictures after the choice's, and with the budget as it is they
// are all there when its door is tapped.
TEST_F(Prefetch, TheGalleryFromTheTitleFindsItsPicturesDecodedAhead) {
  start();
  run("frames 1");
  look();
  const size_t decodes = cache().gameThreadDecodes();
  tapNode("galleryButton");
  run("frames 1");
  ASSERT_EQ(scene(), "Gallery_Screen");
  EXPECT_EQ(cache().gameThreadDecodes(), decodes);
}

TEST_F(Prefetch, TheDressUpAndItsWardrobeFindTheirPicturesDecodedAhead) {
  start();
  cache().setUnusedBudget(size_t{256} << 20);
  run("frames 1");
  tapNode("playButton");
  run("frames 1");
  look();
  size_t decodes = cache().gameThreadDecodes();
  tapNode("viewButtons[1]");
  run("frames 1");
  ASSERT_EQ(scene(), "girl_DRessup");
  EXPECT_EQ(cache().gameThreadDecodes(), decodes) << "the dress-up's set-up";
  wait(1.7);  // the entry animation
  look();
  decodes = cache().gameThreadDecodes();
  for (const char* category : {"0", "4"}) {
    tapNode(std::string("slidePanelButton/categoryButtons[") + category + "]");
    wait(2.1);  // the page grows
    tapNode(std::string(category[0] == '0' ? "clothItems" : "shoeItems") + "[1]");
    wait(1.2);
  }
  EXPECT_EQ(cache().gameThreadDecodes(), decodes) << "the second cloth and the second shoes";
  EXPECT_NE(node("wornCloth")["texture"], "Dressup view_Use_Objects_Cloth_1_ (1).png");
}

}  // namespace
