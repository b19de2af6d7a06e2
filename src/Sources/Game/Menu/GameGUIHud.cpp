// The in-hunt interface's HUD: what the hunter sees over the world in every
// hunt frame. Everything but the vignette is queued as interface quads whose
// layers set the final order.
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/PlatformUtils.h"
#include "Core/SettingsManager.h"
#include "Core/Sprites.h"
#include "Game/CharactersManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/Menu/MenuTexts.h"
#include "Game/ProfileManager.h"
#include "Port/Content/Content.h"
#include "Port/Hud/HudElements.h"
#include "Port/Hud/HuntHud.h"

namespace {

using Colour = color::rgba<unsigned char>;
constexpr Colour kWhite{255, 255, 255, 255};
constexpr Colour kWhite128{255, 255, 255, 128};
constexpr Colour kBlack{0, 0, 0, 255};
constexpr Colour kGold{255, 224, 32, 255};
constexpr Colour kGold192{255, 224, 32, 192};

// The HUD elements that scripts may hide, move and scale.
constexpr int kHudMenu = Port::HudIndex("menu");
constexpr int kHudHealth = Port::HudIndex("health");
constexpr int kHudAmmo = Port::HudIndex("ammo");
constexpr int kHudCredits = Port::HudIndex("credits");
constexpr int kHudTrophy = Port::HudIndex("trophy");
constexpr int kHudSurvive = Port::HudIndex("survive");
constexpr int kHudEvacuation = Port::HudIndex("evacuation");
constexpr int kHudBinoculars = Port::HudIndex("binoculars");
// A negative index here stops the build, so the drawing code below can pass these constants to the
// Port::Hud calls without checking them at run time.
static_assert(kHudMenu >= 0 && kHudHealth >= 0 && kHudAmmo >= 0 && kHudCredits >= 0 && kHudTrophy >= 0 &&
              kHudSurvive >= 0 && kHudEvacuation >= 0 && kHudBinoculars >= 0);

// This indexes the manager's m_characterInfos, where the viewfinder reads aimFov. It is a
// different numbering from kPhotoCameraSlot, which is compared with the current weapon slot
// further down.
constexpr int kPhotoCameraType = 34;
constexpr float kTonsToShortTons = 1.1025358f;
// Trophy ranges and camera distances are stored in world units, so 1280 of them print as 10 m.
constexpr float kWorldUnitsPerMetre = 128;
// With a foot taken as 0.3 m, 30 m prints as 100 ft.
constexpr float kFeetPerMetre = 1 / 0.3f;
// Needed only by the left-handed layout, where mirroring a cell that is anchored at its left edge
// must also take off its width.
constexpr float kCellWidth = 77;
const char* const kFont = "ccra14";

// A 0..255 channel of a fraction, held to the byte's range.
unsigned char Byte(float fraction) {
  // The clamp comes before the narrowing cast because a value outside the byte would wrap instead
  // of saturating. The product is truncated: 0.5 gives 127, 1.5 gives 255 and a negative fraction
  // gives 0.
  return static_cast<unsigned char>(std::clamp(static_cast<int>(255 * fraction), 0, 255));
}

// Despite its name, fraction is already on the 0..255 scale: callers pass products such as 128 *
// f. The colour is taken by value, so the shared constants keep their own alpha.
Colour WithAlpha(Colour c, float fraction) {
  c.a = static_cast<unsigned char>(std::clamp(static_cast<int>(fraction), 0, 255));
  return c;
}

void Print(float x, float y, float scale, const Colour& colour, const char* text, unsigned int align,
           const char* font, int layer) {
  FontManager::GetInstance()->PrintText(x, y, scale, colour, text, align, font, layer);
}

// "measurement": imperial units for any whole value but 0.
bool ImperialUnits() { return SettingsManager::GetInstance().GetInt("measurement", 0) != 0; }

// The one window drawn as a quarter mirrored into the four corners.
void DrawQuestion(const char* sprite, const char* key, float textY) {
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;
  // The four flag sets draw the same sprite around the screen centre, once for each corner. The
  // text goes on layer 2010 so that it lies above the window's 2000.
  for (U32 flags : {10u, 38u, 25u, 53u}) Sprites_DrawSprite(sprite, cx, cy, 1, 0, kWhite, flags, 2000);
  Print(cx, textY, 1, kGold, Localize_Text(key), kTextAlignCentre, "ofs15", 2010);
}

// Gives null for a type outside the table, which callers must test. The pointer refers to the
// manager's own array and is not to be freed.
const CharacterInfo* SpeciesOf(int type) {
  if (type < 0 || type >= kMaxCharacterTypes) return nullptr;
  return &CharactersManager::GetInstance()->m_characterInfos[type];
}

// An index out of range, such as a negative one for no creature, gives null rather than an element
// outside the array.
const Character* CreatureAt(int index) {
  CharactersManager* cm = CharactersManager::GetInstance();
  if (index < 0 || index >= kMaxCharacters) return nullptr;
  return &cm->m_characters[index];
}

// Works from one TrophyItem whichever place it comes from: in the trophy room the saved trophy the
// hunter looks at, in a hunt the latest entry of the game's list. If the index, slot, count or
// species is out of range it returns before drawing, so a window never appears without its text.
void DrawTrophyNotice(const Player& hunter) {
  Game* game = Game::GetInstance();
  CharactersManager* cm = CharactersManager::GetInstance();
  const bool room = hunter.trophyRoom != 0;
  const TrophyItem* record = nullptr;
  int slot = -1;
  if (room) {
    const Character* trophy = CreatureAt(hunter.trophyLookedAt);
    if (!trophy || trophy->spare < 0 || trophy->spare >= kTrophySlotCount) return;
    // For a creature standing in the trophy room, spare holds the number of its trophy slot in the
    // player's profile, which is why it was checked against kTrophySlotCount.
    slot = trophy->spare;
    record = &ProfileManager::GetInstance()->playerProfile.trophies[slot];
  } else {
    if (game->trophyCount <= 0 || game->trophyCount > Game::kHuntTrophies) return;
    // The newest trophy is the last one counted: with three trophies this is entry 2. The check
    // above keeps a count of 0 or one beyond the array from being used.
    record = &game->huntTrophies[game->trophyCount - 1];
  }
  const CharacterInfo* species = SpeciesOf(record->ctype);
  if (!species) return;

  const float s = Port::HudScale(kHudTrophy);
  const Math::Vector2 offset = Port::HudOffset(kHudTrophy);
  const float b = room ? 38.0f : 0.0f;
  // The room's window sits near the middle and 38 units higher, while the hunt's keeps to the
  // right edge. The script's offset is added after either choice.
  const float x0 = (room ? VirtualScreenCenterX - 84 : VirtualScreenSize.x - 171) + offset.x;
  const float y0 = VirtualScreenCenterY - 157 + b + offset.y;
  Sprites_DrawSprite("trophy_info_window", x0, y0, s, 0, kWhite128, kSpriteLeft | kSpriteBottom, 1000);

  const bool imperial = ImperialUnits();
  char lines[6][256];
  std::snprintf(lines[0], sizeof lines[0], "#1%s#2%s", Localize_Text("STR_TROPHY_NAME"), species->name);
  if (room) {
    std::snprintf(lines[1], sizeof lines[1], "#1%s#2%d$", Localize_Text("STR_TROPHY_SCORE"), record->score);
  } else {
    bool licensed = false;
    // The species counts as licensed when its type appears anywhere in the list; the second bound
    // keeps the scan to 32 entries whatever the count says.
    for (int i = 0; i < cm->m_licensedSpeciesCount && i < 32; ++i) licensed |= cm->m_licensedSpecies[i] == record->ctype;
    std::string note;
    if (!licensed || game->trophyCount > 1) {
      // Each word is added with a trailing space, and the last space is then turned into the
      // closing bracket. An unlicensed second trophy gives "(combo -license)". The outer condition
      // guarantees at least one word, so the opening bracket itself is not overwritten.
      note = "(";
      if (game->trophyCount >= 2) note += "combo ";
      if (!licensed) note += "-license ";
      note.back() = ')';
    }
    std::snprintf(lines[1], sizeof lines[1], "#1%s#2%d$ %s", Localize_Text("STR_TROPHY_SCORE"), record->score, note.c_str());
  }
  // Weight grows with the square of the individual's scale and length only linearly: a 4 t species
  // at scale 1.1 weighs 4.84 t and is 1.1 times as long.
  const float mass = species->mass * record->scale * record->scale;
  if (imperial) {
    std::snprintf(lines[2], sizeof lines[2], "#1%s#2%3.2f T ", Localize_Text("STR_TROPHY_WEIGHT"), mass * kTonsToShortTons);
  } else {
    std::snprintf(lines[2], sizeof lines[2], "#1%s#2%3.2f t ", Localize_Text("STR_TROPHY_WEIGHT"), mass);
  }
  const float length = species->size * record->scale;
  if (imperial) {
    std::snprintf(lines[3], sizeof lines[3], "#1%s#2%3.2f ft ", Localize_Text("STR_TROPHY_LENGTH"), length * kFeetPerMetre);
  } else {
    std::snprintf(lines[3], sizeof lines[3], "#1%s#2%3.2f m ", Localize_Text("STR_TROPHY_LENGTH"), length);
  }
  // A trophy label from the content comes first, and only in the room, since slot is still -1 in a
  // hunt. Otherwise the recorded weapon slot leads to a type, and that type to its name.
  const char* weapon = room ? Content::TrophyLabel(slot) : nullptr;
  if (!weapon && record->weapon >= 0 && record->weapon < 8) {
    const CharacterInfo* info = SpeciesOf(cm->m_weaponSlots[record->weapon].type);
    weapon = info ? info->name : nullptr;
  }
  // The empty string stands in when no name was found, because a null pointer must not reach %s.
  std::snprintf(lines[4], sizeof lines[4], "#1%s#2%s", Localize_Text("STR_TROPHY_WEAPON"), weapon ? weapon : "");
  const float range = record->range / kWorldUnitsPerMetre;
  if (imperial) {
    std::snprintf(lines[5], sizeof lines[5], "#1%s#2%3.1f ft ", Localize_Text("STR_TROPHY_RANGE"), range * kFeetPerMetre);
  } else {
    std::snprintf(lines[5], sizeof lines[5], "#1%s#2%3.1f m ", Localize_Text("STR_TROPHY_RANGE"), range);
  }
  // Lines run downwards from 67 units above the window's lower edge in steps of 12, so at scale 1
  // the sixth lies at 7. Both numbers are multiplied by s to stay inside a scaled window.
  for (int i = 0; i < 6; ++i)
    Print(x0 + 12 * s, y0 + 67 * s - 12 * s * static_cast<float>(i), s, kWhite, lines[i], 0, kFont, 1010);
}

}  // namespace

