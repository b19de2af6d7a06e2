// The in-hunt interface's controls (made again whenever the control registry
// was emptied), the cell honeycomb, the photo sounds, and the entry points
// that set the interface up for a hunt.
#include <algorithm>

#include "Core/AppCore.h"
#include "Core/Color.h"
#include "Core/LocalizationManager.h"
#include "Core/SoundManager.h"
#include "Core/TextureManager.h"
#include "Game/CharactersManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/ProfileManager.h"
#include "Port/App/GameTable.h"

namespace {

// The resource popup uses this same group: it hands SetActiveGroup the group together with a
// GameGUIState value. The masks passed to Add are sets of such state bits, so one control can
// belong to several states at once.
constexpr int kGroup = 8;
constexpr float kTabletScale = 0.75f;
const color::rgba<unsigned char> kHudTint{255, 255, 255, 128};

// One control of group 8; a null size takes the sprite's.
int Add(int& index, int mask, int kind, Math::Vector2 position, const Math::Vector2* size, int alignment,
        const char* sprite, const char* altSprite, int drawOrder, const char* textKey = nullptr,
        const char* font = nullptr, Math::Vector2 textOffset = {0, 0}) {
  // Without a textKey both the text and its offset go in as null, so a textOffset given alone has
  // no effect.
  const char* text = textKey ? LocalizationManager::GetInstance().get(textKey) : nullptr;
  GUIControlManager::GetInstance()->AddControl(index, kGroup, mask, kind, &position, size, alignment, sprite,
                                               altSprite, text, font, textKey ? &textOffset : nullptr, drawOrder);
  return index;
}

// A thumb button: the HUD tint, and on tablets the smaller scale.
void Thumb(int index) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetColor(index, kHudTint);
  if (DeviceIsTablet) controls->SetScale(index, kTabletScale);
}

// Visible and enabled are separate settings of a control, so both have to be cleared to take a
// button out of play.
void HideAndDisable(int index) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetVisible(index, false);
  controls->SetEnabled(index, false);
}

}  // namespace

