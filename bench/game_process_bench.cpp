// The program tattoo-studio as a process of its own (build/<preset>/bin/tattoo-studio, next to
// this benchmark): the cold start, from process start to the first frame drawn, timed in turn
// with the start-up floor (bench/startup_floor.cpp, built beside it), and the peak
// resident memory over a whole game (a tattoo from the first dot to the saved picture, then the
// dress-up), replayed as a driver script recorded from an in-process game, in turn with the
// atlas and without it.
//
// CSV: game_process_bench --benchmark_out=FILE --benchmark_out_format=csv (tools/bench.sh).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "bench/GamePlayer.h"

extern char** environ;

namespace {

// A program built beside this benchmark (build/<preset>/bin/).
std::string siblingPath(const char* name) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / name).string();
}

std::string programPath() {
  return siblingPath("tattoo-studio");
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Child {
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
};

// `extraEnv` ("NAME=value") is added to this process's environment for the child.
Child spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) return {};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, toChild[0], 0);
  posix_spawn_file_actions_adddup2(&fa, fromChild[1], 1);
  posix_spawn_file_actions_addclose(&fa, toChild[1]);
  posix_spawn_file_actions_addclose(&fa, fromChild[0]);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // The atlas switch is the caller's alone: one the benchmark inherited would turn both cases off.
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind("TATTOO_STUDIO_NO_ATLAS=", 0) != 0) envp.push_back(*e);
  for (const std::string& e : extraEnv) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  Child c;
  if (posix_spawn(&c.pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) c.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(toChild[0]);
  close(fromChild[1]);
  c.in = toChild[1];
  c.out = fromChild[0];
  return c;
}

// A live process's peak resident set size so far (VmHWM), KB; 0 once it has gone.
long highWaterKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Reads one line of the child's output (its answer to a command).
std::string readLine(int fd) {
  std::string line;
  char ch;
  while (read(fd, &ch, 1) == 1 && ch != '\n') line += ch;
  return line;
}

// Starts a process, optionally sends it one command, and times process start to its first
// answer line; with `moreLines`, reads that many more lines after the timing (the floor's
// phases); the process is then told to end (end of input) and reaped. The answer, or why there
// was none.
struct Start {
  double seconds = 0;
  std::string answer;
  std::string more;
};
Start timeStart(const std::vector<std::string>& args, const std::string& command,
                int moreLines = 0) {
  Start s;
  double w0 = bench::wallNow();
  Child c = spawn(args);
  if (c.pid < 0) {
    s.answer = "cannot start " + args[0];
    return s;
  }
  if (!command.empty() && write(c.in, command.data(), command.size()) < 0)
    s.answer = "cannot write";
  else
    s.answer = readLine(c.out);
  s.seconds = bench::wallNow() - w0;
  for (int i = 0; i < moreLines; ++i) s.more += readLine(c.out) + "\n";
  close(c.in);  // end of input: the program ends
  close(c.out);
  int status = 0;
  waitpid(c.pid, &status, 0);
  return s;
}

