// The particle-definition parser: whatever the bytes, it gives nothing or a definition within
// the limits its header promises.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/render/ParticleDefinition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto d = eng::parseParticleDefinition(std::span<const uint8_t>(data, size));
  if (!d) return 0;
  if (d->maxParticles < 1 || d->maxParticles > eng::kMaxParticlesPerSystem) std::abort();
  if (d->mode != eng::EmitterMode::Gravity && d->mode != eng::EmitterMode::Radius) std::abort();
  if (d->textureFileName.empty() && !d->textureImage) std::abort();
  if (d->textureImage && d->textureImage->empty()) std::abort();
  return 0;
}
