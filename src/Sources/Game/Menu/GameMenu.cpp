// The game menu over a hunt (leave, restart, options), the restart and
// delete questions, the statistics window and the trophy room's buttons.
#include "Game/Menu/GameMenu.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Core/AppCore.h"
#include "Core/Color.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/SettingsManager.h"
#include "Core/Sprites.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/ProfileManager.h"
#include "Port/Scripts/Overrides.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/App/GameTable.h"
#include "Utils/AnalyticsManager.h"
#include "Utils/CrashReportManager.h"
#include "Utils/FeaturesManager.h"
#include "Port/Data/Numbers.h"

namespace {

// A default only: Overrides::EvacuateDelay receives it and returns the value that is used.
constexpr float kEvacuateDelay = 3.7f;
constexpr float kFade = 0.12f;
const color::rgba<unsigned char> kCaption{255, 224, 32, 176};
const color::rgba<unsigned char> kWhite{255, 255, 255, 255};
const color::rgba<unsigned char> kGrey{128, 128, 128, 128};
const U8 kBlack[3] = {0, 0, 0};

void Send(const char* category, const char* action, const char* label) {
  AnalyticsManager::GetInstance()->LogEvent("service_google_analytics", category, action, label);
}

void ShowAndEnable(int index, bool on) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  controls->SetVisible(index, on);
  controls->SetEnabled(index, on);
}

// The type is compared with the result of BrainTypeOf, so a creature that is remapped needs a row
// for the type it maps to, not for its own.
struct KillerText {
  int type;
  const char* key;
};
constexpr KillerText kKillerTexts[] = {
    {19, "STR_KILLED_ALLOSAURUS"},    {20, "STR_KILLED_CHASMOSAURUS"}, {21, "STR_KILLED_VELOCIRAPTOR"},
    {22, "STR_KILLED_SPINOSAURUS"},   {23, "STR_KILLED_CERATOSAURUS"}, {24, "STR_KILLED_T_REX"},
    {27, "STR_KILLED_OVIRAPTOR"},     {28, "STR_KILLED_TROODON"},      {29, "STR_KILLED_UTAHRAPTOR"},
    {30, "STR_KILLED_CARNOTAURUS"},   {31, "STR_KILLED_GIGANTORAPTOR"}, {32, "STR_KILLED_COELOPHYSIS"},
    {33, "STR_KILLED_IGUANODON"},     {116, "STR_KILLED_BRONTOTERIY"}, {117, "STR_KILLED_WILD_BOAR"},
    {118, "STR_KILLED_WOLF"},         {119, "STR_KILLED_RHINOCEROS"},  {120, "STR_KILLED_DIATRYMA"},
    {121, "STR_KILLED_DEER"},         {122, "STR_KILLED_SMILODON"},    {123, "STR_KILLED_MAMMOTH"},
    {124, "STR_KILLED_BEAR"},         {125, "STR_KILLED_INDRICOTHERE"}, {126, "STR_KILLED_HYAENODON"},
    {127, "STR_KILLED_BIGFOOT"},      {128, "STR_KILLED_DOEDICURUS"},  {129, "STR_KILLED_ANDREWSARCHUS"},
    {130, "STR_KILLED_TITANIS"},
};

// Prints one line centred on the screen. Order 2010 keeps it above the window sprites, which are
// drawn at 2000.
void PrintLine(float y, const char* text, const char* font = "ccra14", float scale = 1) {
  FontManager::GetInstance()->PrintText(VirtualScreenSize.x / 2, y, scale, kWhite, text, 2, font, 2010);
}

}  // namespace

