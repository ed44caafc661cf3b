// What every screen of the game shares: the window metrics in design units, the opening that
// keeps it below the top banner, its touch and key listeners, and the object and scene factories.
// Each screen is one class derived from this layer.
#pragma once

#include <new>
#include <string>

#include "engine/events/EventListener.h"
#include "engine/scene/Scene.h"

namespace eng {
class ParticleSystem;
class Sprite;
class Touch;
}  // namespace eng

class GameScreen : public eng::Layer {
 protected:
  // Window size in points, read at set-up, and the design-to-window scale pair.
  eng::Size winSize;
  float scaleX = 0;
  float scaleY = 0;

  void readWindowMetrics();
  // The opening of every screen: squeeze below the banner now and every second, take the tag,
  // hide the rectangle banner and show the top banner.
  void startBannerTick(int tag);
  // One-by-one touches (not swallowed) and key releases to the handlers below, at this layer's
  // scene-graph priority.
  void listenForTouchesAndKeys();

  virtual bool onTouchDown(eng::Touch*) { return true; }
  virtual void onTouchMove(eng::Touch*) {}
  virtual void onTouchUp(eng::Touch*) {}
  // Any key release counts as the back key: the code is never read.
  virtual void onKeyRelease() {}

  // A touch in drawing coordinates, converted into this layer's space.
  eng::Vec2 touchPoint(eng::Touch* touch) const;
  // The mean of the scale pair.
  float meanScale() const { return (scaleX + scaleY) / 2; }
  // A design position placed in window points.
  eng::Vec2 design(float x, float y) const { return {x * scaleX, y * scaleY}; }

  // A picture at a design position (in parent's space, which is this layer unless given), scaled
  // by factor times the scale pair, added under its member's name. Every screen places its
  // pictures through this one call, so they all keep to the same metrics. The parent owns it.
  eng::Sprite* addPicture(const std::string& file, float x, float y, const std::string& name,
                          int z = 0, float factor = 1, eng::Node* parent = nullptr);
  // A full-window picture at the window's centre.
  eng::Sprite* addBackground(const std::string& file);
  // The drifting sparkles every screen shows, at the same spot on each.
  eng::ParticleSystem* addCoverParticles(int z);
};

// A picture name from a pattern with one %d, such as "page_Tattoo_ (%d).png".
std::string pictureName(const char* pattern, int number);
// The name of an array member's entry, as the dump shows it: "dots[3]".
std::string memberName(const char* member, int index);

// Plays a sound effect once: not looping, pitch 1, pan 0, gain 1.
unsigned playEffectOnce(const std::string& file);
// The click of the home and play buttons.
inline constexpr const char* kClickSound = "bottom icon click.mp3";

// The object factory of every screen: make it (members start at zero), set it up, hand it to the
// autorelease pool; nothing if it cannot be made or set up.
template <class Screen>
Screen* createScreen() {
  auto* screen = new (std::nothrow) Screen();
  if (!screen) return nullptr;
  if (!screen->init()) {
    screen->release();
    return nullptr;
  }
  screen->autorelease();
  return screen;
}

// The scene factory: a new scene holding one new screen.
template <class Screen>
eng::Scene* createScreenScene() {
  eng::Scene* scene = eng::Scene::create();
  if (Screen* screen = createScreen<Screen>()) scene->addChild(screen);
  return scene;
}

#define GAME_SCREEN_CLASS(Name)                 \
 public:                                        \
  std::string_view className() const override { \
    return #Name;                               \
  }                                             \
  static Name* create() {                       \
    return createScreen<Name>();                \
  }                                             \
  static eng::Scene* createScene() {            \
    return createScreenScene<Name>();           \
  }
