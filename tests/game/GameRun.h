// Plays the real game through the headless driver on its virtual clock, as the e2e tests do: each
// test starts a fresh game (the shared globals at their first values), sends driver commands,
// and reads dumps and the trace as JSON.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/app/SharedGlobals.h"
#include "platform/driver/Driver.h"
#include "tests/game/DesignWalk.h"

using json = nlohmann::json;

// A 6-inch phone's glass: the whole 1024 x 768 screen shown 87 x 65 mm, for `screenMm`.
inline constexpr float kPhoneWidthMm = 87, kPhoneHeightMm = 65;

class GameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Unique per process too: several builds may run the same test at once.
    std::string name = std::string("ts-game-") + std::to_string(getpid()) + "-" +
                       info->test_suite_name() + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The user's trash (where a removed photo goes) is the test's own, never the machine's.
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    commands.clear();
    // As in a new process, also for what a test does before it starts the game (each start
    // launches from the first values too).
    resetSharedGlobals();
  }
  void TearDown() override {
    driver.reset();
    std::filesystem::remove_all(folder);
  }

  // A fresh game inside one test, for each row of a table of cases: the running game ends first
  // (it writes into the folder about to be emptied), then the folder and the globals are reset as
  // at the test's start. Only GameRun's own reset: the next start() launches the game.
  void freshGame() {
    driver.reset();
    GameRun::SetUp();
  }

  void start(int bannerHeight = 0) {
    headless::Options o;
    o.headless = true;
    o.writable = folder.string();
    o.trace = (folder / "trace.jsonl").string();
    o.seed = 1;
    o.bannerHeight = bannerHeight;
    o.demoAds = demoAds;
    o.pictures = (folder / "pictures").string();
    o.screenWidthMm = screenMm.width;
    o.screenHeightMm = screenMm.height;
    driver = std::make_unique<headless::Driver>(o);
    driver->start();
  }

 public:
  // The moves of a player, public for the walks they share with the benchmarks (DesignWalk.h).

  // Carries out one driver command; a failing command fails the test.
  void run(const std::string& line) {
    commands.push_back(line);
    std::string answer = driver->executeLine(line, ++lineNumber);
    ASSERT_FALSE(answer.rfind("error", 0) == 0) << line << ": " << answer;
  }
  void frames(int count) { run("frames " + std::to_string(count)); }
  void wait(double seconds) { run("wait " + std::to_string(seconds)); }
  void tap(float x, float y) {
    run("down " + std::to_string(x) + " " + std::to_string(y));
    run("up " + std::to_string(x) + " " + std::to_string(y));
  }
  void tapNode(const std::string& path) {
    auto [x, y] = centre(path);
    tap(x, y);
  }

 protected:
  json dump() const { return json::parse(driver->dumpJson()); }
  std::string scene() const {
    json d = dump();
    return d["scene"].is_null() ? "" : d["scene"].get<std::string>();
  }
  // The dumped node at a path (the last one drawn, where several share it), or null JSON.
  json node(const std::string& path) const {
    json found;
    const json d = dump();
    for (const json& n : d["nodes"])
      if (n["path"] == path) found = n;
    return found;
  }
  // The middle of a node's box in window coordinates.
  std::pair<float, float> centre(const std::string& path) const {
    json n = node(path);
    EXPECT_FALSE(n.is_null()) << "no node " << path;
    if (n.is_null()) return {-1, -1};
    return {(n["box"][0].get<float>() + n["box"][2].get<float>()) / 2,
            (n["box"][1].get<float>() + n["box"][3].get<float>()) / 2};
  }
  // From the activity choice into the dress-up, its entry animation over.
  void fromTheChoiceToTheDressUp() {
    tapNode("viewButtons[1]");
    run("frames 1");
    wait(1.7);
  }
  // From the title into the dress-up, its entry animation over.
  void fromTheTitleToTheDressUp() {
    walk::fromTheTitleToTheChoice(*this);
    fromTheChoiceToTheDressUp();
  }
  // Every trace event so far, optionally only those of one kind.
  std::vector<json> trace(const std::string& ev = "") const {
    std::vector<json> events;
    std::ifstream in(folder / "trace.jsonl");
    for (std::string line; std::getline(in, line);) {
      json e = json::parse(line);
      if (ev.empty() || e["ev"] == ev) events.push_back(e);
    }
    return events;
  }
  // The Java methods called after trace position `from`, in order.
  std::vector<std::string> javaCallsSince(size_t from) const {
    std::vector<std::string> names;
    auto all = trace();
    for (size_t i = from; i < all.size(); ++i)
      if (all[i]["ev"] == "java") names.push_back(all[i]["method"]);
    return names;
  }
  size_t traceLength() const { return trace().size(); }
  // The trace's file events, leaving out the work-in-progress snapshot kept at every step.
  std::vector<json> fileWritesBesidesTheSnapshot() const {
    std::vector<json> files;
    for (const json& f : trace("file"))
      if (std::filesystem::path(f["path"].get<std::string>()).filename() != "work-in-progress.txt")
        files.push_back(f);
    return files;
  }

  std::filesystem::path folder;
  // Whether the next start has the demo ads (a more-apps page), as `--ads demo`.
  bool demoAds = false;
  // The screen's size on the glass for the next start, as `--screen-mm`; zero: unknown.
  eng::Size screenMm;
  std::unique_ptr<headless::Driver> driver;
  int lineNumber = 0;
  // Every command run(), in order: a game played here can be played again elsewhere (in
  // another process) to the same point.
  std::vector<std::string> commands;
};
