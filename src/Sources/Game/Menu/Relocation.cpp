// The three ways out of the hunter's situation: a relocation to a point
// picked on the area map, an evacuation that ends the hunt alive after a
// countdown, and a supply drop of ammunition beside him. Relocations and
// resupplies are counted resources of the first game's profile; the second
// game counts no relocations and gives one resupply a hunt.
#include <algorithm>
#include <cmath>

#include "Core/AppCore.h"
#include "Core/Color.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Game/CharactersManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/AlertPopup.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/GetResourceInGamePopup.h"
#include "Game/Menu/Menu.h"
#include "Game/Menu/MenuTexts.h"
#include "Game/Menu/RevivePopup.h"
#include "Game/ProfileManager.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "Port/Scripts/Overrides.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Utils/AnalyticsEventTracker.h"
#include "Utils/AnalyticsManager.h"

namespace {

constexpr int kGroup = 8;
constexpr int kHuntMask = GameGUIState_Hunt | GameGUIState_Survival;
constexpr float kRelocationFade = 3.7f;
constexpr float kEvacuateDelay = 3.7f;
constexpr float kRelocateDelay = 60;
// Share of the weapon's ammunition for a hunt below which a resupply is offered: with 30 rounds
// the limit is 20.1, so 20 qualify and 21 do not.
constexpr float kResupplyThreshold = 0.67f;
const color::rgba<unsigned char> kYellow{255, 224, 32, 176};
const color::rgba<unsigned char> kCoolingGrey{176, 176, 176, 192};
const color::rgba<unsigned char> kNoAmmoRed{255, 0, 0, 176};
const color::rgba<unsigned char> kNoticeYellow{255, 224, 32, 255};
const color::rgba<unsigned char> kWhite{255, 255, 255, 255};

bool FirstGame() { return Port::GetCurrentGame() == 0; }

// An evacuation or a relocation is under way.
bool ExitRuns(const Player* hunter) { return hunter->exitTimer > 0 && hunter->exitState != 0; }

void Print(float x, float y, float scale, const color::rgba<unsigned char>& colour, const char* text, int layer) {
  FontManager::GetInstance()->PrintText(x, y, scale, colour, text, 2, "ccra14", layer);
}

}  // namespace

void GameGUI::CreateRelocationControls() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float w = VirtualScreenSize.x, h = VirtualScreenSize.y;
  // A registry emptied and filled again leaves the old popup hidden; a
  // rebuild of the menus has deleted it with the rest of their list.
  const std::vector<RenderableObject*>& objects = Menu::GetInstance()->renderableObjects;
  // The list is searched before the shown flag is read, because the pointer may refer to a deleted
  // popup; until it is found there, only its address may be used.
  if (m_destinationPopup != nullptr && std::find(objects.begin(), objects.end(), m_destinationPopup) != objects.end() &&
      m_destinationPopup->shown)
    m_destinationPopup->Hide();
  m_destinationPopup = AlertPopup::Create("", Localize_Text("STR_SPECIFY_DESTINATION_POSITION"), 1.0f);
  Menu::GetInstance()->AddRenderableObject(m_destinationPopup);

  // The side of 256 is tied to ProcessRelocation, where one unit is four cells and the whole area
  // 1024.
  const Math::Vector2 areaAt{w / 2 - 128, h / 2 - 124}, areaSize{256, 256};
  controls->AddControl(m_relocationArea, kGroup, 0x801, GUIControlKind_Button, &areaAt, &areaSize, AlignLeft, nullptr,
                       nullptr, nullptr, nullptr, nullptr, 1000);
  controls->SetEnabled(m_relocationArea, false);

  const Math::Vector2 buttonAt{w / 2 - 71.5f, h / 2 - 159.5f}, textOffset{48, 4};
  controls->AddControl(m_relocateButton, kGroup, 0x801, GUIControlKind_Button, &buttonAt, nullptr, AlignLeft,
                       "button_game_relocate", nullptr, Localize_Text("STR_RELOCATE"), "ofs15", &textOffset, 1000);
  controls->SetColor(m_relocateButton, kYellow);
  controls->SetTextScale(m_relocateButton, 1.2f);
  controls->SetEnabled(m_relocateButton, false);
}

