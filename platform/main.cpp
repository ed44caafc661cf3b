// The program: `tattoo-studio` opens the game's window (the desktop host); `tattoo-studio
// --headless ...` runs the automation driver on its virtual clock.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/headless/Driver.h"
#include "platform/headless/Options.h"

#ifdef TS_HAVE_DESKTOP
#include "platform/desktop/DemoAds.h"
#include "platform/desktop/DesktopHost.h"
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
    return desktop::runWindow(options,
                              options.demoAds ? desktop::AdsMode::Demo : desktop::AdsMode::None);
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
