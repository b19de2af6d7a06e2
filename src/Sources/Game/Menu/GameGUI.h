#pragma once
// The in-hunt interface as the world pass sees it.

#include <cstdint>

class GameGUI {
 public:
  static GameGUI* GetInstance();
  // In a hunt: opens the game menu and pauses.
  void OnPause();

  // "photoframe.tga" over the whole screen.
  void RenderScreenOverlay();

  std::uint32_t guiState = 1;  // bit 0: the normal hunt state
};