void GameGUI::CreateResupplyButton() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const Math::Vector2 at{VirtualScreenSize.x / 2, 0}, textOffset{14, 5};
  controls->AddControl(m_resupplyButton, kGroup, 0x801, GUIControlKind_Button, &at, nullptr, AlignCenterX,
                       "game_resuply_button", nullptr, Localize_Text("STR_GAME_RESUPPLY"), "ofs15", &textOffset, 1000);
  controls->SetTextScale(m_resupplyButton, 1.2f);
  controls->SetColor(m_resupplyButton, kWhite);
  controls->SetEnabled(m_resupplyButton, true);
}

// Advances the exit countdown. exitState 0 is no exit, 1 an evacuation and 2 a relocation, and it
// decides what happens when exitTimer reaches 0. The relocation cooldown is counted here too.
// Needs a player.
void GameGUI::ProcessExit() {
  Game* game = Game::GetInstance();
  Player* hunter = game->player;
  const float dt = g_frameTime;
  bool evacuationEnded = false;
  if (hunter->exitState == 0) {
    // Arms the report again for the next exit.
    m_exitReported = false;
  } else {
    RevivePopup* revive = Menu::GetInstance()->revivePopup;
    if (g_playerDead) {
      m_event = GameGUIState_ReviveOffer;
      // An offer that is not on screen ends at once.
      if (revive != nullptr) {
        revive->DismissIfIdle();
      } else {
        g_playerDead = false;
      }
      // If the offer ended just above, the death flag is down and the results replace the offer in
      // this same call.
      if (!g_playerDead) m_event = GameGUIState_Statistics;
      g_gamePaused = true;
      // A death is no successful end: the countdown reports nothing more.
      m_exitReported = true;
    }
    hunter->exitTimer -= dt;
    // An open revive offer holds the end back. The timer meanwhile runs on below 0, so the end can
    // come on the first call after the offer closes.
    const bool reviveIdle = !g_playerDead && !(revive != nullptr && revive->shown);
    if (hunter->exitTimer <= 0 && reviveIdle) {
      if (hunter->exitState == 1) {
        // The results are reported and saved once, whether or not the hunt
        // is paused on the frame the countdown ends.
        if (!m_exitReported) {
          m_exitReported = true;
          game->ReportHuntResults(true, false);
          game->FinishHunt(true);
        }
        m_event = GameGUIState_Statistics;
        g_gamePaused = true;
        evacuationEnded = true;
      } else if (hunter->exitState == 2) {
        // Relocate switched the map button off at departure. The cooldown starts on arrival, not
        // at departure: 60 unless an override changes it.
        GUIControlManager::GetInstance()->SetEnabled(m_mapButton, true);
        game->m_relocateTimer = Overrides::RelocateDelay(kRelocateDelay);
        hunter->PlaceAtRelocationTarget();
      }
    }
  }
  // The cooldown stands still during a pause and stops at 0, the value ProcessRelocation takes for
  // ready.
  if (!evacuationEnded && !g_gamePaused) game->m_relocateTimer = std::max(0.0f, game->m_relocateTimer - dt);
}

