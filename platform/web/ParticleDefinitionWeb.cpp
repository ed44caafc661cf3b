// parseParticleDefinition for the web build. There is no libplist in a browser, so the browser's
// own XML parser (DOMParser) reads the property list and hands the top dictionary over as text:
// one line per key, "<type><key>\t<value>" with key and value percent-encoded, the type being
// r(eal), i(nteger), s(tring), b(oolean, value 0 or 1), d(ata, base64 text) or x (anything else).
// From there on the rules are those of the native reader (ParticleDefinition.cpp): the same keys,
// defaults, bounds and refusals, but for an embedded picture (textureImageData), which is refused
// here. Binary property lists are not read here; the game's assets are XML.
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/scene/ParticleDefinition.h"
#include "engine/scene/ParticleFields.h"

// A malloc'ed, NUL-terminated UTF-8 text (the caller frees it), or 0 when the bytes are not an
// XML property list whose root is a dictionary.
// clang-format off
EM_JS(char*, ts_plist_dictionary_lines, (const uint8_t* data, int size), {
  try {
    const text = new TextDecoder("utf-8").decode(HEAPU8.subarray(data, data + size));
    const doc = new DOMParser().parseFromString(text, "application/xml");
    if (doc.getElementsByTagName("parsererror").length) return 0;
    const root = doc.documentElement;
    if (!root || root.nodeName !== "plist" || root.children.length < 1) return 0;
    const dict = root.children[0];
    if (dict.nodeName !== "dict") return 0;
    const lines = [];
    const kids = dict.children;
    if (kids.length % 2) return 0;
    for (let i = 0; i < kids.length; i += 2) {
      if (kids[i].nodeName !== "key") return 0;
      const v = kids[i + 1];
      let type = "x";
      let value = "";
      switch (v.nodeName) {
        case "real": type = "r"; value = v.textContent; break;
        case "integer": type = "i"; value = v.textContent; break;
        case "string": type = "s"; value = v.textContent; break;
        case "true": type = "b"; value = "1"; break;
        case "false": type = "b"; value = "0"; break;
        case "data": type = "d"; value = v.textContent; break;
      }
      lines.push(type + encodeURIComponent(kids[i].textContent) + "\t" + encodeURIComponent(value));
    }
    const out = lines.join("\n");
    const bytes = lengthBytesUTF8(out) + 1;
    const p = _malloc(bytes);
    if (p) stringToUTF8(out, p, bytes);
    return p;
  } catch (e) {
    return 0;
  }
});
// clang-format on

namespace eng {
namespace {

struct Value {
  char type = 'x';
  std::string text;
};
using Dictionary = std::map<std::string, Value, std::less<>>;

constexpr double kMaxMagnitude = 1e9;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::optional<Dictionary> readDictionary(std::span<const uint8_t> bytes) {
  std::unique_ptr<char, decltype(&std::free)> lines(
      ts_plist_dictionary_lines(bytes.data(), static_cast<int>(bytes.size())), &std::free);
  if (!lines) return std::nullopt;
  Dictionary dict;
  std::string_view all(lines.get());
  while (!all.empty()) {
    size_t end = all.find('\n');
    std::string_view line = all.substr(0, end);
    all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
    size_t tab = line.find('\t');
    if (line.empty() || tab == std::string_view::npos) continue;
    Value v{line[0], percentDecoded(line.substr(tab + 1))};
    // A key given twice: the later one counts, as in the native reader.
    dict[percentDecoded(line.substr(1, tab - 1))] = std::move(v);
  }
  return dict;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

std::optional<double> parseNumber(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  // This libc++ has no floating-point from_chars; strtod reads the same forms in the C locale,
  // which is the only one a page has. It also takes hex and "inf"/"nan", which from_chars
  // refuses, so those are turned away first.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
      return std::nullopt;
  std::string text(s);
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return v;
}

std::optional<double> numberOf(const Value* node) {
  if (!node) return std::nullopt;
  std::optional<double> v;
  switch (node->type) {
    case 'r':
    case 'i':
    case 's':
      v = parseNumber(node->text);
      break;
    case 'b':
      v = node->text == "1" ? 1 : 0;
      break;
    default:
      return std::nullopt;
  }
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return std::clamp(*v, -kMaxMagnitude, kMaxMagnitude);
}

std::optional<bool> boolOf(const Value* node) {
  if (!node) return std::nullopt;
  if (node->type == 's') {
    std::string_view s = trim(node->text);
    if (s == "true" || s == "TRUE" || s == "True" || s == "yes" || s == "YES") return true;
    if (s == "false" || s == "FALSE" || s == "False" || s == "no" || s == "NO") return false;
  }
  if (auto v = numberOf(node)) return *v != 0;
  return std::nullopt;
}

}  // namespace

std::optional<ParticleDefinition> parseParticleDefinition(std::span<const uint8_t> bytes,
                                                          std::string* whyNot) {
  auto refuse = [whyNot](std::string why) -> std::optional<ParticleDefinition> {
    if (whyNot) *whyNot = std::move(why);
    return std::nullopt;
  };
  // The same bounds as the native reader: the browser's parser and the DOM it builds are not
  // ours to bound, and a page that runs out of stack or memory is as dead as a crashed app.
  if (std::string why = particle_fields::refusalBeforeParsing(bytes); !why.empty())
    return refuse(std::move(why));
  std::optional<Dictionary> dict = readDictionary(bytes);
  if (!dict) return refuse("not a property list holding a dictionary");
  auto item = [&](const char* key) -> const Value* {
    auto it = dict->find(std::string_view(key));
    return it == dict->end() ? nullptr : &it->second;
  };

  ParticleDefinition d;
  if (!particle_fields::readNumbers(d, [&](const char* key) { return numberOf(item(key)); }))
    return refuse("maxParticles or emitterType out of range");

  if (const Value* name = item("textureFileName"); name && name->type == 's')
    d.textureFileName = std::string(trim(name->text));
  if (const Value* data = item("textureImageData")) {
    bool emptyText = data->type == 's' && trim(data->text).empty();
    // A picture inside the definition would need a PNG decoder of the program's own, which the
    // browser build leaves to the browser; the game's definitions name their picture files.
    if (!emptyText) return refuse("embedded texture data, which the browser build does not read");
  }
  if (d.textureFileName.empty() && !d.textureImage) return refuse("no texture");

  d.autoRemoveOnFinish = boolOf(item("autoRemoveOnFinish")).value_or(false);
  return d;
}

}  // namespace eng
