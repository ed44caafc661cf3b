// The program as a process: the headless driver runs without the window's libraries mapped (SDL2,
// SDL2_mixer and what they pull in live in the window module beside the program), and a window
// asked for without that module is a clear error rather than a crash.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The libraries a process has mapped, read while it is alive.
std::vector<std::string> mappedLibraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> libraries;
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.find('/');
    if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
    const std::string name = fs::path(line.substr(slash)).filename().string();
    if (libraries.empty() || libraries.back() != name) libraries.push_back(name);
  }
  return libraries;
}

bool anyStartsWith(const std::vector<std::string>& names, const std::string& prefix) {
  for (const std::string& n : names)
    if (n.rfind(prefix, 0) == 0) return true;
  return false;
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("ts-program-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder;
};

// The driver after its first frame, waiting on standard input for the next command: by then it
// has loaded everything its start needs, and none of it is the window's.
TEST_F(Program, HeadlessMapsNoWindowLibrary) {
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
  posix_spawn_file_actions_addclose(&actions, toChild[1]);
  posix_spawn_file_actions_addclose(&actions, fromChild[0]);
  const std::string program = TS_PROGRAM, writable = (folder / "w").string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--headless"),
                             const_cast<char*>("--writable"), const_cast<char*>(writable.c_str()),
                             nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(toChild[0]);
  close(fromChild[1]);

  const std::string command = "frames 1\n";
  ASSERT_EQ(write(toChild[1], command.data(), command.size()),
            static_cast<ssize_t>(command.size()));
  std::string answer;
  for (char ch; read(fromChild[0], &ch, 1) == 1 && ch != '\n';) answer += ch;
  const std::vector<std::string> libraries = mappedLibraries(pid);
  close(toChild[1]);  // end of input: the driver ends
  close(fromChild[0]);
  int status = -1;
  waitpid(pid, &status, 0);

  ASSERT_EQ(answer, "ok");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The maps were read from the running driver: its GL is there.
  EXPECT_TRUE(anyStartsWith(libraries, "libEGL")) << ::testing::PrintToString(libraries);
  // Mesa's EGL maps X11's and Wayland's client libraries itself, so those are not the window's.
  for (const char* windowOnly : {"libSDL2", "libasound", "libpulse", "libmpg123", "libFLAC",
                                 "libfluidsynth", "tattoo-studio-window"})
    EXPECT_FALSE(anyStartsWith(libraries, windowOnly))
        << windowOnly << " is mapped: " << ::testing::PrintToString(libraries);
}

// A copy of the program in a folder of its own has no window beside it: asking for the window
// names what is missing and exits 2, before any display is looked for.
TEST_F(Program, WindowWithoutItsModuleIsAClearError) {
  const fs::path copy = folder / "tattoo-studio";
  fs::copy_file(TS_PROGRAM, copy);
  const fs::path errors = folder / "errors.txt";
  const std::string command = copy.string() + " --writable " + (folder / "w").string() +
                              " > /dev/null 2> " + errors.string() + " < /dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
#ifdef TS_HAVE_WINDOW
  EXPECT_NE(readText(errors).find("cannot load the window (" +
                                  (folder / "tattoo-studio-window.so").string() + ")"),
            std::string::npos)
      << readText(errors);
#else
  EXPECT_NE(readText(errors).find("this build has no window"), std::string::npos)
      << readText(errors);
#endif
}

}  // namespace