// Process start to the answer of the first `frames 1`: the dynamic loading, the EGL context and
// the renderer, the host entry and launch, and the first frame drawn (--draw-every-frame).
// Each iteration first starts the floor (bench/startup_floor.cpp: the context, the title's
// pictures decoded and uploaded, one frame, nothing else), then the program, so that load from
// the rest of the machine falls on both alike. Time: the program's. Counters: median_ms and
// floor_ms (medians over the iterations) and floor_ratio, their quotient (the target: at most
// 1.2); floor_decode_ms, the floor's reading and decoding of the title's pictures (the same
// pictures with the game's decoder), and decode_share, that over median_ms: what decoding
// weighs in the program's start.
void BM_ColdStart_Process(benchmark::State& state) {
  const std::string program = programPath();
  const std::string floorProgram = siblingPath("startup_floor");
  for (const std::string& p : {program, floorProgram}) {
    if (!std::filesystem::exists(p)) {
      state.SkipWithError(("no program at " + p).c_str());
      return;
    }
  }
  auto folder =
      std::filesystem::temp_directory_path() / ("ts-bench-start-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::vector<double> game, floorTimes, floorDecode;
  for (auto _ : state) {
    Start f = timeStart({floorProgram, "--phases"}, "", 1);
    Start g = timeStart(
        {program, "--headless", "--draw-every-frame", "--writable", folder.string()}, "frames 1\n");
    if (f.answer != "ok" || g.answer != "ok") {
      state.SkipWithError(
          ("first frame answered '" + g.answer + "', the floor '" + f.answer + "'").c_str());
      break;
    }
    state.SetIterationTime(g.seconds);
    game.push_back(g.seconds);
    floorTimes.push_back(f.seconds);
    if (size_t at = f.more.find("decode_ms="); at != std::string::npos)
      floorDecode.push_back(std::atof(f.more.c_str() + at + 10) / 1e3);
  }
  std::filesystem::remove_all(folder);
  const double g = median(game), f = median(floorTimes);
  state.counters["median_ms"] = g * 1e3;
  state.counters["floor_ms"] = f * 1e3;
  state.counters["floor_ratio"] = f > 0 ? g / f : 0;
  state.counters["floor_decode_ms"] = median(floorDecode) * 1e3;
  state.counters["decode_share"] = g > 0 ? median(floorDecode) / g : 0;
}
BENCHMARK(BM_ColdStart_Process)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same in this process (no dynamic loading): the driver's start and the first frame.
// Iterations after the first find Mesa's driver already loaded (the EGL display is kept for the
// process). Counters: start_ms (driver start: context, renderer, host entry, launch) and
// first_frame_ms.
void BM_ColdStart_InProcess(benchmark::State& state) {
  double start = 0, first = 0;
  for (auto _ : state) {
    double w0 = bench::wallNow();
    std::optional<bench::GamePlayer> p;
    p.emplace(true, "start");
    double w1 = bench::wallNow();
    p->driver().runFrames(1);
    glFinish();
    double w2 = bench::wallNow();
    state.SetIterationTime(w2 - w0);
    start += w1 - w0;
    first += w2 - w1;
    state.PauseTiming();
    p.reset();
    state.ResumeTiming();
  }
  state.counters["start_ms"] = start * 1e3 / static_cast<double>(state.iterations());
  state.counters["first_frame_ms"] = first * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ColdStart_InProcess)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A whole game: launch, design 5 on the back traced, transferred, coloured and saved, the popup's
// yes, then the dress-up with two items of every category. Played once in process (recording
// its commands and the largest texture cache), then replayed as a script by the program, whose
// peak resident set size (VmHWM) is the figure; each iteration replays it with the atlas and
// then with TATTOO_STUDIO_NO_ATLAS=1, so that the machine's state falls on both alike. Counters:
// peak_rss_mb (with the atlas) and peak_rss_no_atlas_mb, the largest over the iterations, and
// atlas_extra_mb, what the atlas adds (the target: at most 3). Time: the replays' wall time.
void BM_WholeGame_Memory(benchmark::State& state) {
  const std::string program = programPath();
  std::vector<std::string> script;
  size_t textureBytes = 0, textureCount = 0;
  try {
    bench::GamePlayer p(true, "whole");
    p.toDesign(5);
    p.traceAll();
    p.transfer();
    p.paintAll(18);
    p.finish();
    p.leaveToChoice();
    p.tapNode("viewButtons[1]");
    p.frame();
    p.expectScene("girl_DRessup");
    p.dressUp();
    script = p.script();
    textureBytes = p.peakTextureBytes;
    textureCount = p.peakTextureCount;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  auto folder =
      std::filesystem::temp_directory_path() / ("ts-bench-whole-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto scriptFile = folder / "whole_game.script";
  {
    std::ofstream f(scriptFile);
    for (const std::string& line : script) f << line << '\n';
    f << "dump " << (folder / "end.json").string() << '\n';
  }
  // TS_BENCH_KEEP_SCRIPT=FILE keeps a copy, to replay by hand (/usr/bin/time -v, perf).
  if (const char* keep = std::getenv("TS_BENCH_KEEP_SCRIPT"); keep && *keep)
    std::filesystem::copy_file(scriptFile, keep, std::filesystem::copy_options::overwrite_existing);
  // One replay in a fresh writable folder: its peak resident size in KB, or an error.
  auto replay = [&](const std::vector<std::string>& env, std::string& error) -> long {
    const auto writable = folder / "writable";
    std::filesystem::remove_all(writable);
    std::filesystem::create_directories(writable);
    std::filesystem::remove(folder / "end.json");
    Child c = spawn({program, "--headless", "--draw-every-frame", "--seed", "1", "--script",
                     scriptFile.string(), "--writable", writable.string()},
                    env);
    if (c.pid < 0) {
      error = "cannot start the program";
      return 0;
    }
    close(c.in);
    // Drain the answers so the child never blocks on a full pipe; an error fails the figure.
    // The peak is the child's own high-water mark, read while it answers: wait4's ru_maxrss
    // would be this benchmark's, which a posix_spawn child carries across its exec.
    bool failed = false;
    long peakKb = 0;
    for (std::string line;;) {
      char buf[4096];
      ssize_t n = read(c.out, buf, sizeof buf);
      if (n <= 0) break;
      peakKb = std::max(peakKb, highWaterKb(c.pid));
      line.append(buf, static_cast<size_t>(n));
      failed |= line.find("error") != std::string::npos;
      line.erase(0, line.rfind('\n') == std::string::npos ? 0 : line.rfind('\n') + 1);
    }
    close(c.out);
    int status = 0;
    waitpid(c.pid, &status, 0);
    std::ifstream end(folder / "end.json");
    std::stringstream text;
    text << end.rdbuf();
    const std::string json = text.str();
    if (failed || status != 0 || json.find("\"scene\":\"girl_DRessup\"") == std::string::npos ||
        !std::filesystem::exists(writable / "Image_Save_1.png"))
      error = "the replayed game did not end in the dress-up with the picture saved";
    return peakKb;
  };
  long withAtlasKb = 0, withoutKb = 0;
  for (auto _ : state) {
    double w0 = bench::wallNow();
    std::string error;
    const long with = replay({}, error);
    const long without = error.empty() ? replay({"TATTOO_STUDIO_NO_ATLAS=1"}, error) : 0;
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(bench::wallNow() - w0);
    withAtlasKb = std::max(withAtlasKb, with);
    withoutKb = std::max(withoutKb, without);
  }
  state.counters["peak_rss_mb"] = static_cast<double>(withAtlasKb) / 1024.0;
  state.counters["peak_rss_no_atlas_mb"] = static_cast<double>(withoutKb) / 1024.0;
  state.counters["atlas_extra_mb"] = static_cast<double>(withAtlasKb - withoutKb) / 1024.0;
  state.counters["peak_texture_mb"] = static_cast<double>(textureBytes) / (1024.0 * 1024.0);
  state.counters["textures_at_peak"] = static_cast<double>(textureCount);
  state.counters["script_lines"] = static_cast<double>(script.size());
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WholeGame_Memory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