// Runs the relocation controls on the open map: it shows the count and the cooldown first, then
// handles input. Pressing the area and clicking the button are alternatives, so one call handles
// just one of them. A click is checked for a target first, then for the remaining count.
void GameGUI::ProcessRelocation() {
  Game* game = Game::GetInstance();
  Player* hunter = game->player;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float w = VirtualScreenSize.x, h = VirtualScreenSize.y;
  const PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
  const bool counted = FirstGame() && !hunter->observer;
  const bool popupShown = m_destinationPopup != nullptr && m_destinationPopup->shown;
  if (!hunter->mapOpen || hunter->underwater) {
    if (popupShown) m_destinationPopup->Hide();
    controls->SetVisible(m_relocateButton, false);
    controls->SetEnabled(m_relocateButton, false);
    controls->SetEnabled(m_relocationArea, false);
  } else {
    if (counted) {
      char count[16];
      std::snprintf(count, sizeof count, "%i", profile.relocates);
      FontManager::GetInstance()->PrintText(w / 2 - 30, h / 2 - 134, 0.7f, kYellow, count, 2, "ccra14", 1010);
    }
    const float cooldown = game->m_relocateTimer;
    controls->SetVisible(m_relocateButton, true);
    controls->SetEnabled(m_relocateButton, cooldown <= 0);
    // The area is disabled while the popup is shown, so that a tap meant for the popup does not
    // pick a point.
    controls->SetEnabled(m_relocationArea, !popupShown);
    if (cooldown > 0) {
      controls->SetColor(m_relocateButton, kCoolingGrey);
      controls->SetText(m_relocateButton, "");
      controls->SetTextScale(m_relocateButton, 1.2f);
      char wait[256];
      // Rounds up, so that a running wait does not read 0 until it is almost over: 12.3 becomes
      // 13.29 and shows 13, 0.5 shows 1. The cast matters, as the formatter reads "%d" as an int.
      FormatText(wait, Localize_Text("STR_GET_RELOCATE_AVAILABLE_TIME"), static_cast<int>(cooldown + 0.99f));
      Print(w / 2 + 14, h / 2 - 144, 1, kCoolingGrey, wait, 1010);
    } else {
      controls->SetColor(m_relocateButton, kYellow);
      controls->SetText(m_relocateButton, Localize_Text("STR_RELOCATE"));
      controls->SetTextScale(m_relocateButton, 1.2f);
    }
  }

  if (controls->IsPressed(m_relocationArea)) {
    // One area unit is four map cells of 256 world units; the target keeps
    // 72 cells from every edge.
    Math::Vector2 uv;
    controls->GetTouchLocalPosition(m_relocationArea, uv);
    // The area's y runs against world x and its x against world z. The middle, 128, gives (1024 -
    // 512) * 256 = 131072 and -131072; y 0 gives 262144, cut to 243712, which is 952 cells.
    game->m_relocatePos[0] = std::clamp((1024 - 4 * uv.y) * 256, 18432.0f, 243712.0f);
    game->m_relocatePos[1] = 0;
    game->m_relocatePos[2] = std::clamp(-4 * uv.x * 256, -243712.0f, -18432.0f);
    game->relocateTargetSet = true;
  } else if (controls->IsClicked(m_relocateButton) && !ExitRuns(hunter)) {
    if (!game->relocateTargetSet) {
      if (m_destinationPopup != nullptr) m_destinationPopup->Show();
    } else if (counted && profile.relocates < 1) {
      if (GetResourceInGamePopup* offer = Menu::GetInstance()->resourcePopup)
        offer->Open(GetResourceInGamePopup::kRelocation);
    } else {
      Relocate();
    }
  }
}

// Starts a relocation; the move itself waits for ProcessExit. False means only that the script
// hook refused: a missing player, a running exit or a missing target returns true with nothing
// started. The remaining count is not tested here but in ProcessRelocation, so another caller must
// see to it.
bool GameGUI::Relocate() {
  Game* game = Game::GetInstance();
  Player* hunter = game->player;
  if (hunter == nullptr || ExitRuns(hunter)) return true;
  if (!game->relocateTargetSet) {
    if (m_destinationPopup != nullptr) m_destinationPopup->Show();
    return true;
  }
  // Asked after the checks and before the first change, so a refusal leaves the target, the count
  // and the statistics as they were.
  if (!ScriptHooks::OnRequest("relocation")) return false;
  ++game->m_statistics.m_relocationsDone;
  g_gamePaused = false;
  hunter->exitState = 2;
  hunter->exitTimer = kRelocationFade;
  m_event = GameGUIState_Hunt;
  game->relocateTargetSet = false;
  if (FirstGame() && !hunter->observer) {
    int& owned = ProfileManager::GetInstance()->playerProfile.relocates;
    owned = std::max(0, owned - 1);
  }
  hunter->mapOpen = 0;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetEnabled(m_mapButton, false);
  const U8 white[3] = {255, 255, 255};
  controls->StartTransition(-1, hunter->exitTimer - 0.1f, 1.0f, white, nullptr);
  AnalyticsEventTracker::GetInstance()->AddResourceSpend("relocations", 1, "gameplay", "relocations");
  return true;
}

