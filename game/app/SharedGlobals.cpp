/*
 * Defines the variables that screens share, gives them their first values and registers their
 * addresses by name for the debug dump.
 */
#include "game/app/SharedGlobals.h"

#include "engine/core/DebugGlobals.h"
#include "game/dressup/WardrobeLocks.h"

// Their values come from resetSharedGlobals, called at every launch before anything reads them.
eng::Size ResolutionSize;
float Device_Resosultion_Height;
int back_view;
int hand_view;
int leg_view;
int open_check;
int extern_book_free;

// Until this runs the flags are zero, so no body area is chosen and playArea would list no body
// picture. The wardrobe's lock flags are not reset here.
void resetSharedGlobals() {
  ResolutionSize = {0, 0};
  Device_Resosultion_Height = 0;
  back_view = 1;
  hand_view = 0;
  leg_view = 0;
  open_check = 0;
  extern_book_free = 1;
}

// Addresses are passed, which stay valid because globals live as long as the process.
void registerSharedGlobals() {
  eng::registerDebugGlobal("ResolutionSize", &ResolutionSize);
  eng::registerDebugGlobal("Device_Resosultion_Height", &Device_Resosultion_Height);
  eng::registerDebugGlobal("back_view", &back_view);
  eng::registerDebugGlobal("hand_view", &hand_view);
  eng::registerDebugGlobal("leg_view", &leg_view);
  eng::registerDebugGlobal("open_check", &open_check);
  eng::registerDebugGlobal("extern_book_free", &extern_book_free);
  eng::registerDebugGlobal("extern_dress_view", &extern_dress_view);
  eng::registerDebugGlobal("extern_hair_view", &extern_hair_view);
  eng::registerDebugGlobal("extern_neclase_view", &extern_neclase_view);
  eng::registerDebugGlobal("extern_perse_view", &extern_perse_view);
  eng::registerDebugGlobal("extern_shoes_view", &extern_shoes_view);
}
