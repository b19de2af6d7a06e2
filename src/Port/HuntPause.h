#pragma once
// The in-hunt game menu as a pause: opening it stops the game time,
// resuming restores the interface state of the hunt.

namespace Port {

// When the game menu is open: closes it, unpauses and answers true;
// otherwise false and nothing changes.
bool ResumeHunt();

}  // namespace Port
