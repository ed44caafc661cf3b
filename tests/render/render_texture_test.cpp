// Render-to-texture and saving pictures: what lands in the file, that the call-back comes later
// on the game thread, and that failures are reported and leave nothing half-written behind.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "engine/core/FileUtils.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/EngineFixture.h"
#include "tests/render/RenderFixture.h"

using namespace eng;
using rendertest::at;
using rendertest::near;

namespace {

namespace fs = std::filesystem;

// What one save's call-back reported. It starts at zero calls, so waitFor can tell that nothing
// has come yet, and it counts instead of setting a flag so that a second call-back would fail the
// tests.
struct Saved {
  int calls = 0;
  bool ok = false;
  std::string path;
  std::thread::id thread;
};

// A writable folder of its own, and a record of what was reported written.
class WritableFolder {
 public:
  // mkdtemp replaces the X's in place, so the pattern has to be a writable array, not a string
  // literal. The previous writable path is kept so that the destructor can put it back for later
  // tests in the same process.
  WritableFolder() {
    char pattern[] = "/tmp/ts-writable-XXXXXX";
    folder_ = mkdtemp(pattern);
    saved_ = FileUtils::shared().writablePath();
    FileUtils::shared().setWritablePath(folder_ + "/");
    FileUtils::shared().setWriteObserver([this](const std::string& path, bool ok) {
      reports.push_back({path, ok});
    });
  }
  // The observer goes first, because it captures this object. The error_code form of remove_all
  // reports a failure through ec instead of throwing out of a destructor.
  ~WritableFolder() {
    FileUtils::shared().setWriteObserver({});
    FileUtils::shared().setWritablePath(saved_);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  // A copy would delete the same folder a second time, and the observer would still write to the
  // original's reports.
  WritableFolder(const WritableFolder&) = delete;
  WritableFolder& operator=(const WritableFolder&) = delete;
  const std::string& folder() const { return folder_; }
  // Directory order is unspecified, so the names are sorted to compare equal from run to run. Only
  // the top level is listed: a file inside a subfolder does not appear.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::pair<std::string, bool>> reports;

 private:
  std::string folder_, saved_;
};

// The call-back holds a reference to s, so the Saved must outlive the pending save; each test
// waits before its Saved leaves scope.
RenderTexture::SaveCallback record(Saved& s) {
  return [&s](RenderTexture* rt, const std::string& path, bool ok) {
    EXPECT_NE(rt, nullptr);
    ++s.calls;
    s.ok = ok;
    s.path = path;
    s.thread = std::this_thread::get_id();
  };
}

// Frames until the call-back has come (the worker hands it over), for at most five seconds.
void waitFor(const Saved& s) {
  // Waiting for the saves alone is not enough: the call-back is delivered on the game thread, so
  // frames have to run as well. If the frames run out, this returns without failing, which is why
  // callers check calls themselves.
  RenderTexture::waitForPendingSaves();
  for (int i = 0; i < 300 && s.calls == 0; ++i) {
    Director::shared().mainLoop(1.0 / 60);
    if (s.calls == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<Image> readPng(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return decodePng(bytes);
}

class RenderToTexture : public rendertest::RenderFixture {
 protected:
  WritableFolder writable;
};

// Across the 200 units, red covers 0 to 100, green 50 to 150 and the hidden blue 150 to 200. The
// samples at x = 25, 75, 125 and 175 therefore hit red alone, green over red, green alone and
// nothing.
TEST_F(RenderToTexture, TwoSpritesAreSavedWithTheirAlpha) {
  pictures.add("red.png", 100, 100, 0xff0000ffu);
  pictures.add("green.png", 100, 100, 0x00ff0080u);
  pictures.add("blue.png", 50, 100, 0x0000ffffu);
  Sprite* red = Sprite::create("red.png");
  red->setAnchorPoint({0, 0});
  scene->addChild(red);
  // Drawn with its world transform: the parent puts it 50 units to the right.
  Node* parent = Node::create();
  parent->setPosition(50, 0);
  scene->addChild(parent);
  Sprite* green = Sprite::create("green.png");
  green->setAnchorPoint({0, 0});
  parent->addChild(green);
  Sprite* hidden = Sprite::create("blue.png");
  hidden->setAnchorPoint({0, 0});
  hidden->setPosition(150, 0);
  hidden->setVisible(false);
  scene->addChild(hidden);

  RenderTexture* rt = RenderTexture::create(200, 100);
  rt->begin();
  rt->draw(red);
  rt->draw(green);
  rt->draw(hidden);
  rt->end();
  Saved saved;
  const std::thread::id gameThread = std::this_thread::get_id();
  ASSERT_TRUE(rt->saveToFile("picture.png", record(saved)));
  EXPECT_EQ(saved.calls, 0) << "the call-back comes later, not from inside the save";
  waitFor(saved);
  ASSERT_EQ(saved.calls, 1);
  EXPECT_TRUE(saved.ok);
  EXPECT_EQ(saved.thread, gameThread);
  EXPECT_EQ(saved.path, writable.folder() + "/picture.png");
  ASSERT_EQ(writable.reports.size(), 1u);
  EXPECT_EQ(writable.reports[0], std::make_pair(saved.path, true));
  EXPECT_EQ(writable.entries(), std::vector<std::string>{"picture.png"});  // no temporary left

  auto image = readPng(saved.path);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 200);
  ASSERT_EQ(image->height, 100);
  EXPECT_TRUE(near(at(*image, 25, 50), {255, 0, 0, 255}, 1));
  // Green's alpha is 0x80, or 128 of 255: red keeps 255 - 128 = 127, green adds 128, and the
  // opaque red beneath keeps the alpha at 255.
  EXPECT_TRUE(near(at(*image, 75, 50), {127, 128, 0, 255}, 2));  // green at half over red
  // Green reads 255, not 128, so the file holds colour that is not multiplied by alpha.
  EXPECT_TRUE(near(at(*image, 125, 50), {0, 255, 0, 128}, 2));   // green alone keeps its alpha
  EXPECT_TRUE(near(at(*image, 175, 50), {0, 0, 0, 0}, 0));       // the invisible sprite
  EXPECT_TRUE(near(at(*image, 25, 0), {255, 0, 0, 255}, 1));     // top row is the top
  EXPECT_TRUE(near(at(*image, 199, 99), {0, 0, 0, 0}, 0));
}

// The painter switches to its own target in the middle of the window's frame. The sprite added
// after it must still reach the window at (505, 505), while (5, 5), where the painter's sprite
// would land, must stay black.
TEST_F(RenderToTexture, DrawingIntoATargetInsideAFrameLeavesTheWindowAlone) {
  pictures.add("white.png", 10, 10, 0xffffffffu);
  struct Painter : Node {
    RenderTexture* rt = nullptr;
    Sprite* sprite = nullptr;
    void draw(RenderContext&, const Mat4&) override {
      rt->begin();
      rt->draw(sprite);
      rt->end();
    }
  };
  auto* painter = makeAutoreleased<Painter>();
  painter->rt = RenderTexture::create(10, 10);
  // The painter keeps plain pointers, and neither the target nor its sprite is in the scene, so
  // each is retained here and released at the end of the test.
  painter->rt->retain();
  painter->sprite = Sprite::create("white.png");
  painter->sprite->setAnchorPoint({0, 0});
  painter->sprite->retain();
  scene->addChild(painter);
  Sprite* onScreen = Sprite::create("white.png");
  onScreen->setAnchorPoint({0, 0});
  onScreen->setPosition(500, 500);
  scene->addChild(onScreen);
  Image frame = shot();
  EXPECT_TRUE(near(pixel(frame, 505, 505), {255, 255, 255, 255}, 0));
  EXPECT_TRUE(near(pixel(frame, 5, 5), {0, 0, 0, 255}, 0));
  auto target = painter->rt->readPixels();
  ASSERT_TRUE(target);
  EXPECT_TRUE(near(at(*target, 5, 5), {255, 255, 255, 255}, 0));
  painter->rt->release();
  painter->sprite->release();
}

// Two pictures in one target, each in an area of its own and read back at once: each area
// shows what a target of its size would, and nothing drawn past an area's edge reaches the
// other; the read-back is premultiplied, as the GPU holds it.
TEST_F(RenderToTexture, AreasOfOneTargetKeepToThemselves) {
  pictures.add("red.png", 100, 100, 0xff0000ffu);
  pictures.add("blue.png", 100, 100, 0x0000ffffu);
  pictures.add("green.png", 100, 100, 0x00ff0080u);
  auto sprite = [&](const char* file, float x, float y) {
    Sprite* s = Sprite::create(file);
    s->setAnchorPoint({0, 0});
    s->setPosition(x, y);
    scene->addChild(s);
    return s;
  };
  Sprite* red = sprite("red.png", 0, 0);
  Sprite* blue = sprite("blue.png", 0, -50);  // its lower half past the top area's bottom edge
  Sprite* green = sprite("green.png", 0, 0);
  RefPtr<RenderTexture> rt = RenderTexture::create(100, 200);
  rt->beginInArea({0, 0, 100, 100});
  rt->draw(red);
  rt->draw(blue);
  rt->end();
  rt->beginInArea({0, 100, 100, 100});
  rt->draw(green);
  rt->end();
  auto image = rt->takePixels();
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 100);
  ASSERT_EQ(image->height, 200);
  EXPECT_TRUE(near(at(*image, 50, 10), {255, 0, 0, 255}, 0));   // the top area's top
  EXPECT_TRUE(near(at(*image, 50, 90), {0, 0, 255, 255}, 0));   // the blue's upper half
  EXPECT_TRUE(near(at(*image, 50, 110), {0, 128, 0, 128}, 1));  // green, premultiplied
  EXPECT_TRUE(near(at(*image, 50, 190), {0, 128, 0, 128}, 1));  // and no blue below the edge
  // Nothing is kept to read again at the frame's end; a later draw reads back anew.
  frames(1);
  rt->beginInArea({0, 100, 100, 100});
  rt->draw(red);
  rt->end();
  auto again = rt->readPixels();
  ASSERT_TRUE(again);
  EXPECT_TRUE(near(at(*again, 50, 150), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(at(*again, 50, 90), {0, 0, 255, 255}, 0));
}

// Memory made ready ahead for a read-back changes nothing of what is read, whatever its size:
// only memory of exactly the picture's size is read into, and all of it is overwritten.
TEST_F(RenderToTexture, PixelsTakenIntoMemoryMadeAheadAreTheSame) {
  pictures.add("half.png", 60, 60, 0xff000080u);
  Sprite* s = Sprite::create("half.png");
  s->setAnchorPoint({0, 0});
  s->setPosition(10, 20);
  scene->addChild(s);
  RefPtr<RenderTexture> rt = RenderTexture::create(100, 200);
  rt->begin();
  rt->draw(s);
  rt->end();
  const auto plain = rt->takePixels();
  ASSERT_TRUE(plain);
  const size_t bytes = 100 * 200 * 4;
  for (size_t size : {bytes, bytes - 4, bytes + 4, size_t{0}}) {
    auto image = rt->takePixels(std::vector<uint8_t>(size, 0x5a));
    ASSERT_TRUE(image) << size;
    EXPECT_EQ(image->width, 100);
    EXPECT_EQ(image->height, 200);
    EXPECT_TRUE(image->pixels == plain->pixels) << "read into " << size << " bytes";
  }
}

TEST_F(RenderToTexture, FailedSavesAreReportedAndLeaveNothingBehind) {
  pictures.add("red.png", 10, 10, 0xff0000ffu);
  Sprite* red = Sprite::create("red.png");
  RefPtr<RenderTexture> rt = RenderTexture::create(10, 10);  // kept over several frames
  rt->draw(red);                                             // brackets itself with begin and end

  struct Case {
    const char* what;
    std::string name;
  };
  // An existing folder under the name stands for any earlier thing in the way: it stays.
  fs::create_directory(writable.folder() + "/taken.png");
  // The file inside shows at the end whether the folder was emptied or replaced, which its name
  // alone would not.
  std::ofstream(writable.folder() + "/taken.png/inside") << "keep";
  const Case cases[] = {
      {"missing folder", "no-such-folder/picture.png"},
      {"name taken by a folder", "taken.png"},
      {"empty name", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reports pile up over the whole test, so they are cleared for each case to expect exactly
    // one.
    writable.reports.clear();
    Saved saved;
    rt->saveToFile(c.name, record(saved));
    waitFor(saved);
    EXPECT_EQ(saved.calls, 1);
    EXPECT_FALSE(saved.ok);
    ASSERT_EQ(writable.reports.size(), 1u);
    EXPECT_FALSE(writable.reports[0].second);
  }
  // Neither a temporary file nor the missing folder may have been created.
  EXPECT_EQ(writable.entries(), std::vector<std::string>{"taken.png"});
  EXPECT_TRUE(fs::exists(writable.folder() + "/taken.png/inside"));
}

TEST_F(RenderToTexture, TheRenderTextureLivesUntilItsCallBack) {
  pictures.add("red.png", 10, 10, 0xff0000ffu);
  // Declared outside the block because the call-back writes to it after the block has ended.
  Saved saved;
  {
    RenderTexture* rt = RenderTexture::create(10, 10);
    rt->draw(Sprite::create("red.png"));
    rt->saveToFile("a.png", record(saved));
  }
  frames(2);  // the pool drains: only the pending save keeps the render texture
  waitFor(saved);
  EXPECT_EQ(saved.calls, 1);
  EXPECT_TRUE(saved.ok);
}

// Without GL: nothing is drawn, nothing crashes, and the save says it failed.
class RenderTextureWithoutRenderer : public EngineFixture {
 protected:
  WritableFolder writable;
};

TEST_F(RenderTextureWithoutRenderer, DrawsNothingAndReportsTheSaveFailed) {
  // With a render context the checks below would test something else, so the test stops here if
  // there is one.
  ASSERT_EQ(Director::shared().getRenderContext(), nullptr);
  RenderTexture* rt = RenderTexture::create(64, 32);
  EXPECT_EQ(rt->className(), "RenderTexture");
  EXPECT_EQ(rt->getContentSize(), Size(64, 32));
  rt->begin();
  rt->draw(Sprite::create());
  rt->end();
  rt->clear({1, 1, 1, 1});
  EXPECT_FALSE(rt->readPixels());
  Saved saved;
  // The failure is known at once and returned, yet the call-back still waits for the next frame,
  // as it does for a successful save. One frame is enough here, without waitFor.
  EXPECT_FALSE(rt->saveToFile("picture.png", record(saved)));
  EXPECT_EQ(saved.calls, 0);
  frames(1);
  EXPECT_EQ(saved.calls, 1);
  EXPECT_FALSE(saved.ok);
  ASSERT_EQ(writable.reports.size(), 1u);
  EXPECT_FALSE(writable.reports[0].second);
  EXPECT_TRUE(writable.entries().empty());
}

}  // namespace
