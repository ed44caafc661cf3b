/*
 * Keeps two process-wide lists in registration order, one of pointers to named values and one of
 * named callbacks that produce JSON. Registering looks the name up first, so a replaced entry
 * keeps its place in the list.
 */
#include "engine/core/DebugGlobals.h"

#include <algorithm>

namespace eng {
namespace {
std::vector<DebugGlobal>& table() {
  static std::vector<DebugGlobal> t;
  return t;
}

// Stores the address, not the value: readers see the variable's current contents, and it must
// outlive its entry. Registering a name again with another type switches the variant to that
// pointer type.
template <class T>
void put(std::string name, const T* value) {
  auto& t = table();
  auto it = std::find_if(t.begin(), t.end(), [&](const DebugGlobal& g) { return g.name == name; });
  if (it != t.end())
    it->value = value;
  else
    t.push_back({std::move(name), value});
}
}  // namespace

void registerDebugGlobal(std::string name, const int* v) {
  put(std::move(name), v);
}
void registerDebugGlobal(std::string name, const float* v) {
  put(std::move(name), v);
}
void registerDebugGlobal(std::string name, const Size* v) {
  put(std::move(name), v);
}
const std::vector<DebugGlobal>& debugGlobals() {
  return table();
}

namespace {
std::vector<DebugField>& fields() {
  static std::vector<DebugField> f;
  return f;
}
}  // namespace

void registerDebugField(std::string name, std::function<std::string()> json) {
  auto& f = fields();
  auto it = std::find_if(f.begin(), f.end(), [&](const DebugField& d) { return d.name == name; });
  if (it != f.end())
    it->json = std::move(json);
  else
    f.push_back({std::move(name), std::move(json)});
}
const std::vector<DebugField>& debugFields() {
  return fields();
}

}  // namespace eng
