// The in-hunt interface's frame: it places the thumb controls, reads their
// taps and holds and the requests of the input mapping, and turns them into
// the hunter's, the creatures manager's and the game's actions.
#include "Game/Menu/GameGUI.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/AppCore.h"
#include "Core/Color.h"
#include "Core/PlatformUtils.h"
#include "Core/SettingsManager.h"
#include "Core/SoundManager.h"
#include "Game/CharactersManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/BasePopup.h"
#include "Game/Menu/GetResourceInGamePopup.h"
#include "Game/Menu/Menu.h"
#include "Game/Render.h"
#include "Port/Hud/HudElements.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Utils/AnalyticsManager.h"

namespace {

// The bits of m_event that stand for open cells: Flag8 for the weapon cells, SecondSlotTarget for
// the call cells. Clearing both closes whichever is open.
constexpr int kCellBits = GameGUIState_Flag8 | GameGUIState_SecondSlotTarget;
constexpr int kPhotoCameraType = 34;
using Math::kPi;
constexpr float kPhotoVolume = 0.25f;
constexpr float kCellWidth = 77;

void Gameplay(const char* label) {
  AnalyticsManager::GetInstance()->LogEvent("service_google_analytics", "Gameplay", "Assets", label);
}

// Moves value towards target by step without passing it.
float Approach(float value, float target, float step) {
  // A value already at the target takes the second branch and stays there, so it does not swing
  // around it.
  return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

void ShowAndEnable(int index, bool on) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetVisible(index, on);
  controls->SetEnabled(index, on);
}

}  // namespace

GameGUI* GameGUI::GetInstance() {
  static GameGUI* instance = new GameGUI();  // lives until the program ends
  return instance;
}

// The state to return to when a temporary one, such as binoculars or open cells, ends. The trophy
// room goes before survival mode, and without a hunter only the mode decides.
int GameGUI::PlayState() {
  const Player* hunter = Game::GetInstance()->player;
  if (hunter && hunter->trophyRoom) return GameGUIState_TrophyRoom;
  return g_survivalMode ? GameGUIState_Survival : GameGUIState_Hunt;
}

bool GameGUI::LeftyMode() { return SettingsManager::GetInstance().GetBool("lefty_mode", false); }

int GameGUI::FiringMethod() {
  // An integer or a boolean reads as its number; a missing setting or one
  // of another type is the default.
  const SettingsManager& settings = SettingsManager::GetInstance();
  SettingType type;
  if (!settings.GetType("firing_method", &type)) return 1;
  if (type != SETTING_BOOLEAN && type != SETTING_INT32 && type != SETTING_UINT32) return 1;
  return settings.GetInt("firing_method", 1);
}

bool GameGUI::IsPopupShown() const { return m_destinationPopup != nullptr && m_destinationPopup->shown; }

void GameGUI::ResetTimers() {
  m_weaponCellsFade = m_callCellsFade = m_menuSlide = 0;
  m_resupplySlide = 0;
  m_menuTimer = 0;
}

void GameGUI::SetHuntState() { m_event = GameGUIState_Hunt; }

void GameGUI::Release() {
  SoundManager* sound = SoundManager::GetInstance();
  if (m_photoSource >= 0) sound->releaseSource(m_photoSource);
  // Ids are reset to -1 once released, so a second Release does nothing.
  m_photoSource = -1;
  for (int& id : m_photoSounds) {
    if (id >= 0) sound->releaseSound(id);
    id = -1;
  }
}

void GameGUI::OnPause() {
  Game* game = Game::GetInstance();
  if (game->currentStage != kGameStageGame) return;
  // These screens keep their state; a pause does not replace them with the game menu.
  if (m_event == GameGUIState_DeleteQuestion || m_event == GameGUIState_Gallery ||
      m_event == GameGUIState_Statistics || m_event == GameGUIState_RestartQuestion) {
    return;
  }
  // The in-hunt resource popup hides (not while it waits for a video).
  if (GetResourceInGamePopup* offer = Menu::GetInstance()->resourcePopup) {
    if (offer->shown) offer->SetShown(false);
  } else {
    Menu::GetInstance()->popup96Shown = false;
  }
  if (IsPopupShown()) m_destinationPopup->Hide();
  const Player* hunter = game->player;
  // Tested after the popups were hidden: they close even when the hunter is dead or leaving, but
  // then the game is not paused and no menu opens.
  if (hunter == nullptr || hunter->health <= 0 || hunter->exitState != 0) return;
  g_gamePaused = true;
  m_event = hunter->trophyRoom ? GameGUIState_TrophyRoomMenu : GameGUIState_GameMenu;
}

