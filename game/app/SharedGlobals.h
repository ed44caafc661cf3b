// State that outlives a screen: the window metrics read at launch, the body-area choice carried
// from the activity choice to the play areas, and whether a leave popup is open. Plain variables,
// touched only on the game thread, never saved; a new process starts from the initial values.
#pragma once

#include "engine/base/Geometry.h"

extern eng::Size ResolutionSize;         // window size in points, set at launch
extern float Device_Resosultion_Height;  // its height, for the banner squeeze
extern int back_view;                    // exactly one of the three body-area flags is 1
extern int hand_view;
extern int leg_view;
extern int open_check;        // 1 while a leave popup is shown
extern int extern_book_free;  // 1: every design of the book opens directly

// Makes the globals (and the wardrobe's lock flags) visible to the automation driver's dump.
void registerSharedGlobals();
