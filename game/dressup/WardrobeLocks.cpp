/*
 * Sets the flags' starting values: dresses alone start at 1, so without lock markers.
 */
#include "game/dressup/WardrobeLocks.h"

int extern_dress_view = 1;
int extern_hair_view = 0;
int extern_neclase_view = 0;
int extern_perse_view = 0;
int extern_shoes_view = 0;
