#pragma once
// The tool overlay drawn over the game with Dear ImGui: the mod menu, the
// console, the Mods and Controls windows and the scripts' widgets.

#include <SDL3/SDL.h>

namespace Port {

void InitOverlay(SDL_Window* window, SDL_GLContext context);
// True when the overlay consumed the event; nobody else sees it then.
bool FilterOverlayEvent(const SDL_Event& event);
// One overlay frame over the finished game frame.
void DrawOverlay();
void ShutdownOverlay();
// Pushes an SDL quit event; the frame loop ends on it.
bool RequestQuit();

}  // namespace Port
