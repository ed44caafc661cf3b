/*
 * Turns the raw values of a particle definition into usable fields and applies the limits that
 * must hold before and during parsing. A reader first passes the file's bytes to
 * refusalBeforeParsing and parses them only when the returned reason is empty. It then hands
 * readNumbers a lookup over its own tree, so the key names and defaults stay independent of the
 * parser. Embedded pictures take a separate path: base64 text is decoded to bytes, and the PNG,
 * once inflated, goes through decodeEmbeddedPng. No state is kept between calls.
 */
#include "engine/scene/ParticleFields.h"

#include "engine/scene/PropertyListShape.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace eng::particle_fields {
namespace {

// GL blend factors GLES 2 knows: ZERO, ONE and the 0x300 family.
bool isBlendFactor(double v) {
  // The floor test turns away fractions such as 770.5, which the later cast to an integer would
  // silently truncate to 770.
  return v == 0 || v == 1 || (v >= 0x300 && v <= 0x308 && v == std::floor(v));
}

// Gives -1 for any character outside the alphabet; decodeBase64 deals with white space and '='
// before it asks.
int base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string refusalBeforeParsing(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return "empty";
  if (bytes.size() > kMaxParticleDefinitionBytes)
    return "larger than " + std::to_string(kMaxParticleDefinitionBytes) + " bytes";
  // The size is checked first, so the shape check never has to walk more than
  // kMaxParticleDefinitionBytes.
  switch (
      checkPropertyListShape(bytes, kMaxParticleDefinitionDepth, kMaxParticleDefinitionValues)) {
    case PropertyListShape::Within:
      return {};
    case PropertyListShape::TooDeep:
      return "nested deeper than " + std::to_string(kMaxParticleDefinitionDepth) + " levels";
    case PropertyListShape::TooManyValues:
      return "more than " + std::to_string(kMaxParticleDefinitionValues) + " values";
    case PropertyListShape::NotAPropertyList:
      break;
  }
  return "not a property list";
}

std::optional<Image> decodeEmbeddedPng(std::span<const uint8_t> png) {
  int width = 0, height = 0;
  // Only the header is read here, so an oversized picture is refused before decodePng has to hold
  // its pixels.
  if (!readPngSize(png, width, height)) return std::nullopt;
  if (width > kMaxEmbeddedPictureSide || height > kMaxEmbeddedPictureSide) return std::nullopt;
  auto image = decodePng(png);
  if (!image || image->empty()) return std::nullopt;
  return image;
}

std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t acc = 0;
  int bits = 0;
  size_t digits = 0;
  bool padding = false;
  for (unsigned char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    int v = base64Value(c);
    if (v < 0 || padding) return std::nullopt;
    // acc holds the bits not yet written, at most 12 after this step. For "TW" (19, 22) it becomes
    // 19 * 64 + 22 = 1238 with 12 bits; the top eight give 77 ('M') and the low four, 6, wait for
    // the next digit.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    ++digits;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<uint8_t>(acc >> bits));
      acc &= (1u << bits) - 1;
    }
  }
  if (digits % 4 == 1) return std::nullopt;  // a lone digit cannot carry a whole byte
  return out;
}