namespace GameMenuTexts {

const char* KillerTextKey(int killer) {
  // -1 has to be tested before the general negative case, or drowning would be reported as fog.
  // The second test also keeps negative numbers away from BrainTypeOf.
  if (killer == -1) return "STR_KILLED_WATER";
  if (killer < 0) return "STR_KILLED_FOG";
  const int type = BrainTypeOf(killer);
  for (const KillerText& k : kKillerTexts)
    if (k.type == type) return k.key;
  return "STR_KILLED_FOG";
}

void FormatPathTraveled(char* out, std::size_t size, const char* label, float metres, bool imperial) {
  // The unit changes where the larger one reaches 1. With imperial units 300 metres give 300 / 0.3
  // = 1000.0 ft and 3218.68 metres give 2.000 mi; in metric 999 stays in metres and 1500 becomes
  // 1.500 km. Text that does not fit in size is cut off by snprintf.
  if (imperial && metres < 1609.34f) {
    std::snprintf(out, size, "#1%s#2%5.1f ft ", label, metres / 0.3f);
  } else if (imperial) {
    std::snprintf(out, size, "#1%s#2%3.3f mi ", label, metres / 1609.34f);
  } else if (metres < 1000) {
    std::snprintf(out, size, "#1%s#2%3.1f m ", label, metres);
  } else {
    std::snprintf(out, size, "#1%s#2%3.3f km ", label, metres / 1000);
  }
}

}  // namespace GameMenuTexts

// s is how far the menu is pulled out. At 0 or less just the tab's caption is drawn. Above that
// the entries slide down by 67 * s: the first goes from h + 6, off the screen, to h - 61 at s = 1,
// and the lower pair from h + 43 to h - 24. These end points match the touch areas made in Init,
// so the two must be changed together.
void GameGUI::RenderMenuCaptions(float s) {
  FontManager* fonts = FontManager::GetInstance();
  const float w = VirtualScreenSize.x, h = VirtualScreenSize.y;
  auto caption = [&](float x, float y, const char* key) { fonts->PrintText(x, y, 1, kCaption, Localize_Text(key), 2, "ccra14", 2010); };
  if (s <= 0) {
    caption(w / 2, h - 13, "STR_GAME_MENU");
    return;
  }
  const Player* hunter = Game::GetInstance()->player;
  const bool trophyRoom = hunter != nullptr && hunter->trophyRoom;
  // The same hook with the same numbers guards the clicks in ProcessMenuEntries, so an entry
  // hidden by a script can be neither seen nor used.
  if (ScriptHooks::GameMenuButtonShown(0)) caption(w / 2, h + 6 - 67 * s, trophyRoom ? "STR_GAME_EXIT" : "STR_GAME_ESCAPE");
  if (ScriptHooks::GameMenuButtonShown(1))
    caption(w / 2 - 55, h + 43 - 67 * s, trophyRoom ? "STR_GAME_STATISTICS" : "STR_GAME_RESTART");
  if (ScriptHooks::GameMenuButtonShown(2)) caption(w / 2 + 55, h + 43 - 67 * s, "STR_GAME_OPTIONS");
}

