// Stand-in for the scripted weather until it is built: clear skies, so its
// draws add nothing.
#include "Port/Weather/Weather.h"

void Weather_RenderSkyOverlay(bool) {}
void Weather_RenderPrecipitation() {}
void Weather_Update() {}