void GameGUI::OnRevive() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  ShowAndEnable(m_joystick, true);
  controls->SetEnabled(m_mapButton, true);
  m_event = GameGUIState_Hunt;
}

void GameGUI::ToggleMap() {
  Game* game = Game::GetInstance();
  Player* hunter = game->player;
  if (hunter == nullptr) return;
  hunter->mapOpen = hunter->mapOpen ? 0 : 1;
  if (hunter->mapOpen) {
    ++game->m_statistics.m_relocates;
    // Each opening starts without a relocation target, so a place chosen on an earlier map is not
    // carried over.
    game->m_relocatePos[0] = game->m_relocatePos[2] = 0;
    game->relocateTargetSet = false;
  } else if (IsPopupShown()) {
    m_destinationPopup->Hide();
  }
  m_event &= ~kCellBits;
  if (WeaponSlot* slot = CharactersManager::GetInstance()->GetCurrentWeaponSlot()) {
    // Opening or closing the map puts the weapon away. Action 5 asks for that, and it is skipped
    // when the weapon is already away (state 0) or on its way (state 5).
    if (slot->state != 0 && slot->state != 5) slot->action = 5;
  }
}

void GameGUI::PrepareHuntControls(bool trophyRoom) {
  ResetTimers();
  GUIControlManager* controls = GUIControlManager::GetInstance();
  if (trophyRoom) {
    // The trophy room needs only the single continue button, so the hunt's own controls are left
    // as they are.
    ShowAndEnable(m_statsContinueOnly, true);
    ShowAndEnable(m_statsContinue, false);
    ShowAndEnable(m_statsPlayAgain, false);
    return;
  }
  ShowAndEnable(m_weaponButton, true);
  const Player* hunter = Game::GetInstance()->player;
  ShowAndEnable(m_callButton, !(hunter && hunter->observer));
  CharactersManager* cm = CharactersManager::GetInstance();
  // Cells past the end of the list are disabled: with three licensed species, cells 0 to 2 can be
  // used.
  for (int i = 0; i < kCallCells; ++i) controls->SetEnabled(m_callCells[i], i < cm->m_licensedSpeciesCount);
  for (int i = 0; i < kWeaponCells; ++i) controls->SetEnabled(m_weaponCells[i], i < cm->m_playerWeaponsCount);
  if (cm->m_currentWeapon >= 0 && cm->m_currentWeapon < 8) {
    char name[32];
    // Slots count from 0 and pictures from 1, so slot 0 uses game_weapon_button_1. Without a valid
    // slot the button keeps its picture.
    std::snprintf(name, sizeof name, "game_weapon_button_%d", cm->m_currentWeapon + 1);
    controls->SetSprites(m_weaponButton, name, name);
  }
}

void GameGUI::PlaceThumbControls(float left, float right, bool lefty) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float w = VirtualScreenSize.x, h = VirtualScreenSize.y, cy = h / 2;
  const bool tablet = DeviceIsTablet;
  // x from the left edge (fromLeft) or from the right edge; mirrored in the
  // left-handed layout.
  auto fromLeft = [&](float d) { return lefty ? w - d - right : left + d; };
  auto fromRight = [&](float d) { return lefty ? left + d : w - d - right; };
  struct Place {
    int index;
    bool leftSide;
    float phoneX, phoneY, tabletX, tabletY;
  };
  // The x values are distances from the side named by leftSide, not screen positions. The phone or
  // tablet pair is picked below, and the two lambdas add the inset and the mirroring.
  const Place places[] = {
      {m_joystick, true, 72, cy - 65, 50, cy - 65},      {m_callButton, false, 42, h - 40, 30, cy + 68},
      {m_weaponButton, false, 32, h - 108, 22, cy + 19}, {m_mapButton, true, 44, h - 38, 32, cy + 68},
      {m_photoShot, true, 32, h - 108, 22, cy + 19},     {m_photoZoomIn, false, 42, h - 40, 30, cy + 68},
      {m_photoZoomOut, true, 42, h - 40, 30, cy + 68},
  };
  for (const Place& p : places) {
    const float d = tablet ? p.tabletX : p.phoneX;
    controls->SetPosition(p.index, p.leftSide ? fromLeft(d) : fromRight(d), tablet ? p.tabletY : p.phoneY);
  }
  for (int i = 0; i < kCellCount; ++i) {
    const Math::Vector2& c = m_cellPositions[i];
    // Cell positions are absolute, so mirroring must also take off the cell's width: on a screen
    // 480 wide without insets, a cell at 380 moves to 480 - 380 - 77 = 23.
    const float x = lefty ? w - c.x + left - kCellWidth : c.x - right;
    if (i < kWeaponCells) controls->SetPosition(m_weaponCells[i], x, c.y + 10);
    if (i < kCallCells) controls->SetPosition(m_callCells[i], x, c.y + 10);
  }
}