// Works out the offer, slides the button in or out, handles a tap or the key, then shows the
// delivery notice. Without a weapon slot it stops after disabling the button, so the slide and the
// notice stand still.
void GameGUI::ProcessResupply() {
  Game* game = Game::GetInstance();
  const Player* hunter = game->player;
  CharactersManager* cm = CharactersManager::GetInstance();
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const float dt = g_frameTime;
  const float w = VirtualScreenSize.x, h = VirtualScreenSize.y;
  const bool keyRequest = m_resupplyRequest;
  // Cleared before any return, so a key request counts for this call alone and cannot trigger a
  // drop later.
  m_resupplyRequest = false;
  const WeaponSlot* slot = cm->GetCurrentWeaponSlot();
  if (slot == nullptr) {
    controls->SetEnabled(m_resupplyButton, false);
    return;
  }
  const bool first = FirstGame();
  const bool out = slot->state != 0 && slot->state != 5;
  const float perHunt = static_cast<float>(cm->m_characterInfos[slot->type].ammo);
  bool offer = out && cm->m_supplyBagAvailable < 0 && cm->m_ship2.state < 0 && cm->m_supplyInProgress == 0 &&
               static_cast<float>(slot->ammo) < perHunt * Overrides::ResupplyThreshold(kResupplyThreshold);
  // The first game keeps the button at a count of 0, since a tap then opens the resource popup;
  // the second game opens none, so its offer ends with the count.
  if (!first) offer = offer && m_resupplies > 0;
  controls->SetEnabled(m_resupplyButton, offer);
  m_resupplySlide = offer ? std::min(1.0f, m_resupplySlide + 2 * dt) : std::max(0.0f, m_resupplySlide - 2 * dt);
  const float x = FiringMethod() == 2 ? 0.75f * w : w / 2;
  // The cosine softens both ends of the slide: 0 gives -64, 0.5 gives -32 and 1 gives 0.
  controls->SetPosition(m_resupplyButton, x, ((1 - std::cos(Math::kPi * m_resupplySlide)) / 2 - 1) * 64);
  controls->SetColor(m_resupplyButton, out && slot->ammo <= 0 ? kNoAmmoRed : kYellow);

  // The click is asked for first and on every call; the key needs the offer and a hunt or survival
  // state, as it bypasses the button.
  const bool asked = controls->IsClicked(m_resupplyButton) || (keyRequest && offer && (m_event & kHuntMask));
  if (asked && !ExitRuns(hunter)) {
    if (m_resupplies <= 0) {
      if (first) {
        if (GetResourceInGamePopup* popup = Menu::GetInstance()->resourcePopup)
          popup->Open(GetResourceInGamePopup::kResupply);
      }
    } else {
      AnalyticsManager::GetInstance()->LogEvent("service_google_analytics", "Gameplay", "Assets", "Resupply use");
      Resupply(false);
    }
  }

  const char* notice = nullptr;
  // A ship on its way holds the notice time at 10, so the countdown of the pick-up notice starts
  // when the bag appears. When it runs out the supply no longer counts as in progress, but a bag
  // still available goes on blocking a new offer.
  if (cm->m_supplyBagAvailable < 0) {
    if (cm->m_ship2.state < 0 || cm->m_supplyInProgress == 0) {
      cm->m_supplyInProgress = 0;
      m_resupplyNoticeTime = -1;
      return;
    }
    m_resupplyNoticeTime = 10;
    notice = "STR_RESUPPLY_ON_THE_WAY";
  } else {
    m_resupplyNoticeTime -= dt;
    if (m_resupplyNoticeTime < 0) {
      cm->m_supplyInProgress = 0;
      m_resupplyNoticeTime = -1;
      return;
    }
    notice = "STR_SHOULD_PICK_UP_RESUPPLY";
  }
  Print(w / 2, h / 2 - 144, 1, kNoticeYellow, Localize_Text(notice), 10010);
}

// Calls in a drop beside the hunter. With add, a unit is granted first, and it stays even if the
// drop is then refused; each refusal returns before a unit is spent.
void GameGUI::Resupply(bool add) {
  Game* game = Game::GetInstance();
  Player* hunter = game->player;
  if (add) ++m_resupplies;
  if (hunter == nullptr || ExitRuns(hunter)) return;
  if (m_resupplies <= 0) {
    m_resupplies = 0;
    return;
  }
  // The hook stands last, so scripts are asked only if the tests before it allow the drop.
  if (hunter->trophyRoom || g_survivalMode || hunter->observer || !ScriptHooks::OnRequest("resupply")) return;
  // One map cell of 256 units away on both axes.
  Math::Vector3 point{hunter->x - 256, hunter->y, hunter->z - 256};
  const Terrain* terrain = Terrain::GetInstance();
  const bool inWater = terrain->GetHeight(point.x, point.z) < terrain->GetWaterLevel(point.x, point.z, 0);
  if (Overrides::ResupplyBlockedInWater(inWater)) {
    Menu::GetInstance()->PushNotification(Localize_Text("STR_NO_RESUPPLY_IN_WATER"));
    return;
  }
  ++game->m_statistics.m_resuppliesDone;
  g_gamePaused = false;
  CharactersManager::GetInstance()->Supply_Start(&point);
  m_event = GameGUIState_Hunt;
  --m_resupplies;
  ProfileManager::GetInstance()->playerProfile.resupplies = m_resupplies;
  AnalyticsEventTracker::GetInstance()->AddResourceSpend("resupplies", 1, "gameplay", "resupplies");
}
