// The map of the hunting area over the hunt: the area's picture in its
// frame, the hunter and his view, the creatures a radar shows, the supply
// bag and the relocation target.
#include <cmath>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/Sprites.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/Terrain/Terrain.h"

namespace {

using Colour = color::rgba<unsigned char>;
constexpr Colour kFrame{255, 255, 255, 176};
constexpr Colour kWhite{255, 255, 255, 255};
constexpr Colour kRed{255, 0, 0, 255};
constexpr Colour kGold{255, 224, 32, 255};
const char* const kFont = "ccra14";

// The lower-left corner of the 256 x 256 map square.
Math::Vector2 MapCorner() { return {VirtualScreenCenterX - 128, VirtualScreenCenterY - 124}; }

// Runs the whole run; only the relocation target's pulse advances it.
float g_pulseTime = 0;

}  // namespace

// One map unit is four cells of 256 world units: rows run to the right,
// columns downwards.
Math::Vector2 GameGUI::MapPoint(float worldX, float worldZ) {
  // World z runs negative across the map, so subtracting it moves right, and world x counts down
  // from the top edge. The world origin is thus the upper-left corner; x 102400, z -51200 lands 50
  // units right of it and 100 below. Rounding keeps markers on whole units. Nothing is clamped: a
  // position off the area gives a point outside the square.
  const Math::Vector2 corner = MapCorner();
  return {std::round(corner.x - worldZ / 1024), std::round(corner.y + 256 - worldX / 1024)};
}

// Everything is placed from the lower-left corner of the map square, directly or through MapPoint,
// so moving MapCorner moves the whole map. Without a player nothing is drawn, not even the frame.
void GameGUI::RenderMap() {
  Game* game = Game::GetInstance();
  const Player* hunter = game->player;
  if (!hunter) return;
  CharactersManager* cm = CharactersManager::GetInstance();
  FontManager* fonts = FontManager::GetInstance();
  const Math::Vector2 corner = MapCorner();
  const float x0 = corner.x, y0 = corner.y;

  struct FramePiece {
    const char* sprite;
    float x, y, scaleX, scaleY;
    U32 flags;
  };
  // Offsets are from the map's lower-left corner, so y near 249 is the top edge and a negative y
  // lies below the square. The right-hand uprights reuse the left-hand sprites and differ in x and
  // in their flags, 25 being 9 with 16 added.
  static const FramePiece kFramePieces[] = {
      {"map_upper_border", -12.6f, 249.3f, 1.027f, 1.3f, 9},
      {"map_upper_border2", -15.7f, 238.365f, 2.215f, 1, 9},
      {"map_upper_border2", 205.121f, 238.365f, 2.215f, 1, 25},
      {"map_lower_border", -14, -26, 1.037f, 2.1f, 9},
      {"map_lower_border2", -15.51f, 5.5f, 2.215f, 1, 9},
      {"map_lower_border2", 205.3f, 5.5f, 2.215f, 1, 25},
      {"map_left_border", 8.2f, 15.5f, 2.2f, 0.9612f, 10},
      {"map_right_border", 247.4f, 15.5f, 2.2f, 0.9612f, 9},
  };
  for (const FramePiece& p : kFramePieces)
    Sprites_DrawSpriteEx(p.sprite, x0 + p.x, y0 + p.y, p.scaleX, p.scaleY, 0, kFrame, p.flags, 10);

  // A negative index means the area has no picture; the frame, captions and markers are still
  // drawn.
  const int picture = Terrain::GetInstance()->m_mapPictureSprite;
  if (picture >= 0) Sprites_DrawSpriteEx(picture, x0, y0, 2, 2, 0, kWhite, kSpriteLeft | kSpriteBottom, 20);

  // The two captions sit at the same height as the destination prompt further down, so the set
  // target decides which of them appears.
  if (!game->relocateTargetSet) {
    const LocalizationManager& texts = LocalizationManager::GetInstance();
    fonts->PrintText(x0 + 6, y0 + 255, 1, kGold, texts.get("STR_AREA_MAP"), 0, kFont, 1010);
    fonts->PrintText(x0 + 250, y0 + 255, 1, kGold, Menu::GetInstance()->huntAreaTitle, kTextAlignRight, kFont, 1010);
  }

  const Math::Vector2 me = MapPoint(hunter->x, hunter->z);
  // The view turns with the hunter's yaw, offset by 90; the red marker on the same point is not
  // turned.
  Sprites_DrawSpriteEx("player_view_on_map", me.x, me.y, 1, 1, 90 + hunter->yaw, kWhite, 0, 1005);
  Sprites_DrawSpriteEx("player_on_map", me.x, me.y, 1, 1, 0, kRed, 0, 1020);

  if (hunter->observer || hunter->radar) {
    for (int i = 0; i < cm->m_charactersCount && i < kMaxCharacters; ++i) {
      const Character& c = cm->m_characters[i];
      // A creature is shown only if its species is in the licensed list. The break after the first
      // match ends the search even when the creature is dead or its slot is unused, and keeps a
      // species listed twice from drawing it twice.
      for (int k = 0; k < cm->m_licensedSpeciesCount && k < 32; ++k) {
        if (cm->m_licensedSpecies[k] != c.cType) continue;
        if (c.health != 0 && c.inUse) {
          const Math::Vector2 p = MapPoint(c.pos.x, c.pos.z);
          Sprites_DrawSpriteEx("character_on_map", p.x, p.y, 1, 1, 0, kWhite, 0, 1010);
        }
        break;
      }
    }
  }

  if (game->relocateTargetSet) {
    g_pulseTime += g_frameTime;
    // The sine is brought into 0 to 1 and then into 127 to 254, so the circles never vanish and
    // the value fits a byte: a sine of -1 gives 127, 0 gives 190, 1 gives 254. One pulse takes
    // about 0.39 of g_pulseTime.
    const int alpha = static_cast<int>(std::fabs(0.5f * std::sin(16 * g_pulseTime) + 0.5f) * 127 + 127);
    const Colour pulse{255, 255, 255, static_cast<unsigned char>(alpha)};
    const Math::Vector2 p = MapPoint(game->m_relocatePos[0], game->m_relocatePos[2]);
    for (float scale : {0.2f, 0.8f}) Sprites_DrawSpriteEx("game_call_circle", p.x, p.y, scale, scale, 0, pulse, 0, 1012);
    fonts->PrintText(x0 + 134, y0 + 255, 1, kGold, LocalizationManager::GetInstance().get("STR_SPECIFY_DESTINATION"),
                     kTextAlignCentre, kFont, 1010);
  }

  // Zero counts as a bag on the map; only a negative value hides it. It uses the hunter's own
  // sprite and colour.
  if (cm->m_supplyBagAvailable >= 0) {
    const Math::Vector2 p = MapPoint(cm->m_supplyBagPos.x, cm->m_supplyBagPos.z);
    Sprites_DrawSpriteEx("player_on_map", p.x, p.y, 1, 1, 0, kRed, 0, 1020);
  }
}