// Positions are worked out from the virtual screen with y growing upwards, so h is the top edge.
// The Hunt state set here is a starting value that OnNewGame replaces according to the kind of
// game.
void GameGUI::Init() {
  ResetTimers();
  Game::GetInstance()->guiState = 0;  // the weapon-ready fade
  m_event = GameGUIState_Hunt;
  TextureManager::GetInstance()->AddTexture("photoframe.tga", 1);

  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float w = VirtualScreenSize.x, h = VirtualScreenSize.y;
  const float cx = w / 2, cy = h / 2;
  const bool tablet = DeviceIsTablet;
  // Picks one of two layouts. Phone positions are mostly measured from the screen's edges, tablet
  // ones from the middle of its height, cy.
  auto at = [tablet](Math::Vector2 phone, Math::Vector2 tab) { return tablet ? tab : phone; };
  constexpr int kButton = GUIControlKind_Button;
  constexpr int kCentre = AlignCenterX | AlignCenterY;

  Add(m_joystick, 0x4025, GUIControlKind_Joystick, at({72, 65}, {50, cy - 47}), nullptr, kCentre,
      "movement_controller", "movement_controller_center", 1000);
  Thumb(m_joystick);

  const Math::Vector2 tabSize{200, 50};
  // The tab has no sprite, so it needs a size of its own. Starting at cx - 100 with a width of
  // 200, it is centred on cx, where RenderMenuCaptions prints its caption.
  Add(m_menuTab, 0x4825, kButton, {cx - 100, h - 40}, &tabSize, AlignLeft, nullptr, nullptr, 1000);

  Add(m_fireButton, 0x801, kButton, {cx, 0}, nullptr, AlignCenterX, "game_fire", "game_fire", 1000);
  HideAndDisable(m_fireButton);

  const Math::Vector2 altFireSize{80, 80};
  // On phones this is the binoculars' spot too, {31, h - 106}, and both masks hold bit 0x1. Hiding
  // and disabling this button at the start keeps the two from competing for the same touches.
  Add(m_altFireButton, 0x801, kButton, at({31, h - 106}, {44, cy + 19}), &altFireSize, kCentre,
      "game_alternative_fire", "game_alternative_fire", 1000);
  HideAndDisable(m_altFireButton);
  Thumb(m_altFireButton);

  const Math::Vector2 mapSize = tablet ? Math::Vector2{80, 57} : Math::Vector2{96, 76};
  Add(m_mapButton, 0x1, kButton, at({44, h - 38}, {32, cy + 68}), &mapSize, kCentre, nullptr, nullptr, 1000);

  Add(m_binocularsButton, 0x5, kButton, at({31, h - 106}, {22, cy + 25}), nullptr, kCentre, "game_binoculars",
      "game_binoculars", 1000);
  Thumb(m_binocularsButton);
  Add(m_callButton, 0x1, kButton, at({w - 42, h - 40}, {w - 30, cy + 68}), nullptr, kCentre, "game_call",
      "game_call", 1000);
  Thumb(m_callButton);
  // The photo controls carry 0x4000 alone and reuse corners of the hunt layout: zoom in lies
  // exactly where the call button does. That works because their masks share no bit. The weapon
  // button further down has 0x4001 and so belongs to both states.
  Add(m_photoShot, 0x4000, kButton, at({32, h - 108}, {22, cy + 19}), nullptr, kCentre, "game_photomode_shot",
      "game_photomode_shot", 1000);
  Thumb(m_photoShot);
  Add(m_photoZoomIn, 0x4000, kButton, at({w - 42, h - 40}, {w - 30, cy + 68}), nullptr, kCentre,
      "game_photomode_zoom_in", "game_photomode_zoom_in", 1000);
  Thumb(m_photoZoomIn);
  Add(m_photoZoomOut, 0x4000, kButton, at({42, h - 40}, {30, cy + 34}), nullptr, kCentre,
      "game_photomode_zoom_out", "game_photomode_zoom_out", 1000);
  Thumb(m_photoZoomOut);

  // Init may run many times, but the source and its sounds are made once: a negative m_photoSource
  // means they do not exist yet. Without the test each rebuild of the controls would create
  // another source.
  if (m_photoSource < 0) {
    SoundManager* sound = SoundManager::GetInstance();
    m_photoSource = sound->createSource();
    // The order fixes the indices in m_photoSounds: 0 starts the shot, 1 finishes it, 2 is the
    // zoom.
    const char* photoSounds[3] = {"cam_shot_start.wav", "cam_shot_fin.wav", "cam_zoom.wav"};
    for (int i = 0; i < 3; ++i) m_photoSounds[i] = sound->addSound(photoSounds[i], 0, 0, 0);
  }

  Add(m_cameraRollButton, 0x20, kButton, {cx, -8}, nullptr, kCentre, "trophy_info_window", "trophy_info_window", 1000,
      "STR_PHOTOMODE_CAMERA_ROLL", "ofs15", {20, 23});
  controls->SetColor(m_cameraRollButton, kHudTint);
  // Draw order 1020 puts the small icon over the camera roll plate, which is drawn at 1000.
  // ProcessGallery treats a click on either as the same request.
  Add(m_galleryButton, 0x20, kButton, {cx - 55, 17}, nullptr, kCentre, "game_show_gallery", "game_show_gallery", 1020);
  controls->SetColor(m_galleryButton, kHudTint);
  controls->SetScale(m_galleryButton, 0.6f);
  Add(m_galleryBackground, 0x8000, kButton, {cx, cy}, &mapSize, kCentre, "game_gallery_background",
      "game_gallery_background", -1000);
  // Taking the larger ratio makes a 512 by 384 picture cover the screen in both directions. On a
  // 640 by 360 screen the ratios are 0.94 and 1.25; 1.25 gives 640 by 480, and the extra height
  // falls outside.
  controls->SetScale(m_galleryBackground, std::max(h / 384, w / 512));

  Add(m_weaponButton, 0x4001, kButton, at({w - 32, h - 108}, {w - 22, cy + 19}), nullptr, kCentre,
      "game_weapon_button_1", "game_weapon_button_1", 1000);
  Thumb(m_weaponButton);

  const Math::Vector2 entrySize{54, 57};
  Add(m_menuEscape, 0x42, kButton, {cx, h - 47}, &entrySize, kCentre, nullptr, nullptr, 1000);
  Add(m_menuRestart, 0x42, kButton, {cx - 55, h - 16}, &entrySize, kCentre, nullptr, nullptr, 1000);
  Add(m_menuOptions, 0x42, kButton, {cx + 55, h - 16}, &entrySize, kCentre, nullptr, nullptr, 1000);
  Add(m_menuSpare, 0x42, kButton, {cx + 165, h - 16}, &entrySize, kCentre, nullptr, nullptr, 1000);
  // A click below the menu closes it. The area stops at h - 80, clear of the lowest entry: that
  // one is centred on h - 47 and 57 high, so it ends at h - 75.5.
  const Math::Vector2 outsideSize{w, h - 80};
  Add(m_menuOutside, 0x42, kButton, {0, 0}, &outsideSize, AlignLeft, nullptr, nullptr, 1000);

  // One row for each answer button: index points to the member that receives the control's number,
  // and dx and dy count from the screen's centre.
  struct Small {
    int* index;
    const char* sprite;
    const char* text;
    int mask;
    float dx, dy;
  };
  const Small smalls[] = {
      {&m_deleteTrophyYes, "button_small_01", "STR_DELETE_TROPHY_YES", 0x1000, -64, -76},
      {&m_deleteTrophyNo, "button_small_02", "STR_DELETE_TROPHY_NO", 0x1000, 64, -76},
      {&m_restartYes, "button_small_01", "STR_RESTART_YES", 0x400, -64, -96},
      {&m_restartNo, "button_small_02", "STR_RESTART_NO", 0x400, 64, -96},
      {&m_statsContinue, "button_small_01", "STR_STATISTICS_CONTINUE", 0x200, -68, -96},
      {&m_statsPlayAgain, "button_small_02", "STR_STATISTICS_PLAY_AGAIN", 0x200, 68, -96},
      {&m_statsContinueOnly, "button_small_01", "STR_STATISTICS_CONTINUE", 0x200, 0, -96},
  };
  for (const Small& s : smalls) {
    // Order 2010 lies above the statistics window, drawn at 2000. The three statistics buttons
    // share mask 0x200, so the state alone cannot choose between them; PrepareStatisticsButtons
    // does that.
    Add(*s.index, s.mask, kButton, {cx + s.dx, cy + s.dy}, nullptr, AlignCenterX, s.sprite, nullptr, 2010, s.text,
        "lith18", {0, 9});
  }

  CreateRelocationControls();
  CreateResupplyButton();

  // Offsets of the honeycomb cells from the centre. Cells of a row are 80 apart and rows 68 apart,
  // with every second row shifted by about half a cell: -38, 42, 122 at height 46, then -159, -79,
  // 1, 81 at height -22.
  const float cells[kCellCount][2] = {{42, 46},  {81, -22}, {1, -22},  {-38, 46},  {42, -90},
                                      {-38, -90}, {-79, -22}, {122, 46}, {122, -90}, {-159, -22}};
  for (int i = 0; i < kCellCount; ++i) m_cellPositions[i] = {cx + cells[i][0], cy + cells[i][1]};
  const Math::Vector2 cellSize{77, 66};
  // Touch areas of 77 by 66 are a little smaller than the 80 by 68 grid, so neighbours do not
  // overlap. Weapon and call cells use the same positions and are told apart by masks 0x8 and
  // 0x10. Neither count may exceed kCellCount, since positions are filled only that far.
  for (int i = 0; i < kWeaponCells; ++i) {
    Add(m_weaponCells[i], 0x8, kButton, {m_cellPositions[i].x, m_cellPositions[i].y + 10}, &cellSize, AlignLeft,
        nullptr, nullptr, 1000);
  }
  for (int i = 0; i < kCallCells; ++i) {
    Add(m_callCells[i], 0x10, kButton, {m_cellPositions[i].x, m_cellPositions[i].y + 10}, &cellSize, AlignLeft,
        nullptr, nullptr, 1000);
  }

  Add(m_trophyLockButton, 0x20, kButton, {w - 31, h - 31}, nullptr, kCentre, "button_game_trophy_unlock",
      "button_game_trophy_lock", 1000);
  controls->SetColor(m_trophyLockButton, kHudTint);
  Add(m_deleteTrophyButton, 0x20, kButton, {w - 31, h - 90}, nullptr, kCentre, "button_game_delete_trophy",
      "button_game_delete_trophy", 1000);
  controls->SetColor(m_deleteTrophyButton, kHudTint);
  if (tablet) {
    controls->SetScale(m_trophyLockButton, kTabletScale);
    controls->SetScale(m_deleteTrophyButton, kTabletScale);
  }
}

