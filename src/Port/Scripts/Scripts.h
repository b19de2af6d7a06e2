#pragma once
// The script runtime's start and stop, as the main function calls them.

namespace Scripts {

// Loads and starts this game's script mods (once, before the first frame).
void Start();
// Stops the runtime at exit and undoes the scripts' changes.
void Stop();

}  // namespace Scripts
