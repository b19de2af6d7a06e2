// The value checks and after-write hooks that single fields of the tables
// carry. The checks format their reasons into one buffer, valid until the
// next check.
#include <cmath>
#include <cstdio>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Data/Data.h"

namespace Data {

namespace {

// The checks hand back a pointer into this buffer, so a caller must use or copy the reason before
// it runs another check. Accepts does so by formatting it straight into its own message.
char g_checkBuffer[192];

const CharacterInfo* InfoOf(int type) {
  if (type < 0 || type >= kMaxCharacterTypes) return nullptr;
  return &CharactersManager::GetInstance()->m_characterInfos[type];
}

// The animation of the creature's species, null when the index is not one.
const CharacterAnimation* AnimationOf(const Character& c, int animation) {
  const CharacterInfo* info = InfoOf(c.cType);
  // The index is held to the species' own count and to the array's room, so a count above
  // kMaxCharacterAnimations cannot lead past the array.
  if (!info || animation < 0 || animation >= info->aniCount || animation >= kMaxCharacterAnimations) return nullptr;
  return &info->animations[animation];
}

const char* CheckTime(const Character& c, int animation, double value) {
  const CharacterAnimation* a = AnimationOf(c, animation);
  if (!a) return "its animation is not valid";
  // The negated form also refuses NaN, which fails both comparisons. The length itself is out:
  // with a length of 2, 1.99 passes and 2 does not, and a length of 0 lets nothing pass.
  if (!(value >= 0 && value < a->length)) {
    std::snprintf(g_checkBuffer, sizeof g_checkBuffer, "must be 0 or more and below the animation's length (%g)",
                  static_cast<double>(a->length));
    return g_checkBuffer;
  }
  return nullptr;
}

void ClampTime(const Character& c, int animation, float& time) {
  const CharacterAnimation* a = AnimationOf(c, animation);
  // Back to the start rather than to the length, since a valid time lies strictly below it. An
  // invalid animation leaves the time alone.
  if (a && time >= a->length) time = 0;
}

}  // namespace

const char* CheckLoadedRounds(void* slot, double value) {
  const WeaponSlot& s = *static_cast<const WeaponSlot*>(slot);
  const CharacterInfo* info = InfoOf(s.type);
  // A type outside the table counts as a magazine of 0, so just 0 rounds pass. With a magazine of
  // 8 and 5 rounds left, 6 passes the first test and fails the second.
  const int magazine = info ? info->magazine : 0;
  if (value > magazine) {
    std::snprintf(g_checkBuffer, sizeof g_checkBuffer, "more than its magazine (%d)", magazine);
    return g_checkBuffer;
  }
  // The loaded rounds are among those left: more would be rounds out of
  // nothing, fired without counting down.
  if (value > s.ammo) {
    std::snprintf(g_checkBuffer, sizeof g_checkBuffer, "more than its ammo (%d)", s.ammo);
    return g_checkBuffer;
  }
  return nullptr;
}

const char* CheckRateAboveZero(void*, double value) {
  if (!(value > 0)) return "use a value above 0 (the cooldown is 1 / rate)";
  return nullptr;
}

const char* CheckAnimation(void* creature, double value) {
  const Character& c = *static_cast<const Character*>(creature);
  const CharacterInfo* info = InfoOf(c.cType);
  const int count = info ? info->aniCount : 0;
  // The range is tested on the double, before the cast to int: 2.7 becomes 2, and NaN is refused.
  const double index = std::trunc(value);
  if (!(index >= 0 && index < count)) {
    std::snprintf(g_checkBuffer, sizeof g_checkBuffer, "not an animation of its species (0-%d)", count - 1);
    return g_checkBuffer;
  }
  // info is not null here: without it the count is 0 and the range test has already returned.
  if (!(info->animations[static_cast<int>(index)].length > 0)) return "that animation has no length (one frame)";
  return nullptr;
}

// Measured against the animation the creature has now, so a script changing both must write the
// animation first.
const char* CheckAnimTime(void* creature, double value) {
  const Character& c = *static_cast<const Character*>(creature);
  return CheckTime(c, c.phase, value);
}

const char* CheckPrevAnimTime(void* creature, double value) {
  const Character& c = *static_cast<const Character*>(creature);
  return CheckTime(c, c.prevPhase, value);
}

const char* CheckHealthAboveZero(void*, double value) {
  if (!(value > 0)) return "use a value above 0 (the hunter dies only by the game's own causes)";
  return nullptr;
}

void AfterAnimChange(void* creature) {
  Character& c = *static_cast<Character*>(creature);
  ClampTime(c, c.phase, c.fTime);
}

void AfterPrevAnimChange(void* creature) {
  Character& c = *static_cast<Character*>(creature);
  ClampTime(c, c.prevPhase, c.prevPFTime);
}

// The x part is the cosine here, so heading 0 looks along +x; the wind below has sine and cosine
// the other way round, and its angle 0 points along +z.
void AfterHeadingChange(void* creature) {
  Character& c = *static_cast<Character*>(creature);
  c.lookx = std::cos(c.alpha);
  c.lookz = std::sin(c.alpha);
}

void AfterWindAngle(void* game) {
  Game& g = *static_cast<Game*>(game);
  g.m_windDirX = std::sin(g.m_windDirection);
  g.m_windDirZ = std::cos(g.m_windDirection);
}

void AfterLightColour(void* terrain) { static_cast<Terrain*>(terrain)->BuildShadeTable(); }

void AfterSkyPlaneColour(void*) { JournalSkyColours(); }

}  // namespace Data
