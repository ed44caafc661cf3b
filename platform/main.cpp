// The program: `tattoo-studio --headless ...` runs the automation driver; the window host comes
// with the desktop build.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/headless/Driver.h"
#include "platform/headless/Options.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = headless::parseOptions(args);
  if (auto* message = std::get_if<std::string>(&parsed)) {
    std::cerr << "tattoo-studio: " << *message << "\n" << headless::usageText();
    return 2;
  }
  headless::Options options = std::get<headless::Options>(parsed);
  if (options.help) {
    std::cout << headless::usageText();
    return 0;
  }
  if (!options.headless) {
    std::cerr << "tattoo-studio: this build has no window yet; run it with --headless\n"
              << headless::usageText();
    return 2;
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
