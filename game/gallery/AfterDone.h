// What comes after Done: once the painted tattoo has been saved, the photo of it goes into the
// gallery and two buttons come in, againButton (the same design on the same body area, afresh)
// and bookButton (the book, to choose another). The home button and the back key keep their
// popup.
#pragma once

#include <memory>

#include "engine/image/Image.h"

namespace eng {
class Layer;
}

// Called when the saved picture of a play area has been written (or has failed). The photo
// (taken at Done) is kept whatever became of the play area; the buttons come only while it is
// still the running screen.
void afterTattooSaved(eng::Layer* playArea, int design, std::shared_ptr<const eng::Image> photo);
