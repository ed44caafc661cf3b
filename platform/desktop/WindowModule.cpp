#include "platform/desktop/WindowModule.h"

#include <iostream>
#include <string>
#include <vector>

#include "platform/desktop/DemoAds.h"
#include "platform/desktop/DesktopHost.h"
#include "platform/driver/Options.h"

// The only symbol the module exports (the link hides everything it takes from the static
// libraries): the program finds it by name with dlsym.
extern "C" __attribute__((visibility("default"))) int tattooStudioWindowMain_1(int argc,
                                                                               char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = headless::parseOptions(args);
  if (auto* message = std::get_if<std::string>(&parsed)) {
    // The program checked the same arguments with the same parser; this is a module from
    // another build.
    std::cerr << "tattoo-studio: the window module does not accept these options: " << *message
              << "\n";
    return 2;
  }
  headless::Options options = std::get<headless::Options>(parsed);
  return desktop::runWindow(options,
                            options.demoAds ? desktop::AdsMode::Demo : desktop::AdsMode::None);
}