void GameGUI::OnNewGame() {
  // Game 1 starts with a single resupply whatever the profile holds; otherwise the player's own
  // stock is used.
  m_resupplies = Port::GetCurrentGame() == 1 ? 1 : ProfileManager::GetInstance()->playerProfile.resupplies;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetEnabled(m_mapButton, true);
  const Player* hunter = Game::GetInstance()->player;
  // The trophy room is tested first, so it wins even if g_survivalMode is set. With no player yet,
  // the choice falls to the survival flag.
  if (hunter && hunter->trophyRoom) {
    m_event = GameGUIState_TrophyRoom;
  } else if (g_survivalMode) {
    m_event = GameGUIState_Survival;
  } else {
    m_event = GameGUIState_Hunt;
  }
  // Survival leaves the joystick as it was; the other two states switch it on.
  if (m_event != GameGUIState_Survival) {
    controls->SetVisible(m_joystick, true);
    controls->SetEnabled(m_joystick, true);
  }
  m_menuSlide = m_weaponCellsFade = m_callCellsFade = 0;
  m_resupplySlide = 0;
  m_menuTimer = 0;
}

// Called for the Continue button. The report is made before the transition starts, while the
// finished hunt is still in place. Survival leaves by target 2, as the trophy room's exit does,
// and a hunt by 3, as an observer's exit does.
void GameGUI::LeaveStatistics() {
  Game::GetInstance()->ReportStatistics();
  const U8 black[3] = {0, 0, 0};
  GUIControlManager::GetInstance()->StartTransition(g_survivalMode ? 2 : 3, 0.12f, 0.12f, black, nullptr);
}
