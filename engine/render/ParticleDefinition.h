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
#include "engine/render/Image.h"
#include "engine/render/RenderContext.h"

namespace eng {

// The most particles one system may hold; a definition asking for more is refused. It also keeps
// one system's quads within a single 16-bit-indexed batch (4 vertices each).
inline constexpr int kMaxParticlesPerSystem = 10000;
// The largest definition file accepted, and the largest picture embedded data may inflate to.
inline constexpr size_t kMaxParticleDefinitionBytes = 32u << 20;
inline constexpr size_t kMaxEmbeddedTextureBytes = 64u << 20;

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

// Reads a definition. Gives nothing when the bytes are not a property list holding a dictionary,
// when maxParticles is missing, not a number, below 1 or above kMaxParticlesPerSystem, when
// emitterType is neither 0 nor 1, when there is no texture at all (neither a file name nor
// embedded data), or when embedded data does not decode to a PNG picture. Keys that are missing
// or unreadable take the defaults above; numbers may be written as real, integer, string or
// boolean. The bytes are only read during the call.
std::optional<ParticleDefinition> parseParticleDefinition(std::span<const uint8_t> bytes);

}  // namespace eng
