#pragma once
// The scripted weather's draws in the world pass.

// The sky tint of the weather over the sky; mirrored in the reflection.
void Weather_RenderSkyOverlay(bool mirrored);
// Rain and snow of the weather, after the grass.
void Weather_RenderPrecipitation();
// The weather's step of each hunt frame.
void Weather_Update();
