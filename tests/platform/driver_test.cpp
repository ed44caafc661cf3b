#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/FileWriter.h"
#include "engine/core/HostServices.h"
#include "engine/image/Image.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "platform/driver/Commands.h"
#include "platform/driver/Driver.h"
#include "platform/driver/Options.h"

using namespace headless;

namespace {

struct BadLine {
  const char* line;
  // Compared whole, so a reworded answer has to be changed here too.
  const char* message;
};

TEST(DriverCommands, BadInputNamesTheProblem) {
  const BadLine cases[] = {
      {"jump 1 2", "unknown command 'jump'"},
      {"wait", "wait takes one number"},
      {"wait 1 2", "wait takes one number"},
      {"wait soon", "bad number 'soon'"},
      {"wait -1", "wait needs a number of at least 0"},
      {"wait 1e9", "wait is limited to 86400 seconds"},
      {"wait nan", "bad number 'nan'"},
      {"frames 1.5", "frames needs a whole number up to 5184000"},
      {"down 1", "down takes two numbers, x and y"},
      {"move 1 y", "bad number 'y'"},
      {"up 1e7 0", "coordinates are limited to 1000000 design units"},
      {"back now", "back takes no argument"},
      {"banner 2.5", "banner needs a whole number of points"},
      {"shot", "shot takes one path"},
      {"dump a b", "dump takes at most one path"},
      {"pixels a.png", "pixels takes two paths"},
  };
  for (const BadLine& c : cases) {
    ParseResult r = parseCommand(c.line);
    ASSERT_TRUE(std::holds_alternative<ParseError>(r)) << c.line;
    EXPECT_EQ(std::get<ParseError>(r).message, c.message) << c.line;
  }
}

TEST(DriverCommands, GoodLinesAndComments) {
  // A line has three outcomes: an error, nothing to do (an empty optional) or a command. std::get
  // throws on an error, so a good line that is refused fails the test.
  auto cmd = [](const char* line) { return std::get<std::optional<Command>>(parseCommand(line)); };
  EXPECT_FALSE(cmd("").has_value());
  EXPECT_FALSE(cmd("   # only a comment").has_value());
  // Leading spaces, a tab between the numbers and a trailing comment are all accepted in one line.
  auto down = cmd("  down 314.33\t180.2  # the play button");
  ASSERT_TRUE(down);
  EXPECT_EQ(down->kind, CommandKind::Down);
  EXPECT_FLOAT_EQ(down->x, 314.33f);
  EXPECT_FLOAT_EQ(down->y, 180.2f);
  // Without a path the command carries "-"; in a run, that form answers with the JSON itself
  // instead of "ok".
  EXPECT_EQ(cmd("dump")->path, "-");
  EXPECT_EQ(cmd("dump out.json")->path, "out.json");
  // 0.5 is exact in binary, so plain equality will do; 314.33 and 180.2 above are not and need the
  // float comparison.
  EXPECT_EQ(cmd("wait 0.5")->number, 0.5);
  EXPECT_EQ(cmd("stop-music")->kind, CommandKind::StopMusic);
}

// Answers quote the input; whatever bytes came in, the answer line is UTF-8.
TEST(DriverCommands, InvalidUtf8IsEscapedAndValidPassesThrough) {
  struct Case {
    std::string in, out;
  };
  // A backslash already in the text stays as it is, so the first case comes out unchanged. The
  // input "a\xFF" "b\x80" is written in two pieces because a hex escape takes every hex digit
  // after it, and the b would join the FF. F4 8F BF BF is U+10FFFF, the last code point, which
  // passes; F4 90 80 80 is the next value and is escaped byte by byte.
  const Case cases[] = {
      {"plain 'ascii' \\x41", "plain 'ascii' \\x41"},
      {"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8E\xA8 \xF4\x8F\xBF\xBF",
       "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8E\xA8 \xF4\x8F\xBF\xBF"},
      {"a\xFF"
       "b\x80",
       "a\\xFF"
       "b\\x80"},                                               // never valid, a lone continuation
      {"end\xE6\x97", "end\\xE6\\x97"},                         // cut short at the end
      {"\xE6\x97x", "\\xE6\\x97x"},                             // cut short before ASCII
      {"\xC0\xAF \xE0\x80\xAF", "\\xC0\\xAF \\xE0\\x80\\xAF"},  // overlong '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                      // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},             // past U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(escapeInvalidUtf8(c.in), c.out) << c.in;
}

TEST(DriverOptions, UnknownAndBadOptions) {
  // Gives an empty string when the options are accepted, so a bad list that gets through shows up
  // as a failed comparison rather than an exception.
  auto error = [](std::vector<std::string> args) {
    auto r = parseOptions(args);
    return std::holds_alternative<std::string>(r) ? std::get<std::string>(r) : std::string();
  };
  EXPECT_EQ(error({"--headless", "--fly"}), "unknown option '--fly'");
  EXPECT_EQ(error({"--size", "800"}), "--size needs WxH, each 16 to 8192 pixels");
  // The right shape but below the minimum of 16: form and range share one message.
  EXPECT_EQ(error({"--size", "0x0"}), "--size needs WxH, each 16 to 8192 pixels");
  // A negative seed is refused rather than wrapped round to a large unsigned value.
  EXPECT_EQ(error({"--seed", "-3"}), "--seed needs a whole number");
  EXPECT_EQ(error({"--trace"}), "--trace needs a file");
  auto ok =
      parseOptions({"--headless", "--size", "800x600", "--seed", "7", "--banner-height", "50"});
  ASSERT_TRUE(std::holds_alternative<Options>(ok));
  const Options& o = std::get<Options>(ok);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);
  EXPECT_EQ(o.seed, 7u);
  EXPECT_EQ(o.bannerHeight, 50);
}

class DriverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests running side by side in separate processes out
    // of each other's files.
    folder = std::filesystem::temp_directory_path() /
             ("ts-driver-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder);
  }
  // Runs after the test body has returned, so a Driver local to the body is already destroyed when
  // its folder goes.
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

// Every command gets exactly one answer line, errors name their line, and the run goes on.
TEST_F(DriverRun, AnswersEachCommandWithOneLine) {
  Options o;
  o.headless = true;
  o.writable = folder.string();
  o.assets = (folder / "no-assets").string();  // missing: the game runs with empty sprites
  o.trace = (folder / "trace.jsonl").string();
  Driver driver(o);
  testing::internal::CaptureStderr();
  driver.start();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("asset folder"), std::string::npos);

