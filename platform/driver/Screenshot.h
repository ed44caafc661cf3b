// What every host's `shot` does with the frame it has read back: the PNG written to the path.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "engine/image/Image.h"

namespace headless {

// Empty when the picture was written, else the problem, as DriverHost::shot answers.
inline std::string writeScreenshot(const std::optional<eng::Image>& frame,
                                   const std::string& path) {
  if (!frame) return "cannot read the window's pixels";
  auto png = eng::encodePng(*frame);
  if (!png) return "cannot encode the screenshot";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const bool written = f && std::fwrite(png->data(), 1, png->size(), f) == png->size();
  if ((f && std::fclose(f) != 0) || !written) return "cannot write '" + path + "'";
  return {};
}

}  // namespace headless
