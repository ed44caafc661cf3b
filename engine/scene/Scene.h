// Scene: the root of a tree the director runs. Layer: a full-window node that screens derive
// from. Both fill the design space, are placed by their bottom-left corner (they ignore their
// anchor point for positioning) and scale and turn about their anchor point (the centre unless
// set otherwise).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Node.h"

namespace eng {

class Scene : public Node {
 public:
  static Scene* create();
  std::string_view className() const override { return "Scene"; }

 protected:
  ENG_FACTORY_ACCESS;
  Scene();
};

class Layer : public Node {
 public:
  static Layer* create();
  std::string_view className() const override { return "Layer"; }
  // Sets the layer up; screens call it first in their own set-up. False if it fails.
  virtual bool init();
  // The layer's named int members, for the automation driver's dump. Screens list theirs.
  virtual std::vector<std::pair<std::string, int>> debugState() const { return {}; }

 protected:
  ENG_FACTORY_ACCESS;
  Layer();
};

}  // namespace eng
