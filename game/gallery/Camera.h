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

// Keeps a photo of the screen as it is drawn now, with the nodes of leaveOut (and their children)
// left out, at the design size (1024 x 768 pixels), opaque, in the gallery (PhotoAlbum). A
// screen squeezed below the top banner is drawn at its full height: a keepsake has no banner
// strip. Nothing on screen changes. Without a renderer nothing is kept. Costs one offscreen
// draw and a read-back on the game thread; making the photo of it and encoding it are the
// picture saver's.
void keepPhotoOf(eng::Layer* screen, const std::vector<eng::Node*>& leaveOut);

// What keepPhotoOf draws, drawn into the film between the caller's begin and end, over
// transparent (in an area of a larger film: a photo read back with another picture).
void exposeScreen(eng::RenderTexture* film, eng::Layer* screen,
                  const std::vector<eng::Node*>& leaveOut);
// The photo in rows [top, top + height) of a film exposeScreen drew into, read back
// premultiplied (RenderTexture::takePixels): the screen over opaque black. Any thread.
eng::Image opaquePhotoFrom(const eng::Image& premultiplied, int top, int height);

// The dress-up's camera: a button (cameraButton) that photographs the screen without the nodes
// leaveOut() names at that moment, with a shutter sound and a white flash, and keeps the photo
// in the gallery.
void addCameraButton(eng::Layer* screen, float x, float y,
                     std::function<std::vector<eng::Node*>()> leaveOut);
