// A particle system made from a particle definition file: an XML property list in the format 2D
// particle editors write (emitter type gravity or radius, lifespan, speed, angle, colours, sizes,
// spin, emission rate, duration with -1 for endless, position variance, blend functions, and the
// texture by file name or as embedded base64 + gzip image data).
//
// A missing or malformed definition gives a valid system that emits nothing. A finite system
// stops emitting when its duration has passed; once its last particle has died it removes itself
// from its parent if auto-removal is on (the definition's optional "autoRemoveOnFinish" key, or
// setAutoRemoveOnFinish). Particles are simulated in the emitter's parent space, so moving the
// emitter leaves emitted particles where they are. The system advances with the scheduler: it
// stops while the director is paused.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/Node.h"

namespace eng {

struct ParticleDefinition;

class ParticleSystem : public Node {
 public:
  static ParticleSystem* create(const std::string& definitionFile);

  std::string_view className() const override { return "ParticleSystem"; }
  // The texture's file name (for the dump), or empty.
  std::string_view textureName() const override;

  // Seconds of emission; -1 emits for ever. Setting it restarts nothing.
  void setDuration(float seconds);
  float getDuration() const;
  void setAutoRemoveOnFinish(bool remove);
  bool isAutoRemoveOnFinish() const;
  // Still emitting (finite systems stop after their duration).
  bool isActive() const;
  void stopSystem();
  void resetSystem();
  size_t getParticleCount() const;
  // Whether the definition was read (false: the system emits nothing).
  bool isValid() const;

  void update(float dt) override;
  void draw(RenderContext& ctx, const Mat4& transform) override;
  void onEnter() override;

 private:
  ENG_FACTORY_ACCESS;
  ParticleSystem();
  ~ParticleSystem() override;
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace eng