void GameGUI::PlaceFireControls(int firingMethod, float left, float right, bool lefty, bool ready) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float w = VirtualScreenSize.x, h = VirtualScreenSize.y, cy = h / 2;
  const bool tablet = DeviceIsTablet;
  auto fromLeft = [&](float d) { return lefty ? w - d - right : left + d; };
  float m = Game::GetInstance()->guiState;
  // Taken from the raw value, where 0 means that the slide out has ended.
  const bool faded = m <= 0;
  // Eases the slide at both ends: 0.25 becomes about 0.15, 0.5 stays 0.5, and 0 and 1 do not
  // change.
  if (m > 0 && m < 1) m = (1 - std::cos(kPi * m)) / 2;
  if (firingMethod == 1) {
    bool altShown = !m_cameraInHand;
    // While the weapon goes away, ready is already false but the slide is still running; the
    // button then stays visible so that it can be seen leaving. It is hidden once the slide
    // reaches 0.
    if (faded || ready) altShown = altShown && ready;
    ShowAndEnable(m_altFireButton, altShown);
    ShowAndEnable(m_fireButton, false);
    const float span = tablet ? 88 : 124, base = tablet ? 66 : 93;
    const float y = tablet ? cy + 19 : h - 106;
    // The fire button and the binoculars swap places. On a phone the first goes from -93, outside
    // the screen, to 31 as m runs from 0 to 1, and the second goes the other way.
    controls->SetPosition(m_altFireButton, fromLeft(span * m - base), g_survivalMode ? 160 : y);
    controls->SetPosition(m_binocularsButton, fromLeft(span * (1 - m) - base), y);
    return;
  }
  ShowAndEnable(m_altFireButton, false);
  controls->SetPosition(m_binocularsButton, fromLeft(tablet ? 22 : 31),
                        tablet ? cy + (firingMethod == 2 ? 38 : 19) : h - 106);
  if (firingMethod == 2) {
    if (ready && !m_cameraInHand) {
      ShowAndEnable(m_fireButton, true);
    } else if (ready || faded) {
      // With a weapon no longer ready but still fading, neither branch runs, so the button keeps
      // its state while its colour fades.
      ShowAndEnable(m_fireButton, false);
    }
    // The opacity peaks at 127, about half; m = 0.5 gives 63.
    controls->SetColor(m_fireButton, {255, 255, 255, static_cast<unsigned char>(127 * m)});
  } else {
    ShowAndEnable(m_fireButton, false);
  }
}

