#pragma once
// The screen effects and post shaders around the game's frame: the game
// draws into an off-screen framebuffer while they are active, which is then
// drawn to the window through them.

#include <SDL3/SDL.h>

// Before the game's frame: binds the off-screen target when effects are on.
void ScreenEffects_BeginFrame(SDL_Window* window);
// After the game's frame, before the overlay: draws the target to the window.
void ScreenEffects_EndFrame();
