#pragma once
// The application core's values that the rest of the game reads.

#include "Core/Math.h"

// The interface's virtual screen in interface units, set by the core stage
// from the surface's aspect ratio, with its centre x.
extern Math::Vector2 VirtualScreenSize;
extern float VirtualScreenCenterX;
// Window pixels per interface unit in x and in y.
extern Math::Vector2 VirtualScreenScale;