int GameGUI::GetTouchButtonList(int (&list)[kTouchButtonCount]) const {
  // The initialisers must match kTouchButtonCount. One too many does not compile, but one too few
  // leaves a 0 at the end, which would pass for control index 0. Before Init the entries are -1.
  const int indices[kTouchButtonCount] = {m_joystick,       m_fireButton,    m_altFireButton,    m_binocularsButton,
                                          m_callButton,     m_weaponButton,  m_photoShot,        m_photoZoomIn,
                                          m_photoZoomOut,   m_resupplyButton, m_cameraRollButton, m_galleryButton,
                                          m_trophyLockButton, m_deleteTrophyButton};
  std::copy(std::begin(indices), std::end(indices), list);
  return kTouchButtonCount;
}

// Besides drawing, this advances the menu slide, the cell fades and the call button's fade by
// g_frameTime, so it has to run once per frame: a second call would double their speed. They stand
// still on frames where the first check returns.
void GameGUI::Render() {
  Game* game = Game::GetInstance();
  if (game->currentStage != kGameStageGame || !game->player) return;
  Player& hunter = *game->player;
  GUIControlManager* controls = GUIControlManager::GetInstance();
  CharactersManager* cm = CharactersManager::GetInstance();
  const float dt = g_frameTime;
  const float W = VirtualScreenSize.x, H = VirtualScreenSize.y;
  const float cx = VirtualScreenCenterX, cy = VirtualScreenCenterY;

  // Preparation: the third and fourth safe-area values are the left and
  // right insets.
  float first = 0, second = 0, insetLeft = 0, insetRight = 0;
  PlatformUtils::GetInstance()->GetSafeAreaInsets(&first, &second, &insetLeft, &insetRight);
  const bool lefty = LeftyMode();
  // The state word goes in as the mask for group 8 before anything is drawn, so that the controls
  // rendered at the end match this frame's state.
  controls->SetActiveGroup(8, m_event);
  // RenderVignette blends with whatever function is current, so it depends on this being set
  // earlier in the frame.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  Port::RenderHuntKeyHints();

  // Survive mode's time, score and wave, or the credits earned.
  char text[256];
  if (g_survivalMode) {
    if (!(m_event & GameGUIState_Statistics) && Port::HudShown(kHudSurvive)) {
      const float s = Port::HudScale(kHudSurvive);
      const Math::Vector2 o = Port::HudOffset(kHudSurvive);
      // A fresh hit turns the texts red, as green and blue fall with hitFlash: at 1 they are 0,
      // and at 0 the colour is white again.
      const unsigned char fade = Byte(1 - game->hitFlash);
      const Colour colour{255, fade, fade, 255};
      const int seconds = static_cast<int>(game->m_arcadeTime);
      // The seconds are padded to two digits, so 125 seconds reads 2:05.
      std::snprintf(text, sizeof text, "%s%d:%02d", Localize_Text("STR_TIME"), seconds / 60, seconds % 60);
      Print(20 + o.x, H - 30 + o.y, s, colour, text, 0, "ofs15", 1030);
      std::snprintf(text, sizeof text, "%s%d", Localize_Text("STR_SCORE"), game->survivalKillScore);
      Print(W - 20 + o.x, H - 30 + o.y, s, colour, text, kTextAlignRight, "ofs15", 1030);
      std::snprintf(text, sizeof text, "%s%d", Localize_Text("STR_WAVE"), game->m_wave);
      Print(W - 20 + o.x, H - 30 - 20 * s + o.y, s, colour, text, kTextAlignRight, "ofs15", 1030);
    }
  } else if ((m_event & GameGUIState_Hunt) && game->credits > 0 && Port::HudShown(kHudCredits)) {
    const float s = Port::HudScale(kHudCredits);
    const Math::Vector2 o = Port::HudOffset(kHudCredits);
    std::snprintf(text, sizeof text, "#1%s#0%d$", Localize_Text("STR_CREDITS_EARNED"), game->credits);
    // The left-handed layout moves the credits to the left edge and aligns them left, so in both
    // layouts the text grows away from the screen edge and its inset.
    const float x = (lefty ? 4 + insetLeft : W - 4 - insetRight) + o.x;
    Print(x, H - 14 * s + o.y, s, kGold192, text, lefty ? 0 : kTextAlignRight, kFont, 1020);
  }

  if (cm->m_callButtonFade > 0) cm->m_callButtonFade -= dt;

  // The game menu, or its closed tab.
  if (hunter.health > 0 &&
      !(m_event & (GameGUIState_Statistics | GameGUIState_RestartQuestion | GameGUIState_Gallery))) {
    // A full slide takes a fifth of a second either way. While the enclosing condition fails,
    // m_menuSlide keeps its value and goes on from there afterwards.
    const float d = 5 * dt;
    const bool open = (m_event & (GameGUIState_GameMenu | GameGUIState_TrophyRoomMenu)) != 0;
    m_menuSlide = open ? std::min(1.0f, m_menuSlide + d) : std::max(0.0f, m_menuSlide - d);
    if (m_menuSlide > 0) {
      // m_menuSlide itself moves linearly and the cosine eases it at both ends: 0.25 becomes about
      // 0.15, while 0 and 1 stay as they are. An open or moving menu is drawn even if scripts hide
      // the menu element; only the closed tab obeys that.
      RenderMenuCaptions(0.5f * (1 - std::cos(Math::kPi * m_menuSlide)));
    } else if (Port::HudShown(kHudMenu)) {
      RenderMenuCaptions(0);
    }
  }

  if (m_event & GameGUIState_Statistics) RenderStatistics();
  if (m_event & GameGUIState_RestartQuestion) DrawQuestion("game_stats_window", "STR_RESTART_ORLY", cy + 30);
  if (m_event & GameGUIState_DeleteQuestion) DrawQuestion("game_stats_window_2", "STR_DELETE_TROPHY_ORLY", cy + 22);

  // The weapon and call cells: opening one set closes the other at once.
  const float d = 8 * dt;
  if (m_event & GameGUIState_Flag8) {
    m_callCellsFade = 0;
    // Cells fade in or out over an eighth of a second. Setting the other set's fade to 0 skips its
    // fade-out, so the two rows, which share the same positions, do not overlap.
    m_weaponCellsFade = std::min(1.0f, m_weaponCellsFade + d);
  } else {
    m_weaponCellsFade = std::max(0.0f, m_weaponCellsFade - d);
  }
  if (m_event & GameGUIState_SecondSlotTarget) {
    m_weaponCellsFade = 0;
    m_callCellsFade = std::min(1.0f, m_callCellsFade + d);
  } else {
    m_callCellsFade = std::max(0.0f, m_callCellsFade - d);
  }
  const auto drawCell = [&](int i, float f, bool active, const char* icon) {
    // For the left-handed layout the cell is mirrored across the screen. On a width of 480 with no
    // insets, a cell covering 400 to 477 moves to 3 to 80.
    const float x = lefty ? W - m_cellPositions[i].x + insetLeft - kCellWidth : m_cellPositions[i].x - insetRight;
    const float y = m_cellPositions[i].y;
    const U32 flags = kSpriteLeft | kSpriteBottom;
    // The layers 0, 10 and 20 put the half-opaque background lowest, the active mark above it and
    // the icon on top. The icon's smaller scale leaves the mark visible around it.
    Sprites_DrawSprite("game_cell", x, y, 1, 0, WithAlpha(kWhite, 128 * f), flags, 0);
    const Colour colour = WithAlpha(kWhite, 255 * f);
    if (active) Sprites_DrawSprite("game_active_cell", x, y, 0.97f, 0, colour, flags, 10);
    Sprites_DrawSprite(icon, x, y, 0.86f, 0, colour, flags, 20);
    Port::DrawCellKeyNumber(x, y, i, colour);
  };
  char icon[64];
  if (m_weaponCellsFade > 0) {
    const int count = std::min(cm->m_playerWeaponsCount, kWeaponCells);
    for (int i = 0; i < count; ++i) {
      const int w = cm->m_playerWeapons[i];
      // An icon supplied by the content replaces the built-in sprite, whose names count from 1:
      // weapon 0 uses button_weapon_active_1.
      const char* own = Content::WeaponIcon(w);
      std::snprintf(icon, sizeof icon, "button_weapon_active_%d", w + 1);
      drawCell(i, m_weaponCellsFade, w == cm->m_currentWeapon, own ? own : icon);
    }
  } else if (m_callCellsFade > 0) {
    const int count = std::min(cm->m_licensedSpeciesCount, kCallCells);
    for (int i = 0; i < count; ++i) {
      const int t = cm->m_licensedSpecies[i];
      const char* own = Content::SpeciesIcon(t);
      // Licences hold full character types, whereas icon names and m_currentCall count from the
      // first huntable species. Subtracting HuntableFirst() converts between them, and the first
      // huntable species gets icon 1.
      std::snprintf(icon, sizeof icon, "button_dino_active_%d", t - HuntableFirst() + 1);
      drawCell(i, m_callCellsFade, t - HuntableFirst() == cm->m_currentCall, own ? own : icon);
    }
  }

  const bool imperial = ImperialUnits();
  const Character* scanned = CreatureAt(hunter.scanned);
  // A species is found only when the creature is, so the readouts below test scannedSpecies alone
  // and then read scanned freely.
  const CharacterInfo* scannedSpecies = scanned ? SpeciesOf(scanned->cType) : nullptr;

  // Binoculars: the sight in the light's colour and the readouts of the
  // creature under the crosshair.
  if (hunter.binoculars && Port::HudShown(kHudBinoculars)) {
    const Colour c{Byte(hunter.light[0]), Byte(hunter.light[1]), Byte(hunter.light[2]), Byte(hunter.light[3])};
    for (U32 flags : {10u, 25u}) Sprites_DrawSpriteEx("binoculars_sight", cx, 0, W / 236, H / 158, 0, c, flags, -10);
    Sprites_DrawSprite("binoculars_crosshair", cx, cy, 2, 0, kWhite128, 0, 1100);
    if (scannedSpecies) {
      Print(cx + 8, cy - 20, 1, kGold, scannedSpecies->name, 0, kFont, 1110);
      const float mass = scannedSpecies->mass * scanned->scale * scanned->scale;
      if (imperial) {
        std::snprintf(text, sizeof text, "%s%3.2f T ", Localize_Text("STR_BINOCULARS_WEIGHT"), mass * kTonsToShortTons);
      } else {
        std::snprintf(text, sizeof text, "%s%3.2f t ", Localize_Text("STR_BINOCULARS_WEIGHT"), mass);
      }
      Print(cx + 8, cy - 34, 1, kGold, text, 0, kFont, 1110);
      const float r = scanned->cameraDistance / kWorldUnitsPerMetre;
      if (imperial) {
        std::snprintf(text, sizeof text, "%s%.0f ft ", Localize_Text("STR_BINOCULARS_DISTANCE"), r * kFeetPerMetre);
      } else {
        std::snprintf(text, sizeof text, "%s%.0f m ", Localize_Text("STR_BINOCULARS_DISTANCE"), r);
      }
      Print(cx + 8, cy - 48, 1, kGold, text, 0, kFont, 1110);
    }
  }

  // The scope: black masks beside it and the sight moved with the aim sway.
  if (hunter.scoped) {
    // The base scale is 2.5, and m_unk2C adds to it: a value of 100 gives 2.7.
    const float s = hunter.m_camera.m_unk2C * 0.002f + 2.5f;
    // The masks lie one layer below the sight, at -21 against -20, so the sight's own picture
    // stays on top where they overlap.
    Sprites_DrawSprite("optic_sight", cx - 0.33f * W, cy, s, 0, kBlack, 18, -21);
    Sprites_DrawSprite("optic_sight", cx + 0.33f * W, cy, s, 0, kBlack, 1, -21);
    float yaw = 0, pitch = 0;
    if (cm->m_currentWeapon >= 0 && cm->m_currentWeapon < 8) {
      // If no valid slot is selected both angles remain 0 and the sight stays centred.
      yaw = cm->m_weaponSlots[cm->m_currentWeapon].aimYaw;
      pitch = cm->m_weaponSlots[cm->m_currentWeapon].aimPitch;
    }
    // Sway is turned into interface units at 1024 per unit of angle, with the sign reversed: a yaw
    // of 0.01 moves the sight about 10 units to the left.
    for (U32 flags : {2u, 17u}) Sprites_DrawSprite("optic_sight", cx - 1024 * yaw, cy - 1024 * pitch, s, 0, kWhite, flags, -20);
  }

  // The photo camera's viewfinder, its zoom and the creature in view.
  if (hunter.viewfinder && !(m_event & (GameGUIState_Death | GameGUIState_RestartQuestion))) {
    for (U32 flags : {6u, 42u, 21u, 57u}) Sprites_DrawSprite("viewfinder_part_1", cx, cy + 10, W / 480, 0, kWhite, flags, -20);
    for (U32 flags : {10u, 25u}) Sprites_DrawSprite("viewfinder_part_2", cx, cy - 152, 1, 0, kWhite, flags, -10);
    const float fov = cm->m_characterInfos[kPhotoCameraType].aimFov;
    // A narrower field of view means a higher zoom: 60 shows 2x and 20 shows 4x. The cast drops
    // the fraction, so 50, which works out at 2.5, also shows 2x.
    std::snprintf(text, sizeof text, "%s%ix", Localize_Text("STR_PHOTOMODE_ZOOM"), static_cast<int>(5 - fov / 20));
    Print(cx - 148, cy - 150, 1, kGold, text, 0, kFont, 1110);
    if (scannedSpecies) {
      Print(cx, cy - 150, 1, kGold, scannedSpecies->name, kTextAlignCentre, kFont, 1110);
      std::snprintf(text, sizeof text, "%s%0.f m", Localize_Text("STR_BINOCULARS_DISTANCE"),
                    scanned->cameraDistance / kWorldUnitsPerMetre);
      Print(cx + 148, cy - 150, 1, kGold, text, kTextAlignRight, kFont, 1110);
    }
  }

  // Unlike the queued quads around it, the vignette is drawn at once, so its place in the order
  // comes from this call and not from a layer.
  if (!hunter.nightVision) RenderVignette();
  if (hunter.mapOpen) RenderMap();

  // The health bar: clear at 100, opaque as the health runs out.
  if ((m_event & GameGUIState_Hunt) && hunter.health <= 100 && Port::HudShown(kHudHealth)) {
    const float h = std::clamp(hunter.health / 100, 0.0f, 1.0f);
    // As health falls, blue fades out and the bar becomes opaque: at 25 the colour is 255, 0, 63
    // with alpha 191. Health below 0 is clamped for the colour, but DrawHealthBar receives the raw
    // value.
    const Colour colour{255, 0, Byte(h), Byte(1 - h)};
    const Math::Vector2 o = Port::HudOffset(kHudHealth);
    Menu::GetInstance()->DrawHealthBar(cx + o.x, H - 32 + o.y, hunter.health, &colour, Port::HudScale(kHudHealth));
  }

  // The rounds of the weapon in hand (the photo camera has none).
  const int slot = cm->m_currentWeapon;
  if (!g_survivalMode && slot >= 0 && slot < 8 && slot != kPhotoCameraSlot && (m_event & GameGUIState_Hunt) &&
      Port::HudShown(kHudAmmo)) {
    const float s = Port::HudScale(kHudAmmo);
    const Math::Vector2 o = Port::HudOffset(kHudAmmo);
    // The opacity follows guiState, with 1 giving half opacity; WithAlpha holds larger values at
    // 255.
    const Colour colour = WithAlpha(kGold, 128 * game->guiState);
    const int ammo = cm->m_weaponSlots[slot].ammo;
    std::snprintf(text, sizeof text, "%d", ammo);
    // The number is right-aligned in both layouts. On the left side x is therefore its right end,
    // and the 12 or 14 units are the room its digits have before the inset.
    const float x = lefty ? insetLeft + (DeviceIsTablet ? 12 : 14) : W - 8 - insetRight;
    const float y = DeviceIsTablet ? cy + 37 : cy + 70;
    Print(x + o.x, y + o.y, s, colour, text, kTextAlignRight, kFont, 1020);
    // The warning uses the same spot as the countdown's title below, so it is held back while an
    // exit is running.
    if (ammo == 0 && hunter.exitState == 0)
      Print(cx + o.x, cy + 10 + o.y, s, colour, Localize_Text("STR_OUT_OF_AMMO"), kTextAlignCentre, kFont, 1020);
  }

  // The evacuation or relocation countdown.
  if (hunter.exitState != 0 && hunter.health > 0 && hunter.exitTimer >= 0 && Port::HudShown(kHudEvacuation)) {
    const float s = Port::HudScale(kHudEvacuation);
    const Math::Vector2 o = Port::HudOffset(kHudEvacuation);
    // State 1 is the evacuation; every other non-zero state is titled as a relocation.
    const char* title = Localize_Text(hunter.exitState == 1 ? "STR_EVACUATION_1" : "STR_RELOCATION_1");
    Print(cx + o.x, cy + 10 * s + o.y, s, kGold, title, kTextAlignCentre, kFont, 10020);
    // Adding 0.99 before truncating shows started seconds as whole ones: 4.2 seconds left reads 5,
    // and exactly 4 still reads 4.
    FormatText(text, Localize_Text("STR_EVACUATION_2"), static_cast<int>(hunter.exitTimer + 0.99f));
    Print(cx + o.x, cy - 10 * s + o.y, s, kGold, text, kTextAlignCentre, kFont, 10020);
  }

  // The trophy notice: a new trophy of the hunt, or the trophy looked at.
  if (!hunter.mapOpen && !hunter.viewfinder && !hunter.binoculars && Port::HudShown(kHudTrophy)) {
    const bool looking = hunter.trophyRoom &&
                         !(m_event & (GameGUIState_Statistics | GameGUIState_DeleteQuestion | GameGUIState_Gallery)) &&
                         hunter.trophyLookedAt >= 0;
    // In the trophy room a running trophyNotice alone shows nothing, because DrawTrophyNotice
    // still needs a valid trophy under the hunter's gaze.
    if (game->trophyNotice > 0 || looking) DrawTrophyNotice(hunter);
  }

  // The controls; the photo camera's view shows no joystick, and the
  // desktop draws none of the thumb buttons.
  const bool hideJoystick = hunter.viewfinder && controls->IsVisible(m_joystick);
  // The joystick is hidden for this one draw and shown again below. Because hideJoystick also
  // requires it to have been visible, a joystick hidden for another reason is not switched on by
  // the restore.
  if (hideJoystick) controls->SetVisible(m_joystick, false);
  // Hiding and restoring must enclose controls->Render(), so a return added between them would
  // leave the thumb buttons hidden.
  Port::HideHuntTouchButtons();
  controls->Render();
  Port::RestoreHuntTouchButtons();
  if (hideJoystick) controls->SetVisible(m_joystick, true);
}
