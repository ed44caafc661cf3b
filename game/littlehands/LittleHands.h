// "Little hands": the grown-ups' choice for a small child's fingers, off unless chosen in the
// settings. While on, every button answers a finger that lands beside it, within an area at
// least kFingerMillimetres across around its picture (the engine's touch areas, laid out here
// from one table of the screens' buttons and drawing areas); and tracing keeps a stroke's
// progress when the finger lifts, with each dot to reach as large as a fingertip. "Left hand"
// puts the pencil's tip on the finger's right, where a left hand does not cover it.
//
// Nothing here changes a picture's place or size, and with the choice off the game plays as it
// always has.
#pragma once

#include "engine/base/Geometry.h"

class LittleHands {
 public:
  // The fingertip of a child of three to six: what a target needs across to be hit.
  static constexpr float kFingerMillimetres = 10;
  // What the fingertip is taken to be across, in design units, where the host does not know the
  // screen's size: about 10 mm on a phone of 6 to 7 inches.
  static constexpr float kFingerDesignUnits = 96;

  static bool on();
  static bool leftHand();
  // The settings in force (SoundSettings::apply): the touch areas follow at once.
  static void set(bool littleHands, bool leftHand);

  // A fingertip's width and height in design units on this screen.
  static eng::Size fingerSize();
};
