/*
 * Turns the argument list into an Options value and checks the script and trace paths it names.
 * parseOptions walks the arguments once from left to right and stops at the first bad one,
 * returning a message in place of the options, so a caller gets either the whole Options or an
 * error. When an option with a value is repeated, the last one wins. checkOptionFiles takes the
 * parsed result and asks the file system, which parsing itself does not.
 */
#include "platform/driver/Options.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace headless {

const char* usageText() {
  return "usage: tattoo-studio --headless [--script FILE|-] [--trace FILE] [--assets DIR]\n"
         "                     [--writable DIR] [--seed N] [--banner-height N] [--size WxH]\n"
         "                     [--draw-every-frame] [--ads none|demo] [--pictures DIR]\n"
         "                     [--screen-mm WxH]\n"
         "Runs the game on a virtual clock, reading driver commands from the script or from\n"
         "standard input (one answer line per command). See docs/automation.md.\n";
}

namespace {

// Accepts the string only when the number uses all of it: "12" passes, while "12x", "+12" and an
// empty string fail, and so does a value too large for Int.
template <class Int>
bool parseInt(const std::string& s, Int& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// A screen's side in millimetres: from a watch's to a wall's.
bool parseMillimetres(const std::string& s, float& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The range test also turns away "nan" and "inf", which from_chars reads as valid floats: both
  // comparisons are false for NaN, and infinity is above 2000.
  return ec == std::errc() && end == s.data() + s.size() && out >= 10 && out <= 2000;
}

}  // namespace

std::variant<Options, std::string> parseOptions(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value and moves i past it, so the loop does not read it again
    // as an option. The text is taken as it stands, even when it starts with dashes.
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--draw-every-frame") {
      o.drawEveryFrame = true;
    } else if (a == "--script") {
      if (!value(o.script)) return "--script needs a file or -";
    } else if (a == "--trace") {
      if (!value(o.trace)) return "--trace needs a file";
    } else if (a == "--assets") {
      if (!value(o.assets)) return "--assets needs a folder";
    } else if (a == "--writable") {
      if (!value(o.writable)) return "--writable needs a folder";
    } else if (a == "--ads") {
      if (!value(v) || (v != "none" && v != "demo")) return "--ads needs none or demo";
      o.demoAds = v == "demo";
    } else if (a == "--pictures") {
      if (!value(o.pictures)) return "--pictures needs a folder";
    } else if (a == "--seed") {
      uint64_t seed = 0;
      if (!value(v) || !parseInt(v, seed)) return "--seed needs a whole number";
      o.seed = seed;
    } else if (a == "--banner-height") {
      if (!value(v) || !parseInt(v, o.bannerHeight)) return "--banner-height needs a whole number";
    } else if (a == "--size") {
      size_t x = std::string::npos;
      // For "800x600" x is 3, giving "800" and "600". Only the first x splits, so "800x600x2"
      // fails on "600x2". A side may already be stored in o when a later check fails, but o is
      // then dropped.
      if (!value(v) || (x = v.find('x')) == std::string::npos ||
          !parseInt(v.substr(0, x), o.width) || !parseInt(v.substr(x + 1), o.height) ||
          o.width < 16 || o.height < 16 || o.width > 8192 || o.height > 8192)
        return "--size needs WxH, each 16 to 8192 pixels";
    } else if (a == "--screen-mm") {
      size_t x = std::string::npos;
      if (!value(v) || (x = v.find('x')) == std::string::npos ||
          !parseMillimetres(v.substr(0, x), o.screenWidthMm) ||
          !parseMillimetres(v.substr(x + 1), o.screenHeightMm))
        return "--screen-mm needs WxH, each 10 to 2000 millimetres";
    } else {
      return "unknown option '" + a + "'";
    }
  }
  return o;
}

std::string checkOptionFiles(const Options& options) {
  std::error_code ec;
  // A folder opens for reading as a file would, and then reads as empty: the run would end at
  // once with nothing done and nothing said.
  if (!options.script.empty() && options.script != "-" &&
      std::filesystem::is_directory(options.script, ec))
    return "the script '" + options.script + "' is a folder, not a file of commands";
  if (!options.trace.empty()) {
    // Appending creates a missing file and keeps an existing one for the driver to replace.
    std::FILE* f = std::fopen(options.trace.c_str(), "a");
    if (!f)
      return "cannot write the trace to '" + options.trace + "' (" + std::strerror(errno) + ")";
    std::fclose(f);
  }
  return {};
}

}  // namespace headless
