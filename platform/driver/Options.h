// Command-line options of the program, shared by the headless driver and (later) the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace headless {

struct Options {
  bool headless = false;
  std::string script;  // file, "-" or empty for standard input
  std::string trace;
  std::string assets;    // empty: the built-in default
  std::string writable;  // empty: a new temporary folder
  std::optional<uint64_t> seed;
  int bannerHeight = 0;
  int width = 1024, height = 768;
  // --screen-mm WxH: the window's size on the glass, in millimetres, as a phone of that size
  // would show it; zero: what the host knows (the headless host knows nothing).
  float screenWidthMm = 0, screenHeightMm = 0;
  // Draw the window in every frame, as a device would, rather than only for `shot`: for frame
  // benchmarks and profiles. Off by default: nobody sees those frames.
  bool drawEveryFrame = false;
  // --ads demo: the ad facade has a more-apps page (the window also shows placeholder ads);
  // --ads none, the default off a phone: it has none, and the leave popup shows no more-apps
  // button.
  bool demoAds = false;
  // Where a photo taken out of the gallery goes; empty: the user's pictures folder
  // (XDG_PICTURES_DIR of user-dirs.dirs, else ~/Pictures).
  std::string pictures;
  bool help = false;
};

const char* usageText();

// An error message for a bad or unknown option.
std::variant<Options, std::string> parseOptions(const std::vector<std::string>& args);

// What the program checks before it starts either host: a script that is a folder, a trace
// that cannot be written (the trace file is created if missing, and left as it is). The problem,
// or empty. A script that cannot be read is found where it is opened.
std::string checkOptionFiles(const Options& options);

}  // namespace headless
