// The program: `tattoo-studio` opens the game's window (the desktop host); `tattoo-studio
// --headless ...` runs the automation driver on its virtual clock.
//
// The window host lives in a module beside the program (platform/desktop/WindowModule.h) that is
// opened only for the window, so the driver starts without SDL2 and its libraries mapped.
#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/driver/Driver.h"
#include "platform/driver/InstallPaths.h"
#include "platform/driver/Options.h"

#ifdef TS_HAVE_DESKTOP
#include "platform/desktop/WindowModule.h"
#endif

namespace {

const char* kWindowUsage =
    "usage: tattoo-studio [--ads none|demo] [--script FILE|-] [--trace FILE] [--assets DIR]\n"
    "                     [--writable DIR] [--seed N] [--size WxH] [--pictures DIR]\n"
    "Opens the game's window. --ads demo shows placeholder ads (default: none). The writable\n"
    "folder defaults to $XDG_DATA_HOME/tattoo-studio (~/.local/share/tattoo-studio). A script\n"
    "runs the driver's commands as the window's frames pass, on the real clock. A photo taken\n"
    "out of the gallery is copied into --pictures (default: the user's pictures folder).\n";

// The headless driver's usage stays as it always was; the window's comes first otherwise.
bool headlessAsked = false;

void usage(std::ostream& out) {
  if (!headlessAsked) out << kWindowUsage;
  out << headless::usageText();
}

#ifdef TS_HAVE_DESKTOP
// Opens the window module (beside this program in the build tree, in lib/tattoo-studio/ once
// installed) and hands it the command line. The module is never closed: SDL's threads and atexit
// handlers may outlive the call.
int runWindowModule(int argc, char** argv) {
  const std::vector<std::filesystem::path> candidates =
      headless::windowModuleCandidates(desktop::kWindowModuleFile);
  const auto cannot = [](const std::filesystem::path& module, const std::string& why) {
    std::cerr << "tattoo-studio: cannot load the window (" << module.string() << "): " << why
              << "\n"
              << "The headless driver still works: tattoo-studio --headless\n";
    return 2;
  };
  if (candidates.empty())
    return cannot(desktop::kWindowModuleFile, "the program's folder is unknown");
  std::error_code ec;
  const auto found = std::find_if(candidates.begin(), candidates.end(),
                                  [&](const auto& c) { return std::filesystem::exists(c, ec); });
  if (found == candidates.end()) {
    std::string looked = "not there, nor";
    for (size_t i = 1; i < candidates.size(); ++i) looked += " at " + candidates[i].string();
    return cannot(candidates.front(), looked);
  }
  const auto loaderSays = [] {
    const char* why = dlerror();
    return std::string(why ? why : "unknown reason");
  };
  void* handle = dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return cannot(*found, loaderSays());
  auto entry = reinterpret_cast<desktop::WindowEntry>(dlsym(handle, desktop::kWindowEntrySymbol));
  if (!entry) return cannot(*found, loaderSays());
  return entry(argc, argv);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) headlessAsked = headlessAsked || a == "--headless";
  auto parsed = headless::parseOptions(args);
  if (auto* message = std::get_if<std::string>(&parsed)) {
    std::cerr << "tattoo-studio: " << *message << "\n";
    usage(std::cerr);
    return 2;
  }
  headless::Options options = std::get<headless::Options>(parsed);
  if (options.help) {
    usage(std::cout);
    return 0;
  }
  if (std::string problem = headless::checkOptionFiles(options); !problem.empty()) {
    std::cerr << "tattoo-studio: " << problem << "\n";
    return 2;
  }
  if (!options.headless) {
#ifdef TS_HAVE_DESKTOP
    return runWindowModule(argc, argv);
#else
    std::cerr << "tattoo-studio: this build has no window (SDL2 and SDL2_mixer were not found "
                 "when it was configured); run it with --headless\n"
              << headless::usageText();
    return 2;
#endif
  }
  std::ifstream scriptFile;
  std::istream* in = &std::cin;
  if (!options.script.empty() && options.script != "-") {
    scriptFile.open(options.script);
    if (!scriptFile) {
      std::cerr << "tattoo-studio: cannot read the script '" << options.script << "'\n";
      return 2;
    }
    in = &scriptFile;
  }
  headless::Driver driver(options);
  driver.start();
  return driver.run(*in, std::cout);
}
