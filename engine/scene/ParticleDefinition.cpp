#include "engine/scene/ParticleDefinition.h"
#include "engine/scene/ParticleFields.h"

#include <plist/plist.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace eng {
namespace {

using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, decltype(&plist_free)>;

// Values beyond this are nonsense for any particle quantity; clamping them keeps the conversion
// to float defined and the simulation free of infinities born in the file.
constexpr double kMaxMagnitude = 1e9;

std::string_view trim(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Editors write numbers as <real>, <integer> or, some of them, <string>; booleans stand for 0/1.
std::optional<double> numberOf(plist_t node) {
  if (!node) return std::nullopt;
  double v = 0;
  switch (plist_get_node_type(node)) {
    case PLIST_REAL:
      plist_get_real_val(node, &v);
      break;
    case PLIST_UINT: {
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      // Negative integers are stored in two's complement.
      v = static_cast<double>(static_cast<int64_t>(u));
      break;
    }
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      v = b ? 1 : 0;
      break;
    }
    case PLIST_STRING: {
      uint64_t len = 0;
      const char* p = plist_get_string_ptr(node, &len);
      if (!p) return std::nullopt;
      std::string_view s = trim(std::string_view(p, len));
      if (!s.empty() && s.front() == '+') s.remove_prefix(1);
      if (s.empty()) return std::nullopt;
      auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
      break;
    }
    default:
      return std::nullopt;
  }
  if (!std::isfinite(v)) return std::nullopt;
  return std::clamp(v, -kMaxMagnitude, kMaxMagnitude);
}

std::optional<bool> boolOf(plist_t node) {
  if (!node) return std::nullopt;
  if (plist_get_node_type(node) == PLIST_STRING) {
    uint64_t len = 0;
    const char* p = plist_get_string_ptr(node, &len);
    std::string_view s = p ? trim(std::string_view(p, len)) : std::string_view();
    if (s == "true" || s == "TRUE" || s == "True" || s == "yes" || s == "YES") return true;
    if (s == "false" || s == "FALSE" || s == "False" || s == "no" || s == "NO") return false;
  }
  if (auto v = numberOf(node)) return *v != 0;
  return std::nullopt;
}

std::optional<std::string> stringOf(plist_t node) {
  if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  uint64_t len = 0;
  const char* p = plist_get_string_ptr(node, &len);
  if (!p) return std::nullopt;
  return std::string(trim(std::string_view(p, len)));
}

// Inflates gzip or zlib data (the header tells which), refusing output above `limit` bytes and
// streams that are cut short.
std::optional<std::vector<uint8_t>> inflateBounded(std::span<const uint8_t> in, size_t limit) {
  if (in.empty() || in.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 32) != Z_OK) return std::nullopt;
  std::vector<uint8_t> out;
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (out.size() >= limit) break;
    size_t chunk = std::min<size_t>(std::max<size_t>(out.size(), 64u << 10), limit - out.size());
    size_t old = out.size();
    out.resize(old + chunk);
    zs.next_out = out.data() + old;
    zs.avail_out = static_cast<uInt>(chunk);
    rc = inflate(&zs, Z_NO_FLUSH);
    out.resize(old + (chunk - zs.avail_out));
    // With room left for output, Z_BUF_ERROR means the input ended before the stream did.
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

std::optional<Image> decodeEmbeddedPicture(plist_t node) {
  std::vector<uint8_t> packed;
  if (plist_get_node_type(node) == PLIST_STRING) {
    uint64_t len = 0;
    const char* p = plist_get_string_ptr(node, &len);
    if (!p) return std::nullopt;
    auto bytes = particle_fields::decodeBase64(std::string_view(p, len));
    if (!bytes) return std::nullopt;
    packed = std::move(*bytes);
  } else if (plist_get_node_type(node) == PLIST_DATA) {
    // A <data> element is base64 in the file; the plist reader has already decoded it.
    uint64_t len = 0;
    const char* p = plist_get_data_ptr(node, &len);
    if (!p) return std::nullopt;
    packed.assign(reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p) + len);
  } else {
    return std::nullopt;
  }
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::optional<std::vector<uint8_t>> png;
  if (packed.size() >= 8 && std::equal(kPngSignature, kPngSignature + 8, packed.begin())) {
    png = std::move(packed);  // some tools embed the picture without compressing it again
  } else {
    png = inflateBounded(packed, kMaxEmbeddedTextureBytes);
  }
  if (!png) return std::nullopt;
  return particle_fields::decodeEmbeddedPng(*png);
}

}  // namespace

std::optional<ParticleDefinition> parseParticleDefinition(std::span<const uint8_t> bytes,
                                                          std::string* whyNot) {
  auto refuse = [whyNot](std::string why) -> std::optional<ParticleDefinition> {
    if (whyNot) *whyNot = std::move(why);
    return std::nullopt;
  };
  // libplist builds the whole tree (and frees it) recursively, with no bound of its own.
  if (std::string why = particle_fields::refusalBeforeParsing(bytes); !why.empty())
    return refuse(std::move(why));
  // The reader wants a terminated buffer for its text scanner.
  std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  plist_t raw = nullptr;
  plist_from_memory(text.c_str(), static_cast<uint32_t>(text.size()), &raw);
  PlistPtr root(raw, &plist_free);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
    return refuse("not a property list holding a dictionary");
  plist_t dict = root.get();
  auto item = [dict](const char* key) { return plist_dict_get_item(dict, key); };

  ParticleDefinition d;
  if (!particle_fields::readNumbers(d, [&](const char* key) { return numberOf(item(key)); }))
    return refuse("maxParticles or emitterType out of range");

  d.textureFileName = stringOf(item("textureFileName")).value_or("");
  if (plist_t data = item("textureImageData")) {
    bool emptyText = false;
    if (plist_get_node_type(data) == PLIST_STRING) {
      uint64_t len = 0;
      const char* p = plist_get_string_ptr(data, &len);
      emptyText = !p || trim(std::string_view(p, len)).empty();
    }
    // An empty string is how editors say "not embedded"; anything else must be a picture.
    if (!emptyText) {
      d.textureImage = decodeEmbeddedPicture(data);
      if (!d.textureImage) return refuse("embedded texture data is no usable picture");
    }
  }
  if (d.textureFileName.empty() && !d.textureImage) return refuse("no texture");

  d.autoRemoveOnFinish = boolOf(item("autoRemoveOnFinish")).value_or(false);
  return d;
}

}  // namespace eng
