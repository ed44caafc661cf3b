// The wardrobe's lock flags, one per category: 0 marks the category's locked slots with a lock
// marker. Nothing in the game writes them.
#pragma once

extern int extern_dress_view;    // dresses, 1 at start
extern int extern_hair_view;     // hats
extern int extern_neclase_view;  // necklaces
extern int extern_perse_view;    // purses
extern int extern_shoes_view;    // shoes
