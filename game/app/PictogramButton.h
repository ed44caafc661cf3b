// A picture button of the features added to the game's screens (the gallery's door, the camera,
// what comes after Done, the grown-ups' corner): an engine Button that answers the finger
// landing on its picture, as every button of the game does, with the click of the home and play
// buttons. Being a Button, it swallows the touches it answers, so the screen's own touch handler
// never hears them: an added button stays out of the screen's own hit tests.
#pragma once

#include <functional>
#include <string>

#include "engine/ui/Button.h"

namespace eng {
class Node;
}

// Adds the button to `parent` at a design position (scaled like every position of the screen:
// by the director's design-to-window scale, which is 1 with the game's exact fit), under the
// member's name. onPress runs on the finger landing, after the click; it may replace the scene.
eng::Button* addPictogramButton(eng::Node* parent, const std::string& picture, float x, float y,
                                const std::string& name, int z, std::function<void()> onPress,
                                bool click = true);