  std::istringstream in(
      "# comment\n\nwait 0.5\nbogus\nframes 30\ndown 10 10\nmove 20 20\nup 20 20\nback\n"
      "background\nwait 1\nforeground\nbanner 50\nstop-music\nshot " +
      (folder / "s.png").string() + "\ndump " + (folder / "d.json").string() +
      "\ndump\nquit\nwait 1\n");
  std::ostringstream out;
  // The bogus command does not change the result: run() still returns 0.
  EXPECT_EQ(driver.run(in, out), 0);
  std::istringstream answers(out.str());
  std::vector<std::string> lines;
  for (std::string l; std::getline(answers, l);) lines.push_back(l);
  // Must stop the test on a mismatch, as the checks below index up to lines[15].
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "ok");
  EXPECT_EQ(lines[1], "error: line 4: unknown command 'bogus'");
  EXPECT_EQ(lines[12], "ok");  // a screenshot of the window
  EXPECT_TRUE(std::filesystem::exists(folder / "s.png"));
  EXPECT_EQ(lines[13], "ok");
  // While in the background no frame runs, though the clock goes on: 30 + 30 frames in 2 s.
  EXPECT_EQ(lines[14].rfind("{\"t\":2,\"frame\":60,", 0), 0u) << lines[14];
  EXPECT_EQ(lines[15], "ok");
  EXPECT_TRUE(driver.quitRequested());
  EXPECT_TRUE(std::filesystem::exists(folder / "d.json"));

  // The driver is still alive here, so its trace lines must reach the file as it runs, not when it
  // is destroyed.
  std::ifstream trace(folder / "trace.jsonl");
  std::stringstream t;
  t << trace.rdbuf();
  EXPECT_NE(t.str().find(R"({"t":0,"ev":"log","priority":"debug","tag":"main")"),
            std::string::npos);
  EXPECT_NE(t.str().find(R"("ev":"director","op":"stopAnimation")"), std::string::npos);
  EXPECT_NE(t.str().find(R"({"t":2,"ev":"audio","op":"stopMusic"})"), std::string::npos);
}

