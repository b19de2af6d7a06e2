#pragma once
// The in-hunt interface: the thumb controls of a hunt, the game menu over it,
// the statistics and question windows, the trophy room's and the photo
// camera's controls. Its state word decides which of the controls (all in
// control group 8) are drawn and take touches; the input mapping leaves its
// requests in the object and Process consumes them once a frame.

#include <cstdint>

#include "Core/Math.h"

class BasePopup;

enum GameGUIState : int {
  GameGUIState_Hunt = 0x1,
  GameGUIState_GameMenu = 0x2,
  GameGUIState_HuntOther = 0x4,  // the binoculars are up
  GameGUIState_Flag8 = 0x8,      // added: the weapon cells are open
  GameGUIState_SecondSlotTarget = 0x10,  // added: the call cells are open
  GameGUIState_TrophyRoom = 0x20,
  GameGUIState_TrophyRoomMenu = 0x40,
  GameGUIState_Death = 0x100,
  GameGUIState_Statistics = 0x200,
  GameGUIState_RestartQuestion = 0x400,
  GameGUIState_Survival = 0x800,
  GameGUIState_DeleteQuestion = 0x1000,
  GameGUIState_PhotoCamera = 0x4000,
  GameGUIState_Gallery = 0x8000,
  GameGUIState_ReviveOffer = 0x100000,
  GameGUIState_ResourceOffer = 0x200000,
};

class GameGUI {
 public:
  static constexpr int kCellCount = 10;
  static constexpr int kWeaponCells = 8;
  static constexpr int kCallCells = 10;
  // Seconds a press on the weapon or call button must last to open its cells,
  // and how long cells opened that way stay without a choice.
  static constexpr float kHoldTime = 0.33f;
  static constexpr float kCellsTimeout = 5.0f;

  static GameGUI* GetInstance();

  // Creates every control of the interface once, the cell positions, the
  // photo sounds and the photo frame texture.
  void Init();
  // The per-frame step during a hunt.
  void Process();
  // Opens the game menu and pauses, unless a window of its own holds the
  // interface, the hunter is dead or an exit runs.
  void OnPause();
  // A dead hunter is back in the hunt.
  void OnRevive();
  void ToggleMap();
  // The buttons of a new hunt; trophyRoom selects the trophy room's set.
  void PrepareHuntControls(bool trophyRoom);
  void ResetTimers();
  void SetHuntState();
  void Release();
  // The start of every hunt: the play state and the map button.
  void OnNewGame();
  // The statistics screen's continue: back to a menu.
  void LeaveStatistics();

  // The relocation's and the resupply's controls and frame steps.
  void CreateRelocationControls();
  void CreateResupplyButton();
  void ProcessResupply();
  void ProcessRelocation();
  // The exit countdown, the revive offer and the relocation cooldown.
  void ProcessExit();
  // The game menu's entries, the questions and the statistics buttons.
  void ProcessMenuEntries();
  // The trophy room's gallery, and its delete and lock buttons.
  void ProcessGallery();
  void ProcessTrophyButtons();
  void PrepareStatisticsButtons();
  // The game menu's captions at the eased slide s (0..1), and the
  // statistics window while the state word has Statistics; drawn by the HUD.
  void RenderMenuCaptions(float s);
  void RenderStatistics();

  // A relocation to the target picked on the map; false when a script
  // refused it.
  bool Relocate();
  // A supply drop beside the hunter; add grants one resupply first.
  void Resupply(bool add);

  // Moves the thumb controls and the cells for the safe-area insets (left
  // and right, interface units) and the left-handed layout.
  void PlaceThumbControls(float left, float right, bool lefty);
  // The fire controls by the firing method and the eased weapon-ready fade.
  void PlaceFireControls(int firingMethod, float left, float right, bool lefty, bool ready);

  // "photoframe.tga" over the whole screen, blended by its alpha; the GL
  // state it changes is put back. Nothing when the texture is not loaded.
  void RenderScreenOverlay();
  // "vignette_screen.tga" over the whole screen with the current blend
  // function; the same restoring and the same missing texture.
  void RenderVignette();

