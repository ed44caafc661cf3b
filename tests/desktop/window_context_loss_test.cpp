// The window's GL context deleted and made again (`lose-context`, the path a context lost by the
// GPU driver takes): the window shows the same picture before and after, byte for byte, and the
// game goes on drawing. Skipped where no X server can be had (no xvfb-run).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/render/Image.h"

namespace {

namespace fs = std::filesystem;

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

TEST(WindowContextLoss, TheWindowShowsTheSameAfterItsContextIsMadeAgain) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no xvfb-run (Debian's xvfb): no X server for the window";
  const fs::path folder =
      fs::temp_directory_path() / ("ts-window-context-" + std::to_string(getpid()));
  fs::create_directories(folder / "w");
  const fs::path before = folder / "before.png", after = folder / "after.png",
                 later = folder / "later.png";
  // The play button, then the activity choice: pictures of two screens, atlas pages among them.
  std::ofstream(folder / "run.script")
      << "wait 1\ndown 314.33 180.20\nup 314.33 180.20\nwait 1.5\n"
      << "shot " << before.string() << "\nlose-context\nshot " << after.string()
      << "\nwait 0.5\nshot " << later.string() << "\nquit\n";
  const std::string command =
      "SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1024x768x24' " + std::string(TS_PROGRAM) +
      " --writable " + (folder / "w").string() + " --script " + (folder / "run.script").string() +
      " > " + (folder / "answers.txt").string() + " 2> " + (folder / "errors.txt").string();
  ASSERT_EQ(std::system(command.c_str()), 0) << readText(folder / "errors.txt");
  EXPECT_EQ(readText(folder / "answers.txt"), "ok\nok\nok\nok\nok\nok\nok\nok\nok\nok\n")
      << readText(folder / "errors.txt");
  auto a = readPng(before), b = readPng(after), c = readPng(later);
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(a->pixels == b->pixels) << "the window differs after its context was made again";
  // Drawn by the new context, later: not black.
  size_t lit = 0;
  for (size_t i = 0; i < c->pixels.size(); i += 4) lit += c->pixels[i] + c->pixels[i + 1] > 0;
  EXPECT_GT(lit, c->pixels.size() / 8);
  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace
