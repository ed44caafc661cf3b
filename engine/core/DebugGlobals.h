// Named process-wide values the automation driver shows in its dump (the game's shared globals).
// The game registers each once at start; the values are read, never written, by the driver.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/base/Geometry.h"

namespace eng {

struct DebugGlobal {
  std::string name;
  std::variant<const int*, const float*, const Size*> value;
};

// Registering a name again replaces the earlier entry.
void registerDebugGlobal(std::string name, const int* value);
void registerDebugGlobal(std::string name, const float* value);
void registerDebugGlobal(std::string name, const Size* value);
const std::vector<DebugGlobal>& debugGlobals();

// A value of the game's own shape that the dump shows as a field of its top level: `json` gives
// it as one JSON value (called on the game thread at each dump). Registering a name again
// replaces the earlier entry.
struct DebugField {
  std::string name;
  std::function<std::string()> json;
};
void registerDebugField(std::string name, std::function<std::string()> json);
const std::vector<DebugField>& debugFields();

}  // namespace eng
