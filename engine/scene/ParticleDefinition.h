// The contents of a particle definition file: an XML (or binary) property list with the keys 2D
// particle editors write, plus our own optional "autoRemoveOnFinish".
//
// Definitions are assets, but a damaged or hand-edited one must never take the game down: the
// parser is pure (no file access, no globals), never throws, bounds everything it allocates and
// gives nothing for input it cannot make sense of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/image/Image.h"
#include "engine/render/RenderContext.h"

namespace eng {

// The most particles one system may hold; a definition asking for more is refused. It also keeps
// one system's quads within a single 16-bit-indexed batch (4 vertices each).
inline constexpr int kMaxParticlesPerSystem = 10000;
// The largest definition file accepted. The game's own are about 3 KB; a megabyte leaves room
// for an embedded picture, and a larger file is refused unread (a reader holds all of it, and
// more for the tree it builds).
inline constexpr size_t kMaxParticleDefinitionBytes = 1u << 20;
// How many levels a definition may nest (XML: every element, the <plist> element being level 1;
// binary: every value) and how many values it may hold. A definition needs three levels and some
// seventy values; a reader builds and frees the tree recursively, so a file nested thousands
// deep would overflow the stack (PropertyListShape.h).
inline constexpr int kMaxParticleDefinitionDepth = 32;
inline constexpr size_t kMaxParticleDefinitionValues = 1u << 16;
// The largest PNG embedded data may inflate to, and the largest side, in pixels, of the picture
// it holds. Particle pictures are a few dozen pixels across; the embedded picture is decoded for
// every system made from the definition and is not shared through the texture cache, so it is
// kept to 4 MiB of pixels at most.
inline constexpr size_t kMaxEmbeddedTextureBytes = 16u << 20;
inline constexpr int kMaxEmbeddedPictureSide = 1024;

enum class EmitterMode { Gravity = 0, Radius = 1 };

// Units: positions, sizes and radii in design units; times in seconds; angles in degrees.
// Every "...Variance" is the half-width of a uniform spread around its base value.
struct ParticleDefinition {
  int maxParticles = 0;    // 1 .. kMaxParticlesPerSystem
  float duration = -1;     // seconds of emission; negative emits for ever
  float emissionRate = 0;  // particles per second, > 0 (maxParticles / lifespan when not given)
  EmitterMode mode = EmitterMode::Gravity;

  float lifespan = 1, lifespanVariance = 0;
  // Direction of travel, counter-clockwise from +x (90 goes up).
  float angle = 0, angleVariance = 0;

  Color4F startColor{1, 1, 1, 1}, startColorVariance{0, 0, 0, 0};
  Color4F finishColor{1, 1, 1, 0}, finishColorVariance{0, 0, 0, 0};
  // Edge length of a particle's square. finishSize < 0 keeps the start size.
  float startSize = 16, startSizeVariance = 0;
  float finishSize = -1, finishSizeVariance = 0;
  // Spin of each particle's quad, clockwise positive like a node's rotation.
  float rotationStart = 0, rotationStartVariance = 0;
  float rotationEnd = 0, rotationEndVariance = 0;

  // Where particles start: the emitter's position in the editor (the node starts there) and the
  // spread around the emitter.
  Vec2 sourcePosition, sourcePositionVariance;

  // Gravity mode.
  float speed = 0, speedVariance = 0;
  Vec2 gravity;
  float radialAccel = 0, radialAccelVariance = 0;
  float tangentialAccel = 0, tangentialAccelVariance = 0;

  // Radius mode: particles circle the emitter from maxRadius towards minRadius over their life.
  float maxRadius = 0, maxRadiusVariance = 0;
  float minRadius = 0, minRadiusVariance = 0;
  float rotatePerSecond = 0, rotatePerSecondVariance = 0;

  BlendFunc blend;
  // The picture's file name as the editor wrote it (may be empty when the picture is embedded).
  std::string textureFileName;
  // The embedded picture (textureImageData), decoded; empty when the definition has none.
  std::optional<Image> textureImage;
  bool autoRemoveOnFinish = false;
};

// Reads a definition. Gives nothing, before any parsing, for bytes beyond the bounds above (size,
// depth, values; *whyNot then says which) and otherwise when they are not a property list
// holding a dictionary,
// when maxParticles is missing, not a number, below 1 or above kMaxParticlesPerSystem, when
// emitterType is neither 0 nor 1, when there is no texture at all (neither a file name nor
// embedded data), or when embedded data does not decode to a PNG picture. Keys that are missing
// or unreadable take the defaults above; numbers may be written as real, integer, string or
// boolean. On a refusal *whyNot (when given) gets a short reason for the log. The bytes are only
// read during the call.
std::optional<ParticleDefinition> parseParticleDefinition(std::span<const uint8_t> bytes,
                                                          std::string* whyNot = nullptr);

}  // namespace eng
