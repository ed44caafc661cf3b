// The six play areas, one class per design, all with the shared behaviour of TattooPlayArea.
#pragma once

#include <functional>

#include "game/tattoo/TattooPlayArea.h"

#define TATTOO_PLAY_AREA(Name, Design) \
  class Name : public TattooPlayArea { \
    GAME_SCREEN_CLASS(Name)            \
    Name() : TattooPlayArea(Design) {} \
  };

TATTOO_PLAY_AREA(Tatoo_Draw_Playarea_one, 1)
TATTOO_PLAY_AREA(Tatoo_Draw_Playarea_two, 2)
TATTOO_PLAY_AREA(Tatoo_Draw_Playarea_three, 3)
TATTOO_PLAY_AREA(Tatoo_Draw_Playarea_four, 4)
TATTOO_PLAY_AREA(Tatoo_Draw_Playarea_five, 5)
TATTOO_PLAY_AREA(Tatoo_Draw_Playarea_six, 6)

#undef TATTOO_PLAY_AREA

// The scene of design 1 to 6's play area; nothing for another number.
eng::Scene* createPlayAreaScene(int design);

// A design picked (a page of the book, or the same design again after Done): the top banner back,
// an interstitial ad, the fanfare over a silence, and the play area of that design. `prepare`,
// when given, has the new play area before it enters (the work in progress brought back).
void openPlayArea(int design, const std::function<void(TattooPlayArea*)>& prepare = {});
