// The file writer: jobs handed over on the game thread reach their files in order on its one
// thread, the newest content of a path wins over one still waiting, and reports come back on the
// game thread. Many jobs in a burst race the thread on purpose (the tsan build runs these).
#include "engine/core/FileWriter.h"

#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "engine/core/FileUtils.h"
#include "tests/engine/EngineFixture.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

class FileWriterTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    folder = fs::temp_directory_path() /
             ("file-writer-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    FileUtils::shared().setWriteObserver([this](const std::string& path, bool ok) {
      reports.push_back({path, ok});
    });
  }
  void TearDown() override {
    FileWriter::waitUntilWritten();
    FileUtils::shared().setWriteObserver({});
    EngineFixture::TearDown();
    fs::remove_all(folder);
  }
  std::string path(const std::string& name) const { return (folder / name).string(); }
  // Everything handed over written, and its reports delivered at the next frame.
  static void settle() {
    FileWriter::waitUntilWritten();
    frames(1);
  }
  static std::optional<std::string> contents(const std::string& fullPath) {
    return readWholeFile(fullPath, 1 << 20);
  }

  fs::path folder;
  std::vector<std::pair<std::string, bool>> reports;
};

TEST_F(FileWriterTest, ABurstEndsWithEachPathsNewestContentReportedInOrder) {
  const std::vector<std::string> names = {"a", "b", "c"};
  const std::thread::id gameThread = std::this_thread::get_id();
  std::map<std::string, std::vector<int>> calledBack;  // per path, the numbers written
  bool offTheGameThread = false;
  for (int i = 0; i < 300; ++i) {
    const std::string name = names[static_cast<size_t>(i) % names.size()];
    FileWriter::write(path(name), std::to_string(i), [&, name, i](bool ok) {
      offTheGameThread |= std::this_thread::get_id() != gameThread;
      if (ok) calledBack[name].push_back(i);
    });
  }
  settle();
  EXPECT_FALSE(offTheGameThread);
  for (size_t n = 0; n < names.size(); ++n) {
    const int last = 297 + static_cast<int>(n);
    EXPECT_EQ(contents(path(names[n])), std::to_string(last)) << names[n];
    // Writes replaced while they waited never call back; those that ran did so in order, the
    // newest last.
    const std::vector<int>& got = calledBack[names[n]];
    ASSERT_FALSE(got.empty()) << names[n];
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end())) << names[n];
    EXPECT_EQ(got.back(), last) << names[n];
  }
  size_t called = 0;
  for (const auto& [name, numbers] : calledBack) called += numbers.size();
  EXPECT_EQ(reports.size(), called);  // one report to FileUtils per write that ran
}

TEST_F(FileWriterTest, RemovalsAndWritesOfAPathTakeEffectInTheOrderHandedOver) {
  struct Case {
    const char* name;
    std::vector<std::string> steps;  // "-" removes, anything else is written
    std::optional<std::string> left;
  };
  const std::vector<Case> cases = {
      {"written", {"one"}, "one"},
      {"written twice", {"one", "two"}, "two"},
      {"removed after its write", {"one", "-"}, std::nullopt},
      {"written after its removal", {"one", "-", "two"}, "two"},
      {"removed when missing", {"-"}, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string file = path(std::string(c.name) + ".txt");
    for (const std::string& step : c.steps) {
      if (step == "-")
        FileWriter::remove(file);
      else
        FileWriter::write(file, step);
    }
  }
  settle();
  for (const Case& c : cases)
    EXPECT_EQ(contents(path(std::string(c.name) + ".txt")), c.left) << c.name;
  EXPECT_TRUE(FileUtils::listFiles(folder.string()).size() == 3) << "no temporary file is left";
}

TEST_F(FileWriterTest, AFailedWriteIsReportedAndTheNextOneStillLands) {
  std::vector<bool> results;
  FileWriter::write(path("missing-folder/x.txt"), "lost", [&](bool ok) { results.push_back(ok); });
  FileWriter::write(path("kept.txt"), "kept", [&](bool ok) { results.push_back(ok); });
  settle();
  EXPECT_EQ(results, (std::vector<bool>{false, true}));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], std::make_pair(path("missing-folder/x.txt"), false));
  EXPECT_EQ(contents(path("kept.txt")), "kept");
}

TEST_F(FileWriterTest, ShutdownWritesWhatWasHandedOverAndALaterWriteStartsAgain) {
  bool first = false, second = false;
  FileWriter::write(path("before.txt"), "before", [&](bool ok) { first = ok; });
  FileWriter::shutdown();
  EXPECT_EQ(contents(path("before.txt")), "before");
  FileWriter::write(path("after.txt"), "after", [&](bool ok) { second = ok; });
  settle();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(contents(path("after.txt")), "after");
}

}  // namespace
