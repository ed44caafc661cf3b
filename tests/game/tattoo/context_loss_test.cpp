// The driver's `lose-context` at moments of a game: the GL context destroyed and made again
// between two frames changes nothing a child sees (the window byte for byte) or keeps (the saved
// picture).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/image/Image.h"
#include "tests/game/tattoo/TattooPlayer.h"

namespace {

// Each test brings the game to a moment through TattooPlayer and then compares PNG files written
// to the test's folder. The helpers talk to the running driver, so the game has to be started
// before they are called.
class ContextLossInGame : public TattooPlayer {
 protected:
  // The variable belongs to the whole process, so it is cleared here, where a test ended early by
  // a failed ASSERT also passes; otherwise later tests would inherit it.
  void TearDown() override {
    unsetenv("TATTOO_STUDIO_NO_GL");
    TattooPlayer::TearDown();
  }
  // Whether the driver draws here; a test without GL skips.
  bool hasRenderer() {
    // A real screenshot serves as the probe, and any answer other than "ok" counts as no renderer.
    const std::string answer =
        driver->executeLine("shot " + (folder / "probe.png").string(), ++lineNumber);
    return answer == "ok";
  }
  std::vector<uint8_t> shotBytes(const std::string& name) {
    const std::filesystem::path path = folder / name;
    run("shot " + path.string());
    return readFile(path);
  }
  static std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The window before and after a loss: the same PNG bytes (the encoder is deterministic), else
  // how many pixels differ.
  void expectUnchangedByALoss(const std::string& moment) {
    std::string file = moment;
    std::replace(file.begin(), file.end(), ' ', '-');  // driver paths are single words
    const std::vector<uint8_t> before = shotBytes(file + "-before.png");
    run("lose-context");
    const std::vector<uint8_t> after = shotBytes(file + "-after.png");
    if (before == after) return;
    auto a = eng::decodePng(before), b = eng::decodePng(after);
    ASSERT_TRUE(a && b);
    size_t differ = 0;
    // Pixels are four bytes each, so i steps by 4 and a pixel counts once however many of its
    // channels changed: 12 bytes are three comparisons, at 0, 4 and 8.
    for (size_t i = 0; i < a->pixels.size() && i < b->pixels.size(); i += 4)
      differ += !std::equal(&a->pixels[i], &a->pixels[i] + 4, &b->pixels[i]);
    // Not fatal, so the remaining moments are still tried.
    ADD_FAILURE() << moment << ": " << differ << " pixels differ after the loss";
  }
};

TEST_F(ContextLossInGame, EveryMomentLooksTheSameAfterALoss) {
  struct Moment {
    const char* name;
    std::function<void()> reach;
  };
  const Moment moments[] = {
      {"title",
       [&] {
         start();
         wait(1);
       }},
      {"book mid-turn",
       [&] {
         start();
         run("frames 1");
         tapNode("playButton");
         run("frames 1");
         tapNode("viewButtons[0]");
         wait(1.1);
         tapNode("nextButton");
         wait(0.25);
       }},
      {"tracing mid-stroke",
       [&] {
         openDesign(1);
         run("down 600 200");
         // traceUntil leaves the finger down, so the loss falls within an unfinished touch.
         traceUntil(3, 2);
       }},
      {"rubbing",
       [&] {
         openDesign(4);
         traceAll();
         putTheFingerOnTheTowel();
         ASSERT_EQ(stage(), 14);
         // transfer() needs 128 moves to bring the glue sheet to opacity 128 and 127 more to
         // finish, so 60 stop well inside the rubbing.
         rubOver("outlineSheet", 60);
       }},
      {"colouring with parts painted",
       [&] {
         openDesign(2);
         traceAll();
         transfer();
         const std::vector<PartPicture> parts = partPictures(4);
         // Parts 0 and 2 get boxes 3 and 5; parts 1 and 3 stay unpainted, so the picture holds
         // both kinds.
         for (size_t k : {0u, 2u}) {
           auto spot = shownSpotOf(parts, k);
           ASSERT_TRUE(spot);
           tapNode("colourPanel/colourBoxes[" + std::to_string(k + 3) + "]");
           tap(spot->first, spot->second);
         }
         run("frames 2");
       }},
      {"the saved picture shown after Done",
       [&] {
         openDesign(4);
         traceAll();
         transfer();
         tapNode("colourPanel/colourBoxes[3]");
         tapNode("parts[0]");
         wait(0.6);
         tapNode("doneButton");
         wait(1);
         ASSERT_FALSE(node("savedPreview").is_null());
       }},
      {"dress-up with items worn",
       [&] {
         start();
         run("frames 1");
         tapNode("playButton");
         run("frames 1");
         tapNode("viewButtons[1]");
         wait(1.7);
         tapNode("slidePanelButton/categoryButtons[1]");
         wait(2.1);
         tapNode("hatItems[2]");
         wait(2);
       }},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    freshGame();
    m.reach();
    // A failed ASSERT inside reach() or its helpers leaves only that function, so the test has to
    // look for it here before comparing a wrong moment.
    if (HasFatalFailure()) return;
    if (!hasRenderer()) GTEST_SKIP() << "no GL renderer here";
    expectUnchangedByALoss(m.name);
    // And the game goes on drawing from the new context.
    wait(0.5);
    run("shot " + (folder / "later.png").string());
    driver.reset();
  }
}

// The same game, once without a loss and once with one in the middle of colouring, saves the same
// picture.
TEST_F(ContextLossInGame, TheSavedPictureIsTheSameWithALossWhileColouring) {
  std::vector<uint8_t> saved[2];
  for (int withLoss = 0; withLoss < 2; ++withLoss) {
    SCOPED_TRACE(withLoss ? "with a loss" : "without");
    freshGame();
    openDesign(1);
    if (!hasRenderer()) GTEST_SKIP() << "no GL renderer here";
    traceAll();
    transfer();
    const std::vector<PartPicture> parts = partPictures(7);
    int painted = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
      auto spot = shownSpotOf(parts, k);
      if (!spot) continue;
      tapNode("colourPanel/colourBoxes[" + std::to_string(k % 10) + "]");
      tap(spot->first, spot->second);
      // The increment comes first in the condition, so both rounds count alike. The loss follows
      // the second painted part, and the check for at least three below proves that painting went
      // on after it.
      if (++painted == 2 && withLoss) run("lose-context");
    }
    ASSERT_GE(painted, 3);
    wait(0.6);
    tapNode("doneButton");
    wait(1.0);
    saved[withLoss] = readFile(folder / "Image_Save_1.png");
    // Two missing files would both read as empty and compare equal.
    ASSERT_FALSE(saved[withLoss].empty());
    driver.reset();
  }
  EXPECT_TRUE(saved[0] == saved[1]) << "the saved picture differs after a loss while colouring";
}

TEST_F(ContextLossInGame, WithoutARendererLoseContextIsAnErrorAndTheGameGoesOn) {
  // Set before start(), so the game comes up without a renderer.
  setenv("TATTOO_STUDIO_NO_GL", "1", 1);
  start();
  wait(0.5);
  // Sent straight to the driver to get the error back as text; the 7 is the line number expected
  // in the message.
  const std::string answer = driver->executeLine("lose-context", 7);
  EXPECT_EQ(answer.rfind("error: line 7: losing the context needs a renderer", 0), 0u) << answer;
  wait(0.5);
  EXPECT_EQ(scene(), "Main_Screen");
}

}  // namespace
