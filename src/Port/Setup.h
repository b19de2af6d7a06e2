#pragma once
// The setup screen's entry, as the program entry and the main function call it.

#include <string>

namespace Port {

struct SetupRequest {
  int game = -1;        // the game to preselect, -1 for none
  std::string message;  // a line the screen shows; empty for none
};

// Opens the setup screen; returns the game whose data is now installed
// (0 or 1), or -1 when the user closed it without a playable game.
int RunSetup(const SetupRequest& request);

}  // namespace Port