// Polls the clicks of three sets of buttons in turn: the menu's entries, the restart question and
// the statistics window. Inside a set the first click found wins. Whatever opens a question or
// window pauses the game, and an answer that resumes play clears the pause.
void GameGUI::ProcessMenuEntries() {
  Game* game = Game::GetInstance();
  Player* hunter = game->player;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const char* category = g_survivalMode ? "Survive" : "Gameplay";

  if (controls->IsClicked(m_menuEscape) && ScriptHooks::GameMenuButtonShown(0)) {
    Send(category, "Traffic", "Escape");
    g_gamePaused = false;
    // The order matters: the trophy room and an observer leave at once, survival ends in its
    // statistics, and an ordinary hunt has to wait for the evacuation.
    if (hunter->trophyRoom) {
      game->FinishHunt(true);
      controls->StartTransition(2, kFade, kFade, kBlack, nullptr);
    } else if (hunter->observer) {
      game->FinishHunt(true);
      controls->StartTransition(3, kFade, kFade, kBlack, nullptr);
    } else if (g_survivalMode) {
      game->FinishHunt(true);
      // The statistics window needs the game paused, so the pause lifted a few lines above is set
      // again.
      m_event = GameGUIState_Statistics;
      g_gamePaused = true;
      // A script may refuse the evacuation through this hook. The exit countdown starts only when
      // it agrees, and play goes on meanwhile in the Hunt state.
      hunter->exitState = 0;
    } else if (ScriptHooks::OnRequest("evacuation")) {
      hunter->exitState = 1;
      hunter->exitTimer = Overrides::EvacuateDelay(kEvacuateDelay);
      m_event = GameGUIState_Hunt;
    }
  } else if (controls->IsClicked(m_menuRestart) && ScriptHooks::GameMenuButtonShown(1)) {
    Send(category, "Traffic", "Restart");
    // An observer restarts without being asked. In the trophy room the same button opens the
    // statistics, in line with the caption RenderMenuCaptions gives it there.
    if (hunter->observer) {
      g_gamePaused = false;
      game->NewGame();
    } else {
      m_event = hunter->trophyRoom ? GameGUIState_Statistics : GameGUIState_RestartQuestion;
      g_gamePaused = true;
    }
  } else if (controls->IsClicked(m_menuOptions) && ScriptHooks::GameMenuButtonShown(2)) {
    controls->StartTransition(1, kFade, kFade, kBlack, nullptr);
    Send("More Menu", "Options", g_survivalMode ? "Survive mode" : hunter->observer ? "Observer mode" : "Hunt mode");
  } else if (controls->IsClicked(m_menuOutside) && hunter->health > 0) {
    g_gamePaused = false;
    m_event = PlayState();
  }

  if (controls->IsClicked(m_restartYes)) {
    g_gamePaused = false;
    // The results have to be reported before NewGame, which begins another hunt in the place of
    // the one they describe.
    game->ReportHuntResults(true, true);
    game->NewGame();
  } else if (controls->IsClicked(m_restartNo)) {
    g_gamePaused = false;
    m_event = PlayState();
  }

  if (controls->IsClicked(m_statsContinue)) {
    LeaveStatistics();
  } else if (controls->IsClicked(m_statsPlayAgain)) {
    g_gamePaused = false;
    Menu* menu = Menu::GetInstance();
    PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
    const int cost = menu->huntCost;
    // Another hunt is paid for here, by the same comparison that greys the button in
    // PrepareStatisticsButtons. A score equal to the cost is enough.
    if (profile.score >= cost) {
      // The cost is widened to 64 bits before it is negated, so the minus cannot overflow. A score
      // of 500 and a cost of 120 reach HeldCredits as 500 and -120.
      profile.score = Data::HeldCredits(profile.score, -static_cast<std::int64_t>(cost));
      menu->ReportRestartWeapons(hunter->trophyRoom != 0, g_survivalMode, hunter->observer != 0);
      game->NewGame();
    }
  }
  // This button replaces the other two in the trophy room, so it goes back there instead of
  // leaving.
  if (controls->IsClicked(m_statsContinueOnly)) {
    m_event = GameGUIState_TrophyRoom;
    g_gamePaused = false;
  }
}

void GameGUI::PrepareStatisticsButtons() {
  // Tested as a bit; in any other state the buttons keep what they had. Otherwise either the pair
  // or the single button is switched on and the rest off, because they share one mask and the
  // single one lies between the pair.
  if (!(m_event & GameGUIState_Statistics)) return;
  const Player* hunter = Game::GetInstance()->player;
  if (hunter->trophyRoom) {
    ShowAndEnable(m_statsPlayAgain, false);
    ShowAndEnable(m_statsContinue, false);
    ShowAndEnable(m_statsContinueOnly, true);
    return;
  }
  ShowAndEnable(m_statsPlayAgain, true);
  ShowAndEnable(m_statsContinue, true);
  ShowAndEnable(m_statsContinueOnly, false);
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const int cost = Menu::GetInstance()->huntCost;
  const char* label = Localize_Text("STR_STATISTICS_PLAY_AGAIN");
  if (!g_survivalMode && cost > 0) {
    const bool short_ = ProfileManager::GetInstance()->playerProfile.score < cost;
    char text[256];
    // With the label "Again" and a cost of 50 the text is "Again #750$" when affordable, where #7
    // is a text code and 50 the price, and "#1Again 50$" when credits are short. A free hunt and
    // survival show the plain label.
    std::snprintf(text, sizeof text, short_ ? "#1%s %d$" : "%s #7%d$", label, cost);
    controls->SetText(m_statsPlayAgain, text);
    controls->SetColor(m_statsPlayAgain, short_ ? kGrey : kWhite);
  } else {
    controls->SetText(m_statsPlayAgain, label);
  }
}

void GameGUI::RenderStatistics() {
  Game* game = Game::GetInstance();
  const Player* hunter = game->player;
  const PlayerProfile& profile = ProfileManager::GetInstance()->playerProfile;
  const float cx = VirtualScreenSize.x / 2, cy = VirtualScreenSize.y / 2;
  const bool trophyRoom = hunter->trophyRoom != 0;
  const bool second = Port::GetCurrentGame() == 1;
  for (U32 flags : {10u, 38u, 25u, 53u}) Sprites_DrawSpriteEx("game_stats_window", cx, cy, 1, 1, 0, kWhite, flags, 2000);
  GUIControlManager* controls = GUIControlManager::GetInstance();
  if (!trophyRoom) {
    controls->SetVisible(m_statsPlayAgain, true);
    controls->SetVisible(m_statsContinue, true);
  }

  // m is the height of the heading and u that of the first line under it; the lines below count
  // down from u. A hunt has m = cy + 64 and u = cy + 49, survival u = cy + 51. The trophy room
  // starts at cy + 66, but at cy + 24 for game 1, whose page is shorter because it has no survival
  // block.
  float m = cy + 60, u;
  if (trophyRoom) {
    m = second ? m - 36 : m + 6;
    PrintLine(m, Localize_Text("STR_STATISTICS_HUNT"), "ofs15");
    u = m - 12;
  } else {
    m += 4;
    PrintLine(m, Localize_Text("STR_GAME_RESULTS"), "ofs15");
    u = g_survivalMode ? m - 13 : m - 15;
  }

  // The trophy room shows the totals kept in the profile, the other pages the figures of the hunt
  // just played.
  const int shots = trophyRoom ? profile.shotsMade : game->m_shotsMade;
  const int hits = trophyRoom ? profile.shotsSucceed : game->m_shotsHit;
  const float path = trophyRoom ? profile.pathTraveled : game->distanceWalked;
  // Without a shot the accuracy is 0, which avoids dividing by zero. The fraction is cut, not
  // rounded: 2 hits of 3 shots show 66.
  const int accuracy = shots != 0 ? static_cast<int>(static_cast<float>(hits) / static_cast<float>(shots) * 100) : 0;
  char line[512];
  // The format must take a string and then an int. Each call overwrites the shared line buffer,
  // which is why it is printed at once.
  auto labelled = [&](float y, const char* format, const char* key, int value, const char* font = "ccra14") {
    std::snprintf(line, sizeof line, format, Localize_Text(key), value);
    PrintLine(y, line, font);
  };

  if (g_survivalMode && !trophyRoom) {
    labelled(u, "#1%s#2%d", "STR_ARCADE_DINOS", game->survivalKills);
    // The counter is shown less one, so a count of 5 reads as 4 waves.
    labelled(u - 12, "#1%s#2%d", "STR_ARCADE_WAVES", game->survivalWaveCounter - 1);
    labelled(u - 24, "#1%s#2%d", "STR_SHOTS_MADE", shots);
    labelled(u - 36, "#1%s#2%d%%", "STR_ACCURACY", accuracy);
    labelled(u - 60, "#2%s%d", "STR_ARCADE_SCORE", game->survivalScore, "ofs15");
    labelled(u - 72, "#1%s#2%d", "STR_SHOOTING_SCORE", game->survivalKillScore);
    labelled(u - 84, "#1%s#2%d", "STR_ACCURACY_SCORE", game->survivalAccuracyBonus);
    return;
  }

  const bool imperial = SettingsManager::GetInstance().GetInt("measurement", 0) != 0;
  GameMenuTexts::FormatPathTraveled(line, sizeof line, Localize_Text("STR_PATH_TRAVELED"), path, imperial);
  PrintLine(u, line);
  labelled(u - 12, "#1%s#2%d", "STR_SHOTS_MADE", shots);
  labelled(u - 24, "#1%s#2%d", "STR_SHOTS_SUCCEED", hits);
  labelled(u - 36, "#1%s#2%d%%", "STR_ACCURACY", accuracy);

  if (!trophyRoom) {
    labelled(u - 48, "#1%s#2%d", "STR_DINOSAURS_HUNTED", game->trophyCount);
    // Survival of the hunter decides two lines: the fate, and the credits earned, which read 0
    // after a death. The total below comes from the profile either way.
    const bool alive = hunter->health > 0;
    if (alive) {
      std::snprintf(line, sizeof line, "#2%s", Localize_Text("STR_ESCAPED"));
    } else {
      std::snprintf(line, sizeof line, "#3%s", Localize_Text(GameMenuTexts::KillerTextKey(hunter->killer)));
    }
    Math::Vector2 size;
    FontManager::GetInstance()->GetTextSize(line, "ofs15", size);
    // A long text is shrunk to 256 wide: one of 320 gets the scale 0.8. Shorter ones keep their
    // size and are not stretched.
    PrintLine(u - 72, line, "ofs15", size.x > 256 ? 256 / size.x : 1);
    labelled(u - 84, "#1%s#2%d$", "STR_CREDITS_EARNED", alive ? game->credits : 0);
    labelled(u - 96, "#1%s#2%d$", "STR_CREDITS_TOTAL", profile.score);
  } else if (!second) {
    PrintLine(u - 64, Localize_Text("STR_STATISTICS_SURVIVE"), "ofs15");
    // A profile with no waves yet would give -1, so the value is held at 0.
    labelled(u - 76, "#1%s#2%d", "STR_ARCADE_WAVES_TROPHY", std::max(0, profile.arcadeWaves - 1));
    labelled(u - 88, "#1%s#2%d", "STR_ARCADE_SCORE_TROPHY", profile.arcadeScore);
  }
}

// Opens the gallery from the trophy room and restores the state once it has closed. Both flags,
// m_galleryRequest and m_galleryClosed, last for one call: a request made in another state is
// dropped, not kept for later.
void GameGUI::ProcessGallery() {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const bool request = m_galleryRequest;
  m_galleryRequest = false;
  // The single | asks both buttons every time, where || would skip the second after a click on the
  // first.
  const bool clicked = controls->IsClicked(m_cameraRollButton) | controls->IsClicked(m_galleryButton);
  if ((clicked || request) && m_event == GameGUIState_TrophyRoom) {
    m_event = GameGUIState_Gallery;
    FeaturesManager::GetInstance()->ShowGallery();
  }
  if (m_galleryClosed && m_event == GameGUIState_Gallery) {
    const Player* hunter = Game::GetInstance()->player;
    if (hunter->trophyRoom) {
      m_event = GameGUIState_TrophyRoom;
      controls->ResetState(m_cameraRollButton);
    } else {
      m_event = PlayState();
    }
  }
  m_galleryClosed = false;
}

void GameGUI::ProcessTrophyButtons() {
  Game* game = Game::GetInstance();
  Player* hunter = game->player;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  CharactersManager* cm = CharactersManager::GetInstance();
  ProfileManager* profiles = ProfileManager::GetInstance();
  // The trophy looked at on entry, used for every button below. It is read again further down
  // because a deletion changes it.
  const int t = hunter->trophyLookedAt;

  const bool inRoom = m_event == GameGUIState_TrophyRoom;
  // A key counts as a click only in the trophy room and while its button is visible. Since a
  // locked trophy hides the delete button, the key cannot delete it either. Both requests are
  // cleared even if they were not accepted.
  const bool deleteKey = m_deleteRequest && inRoom && controls->IsVisible(m_deleteTrophyButton);
  const bool lockKey = m_lockRequest && inRoom && controls->IsVisible(m_trophyLockButton);
  m_deleteRequest = m_lockRequest = false;

  // Nothing is deleted yet: this pauses the game and asks. The answer is handled by the Yes and No
  // buttons below.
  if (controls->IsClicked(m_deleteTrophyButton) || deleteKey) {
    m_event = GameGUIState_DeleteQuestion;
    g_gamePaused = true;
  }

  if (controls->IsClicked(m_trophyLockButton) || lockKey) {
    if (t >= 0 && t < kTrophySlotCount) {
      game->trophyCount = t;
      // Only the value 1 counts as locked, so anything else turns into 1. The result goes to the
      // character, the snapshot and the profile, which must agree.
      const int locked = profiles->trophyProfile.items[t].isLocked == 1 ? 0 : 1;
      cm->m_characters[t].locked = locked;
      profiles->trophySnapshot[t].isLocked = locked;
      profiles->trophyProfile.items[t].isLocked = locked;
      const char* look = locked ? "button_game_trophy_lock" : "button_game_trophy_unlock";
      controls->SetSprites(m_trophyLockButton, look, look);
      controls->SetVisible(m_deleteTrophyButton, locked == 0);
      Send("Trophy", "Lock trophy", locked ? "Lock trophy ON" : "Lock trophy OFF");
    } else {
      CrashReportManager::GetInstance()->LogNonFatal("GameGUI", "Process", "src/Sources/Game/Menu/GameGUI", 2214,
                                                     std::to_string(t).c_str());
    }
    controls->ResetState(m_trophyLockButton);
  }

  if (controls->IsClicked(m_deleteTrophyYes)) {
    g_gamePaused = false;
    // Answered with no trophy looked at, the question deletes nothing.
    if (t >= 0 && t < cm->m_charactersCount) {
      Character& c = cm->m_characters[t];
      // The profile slot comes from the character's spare field, not from t. If it is out of range
      // the profile stays untouched, but the character still disappears from the room.
      const int slot = c.spare;
      if (slot >= 0 && slot < kTrophySlotCount) {
        profiles->playerProfile.trophies[slot].ctype = -1;
        profiles->trophyProfile.items[slot].isLocked = 0;
      }
      c.inUse = false;
      // With -1 the test at the end of this method hides both buttons in the same call.
      hunter->trophyLookedAt = -1;
      Send("Trophy", "Delete trophy", "");
    }
    m_event = GameGUIState_TrophyRoom;
  } else if (controls->IsClicked(m_deleteTrophyNo)) {
    g_gamePaused = false;
    m_event = GameGUIState_TrophyRoom;
  }

  const int looked = hunter->trophyLookedAt;
  if (looked < 0) {
    ShowAndEnable(m_deleteTrophyButton, false);
    controls->SetVisible(m_trophyLockButton, false);
  } else if (looked != hunter->trophyBefore && looked < kTrophySlotCount) {
    const bool locked = profiles->trophyProfile.items[looked].isLocked == 1;
    ShowAndEnable(m_deleteTrophyButton, !locked);
    if (locked) {
      controls->SetSprites(m_trophyLockButton, "button_game_trophy_lock", "button_game_trophy_unlock");
    } else {
      controls->SetSprites(m_trophyLockButton, "button_game_trophy_unlock", "button_game_trophy_lock");
    }
    // The profile is the source here: the character's own flag is brought into line with it.
    cm->m_characters[looked].locked = locked ? 1 : 0;
    controls->SetVisible(m_trophyLockButton, true);
    controls->ResetState(m_trophyLockButton);
  }
}
