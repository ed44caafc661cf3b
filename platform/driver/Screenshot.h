// What every host's `shot` does with the frame it has read back: the PNG written to the path.
#pragma once

#include <fstream>
#include <optional>
#include <string>

#include "engine/render/Image.h"

namespace headless {

// Empty when the picture was written, else the problem, as DriverHost::shot answers.
inline std::string writeScreenshot(const std::optional<eng::Image>& frame,
                                   const std::string& path) {
  if (!frame) return "cannot read the window's pixels";
  auto png = eng::encodePng(*frame);
  if (!png) return "cannot encode the screenshot";
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  f.close();
  if (!f) return "cannot write '" + path + "'";
  return {};
}

}  // namespace headless
