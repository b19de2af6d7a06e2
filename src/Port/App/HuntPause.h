#pragma once
// The in-hunt game menu as a pause: opening it stops the game time,
// resuming restores the interface state of the hunt.

namespace Port {

// When the game menu is open: closes it, unpauses and answers true;
// otherwise false and nothing changes.
bool ResumeHunt();
// The hunt's game menu (or the trophy room's) is open.
bool IsGameMenuOpen();
// Opens the game menu and pauses when the hunter can pause; answers
// whether the menu is open.
bool OpenGameMenu();

}  // namespace Port