void GameGUI::Process() {
  Game* game = Game::GetInstance();
  if (game->currentStage != kGameStageGame) return;
  // The options screen opened from the game menu comes back to the hunt.
  Menu::GetInstance()->optionsReturnStage = kGameStageGame;
  Player* hunter = game->player;
  if (hunter == nullptr) return;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  CharactersManager* cm = CharactersManager::GetInstance();
  SoundManager* sound = SoundManager::GetInstance();
  const float dt = g_frameTime;

  // The third and fourth safe-area values are the left and right insets.
  float first = 0, second = 0, insetLeft = 0, insetRight = 0;
  PlatformUtils::GetInstance()->GetSafeAreaInsets(&first, &second, &insetLeft, &insetRight);
  const bool lefty = LeftyMode();
  // The controls get the state as it stands before this frame's input, so a change made further
  // down reaches them on the next call.
  controls->SetActiveGroup(8, m_event);
  PlaceThumbControls(insetLeft, insetRight, lefty);

  // The call button flashes red while a hit fades.
  const float flash = game->hitFlash;
  // Goes through int because converting a float outside 0 to 255 straight to unsigned char is
  // undefined.
  const auto channel = [](float v) { return static_cast<unsigned char>(static_cast<int>(v)); };
  // At a full flash of 1 the colour is 255, 127, 127 and opaque; at 0 it is white at opacity 127.
  controls->SetColor(m_callButton, {255, channel(255 - 128 * flash), channel(255 - 128 * flash),
                                    channel(127 + 128 * flash)});
  game->hitFlash = std::max(0.0f, flash - 2 * g_gameTimeStep);

  const bool ready = cm->IsWeaponReady();
  // Has to move before PlaceFireControls, which reads it to place and fade the buttons.
  game->guiState = Approach(game->guiState, ready ? 1.0f : 0.0f, 4 * g_gameTimeStep);
  const int firingMethod = FiringMethod();
  PlaceFireControls(firingMethod, insetLeft, insetRight, lefty, ready);

  ProcessExit();

  // Binoculars.
  if (controls->IsClicked(m_binocularsButton) || m_binocularsRequest) {
    m_binocularsRequest = false;
    if (!hunter->binoculars) {
      // Raising the binoculars needs the hunter above water and the script's consent. Lowering
      // them only informs the script, whose answer is ignored.
      if (!hunter->underwater && ScriptHooks::OnEquipment("binoculars", true)) {
        hunter->binoculars = 1;
        ++game->m_statistics.m_binocularsUsed;
      }
    } else {
      ScriptHooks::OnEquipment("binoculars", false);
      hunter->binoculars = 0;
    }
    Gameplay(hunter->binoculars ? "Binoculars ON" : "Binoculars OFF");
    m_event &= ~kCellBits;
  }
  // These two lines keep the state in step with the hunter's flag, wherever it was changed. Only
  // the plain hunt state switches over, so menus are not disturbed.
  if (hunter->binoculars && m_event == GameGUIState_Hunt) m_event = GameGUIState_HuntOther;
  if (!hunter->binoculars && m_event == GameGUIState_HuntOther) m_event = PlayState();

  // Map.
  if ((controls->IsClicked(m_mapButton) || m_mapRequest) && !hunter->scoped) {
    // The script is told the state being asked for, and the map stays as it is if it refuses.
    if (ScriptHooks::OnEquipment("map", !hunter->mapOpen)) ToggleMap();
  }
  // Cleared even when the request was refused or the hunter was looking through the scope, so that
  // it does not open the map later.
  m_mapRequest = false;

  // Fire: the weapon's own cooldown limits the rate.
  if (controls->IsPressed(m_fireButton) || controls->IsPressed(m_altFireButton) || m_fireRequest) {
    m_fireRequest = false;
    cm->FireWeapon();
  }

  // A short tap on free screen jumps, or with firing method 0 fires.
  const bool jump = m_jumpRequest;
  m_jumpRequest = false;
  if (!controls->WasTapped()) {
    // Without a tap the key is rewritten on each pass, so it drops back as soon as no request is
    // waiting.
    hunter->jumpKey = jump && !g_gamePaused;
  } else if (g_gamePaused) {
    hunter->jumpKey = 0;
  } else if (firingMethod == 0 && !jump && ready) {
    // A jump request in the same frame wins over firing, and a weapon that is not ready turns the
    // tap into a jump.
    cm->FireWeapon();
  } else {
    hunter->jumpKey = 1;
  }

  // A hold on the weapon button opens the weapon cells.
  if (controls->IsPressed(m_weaponButton)) {
    m_weaponHoldTime += dt;
    if (m_weaponHoldTime > kHoldTime) {
      controls->ReleaseControlTouch(m_weaponButton);
      // One bit is set as the other is cleared, so the weapon cells and the call cells are not
      // open together.
      m_event = (m_event & ~GameGUIState_SecondSlotTarget) | GameGUIState_Flag8;
      hunter->mapOpen = 0;
      m_weaponHoldTime = 0;
      // Needed in this same frame: the check near the end closes open cells whenever the timer is
      // not above 0.
      m_menuTimer = kCellsTimeout;
    }
  } else {
    // Letting go starts the count again, so several short presses do not add up to a hold.
    m_weaponHoldTime = 0;
  }

  // Photo zoom, in steps of 20 degrees between 20 and 80.
  float& photoFov = cm->m_characterInfos[kPhotoCameraType].aimFov;
  auto zoom = [&](float step) {
    // A step that would pass a limit is held there without a sound: from 40 down to 20 it plays,
    // from 20 downwards it does not. photoFov is a reference, so the zoom stays in the camera's
    // character data.
    const float next = photoFov + step;
    if (next < 20) {
      photoFov = 20;
    } else if (next > 80) {
      photoFov = 80;
    } else {
      photoFov = next;
      sound->playSound(m_photoSounds[2], m_photoSource, nullptr, 0, kPhotoVolume);
    }
  };
  if (controls->IsClicked(m_photoZoomIn) || m_wheelSteps > 0) zoom(-20);
  if (controls->IsClicked(m_photoZoomOut) || m_wheelSteps < 0) zoom(20);
  // Only the sign of the wheel counts, so several steps in one frame zoom once.
  m_wheelSteps = 0;

  // The picture: the render pipeline clears its flag once it is taken.
  RenderPipeline* pipeline = RenderPipeline::GetInstance();
  if (m_photoShotPending == 1 && pipeline->screenshotState == 0) {
    sound->playSound(m_photoSounds[1], m_photoSource, nullptr, 0, kPhotoVolume);
    m_photoShotPending = 0;
  }
  if ((controls->IsClicked(m_photoShot) || m_photoRequest) && cm->m_currentWeapon == kPhotoCameraSlot) {
    sound->playSound(m_photoSounds[0], m_photoSource, nullptr, 0, kPhotoVolume);
    pipeline->screenshotState = 1;
    // Marks that a picture was asked for; otherwise the pipeline's 0 could not be told from its
    // idle state, and the second sound would have no trigger.
    m_photoShotPending = 1;
  }
  m_photoRequest = false;

  ProcessGallery();

  // The weapon button takes the weapon out or puts it away.
  if (controls->IsClicked(m_weaponButton) || m_weaponRequest) {
    m_weaponRequest = false;
    m_menuTimer = 0;
    if (m_event & GameGUIState_Flag8) {
      // With the weapon cells open, the button only closes them and the weapon stays as it is.
      m_event &= ~GameGUIState_Flag8;
    } else if (WeaponSlot* slot = cm->GetCurrentWeaponSlot()) {
      if (slot->state == 0) {
        slot->action = 4;
      } else if (slot->state != 5) {
        slot->action = 5;
      }
      hunter->mapOpen = 0;
      m_cameraInHand = cm->m_currentWeapon == kPhotoCameraSlot;
    }
  }
  // Repeated on each pass because the current slot can change without this button, for example
  // through the weapon cells.
  if (cm->m_currentWeapon >= 0 && cm->m_currentWeapon < 8) {
    char name[32];
    std::snprintf(name, sizeof name, "game_weapon_button_%d", cm->m_currentWeapon + 1);
    controls->SetSprites(m_weaponButton, name, name);
  }

  // The weapon cells and the slot keys.
  const int slotKey = m_slotRequest;
  // Taken once, so a slot key pressed for a cell that does not exist is forgotten.
  m_slotRequest = -1;
  for (int i = 0; i < cm->m_playerWeaponsCount && i < kWeaponCells; ++i) {
    const bool byKey = i == slotKey;
    if (!controls->IsClicked(m_weaponCells[i]) && !byKey) continue;
    const int s = cm->m_playerWeapons[i];
    if (s < 0 || s >= 8) break;
    WeaponSlot* inHand = cm->GetCurrentWeaponSlot();
    if (inHand == nullptr) {
      cm->m_currentWeapon = s;
      cm->m_weaponSlots[s].action = 4;
    } else if (s == cm->m_currentWeapon) {
      if (inHand->state == 0) {
        inHand->action = 4;
      } else if (byKey && inHand->state != 5) {
        // Pressing the key of the weapon in hand again puts it away; a tap on its cell leaves it
        // out.
        inHand->action = 5;
      }
    } else if (inHand->state == 0) {
      cm->m_currentWeapon = s;
      cm->m_weaponSlots[s].action = 4;
    } else {
      // Another weapon is still out, so it is put away first and the choice waits in m_nextWeapon.
      // With slot 1 in hand and slot 3 chosen, m_currentWeapon is still 1 here.
      cm->m_nextWeapon = s;
      inHand->action = 5;
    }
    m_menuTimer = 0;
    m_event = PlayState();
    m_cameraInHand = cm->m_currentWeapon == kPhotoCameraSlot;
    break;
  }

  // The camera's sound as it comes up and goes away.
  const int cameraState = cm->m_weaponSlots[kPhotoCameraSlot].state;
  // The state lasts over several frames, so m_cameraRaised makes the sound play once as the camera
  // comes up and once as it goes away.
  if (cameraState == 4 && !m_cameraRaised) {
    m_cameraRaised = true;
    sound->playSound(m_photoSounds[2], m_photoSource, nullptr, 0, kPhotoVolume);
  } else if (cameraState == 5 && m_cameraRaised) {
    m_cameraRaised = false;
    sound->playSound(m_photoSounds[2], m_photoSource, nullptr, 0, kPhotoVolume);
  }

  if (hunter->viewfinder && m_event == GameGUIState_Hunt) m_event = GameGUIState_PhotoCamera;
  if (!hunter->viewfinder && m_event == GameGUIState_PhotoCamera) m_event = PlayState();

  // A hold on the call button or the call key opens the call cells.
  if (!g_survivalMode) {
    const bool keyHold = m_callKeyHeld && !m_callHoldUsed && (m_event & GameGUIState_Hunt);
    if (controls->IsPressed(m_callButton) || keyHold) {
      ++game->m_statistics.m_callsUsed;
      m_callHoldTime += dt;
      if (m_callHoldTime > kHoldTime) {
        controls->ReleaseControlTouch(m_callButton);
        // Marks a held key as used, so that the same hold does not open the cells again after they
        // close. For a touch on the button it stays false.
        m_callHoldUsed = m_callKeyHeld;
        Gameplay("Decoy menu");
        m_event = (m_event & ~GameGUIState_Flag8) | GameGUIState_SecondSlotTarget;
        hunter->mapOpen = 0;
        m_callHoldTime = 0;
        m_menuTimer = kCellsTimeout;
      }
    } else {
      m_callHoldTime = 0;
    }
  }

  if (controls->IsClicked(m_callButton) || m_callRequest) {
    m_callRequest = false;
    // Also ends the timer, so a click closes any open cells before this frame is over.
    m_menuTimer = 0;
    if (!g_survivalMode) {
      if (m_event & GameGUIState_SecondSlotTarget) {
        m_event &= ~GameGUIState_SecondSlotTarget;
      } else {
        // A click with the call cells closed uses the current call; in survival mode it is
        // consumed without effect.
        cm->UseDecoy();
      }
    }
  }

  // The call cells and the slot keys while they are open.
  const int callKey = (m_event & GameGUIState_SecondSlotTarget) ? m_callSlotRequest : -1;
  m_callSlotRequest = -1;
  for (int j = 0; j < cm->m_licensedSpeciesCount && j < kCallCells; ++j) {
    if (!controls->IsClicked(m_callCells[j]) && j != callKey) continue;
    // The call is kept as an offset from the first huntable species, not as a species number: if
    // that first one were 10, species 12 would be stored as 2.
    cm->m_currentCall = cm->m_licensedSpecies[j] - HuntableFirst();
    m_menuTimer = 0;
    m_event = PlayState();
    break;
  }

  if (controls->IsClicked(m_menuTab) && Port::HudShown(Port::HudIndex("menu"))) OnPause();

  ProcessResupply();
  ProcessMenuEntries();
  ProcessRelocation();

  // Open cells close by themselves once the timer has run out.
  if (m_menuTimer > 0) m_menuTimer -= dt;
  // Also runs when the timer was at 0 all along, which is how setting it to 0 above closes the
  // cells.
  if (m_menuTimer <= 0) m_event &= ~kCellBits;

  ProcessTrophyButtons();

  // Tests the bit rather than the whole value, so the map can stay open while other bits are set
  // beside the hunt's.
  if (!(m_event & GameGUIState_Hunt)) hunter->mapOpen = 0;
  if (m_event & (GameGUIState_Statistics | GameGUIState_RestartQuestion)) {
    hunter->binoculars = 0;
    game->trophyNotice = 0;
    PrepareStatisticsButtons();
  }
}
