// The real game looks and answers the same with its pictures in atlas pages as with each picture
// a texture of its own: the same play, shot and dumped at the same moments (nodes, names, the
// "texture" of each, boxes, state), on every screen on the way to the colouring and in the
// dress-up with items worn.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/image/Image.h"
#include "engine/render/TextureCache.h"
#include "tests/game/tattoo/TattooPlayer.h"

namespace {

struct Moment {
  std::string what;
  eng::Image shot;
  std::string dump;
};

class AtlasScreens : public TattooPlayer {
 protected:
  void TearDown() override {
    eng::Director::shared().getTextureCache().atlas().setEnabled(true);
    TattooPlayer::TearDown();
  }
  // A fresh game (as a new process would start) with the atlas on or off.
  void restart(bool atlas) {
    TattooPlayer::TearDown();
    TattooPlayer::SetUp();
    eng::Director::shared().getTextureCache().atlas().setEnabled(atlas);
  }
  void keep(const std::string& what) {
    const std::string path = (folder / "shot.png").string();
    const std::string answer = driver->executeLine("shot " + path, ++lineNumber);
    if (answer.find("need a renderer") != std::string::npos) {
      noGl = true;
      return;
    }
    ASSERT_EQ(answer, "ok");
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                               std::istreambuf_iterator<char>());
    auto image = eng::decodePng(bytes);
    ASSERT_TRUE(image);
    moments.push_back({what, std::move(*image), driver->dumpJson()});
  }
  std::vector<Moment> playToColouring(bool atlas) {
    restart(atlas);
    moments.clear();
    start();
    run("frames 1");
    wait(1.5);
    keep("title");
    tapNode("playButton");
    run("frames 1");
    keep("choice");
    tapNode("viewButtons[0]");
    run("frames 1");
    wait(1.1);
    tapNode("nextButton");
    wait(0.3);
    keep("book, a page turning");
    wait(0.4);
    tap(700, 400);
    run("frames 1");
    wait(0.6);
    keep("tracing");
    traceAll();
    keep("traced");
    transfer();
    keep("colouring");
    paintAll(3);
    keep("coloured");
    return moments;
  }
  std::vector<Moment> dressUp(bool atlas) {
    restart(atlas);
    moments.clear();
    start();
    run("frames 1");
    tapNode("playButton");
    run("frames 1");
    tapNode("viewButtons[1]");
    run("frames 1");
    wait(1.7);
    keep("dress-up");
    const char* items[] = {"clothItems[0]", "hatItems[0]", "shoeItems[1]"};
    for (int c : {0, 1, 4}) {
      tapNode("slidePanelButton/categoryButtons[" + std::to_string(c) + "]");
      wait(2.1);
      tapNode(items[c == 4 ? 2 : c]);
      wait(0.4);
      keep(std::string("flying ") + items[c == 4 ? 2 : c]);
      wait(0.8);
    }
    keep("dressed");
    return moments;
  }
  static void expectSame(const std::vector<Moment>& own, const std::vector<Moment>& paged) {
    ASSERT_EQ(own.size(), paged.size());
    for (size_t m = 0; m < own.size(); ++m) {
      SCOPED_TRACE(own[m].what);
      EXPECT_EQ(own[m].dump, paged[m].dump);
      ASSERT_EQ(own[m].shot.pixels.size(), paged[m].shot.pixels.size());
      // Only a sample point's last bit of filter weight may round the other way (AtlasRender).
      int largest = 0;
      size_t differing = 0;
      for (size_t i = 0; i < own[m].shot.pixels.size(); ++i) {
        const int d = std::abs(own[m].shot.pixels[i] - paged[m].shot.pixels[i]);
        largest = std::max(largest, d);
        differing += d != 0;
      }
      EXPECT_LE(largest, 1) << differing << " channels differ";
    }
  }
  std::vector<Moment> moments;
  bool noGl = false;
};

TEST_F(AtlasScreens, TheTattooScreensLookAndAnswerTheSame) {
  const std::vector<Moment> own = playToColouring(false);
  if (noGl) GTEST_SKIP() << "no GL on this machine";
  expectSame(own, playToColouring(true));
}

TEST_F(AtlasScreens, TheDressUpLooksAndAnswersTheSame) {
  const std::vector<Moment> own = dressUp(false);
  if (noGl) GTEST_SKIP() << "no GL on this machine";
  expectSame(own, dressUp(true));
}

}  // namespace
