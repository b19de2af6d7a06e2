#pragma once
// The setup screen: it takes the player's package (or a bundle holding it),
// checks it, unpacks its data and reports the game to start.

#include <string>

struct SDL_Window;

namespace Port {

struct SetupRequest {
  int requestedGame = -1;             // the game the setup is for; -1 for any game
  SDL_Window* parentWindow = nullptr; // the running game's window when adding a game
  std::string intro;                  // a sentence shown at the top of step 1; may be empty
};

// Opens the setup screen in a window of its own and blocks until it closes.
// Returns the game to start (0 or 1), or -1 when none was chosen. Main
// thread; starts and quits the SDL subsystems it needs itself.
int RunSetup(const SetupRequest& request);

}  // namespace Port
