// The program in a real window under Xvfb: a script taps the play button, and the window shows
// the activity choice as the headless driver draws it; with --ads demo the banner shows at the
// top and the game squeezes below it; a lost context changes nothing seen. Skipped where no X
// server can be had (no xvfb-run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/image/Image.h"

namespace {

namespace fs = std::filesystem;

bool haveXvfb() {
  return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

std::optional<eng::Image> readPng(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return eng::decodePng(bytes);
}

std::string readText(const fs::path& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveXvfb()) GTEST_SKIP() << "no xvfb-run (Debian's xvfb): no X server for the window";
    folder = fs::temp_directory_path() /
             ("ts-window-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder / "w");
  }
  void TearDown() override {
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }
  // Runs the program with a script, headless or in a window on a virtual display of its own;
  // returns its exit status. Answers and errors go to files in the folder.
  int run(bool window, const std::string& args, const std::string& script) {
    const fs::path file = folder / "run.script";
    std::ofstream(file) << script;
    std::string command =
        window ? "SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1024x768x24' " : "";
    command += std::string(TS_PROGRAM) + (window ? "" : " --headless") + " " + args +
               " --writable " + (folder / "w").string() + " --script " + file.string() + " > " +
               (folder / "answers.txt").string() + " 2> " + (folder / "errors.txt").string();
    return std::system(command.c_str());
  }
  std::string log() const {
    return readText(folder / "answers.txt") + readText(folder / "errors.txt");
  }
  fs::path folder;
};

const char* kToTheChoice =
    "wait 1\n"
    "down 314.33 180.20\n"
    "up 314.33 180.20\n"
    "wait 1.5\n"
    "shot SHOT\n"
    "dump DUMP\n"
    "quit\n";

std::string script(const std::string& shot, const std::string& dump) {
  std::string s = kToTheChoice;
  s.replace(s.find("SHOT"), 4, shot);
  s.replace(s.find("DUMP"), 4, dump);
  return s;
}

TEST_F(Window, ThePlayButtonLeadsToTheActivityChoiceAsHeadlessDrawsIt) {
  const fs::path windowShot = folder / "window.png", headlessShot = folder / "headless.png";
  ASSERT_EQ(run(false, "", script(headlessShot.string(), (folder / "h.json").string())), 0);
  ASSERT_EQ(run(true, "", script(windowShot.string(), (folder / "window.json").string())), 0)
      << log();
  EXPECT_NE(readText(folder / "window.json").find("\"scene\":\"Level_Screen\""), std::string::npos)
      << log();

  auto a = readPng(windowShot), b = readPng(headlessShot);
  ASSERT_TRUE(a) << readText(folder / "answers.txt");
  ASSERT_TRUE(b);
  ASSERT_EQ(a->width, b->width);
  ASSERT_EQ(a->height, b->height);
  // The same screen; only the drifting bubbles and sparkles (on their own real-time phase) and
  // rounding differ.
  size_t differing = 0;
  const size_t pixels = static_cast<size_t>(a->width) * static_cast<size_t>(a->height);
  for (size_t i = 0; i < pixels; ++i) {
    int worst = 0;
    for (size_t c = 0; c < 3; ++c)
      worst = std::max(worst, std::abs(int(a->pixels[i * 4 + c]) - int(b->pixels[i * 4 + c])));
    if (worst > 24) ++differing;
  }
  EXPECT_LT(static_cast<double>(differing) / static_cast<double>(pixels), 0.03)
      << differing << " of " << pixels << " pixels differ";
}

// The demo banner appears at the top after its second of loading; the leave popup (the back key
// in the dress-up studio, once the interstitial it opened with has timed out) shows the rectangle
// banner over the game.
TEST_F(Window, DemoAdsShowTheBannerAndTheLeavePopupsRectangle) {
  const fs::path banner = folder / "banner.png", popup = folder / "popup.png";
  ASSERT_EQ(run(true, "--ads demo",
                "wait 2.2\nshot " + banner.string() + "\ndump " + (folder / "d.json").string() +
                    "\ndown 314.33 180.20\nup 314.33 180.20\nwait 1\n"
                    "down 396 478\nup 396 478\nwait 3.2\nback\nwait 0.3\nshot " +
                    popup.string() + "\ndump " + (folder / "p.json").string() + "\nquit\n"),
            0)
      << log();
  auto a = readPng(banner), b = readPng(popup);
  ASSERT_TRUE(a && b) << log();
  auto pixel = [](const eng::Image& im, int x, int yFromTop) {
    const size_t i =
        (static_cast<size_t>(yFromTop) * static_cast<size_t>(im.width) + static_cast<size_t>(x)) *
        4;
    return std::array<int, 3>{im.pixels[i], im.pixels[i + 1], im.pixels[i + 2]};
  };
  EXPECT_EQ(pixel(*a, 2, 2), (std::array<int, 3>{64, 182, 172})) << "the banner's edge colour";
  EXPECT_NE(readText(folder / "d.json").find("\"scene\":\"Main_Screen\""), std::string::npos);
  EXPECT_NE(readText(folder / "p.json").find("Exit_PopUp_Ad_View"), std::string::npos) << log();
  // The rectangle banner's face, left of the popup's buttons (design (250, 375) is pixel
  // (250, 393) from the top).
  EXPECT_EQ(pixel(*b, 110, 768 - 260), (std::array<int, 3>{255, 236, 160})) << log();
}

// The window's GL context deleted and made again (`lose-context`, the path a context lost by the
// GPU driver takes): the same picture before and after, byte for byte, and the game goes on
// drawing from the new context.
TEST_F(Window, ShowsTheSameAfterItsContextIsMadeAgain) {
  const fs::path before = folder / "before.png", after = folder / "after.png",
                 later = folder / "later.png";
  // The play button, then the activity choice: pictures of two screens, atlas pages among them.
  ASSERT_EQ(run(true, "",
                "wait 1\ndown 314.33 180.20\nup 314.33 180.20\nwait 1.5\nshot " + before.string() +
                    "\nlose-context\nshot " + after.string() + "\nwait 0.5\nshot " +
                    later.string() + "\nquit\n"),
            0)
      << log();
  EXPECT_EQ(readText(folder / "answers.txt"), "ok\nok\nok\nok\nok\nok\nok\nok\nok\nok\n")
      << readText(folder / "errors.txt");
  auto a = readPng(before), b = readPng(after), c = readPng(later);
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(a->pixels == b->pixels) << "the window differs after its context was made again";
  // Drawn by the new context, later: not black.
  size_t lit = 0;
  for (size_t i = 0; i < c->pixels.size(); i += 4) lit += c->pixels[i] + c->pixels[i + 1] > 0;
  EXPECT_GT(lit, c->pixels.size() / 8);
}

}  // namespace
