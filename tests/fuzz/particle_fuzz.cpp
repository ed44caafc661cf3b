// The particle-definition parser: whatever the bytes, it gives nothing or a definition within
// the limits its header promises, and never lets a reader see a file beyond its size and shape
// bounds. The shape scan also runs alone with tight bounds, so its refusals are fuzzed as hard as
// its passes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/scene/ParticleDefinition.h"
#include "engine/scene/PropertyListShape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  eng::checkPropertyListShape(bytes, 3, 16);
  auto d = eng::parseParticleDefinition(bytes);
  if (!d) return 0;
  if (size > eng::kMaxParticleDefinitionBytes) std::abort();
  if (eng::checkPropertyListShape(bytes, eng::kMaxParticleDefinitionDepth,
                                  eng::kMaxParticleDefinitionValues) !=
      eng::PropertyListShape::Within)
    std::abort();
  if (d->maxParticles < 1 || d->maxParticles > eng::kMaxParticlesPerSystem) std::abort();
  if (d->mode != eng::EmitterMode::Gravity && d->mode != eng::EmitterMode::Radius) std::abort();
  if (d->textureFileName.empty() && !d->textureImage) std::abort();
  if (d->textureImage &&
      (d->textureImage->empty() || d->textureImage->width > eng::kMaxEmbeddedPictureSide ||
       d->textureImage->height > eng::kMaxEmbeddedPictureSide))
    std::abort();
  return 0;
}