// The engine logs from its worker threads too: their entries reach the trace whole, between the
// game thread's lines, stamped with a time the game thread had reached. (ThreadSanitizer runs
// this one to see that the sink reads nothing the game thread writes unguarded.)
TEST_F(DriverRun, LogsFromOtherThreadsReachTheTraceWhole) {
  Options o;
  o.headless = true;
  o.writable = folder.string();
  o.assets = TS_SOURCE_DIR "/assets";
  o.trace = (folder / "trace.jsonl").string();
  constexpr int kThreads = 3, kEach = 200;
  {
    Driver driver(o);
    driver.start();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([t] {
        for (int i = 0; i < kEach; ++i)
          eng::log(eng::LogPriority::Info, "worker", "entry " + std::to_string(t * kEach + i));
      });
    std::istringstream in("frames 40\nwait 1\n");
    std::ostringstream out;
    EXPECT_EQ(driver.run(in, out), 0);
    for (std::thread& t : threads) t.join();
  }
  std::ifstream trace(folder / "trace.jsonl");
  int fromWorkers = 0;
  for (std::string line; std::getline(trace, line);) {
    ASSERT_EQ(line.rfind("{\"t\":", 0), 0u) << line;
    ASSERT_EQ(line.back(), '}') << line;
    if (line.find(R"("tag":"worker")") == std::string::npos) continue;
    ++fromWorkers;
    const double t = std::stod(line.substr(5));
    EXPECT_GE(t, 0);
    EXPECT_LE(t, 40 / 60.0 + 1 + 1e-6);
  }
  EXPECT_EQ(fromWorkers, kThreads * kEach);
}

// Both kinds of error answer, the parser's and a command's, escape what is not UTF-8.
TEST_F(DriverRun, ErrorAnswersAreUtf8) {
  Options o;
  o.headless = true;
  o.writable = folder.string();
  Driver driver(o);
  driver.start();
  // FF can never occur in UTF-8 and is escaped, while C3 A9 beside it is a valid pair and stays.
  EXPECT_EQ(driver.executeLine("jump\xFF\xC3\xA9", 3),
            "error: line 3: unknown command 'jump\\xFF\xC3\xA9'");
  // This line parses, and fails when the command tries to write into a folder that does not exist.
  // E9 opens a three-byte sequence that the t cuts short, so both are escaped.
  EXPECT_EQ(driver.executeLine("dump /no/such/\xE9t\xE9.json", 4),
            "error: line 4: cannot write '/no/such/\\xE9t\\xE9.json'");
}

// Relative folders are the current directory's, for the pictures and for the writable folder
// (whose saved pictures the game reads back by their full path).
TEST_F(DriverRun, RelativeFoldersAreTakenFromTheCurrentDirectory) {
  const std::filesystem::path was = std::filesystem::current_path();
  // A link makes the real pictures reachable by a relative name without copying them; remove_all
  // later deletes the link and not what it points to.
  std::filesystem::create_directory_symlink(TS_SOURCE_DIR "/assets", folder / "pictures");
  std::filesystem::create_directories(folder / "saved");
  std::filesystem::current_path(folder);
  Options o;
  o.headless = true;
  o.assets = "pictures";
  o.writable = "saved";
  Driver driver(o);
  testing::internal::CaptureStderr();
  driver.start();
  std::string err = testing::internal::GetCapturedStderr();
  // The current directory belongs to the whole process, and this one is about to be deleted, so it
  // is put back. Doing it before the first frame also shows that the folders were resolved by
  // then: a path still relative would now point elsewhere.
  std::filesystem::current_path(was);
  driver.runFrames(1);
  EXPECT_EQ(err, "");
  EXPECT_NE(driver.dumpJson().find(R"("path":"background","texture":"Main-Screen_Bg.png")"),
            std::string::npos);
  EXPECT_EQ(eng::FileUtils::shared().writablePath(), (folder / "saved").string() + "/");
}