  // The HUD of a hunt frame: texts, cells, sights, the map, the health bar,
  // the ammo count, the countdown, the trophy notice and the controls.
  // Nothing outside the hunt stage.
  void Render();
  // The map of the hunting area with the hunter, the creatures the radar
  // shows, the supply bag and the relocation target.
  void RenderMap();
  // Where a world point (x, z) lies on the map square.
  static Math::Vector2 MapPoint(float worldX, float worldZ);
  // The controls of the thumb buttons and the trophy room's buttons, the
  // ones the desktop hides while drawing: fills list with them, returns 14.
  static constexpr int kTouchButtonCount = 14;
  int GetTouchButtonList(int (&list)[kTouchButtonCount]) const;

  // TrophyRoom in the trophy room, else Survival in a Survive hunt, else Hunt.
  static int PlayState();
  // The two settings the interface reads: "lefty_mode" and "firing_method"
  // (0, 1 or 2; 1 when missing or of an unusable type).
  static bool LeftyMode();
  static int FiringMethod();
  // The interface's own popup, the relocation's request for a destination,
  // is on show.
  bool IsPopupShown() const;

  int m_event = 0;  // the state word: GameGUIState bits

  // Input requests, written by the input mapping and consumed by Process.
  bool m_moveKeys[4] = {};  // forward, back, left and right held
  bool m_jumpRequest = false;  // becomes the hunter's jumpKey
  bool m_fireRequest = false;
  bool m_photoRequest = false;  // take the picture
  bool m_binocularsRequest = false;
  bool m_weaponRequest = false;  // take out / put away
  int m_slotRequest = -1;      // slot key 0..8 for the weapon cells, -1 none
  int m_callSlotRequest = -1;  // slot key while the call cells are open
  bool m_mapRequest = false;
  bool m_resupplyRequest = false;
  bool m_callRequest = false;  // the call key released without opening the call cells
  bool m_callKeyHeld = false;
  bool m_callHoldUsed = false;  // the current hold of the call key opened the call cells
  bool m_galleryRequest = false;
  bool m_lockRequest = false;
  bool m_deleteRequest = false;
  int m_wheelSteps = 0;  // mouse-wheel steps of the photo zoom since the last frame
  bool m_galleryClosed = false;  // set when the photo gallery has closed

  // Control indices, -1 until Init.
  int m_joystick = -1;
  int m_mapButton = -1;
  int m_menuEscape = -1;
  int m_menuRestart = -1;
  int m_menuOptions = -1;
  int m_menuSpare = -1;
  int m_resupplyButton = -1;
  int m_menuOutside = -1;
  int m_restartYes = -1;
  int m_restartNo = -1;
  int m_statsContinue = -1;
  int m_statsPlayAgain = -1;
  int m_statsContinueOnly = -1;
  int m_relocationArea = -1;
  int m_relocateButton = -1;
  int m_fireButton = -1;
  int m_altFireButton = -1;
  int m_binocularsButton = -1;
  int m_callButton = -1;
  int m_weaponButton = -1;
  int m_menuTab = -1;
  int m_photoZoomIn = -1;
  int m_photoZoomOut = -1;
  int m_photoShot = -1;
  int m_cameraRollButton = -1;
  int m_galleryButton = -1;
  int m_galleryBackground = -1;
  int m_deleteTrophyButton = -1;
  int m_trophyLockButton = -1;
  int m_deleteTrophyYes = -1;
  int m_deleteTrophyNo = -1;
  Math::Vector2 m_cellPositions[kCellCount]{};
  int m_callCells[kCallCells] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int m_weaponCells[kWeaponCells] = {-1, -1, -1, -1, -1, -1, -1, -1};

  int m_photoSource = -1;
  int m_photoSounds[3] = {-1, -1, -1};  // shutter start, shutter end, zoom
  int m_photoShotPending = 0;

  float m_weaponHoldTime = 0;
  float m_callHoldTime = 0;
  float m_weaponCellsFade = 0;
  float m_callCellsFade = 0;
  float m_menuSlide = 0;
  float m_resupplyNoticeTime = 0;
  float m_resupplySlide = 0;
  float m_menuTimer = 0;  // seconds before open cells close by themselves
  int m_resupplies = 0;
  bool m_cameraInHand = false;
  bool m_cameraRaised = false;
  BasePopup* m_destinationPopup = nullptr;

  // The evacuation that is ending has reported and saved the hunt's results.
  bool m_exitReported = false;

  // The control mask handed with group 8 to the touch controls each frame.
  int m_controlMask = 512;
};
