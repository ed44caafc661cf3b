/*
 * Stops the effects, then plays one random praise; the other order would cut off the new praise
 * too.
 */
#include "game/app/Praise.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/Random.h"
#include "game/app/GameScreen.h"

void playPraise() {
  eng::AudioEngine::shared().stopAllEffects();
  const uint32_t r = eng::Random::shared().next();
  playEffectOnce(kPraiseSounds[r % kPraiseSounds.size()]);
}
