// Taking photos for the gallery: a screen drawn as the child sees it, without what is not part of
// the picture (buttons, panels, sparkles), into a picture of the design size.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/image/Image.h"

namespace eng {
class Layer;
class Node;
class RenderTexture;
}  // namespace eng

// The screen as it is drawn now, with the nodes of leaveOut (and their children) left out, at
// the design size (1024 x 768 pixels), opaque. A screen squeezed below the top banner is drawn
// at its full height: a keepsake has no banner strip. Nothing on screen changes. Empty without a
// renderer. Costs one offscreen draw and a read-back on the game thread; the encoding is the
// picture saver's.
eng::Image photographScreen(eng::Layer* screen, const std::vector<eng::Node*>& leaveOut);

// What photographScreen draws, drawn into the film between the caller's begin and end (over
// transparent, in an area of a larger film: a photo read back with another picture).
void exposeScreen(eng::RenderTexture* film, eng::Layer* screen,
                  const std::vector<eng::Node*>& leaveOut);
// The photo in rows [top, top + height) of a film exposeScreen drew over transparent, read back
// premultiplied (RenderTexture::takePixels): the same pixels photographScreen gives. Any thread.
eng::Image opaquePhotoFrom(const eng::Image& premultiplied, int top, int height);

// The dress-up's camera: a button (cameraButton) that photographs the screen without the nodes
// leaveOut() names at that moment, with a shutter sound and a white flash, and keeps the photo
// in the gallery.
void addCameraButton(eng::Layer* screen, float x, float y,
                     std::function<std::vector<eng::Node*>()> leaveOut);