// One line on standard error when the asset folder cannot be the game's; the game still starts.
TEST_F(DriverRun, AnAssetFolderWithoutTheGamesPicturesIsNamedOnce) {
  struct Case {
    const char* what;
    const char* expected;  // in standard error; empty: nothing said
  };
  // The '%' stands for the asset folder's path, filled in below. The second message stops at its
  // opening bracket because just the start of the output is compared.
  const Case cases[] = {
      {"missing", "asset folder '%' not found; pictures, particles and sounds will be empty\n"},
      {"unrelated", "asset folder '%' holds none of the title screen's pictures ("},
      {"one title picture", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path assets = folder / c.what;
    // The "missing" folder is deliberately not created; the other two get a file that is no
    // picture.
    if (std::string(c.what) != "missing") {
      std::filesystem::create_directories(assets);
      std::ofstream(assets / "readme.txt") << "not a picture";
    }
    if (std::string(c.what) == "one title picture")
      std::filesystem::copy_file(TS_SOURCE_DIR "/assets/Play_Button.png",
                                 assets / "Play_Button.png");
    Options o;
    o.headless = true;
    o.writable = folder.string();
    o.assets = assets.string();
    // Each case has a driver of its own, destroyed at the end of the loop body before the next one
    // is built.
    auto driver = std::make_unique<Driver>(o);
    testing::internal::CaptureStderr();
    driver->start();
    const std::string err = testing::internal::GetCapturedStderr();
    std::string expected = c.expected;
    if (size_t at = expected.find('%'); at != std::string::npos)
      expected.replace(at, 1, assets.string());
    if (expected.empty()) {
      EXPECT_EQ(err, "");
    } else {
      // Position 0 means the output begins with the message; the newline count then rules out a
      // second line.
      EXPECT_EQ(err.find("tattoo-studio: " + expected), 0u) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    driver->runFrames(2);
    EXPECT_NE(driver->dumpJson().find(R"("scene":"Main_Screen")"), std::string::npos);
  }
}

// The dump names nodes by the member that holds them, with their picture and window box.
TEST_F(DriverRun, DumpListsNodesDepthFirstInDrawingOrder) {
  Options o;
  o.headless = true;
  o.writable = folder.string();
  Driver driver(o);
  driver.start();
  driver.runFrames(1);
  eng::Scene* scene = eng::Scene::create();
  eng::Layer* screen = eng::Layer::create();
  scene->addChild(screen);
  eng::Node* panel = eng::Node::create();
  panel->setContentSize({100, 40});
  panel->setPosition(10, 20);
  // Added first but with the higher z, so the dump must list it after the unnamed node: drawing
  // order, not the order of adding.
  screen->addChild(panel, 2, "panel");
  eng::Sprite* button = eng::Sprite::create();
  panel->addChild(button, 0, "yesButton");
  eng::Node* unnamed = eng::Node::create();
  screen->addChild(unnamed, 1);
  eng::Director::shared().replaceScene(scene);
  driver.runFrames(1);
  std::string json = driver.dumpJson();
  EXPECT_NE(json.find(R"("scene":"Layer")"), std::string::npos);
  size_t first = json.find(R"("path":"#0")");
  // The box is left, bottom, right, top: position (10, 20) plus size 100 x 40 gives 110 and 60.
  size_t second = json.find(R"("path":"panel","texture":null,"x":10,"y":20,"sx":1,"sy":1,"rot":0,)"
                            R"("opacity":255,"visible":true,"z":2,"color":[255,255,255],)"
                            R"("box":[10,20,110,60]})");
  size_t third = json.find(R"("path":"panel/yesButton")");
  // npos is the largest size_t, so a missing last entry would satisfy the order checks below; each
  // one is first checked to be found.
  EXPECT_NE(first, std::string::npos) << json;
  EXPECT_NE(second, std::string::npos) << json;
  EXPECT_NE(third, std::string::npos) << json;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
}

// A host given to the driver is asked for everything a host decides: its sound, its renderer,
// its clock for `wait` and `frames`, and the answers of `shot` and `lose-context`.
TEST_F(DriverRun, AGivenHostServesTheClockTheSoundAndTheGl) {
  // Writes down the calls in the order they come, apart from shot and loseContext, whose returned
  // text is checked through the answers instead.
  struct Host : DriverHost {
    std::vector<std::string> calls;
    // Not owned: the backend itself is handed to the caller, and this pointer is kept to compare
    // addresses.
    eng::AudioBackend* backend = nullptr;
    std::unique_ptr<eng::AudioBackend> makeAudioBackend() override {
      calls.push_back("audio");
      auto b = std::make_unique<eng::RecordingAudioBackend>();
      backend = b.get();
      return b;
    }
    void registerJava(eng::jni::JavaStandIn&) override { calls.push_back("java"); }
    // A non-empty reason does not stop the start: the commands after it are still answered.
    std::string startRenderer() override {
      calls.push_back("renderer");
      return "no GL here";
    }
    // One argument carries the request and the other is -1: "wait 0.5" arrives as 0.5 seconds and
    // -1 frames, "frames 7" as -1 seconds and 7 frames.
    void advance(double seconds, long long frames) override {
      calls.push_back("advance " + std::to_string(seconds) + " " + std::to_string(frames));
    }
    std::string shot(const std::string& path) override { return "no shot of " + path; }
    std::string loseContext() override { return "nothing to lose"; }
  } host;
  Options o;
  o.headless = true;
  o.writable = folder.string();
  {
    // The driver is handed a plain pointer to the host, which is declared outside this block and
    // so outlives it.
    Driver driver(o, &host);
    driver.start();
    EXPECT_EQ(&eng::AudioEngine::shared().backend(), host.backend);
    EXPECT_EQ(driver.executeLine("wait 0.5", 1), "ok");
    EXPECT_EQ(driver.executeLine("frames 7", 2), "ok");
    EXPECT_EQ(driver.executeLine("shot a.png", 3), "error: line 3: no shot of a.png");
    EXPECT_EQ(driver.executeLine("lose-context", 4), "error: line 4: nothing to lose");
    // The host's clock ran nothing: the driver's own never moved.
    EXPECT_EQ(driver.virtualTime(), 0);
  }
  const std::vector<std::string> expected = {"audio", "java", "renderer", "advance 0.500000 -1",
                                             "advance -1.000000 7"};
  // Compared after the driver is gone, so a recorded call made while it is destroyed would show up
  // here as well.
  EXPECT_EQ(host.calls, expected);
}

// `pixels` writes what the texture cache would upload for a picture file (the browser tests hold
// the page's decode of a photo against it): premultiplied, after the size; a file that is no
// picture gives an error and no file.
TEST_F(DriverRun, PixelsAreThePicturePremultipliedAsUploaded) {
  Options o;
  o.headless = true;
  o.writable = folder.string();
  o.assets = (folder / "no-assets").string();
  Driver driver(o);
  testing::internal::CaptureStderr();
  driver.start();
  testing::internal::GetCapturedStderr();
  // Opaque, half covered, clear with colour under it.
  const eng::Image picture{3, 1, {200, 100, 50, 255, 200, 100, 50, 128, 9, 8, 7, 0}};
  const std::vector<uint8_t> png = *eng::encodePng(picture);
  std::ofstream((folder / "in.png").string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  std::ofstream((folder / "cut.png").string(), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), 40);
  const std::string out = (folder / "out.rgba").string();
  EXPECT_EQ(driver.executeLine("pixels " + (folder / "in.png").string() + " " + out, 1), "ok 3 1");
  std::ifstream written(out, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(written)), {});
  const std::vector<uint8_t> expected = {3,  0,   0,   0,  1,  0,   0, 0, 200, 100,
                                         50, 255, 100, 50, 25, 128, 0, 0, 0,   0};
  EXPECT_EQ(bytes, expected);
  std::filesystem::remove(out);
  const std::string cut = (folder / "cut.png").string();
  EXPECT_EQ(driver.executeLine("pixels " + cut + " " + out, 2),
            "error: line 2: '" + cut + "' gives no picture");
  EXPECT_FALSE(std::filesystem::exists(out));
}

// A host with services of its own (the browser's) has them installed for the run in place of the
// driver's, and hears of each file the game writes (the browser copies it into its storage).
TEST_F(DriverRun, AGivenHostsServicesAreTheGamesAndItHearsEveryWrite) {
  struct Host : DriverHost {
    eng::HostServices own;
    std::vector<std::string> written;
    eng::HostServices& services(platform::DesktopServices&) override { return own; }
    std::unique_ptr<eng::AudioBackend> makeAudioBackend() override { return nullptr; }
    void registerJava(eng::jni::JavaStandIn&) override {}
    std::string startRenderer() override { return "no GL here"; }
    void advance(double, long long) override {}
    std::string shot(const std::string&) override { return "no shot"; }
    std::string loseContext() override { return "nothing to lose"; }
    void fileWritten(const std::string& path, bool ok) override {
      written.push_back(path + (ok ? " written" : " failed"));
    }
  } host;
  Options o;
  o.headless = true;
  o.writable = folder.string();
  const std::string note = (folder / "note.txt").string();
  {
    Driver driver(o, &host);
    driver.start();
    EXPECT_EQ(&eng::HostServices::current(), &host.own);
    eng::FileWriter::write(note, "kept");
    driver.runFrames(1);  // the write is reported on the game thread, at the next frame
    EXPECT_NE(std::find(host.written.begin(), host.written.end(), note + " written"),
              host.written.end());
  }
  EXPECT_NE(&eng::HostServices::current(), &host.own);
}

}  // namespace
