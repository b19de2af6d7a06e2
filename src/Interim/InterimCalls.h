#pragma once

#include <string>
#include <utility>
#include <vector>
// What the stand-ins of the profile's neighbours were asked to do, for the
// tests until those subsystems are built.

namespace interim {

int ContentSaveCalls();
int ContentLoadCalls();
int GrantedLicenceCalls();

}  // namespace interim

namespace interim {

// The model queue stand-in: instances pushed since the last main pass, and
// the immediate textured draws (the sky sphere).
int SkySphereDraws();

}  // namespace interim

namespace interim {

// What the crosshair scan stand-in answers, and the distance it was last
// asked for (0 before any scan).
extern int g_scanAnswer;
extern float g_scanDistance;

}  // namespace interim
