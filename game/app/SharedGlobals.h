// State that outlives a screen: the window metrics read at launch, the body-area choice carried
// from the activity choice to the play areas, and whether a leave popup is open. Plain variables,
// touched only on the game thread, never saved; every launch starts them from their first values
// (resetSharedGlobals), as a new process would.
#pragma once

#include "engine/base/Geometry.h"

extern eng::Size ResolutionSize;         // window size in points, set at launch
extern float Device_Resosultion_Height;  // its height, for the banner squeeze
extern int back_view;                    // exactly one of the three body-area flags is 1
extern int hand_view;
extern int leg_view;
extern int open_check;        // 1 while a leave popup is shown
extern int extern_book_free;  // 1: every design of the book opens directly

// Gives the globals their first values: the back chosen, no popup open, the book free, no window
// metrics yet. The launch calls it, so a game launched again in the same process (a test's next
// game, a benchmark's next session) starts where a new process would; so do the test fixtures
// before a test touches anything.
void resetSharedGlobals();

// Makes the globals (and the wardrobe's lock flags) visible to the automation driver's dump.
void registerSharedGlobals();
