// What both readers of particle definitions (libplist natively, the browser's XML parser on the
// web) share: the numeric keys of the format and what each means for the definition.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/ParticleDefinition.h"

namespace eng::particle_fields {

// The number under a key, or nothing when the key is missing or not a number.
using NumberLookup = std::function<std::optional<double>(const char* key)>;

// Fills every numeric field of d (sizes, colours, speeds, emission, blend) from the keys, with
// the format's defaults for missing ones. False when maxParticles or emitterType make the
// definition unusable.
bool readNumbers(ParticleDefinition& d, const NumberLookup& number);

// Why a reader must not be given these bytes: a size above kMaxParticleDefinitionBytes, nesting
// deeper than kMaxParticleDefinitionDepth, more than kMaxParticleDefinitionValues values, or
// markup no property list has (PropertyListShape.h). Empty when a reader may parse them.
std::string refusalBeforeParsing(std::span<const uint8_t> bytes);

// The picture of embedded texture data once inflated: nothing unless it is a PNG whose header
// (read before anything is decoded) keeps both sides within kMaxEmbeddedPictureSide.
std::optional<Image> decodeEmbeddedPng(std::span<const uint8_t> png);

// Standard base64, as editors embed texture data; white space (their line wrapping) is skipped,
// padding is optional but nothing may follow it. Nothing for anything else.
std::optional<std::vector<uint8_t>> decodeBase64(std::string_view text);

}  // namespace eng::particle_fields
