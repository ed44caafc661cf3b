/*
 * Gives scenes and layers the Director's window size and a centred anchor that does not shift
 * their position; Scene sizes itself in its constructor, Layer in init().
 */
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"

namespace eng {

Scene* Scene::create() {
  return makeAutoreleased<Scene>();
}

Scene::Scene() {
  setIgnoreAnchorPointForPosition(true);
  setAnchorPoint({0.5f, 0.5f});
  setContentSize(Director::shared().getWinSize());
}

Layer* Layer::create() {
  Layer* layer = makeAutoreleased<Layer>();
  layer->init();
  return layer;
}

Layer::Layer() {
  setIgnoreAnchorPointForPosition(true);
  setAnchorPoint({0.5f, 0.5f});
}

bool Layer::init() {
  setContentSize(Director::shared().getWinSize());
  return true;
}

}  // namespace eng