// On false, d may be partly filled: a bad emitterType is found after maxParticles has been stored.
bool readNumbers(ParticleDefinition& d, const NumberLookup& number) {
  auto num = [&](const char* key, float fallback) {
    auto v = number(key);
    return v ? static_cast<float>(*v) : fallback;
  };

  auto maxParticles = number("maxParticles");
  // The range is tested on the double, before the cast: 0.9 and 10000.5 are refused, while 12.7
  // becomes 12.
  if (!maxParticles || *maxParticles < 1 || *maxParticles > kMaxParticlesPerSystem) return false;
  d.maxParticles = static_cast<int>(*maxParticles);

  double type = number("emitterType").value_or(0);
  if (type != 0 && type != 1) return false;
  d.mode = type == 1 ? EmitterMode::Radius : EmitterMode::Gravity;

  d.duration = num("duration", d.duration);
  if (d.duration < 0) d.duration = -1;
  d.lifespan = std::max(0.0f, num("particleLifespan", d.lifespan));
  d.lifespanVariance = num("particleLifespanVariance", 0);
  d.angle = num("angle", d.angle);
  d.angleVariance = num("angleVariance", 0);

  // Builds keys such as "startColorRed"; a missing channel keeps the value d already holds, each
  // on its own.
  auto color = [&](const char* prefix, Color4F fallback) {
    std::string p(prefix);
    return Color4F{num((p + "Red").c_str(), fallback.r), num((p + "Green").c_str(), fallback.g),
                   num((p + "Blue").c_str(), fallback.b), num((p + "Alpha").c_str(), fallback.a)};
  };
  d.startColor = color("startColor", d.startColor);
  d.startColorVariance = color("startColorVariance", d.startColorVariance);
  d.finishColor = color("finishColor", d.finishColor);
  d.finishColorVariance = color("finishColorVariance", d.finishColorVariance);

  d.startSize = std::max(0.0f, num("startParticleSize", d.startSize));
  d.startSizeVariance = num("startParticleSizeVariance", 0);
  d.finishSize = num("finishParticleSize", -1);
  // Any negative size becomes the one marker for "keep the start size".
  if (d.finishSize < 0) d.finishSize = -1;
  d.finishSizeVariance = num("finishParticleSizeVariance", 0);
  d.rotationStart = num("rotationStart", 0);
  d.rotationStartVariance = num("rotationStartVariance", 0);
  d.rotationEnd = num("rotationEnd", 0);
  d.rotationEndVariance = num("rotationEndVariance", 0);

  d.sourcePosition = {num("sourcePositionx", 0), num("sourcePositiony", 0)};
  d.sourcePositionVariance = {num("sourcePositionVariancex", 0), num("sourcePositionVariancey", 0)};

  d.speed = num("speed", 0);
  d.speedVariance = num("speedVariance", 0);
  d.gravity = {num("gravityx", 0), num("gravityy", 0)};
  d.radialAccel = num("radialAcceleration", 0);
  // The variance keys shorten "Acceleration" to "Accel", unlike the base keys; the spelling must
  // stay or the lookup finds nothing.
  d.radialAccelVariance = num("radialAccelVariance", 0);
  d.tangentialAccel = num("tangentialAcceleration", 0);
  d.tangentialAccelVariance = num("tangentialAccelVariance", 0);

  d.maxRadius = num("maxRadius", 0);
  d.maxRadiusVariance = num("maxRadiusVariance", 0);
  d.minRadius = num("minRadius", 0);
  d.minRadiusVariance = num("minRadiusVariance", 0);
  d.rotatePerSecond = num("rotatePerSecond", 0);
  d.rotatePerSecondVariance = num("rotatePerSecondVariance", 0);

  // A missing, zero or negative rate takes the fallback: 200 particles living 2 seconds give 100
  // per second. A zero lifespan would divide by zero, so maxParticles itself is used. Both fields
  // must be set before this point.
  float rate = num("emissionRate", 0);
  if (rate > 0) {
    d.emissionRate = rate;
  } else {
    // Editors that omit the rate mean "keep the system full": one lifespan empties it.
    d.emissionRate = d.lifespan > 0 ? static_cast<float>(d.maxParticles) / d.lifespan
                                    : static_cast<float>(d.maxParticles);
  }

  auto src = number("blendFuncSource");
  auto dst = number("blendFuncDestination");
  // Each factor is judged alone, so an unknown one leaves just its own side at the BlendFunc
  // default.
  if (src && isBlendFactor(*src)) d.blend.src = static_cast<uint32_t>(*src);
  if (dst && isBlendFactor(*dst)) d.blend.dst = static_cast<uint32_t>(*dst);
  return true;
}

}  // namespace eng::particle_fields
