// The driver's `shot`: a PNG of exactly the window's size, and an error where there is no GL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/image/Image.h"
#include "platform/driver/Driver.h"
#include "platform/driver/Options.h"

namespace {

namespace fs = std::filesystem;

class DriverShot : public ::testing::Test {
 protected:
  // mkdtemp fills in the X's in place, so the pattern has to be a writable array; the path member
  // keeps its own copy after the array is gone.
  void SetUp() override {
    char pattern[] = "/tmp/ts-shot-XXXXXX";
    folder = mkdtemp(pattern);
  }
  void TearDown() override {
    // The variable belongs to the whole process: left set, it would reach tests that run later.
    // TearDown also runs after a failed assertion or a skip.
    unsetenv("TATTOO_STUDIO_NO_GL");
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  headless::Options options(int width, int height) const {
    headless::Options o;
    o.headless = true;
    o.writable = folder.string();
    o.width = width;
    o.height = height;
    return o;
  }
  fs::path folder;
};

TEST_F(DriverShot, WritesAPngOfTheWindowSize) {
  headless::Driver driver(options(320, 200));
  driver.start();
  std::string path = (folder / "shot.png").string();
  EXPECT_EQ(driver.executeLine("wait 0.1", 1), "ok");
  std::string answer = driver.executeLine("shot " + path, 2);
  if (answer.find("need a renderer") != std::string::npos)
    GTEST_SKIP() << "no GL on this machine: " << answer;
  ASSERT_EQ(answer, "ok");
  std::ifstream f(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto image = eng::decodePng(bytes);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 320);
  EXPECT_EQ(image->height, 200);
  // Bytes 3, 7, 11 and so on are the alphas: 320 x 200 gives 64000, and ASSERT stops at the first
  // that is not opaque.
  for (size_t i = 3; i < image->pixels.size(); i += 4) ASSERT_EQ(image->pixels[i], 255);
  // rfind from position 0 gives 0 only for a prefix; the 3 passed in returns as the line number.
  EXPECT_EQ(driver.executeLine("shot " + (folder / "no-such-folder" / "x.png").string(), 3)
                .rfind("error: line 3: cannot write", 0),
            0u);
}

TEST_F(DriverShot, WithoutGlTheGameRunsAndShotIsAnError) {
  // Set before the driver is made, so it holds through construction and start.
  setenv("TATTOO_STUDIO_NO_GL", "1", 1);
  headless::Driver driver(options(320, 200));
  driver.start();
  EXPECT_EQ(driver.executeLine("wait 0.1", 1), "ok");
  std::string answer = driver.executeLine("shot " + (folder / "shot.png").string(), 2);
  EXPECT_EQ(answer.rfind("error: line 2: screenshots need a renderer", 0), 0u) << answer;
  EXPECT_FALSE(fs::exists(folder / "shot.png"));
}

}  // namespace
