// Positions and colours the six designs share.
#pragma once

#include <array>

#include "engine/base/Color.h"
#include "game/tattoo/DesignTable.h"

// The palette boxes, in the palette panel's own space.
inline constexpr std::array<DesignPoint, 10> kPaletteBoxes = {{
    {54.75f, 351.05f},
    {146.60f, 351.05f},
    {240.45f, 351.05f},
    {54.75f, 254.21f},
    {146.60f, 254.21f},
    {240.45f, 254.21f},
    {54.75f, 153.38f},
    {146.60f, 153.38f},
    {240.45f, 153.38f},
    {145.60f, 66.52f},
}};

// Box j picks colour j; painting a part tints its white picture with it.
inline constexpr std::array<eng::Color3B, 10> kPaletteColours = {{
    {225, 173, 0},
    {35, 35, 35},
    {37, 146, 231},
    {212, 43, 160},
    {160, 165, 15},
    {132, 86, 219},
    {62, 210, 126},
    {32, 89, 230},
    {56, 198, 200},
    {16, 110, 16},
}};

// The segments the pencil draws: radius 3, opaque red.
inline constexpr float kSegmentRadius = 3;
