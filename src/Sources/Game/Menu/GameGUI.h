#pragma once
// The in-hunt interface: its state, the input requests that the input
// mapping writes and the interface consumes each frame, and the photo frame
// the world pass draws.

#include <cstdint>

enum GameGUIState : int {
  GameGUIState_Hunt = 1,
  GameGUIState_GameMenu = 2,
  GameGUIState_HuntOther = 4,
  GameGUIState_Flag8 = 8,
  GameGUIState_SecondSlotTarget = 16,
  GameGUIState_TrophyRoom = 32,
  GameGUIState_TrophyRoomMenu = 64,
  GameGUIState_Death = 256,
  GameGUIState_Survival = 2048,
  GameGUIState_PhotoCamera = 16384,
};

class GameGUI {
 public:
  static GameGUI* GetInstance();
  // In a hunt: opens the game menu and pauses.
  void OnPause();
  void OnNewGame();
  void OnStartLoading();

  // "photoframe.tga" over the whole screen.
  void RenderScreenOverlay();

  int m_event = 0;  // the state word: GameGUIState bits

  // Input requests.
  std::uint8_t m_moveForward = 0;  // held flags
  std::uint8_t m_moveBack = 0;
  std::uint8_t m_moveLeft = 0;
  std::uint8_t m_moveRight = 0;
  bool m_jumpRequest = false;  // becomes the hunter's jumpKey
  bool m_fireRequest = false;
  bool m_takePictureRequest = false;
  bool m_binocularsRequest = false;
  bool m_weaponRequest = false;  // take out / put away
  int m_slotChoice[2] = {-1, -1};  // weapon slot 0..8; [1] while the state has flag 16
  bool m_mapRequest = false;
  bool m_resupplyRequest = false;
  bool m_callRequest = false;  // raised on release
  bool m_callHeld = false;
  bool m_callChoice = false;  // set while the held call chooses a species
  bool m_photosRequest = false;
  bool m_lockTrophyRequest = false;
  bool m_deleteTrophyRequest = false;
  int m_photoWheel = 0;  // +1 / -1 per wheel step
  bool m_galleryClosed = false;  // set when the photo gallery has closed

  // The compass is drawn in the hunt; on from the game's start.
  bool m_compassShown = true;

  int m_mapControl = -1;  // index of the map control
  bool m_popupShown = false;
};
