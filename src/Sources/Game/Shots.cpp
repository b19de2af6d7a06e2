// One shot of the weapon in hand: its pellets traced through the ground,
// the water, the map objects and the creatures' posed models, the wound or
// the kill, the noise and the recoil, and the scoring of a kill.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Core/Log.h"
#include "Core/ModelManager.h"
#include "Core/Random.h"
#include "Core/SoundManager.h"
#include "Game/AI/AiFrame.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/Net/Net.h"
#include "Port/Scripts/Overrides.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Utils/GameServicesManager.h"
#include "Port/Data/Numbers.h"

namespace {

constexpr float kDegToRad = 0.017453292f;
constexpr float kShotRange = 19456;
constexpr float kEpsilon = 1.1920929e-7f;

// Chooses between the two tables of species and achievement numbers used below; game 1 is the one
// with the types from 116 up.
bool SecondGame() { return Port::GetCurrentGame() == 1; }
// Matches the ranges in IsHuntableSpecies: 16 to 33 makes 18 types, 116 to 130 makes 15.
int HuntableCount() { return SecondGame() ? 15 : 18; }

// Does nothing when there is no services manager, so callers need no check of their own.
void Unlock(int id) {
  if (GameServicesManager* services = GameServicesManager::GetInstance()) services->UnlockAchievement(id);
}

// The species bit of a huntable type in the profile's hunted set, 0 none.
int DinoFlag(int type) {
  // Types 16 to 29 take bits 0 to 13, so type 20 gives 1 << 4 = 16. Types 30 and 31 pass
  // IsHuntableSpecies but have no bit, which leaves the hunted set unchanged.
  if (!SecondGame()) {
    if (type >= 16 && type <= 29) return 1 << (type - 16);
    if (type == 32) return 0x4000;
    if (type == 33) return 0x8000;
    return 0;
  }
  // Types 116 to 124 take bits 0 to 8. The bits after them do not follow the type order: 127 holds
  // bit 9, while 125 and 126 hold bits 10 and 11. Shot ORs these into the profile, so an existing
  // bit must keep its species.
  if (type >= 116 && type <= 124) return 1 << (type - 116);
  switch (type) {
    case 125: return 0x400;
    case 126: return 0x800;
    case 127: return 0x200;
    case 128: return 0x1000;
    case 129: return 0x2000;
    case 130: return 0x4000;
    default: return 0;
  }
}

bool IsHuntableSpecies(int type) {
  return SecondGame() ? type >= 116 && type <= 130 : type >= 16 && type <= 33;
}

// The ground's two triangles of a cell, split along the diagonal its flag
// bit 0x10 selects.
bool TraceCell(const Terrain& terrain, int col, int row, const Math::Vector3& start, const Math::Vector3& dir,
               Math::Vector3& end, int* kind) {
  // Reads the corners at col + 1 and row + 1 without a bounds check; TraceShot's limits of 4 and
  // 1020 keep them inside the map.
  auto h = [&](int i, int j) { return terrain.m_heightMap[i * Terrain::kCells + j] * 64.0f; };
  // Rows run towards negative z: cell (5, 5) spans x from 1280 to 1536 and z from -1280 to -1536.
  const float x0 = col * 256.0f, x1 = x0 + 256, z0 = row * -256.0f, z1 = z0 - 256;
  const Math::Vector3 a{x0, h(col, row), z0}, b{x1, h(col + 1, row), z0};
  const Math::Vector3 c{x0, h(col, row + 1), z1}, d{x1, h(col + 1, row + 1), z1};
  bool hit = false;
  if (terrain.m_cellFlags[col * Terrain::kCells + row] & 0x10) {
    // Both triangles are tested even after a hit, because end is shared by all the tests and the
    // second one works on what the first left in it.
    if (Math::IntersectTriangle(a, b, c, start, dir, end)) hit = true;
    if (Math::IntersectTriangle(b, d, c, start, dir, end)) hit = true;
  } else {
    if (Math::IntersectTriangle(a, b, d, start, dir, end)) hit = true;
    if (Math::IntersectTriangle(a, d, c, start, dir, end)) hit = true;
  }
  if (hit) *kind = 1;
  // The water surface at the levels of the 2 x 2-cell blocks.
  if (terrain.m_cellFlags[col * Terrain::kCells + row] & 0x80) {
    // The water number is the low four bits of the block's entry, and cells 10 and 11 share block
    // 5. The corners ask for col + 1 and row + 1, hence the clamp.
    auto level = [&](int i, int j) {
      i = std::clamp(i, 0, Terrain::kCells - 1);
      j = std::clamp(j, 0, Terrain::kCells - 1);
      const int w = terrain.m_waterFogMap[(i / 2) * Terrain::kBlocks + j / 2] & 0x0F;
      return static_cast<float>(terrain.m_waters[w].level * 64);
    };
    const Math::Vector3 wa{x0, level(col, row), z0}, wb{x1, level(col + 1, row), z0};
    const Math::Vector3 wc{x0, level(col, row + 1), z1}, wd{x1, level(col + 1, row + 1), z1};
    bool wet = Math::IntersectTriangle(wa, wb, wd, start, dir, end);
    if (Math::IntersectTriangle(wa, wd, wc, start, dir, end)) wet = true;
    if (wet) *kind = 2;
  }
  // An entry of 255 means the cell has no object. Kind 3 overwrites ground and water, as 2
  // overwrites 1, which relies on each test accepting only a hit nearer than the current end.
  const unsigned object = terrain.m_objectMap[col * Terrain::kCells + row];
  if (object != 255 && terrain.TraceObjectAtCell(col, row, object, start, end, dir, nullptr)) *kind = 3;
  // The kind is carried from cell to cell by the caller, so this is also true when an earlier cell
  // was hit and this one was not.
  return *kind >= 0;
}

}  // namespace

// Tests the ray against one creature in its current animation pose. dir must have unit length, and
// outFlags is written only on a hit, so a miss keeps the flags of the creature struck before.
bool CharactersManager::TraceCharacterModel(int ci, Math::Vector3* start, Math::Vector3* end, Math::Vector3* dir,
                                            std::int16_t* outFlags) {
  if (ci < 0 || ci >= kMaxCharacters) return false;
  const Character& c = m_characters[ci];
  if (c.cType < 0 || c.cType >= kMaxCharacterTypes) return false;
  const int index = m_characterInfos[c.cType].modelIndex;
  if (index < 0 || index > 127) return false;
  ModelManager& models = ModelManager::GetInstance();
  const Model* model = models.GetModel(index);
  if (model == nullptr || !model->loaded) return false;
  const Math::Vector3 centre{c.pos.x, c.pos.y + model->height / 2, c.pos.z};
  // With a unit dir the length of the cross product is the distance from the centre to the ray's
  // line. A bounding radius of 100 at scale 1 lets lines within 400 units through to the costly
  // model test.
  const float miss = Math::Length(Math::Cross(*start - centre, *dir));
  if (miss > 4 * std::sqrt(model->boundRadiusSq) * c.scale) return false;
  ModelPlacement placement;
  placement.x = c.pos.x;
  placement.y = c.pos.y;
  placement.z = c.pos.z;
  // The creature's angles are in radians and the placement takes degrees; the model is also turned
  // a quarter from the heading.
  placement.yaw = c.alpha / kDegToRad + 90;
  placement.pitch = c.beta / kDegToRad;
  placement.roll = c.gamma / kDegToRad;
  std::uint16_t flags = 0;
  if (!models.IntersectRay(index, &placement, c.scale, &c.aniState, start, end, dir, &flags, nullptr)) return false;
  if (outFlags != nullptr) *outFlags = static_cast<std::int16_t>(flags);
  return true;
}

// Returns what the shot struck: -1 nothing, 1 ground, 2 water, 3 map object, 4 creature. On return
// end is drawn back along the ray, by 32 units for a creature and 16 otherwise, a miss included.
int CharactersManager::TraceShot(Math::Vector3* start, Math::Vector3* end, int* outCharacter,
                                 std::int16_t* outFlags) {
  const Math::Vector3 span = *end - *start;
  // The epsilon keeps the division defined when start and end coincide.
  const Math::Vector3 dir = span * (1 / (Math::Length(span) + kEpsilon));
  int kind = -1;
  if (g_survivalMode && m_charactersCount < 1) {
    *end = *end - 16 * dir;
    return -1;
  }
  // Survival mode skips ground, water and objects, leaving only creatures to be struck.
  if (!g_survivalMode) {
    const Terrain& terrain = *Terrain::GetInstance();
    // Cells are 256 units wide. A shot from x 1000 to x 2000 covers columns 3 to 7, widened by two
    // on each side to 1 to 9, of which the loop below drops 1 to 3.
    const int cx0 = static_cast<int>(start->x) / 256, cx1 = static_cast<int>(end->x) / 256;
    const int cz0 = static_cast<int>(start->z) / -256, cz1 = static_cast<int>(end->z) / -256;
    const int colFirst = std::min(cx0, cx1) - 2, colLast = std::max(cx0, cx1) + 2;
    const int rowFirst = std::min(cz0, cz1) - 2, rowLast = std::max(cz0, cz1) + 2;
    for (int col = colFirst; col <= colLast; ++col) {
      if (col < 4 || col > 1020) continue;
      for (int row = rowFirst; row <= rowLast; ++row) {
        if (row < 4 || row > 1020) continue;
        TraceCell(terrain, col, row, *start, dir, *end, &kind);
      }
    }
  }
  // TraceCharacterModel takes a pointer to a direction it may change, so it gets a copy and dir
  // stays fit for the final step back.
  Math::Vector3 direction = dir;
  // Runs after the terrain so that end already stops at the ground or an object. The loop does not
  // stop at the first creature; a later hit replaces the index and the flags together.
  for (int i = 0; i < m_charactersCount && i < kMaxCharacters; ++i) {
    if (TraceCharacterModel(i, start, end, &direction, outFlags)) {
      if (outCharacter != nullptr) *outCharacter = i;
      kind = 4;
    }
  }
  *end = *end - (kind == 4 ? 32.0f : 16.0f) * dir;
  return kind;
}

// Called for each pellet that wounds without killing, so bleeding adds up: three such pellets in
// one shot give 270000. Brain 12 is the one case that does not bleed, and brain 24 goes to state 5
// instead of 2.
void ReactToWound(Character* victim) {
  const int brain = victim->cType >= 0 && victim->cType < kMaxCharacterTypes ? BrainTypeOf(victim->cType) : -1;
  victim->afraid = 60;
  if (victim->cType > 255) {
    victim->bleeding += 90000;
    victim->state = 2;
  } else if (brain == 24) {
    victim->state = 5;
    victim->bleeding += 90000;
  } else if (brain == 12) {
    victim->state = 2;
  } else {
    victim->state = 2;
    victim->bleeding += 90000;
  }
}

// Fires one round: each pellet is traced and settled on its own, then noise, ammunition,
// statistics and recoil are handled once for the whole shot. The ammunition is not checked, so the
// caller must know there is a round to fire.
void CharactersManager::Shot() {
  if (GetCurrentWeaponSlot() == nullptr) return;
  Game* game = Game::GetInstance();
  Player* hunter = game->player;
  if (hunter == nullptr) return;
  const int s = m_currentWeapon;
  WeaponSlot& slot = m_weaponSlots[s];
  const int wtype = std::clamp(slot.type, 0, kMaxCharacterTypes - 1);
  // The weapon's numbers come from its own type, while the bolt's flight and the recoil are chosen
  // by this base type.
  const int base = Content::BaseWeaponType(slot.type);
  const int ammoBefore = slot.ammo;
  bool hit = false, kill = false;

  for (int i = 0; i < m_characterInfos[wtype].pellets; ++i) {
    const CharacterInfo& weapon = m_characterInfos[wtype];
    const float S = Overrides::CreatureMultiplier(g_survivalMode ? 0.0064f : 0.0256f);
    const float r1 = static_cast<float>(Random_Next()), r2 = static_cast<float>(Random_Next());
    // Random numbers from 0 to 32767 give an offset from -0.5 to 0.5. With S at 0.0256 and
    // precision 1 the pellet strays up to 0.0128 radians, about 249 units at the full 19456;
    // precision 2 removes the spread.
    const float yaw = hunter->yaw * kDegToRad + slot.aimYaw + (r1 / 32767 - 0.5f) * S * (2 - weapon.precision);
    // Positive pitch points down here, since the direction's y is -sin(pitch); the hunter's own
    // pitch counts upwards and is therefore subtracted.
    const float pitch =
        slot.aimPitch - hunter->pitch * kDegToRad + (r2 / 32767 - 0.5f) * S * (2 - weapon.precision);
    Math::Vector3 start{hunter->x, hunter->y + hunter->eyeHeight, hunter->z};
    const Math::Vector3 end = start + kShotRange * Overrides::CreatureFactor() * Math::Vector3{std::sin(yaw) * std::cos(pitch), -std::sin(pitch),
                                                                 -std::cos(yaw) * std::cos(pitch)};
    int c = -1;
    std::int16_t flags = 0;
    int result = -1;
    if (base == 3) {
      // The bolt drops over three thirds of its flight.
      const Math::Vector3 d = (end - start) * (1.0f / 3);
      Math::Vector3 from = start, to = start + d - Math::Vector3{0, 40, 0};
      // The first entry is not read, as the first third's drop of 40 is already in the starting
      // value of to. The three drops add up to 680 units.
      static constexpr float kDrop[3] = {0, 240, 400};
      for (int k = 0; k < 3; ++k) {
        if (k > 0) {
          // TraceShot has drawn to back by 16 units, so the next third starts slightly before the
          // last one ended and leaves no gap.
          from = to;
          to = from + d - Math::Vector3{0, kDrop[k], 0};
        }
        Math::Vector3 a = from;
        result = TraceShot(&a, &to, &c, &flags);
        // Anything struck ends the flight, so a bolt stopped by the ground does not go on to a
        // creature behind it.
        if (result != -1) break;
      }
    } else {
      Math::Vector3 a = start, b = end;
      result = TraceShot(&a, &b, &c, &flags);
    }
    if (result != 4 || c < 0 || c >= kMaxCharacters) continue;
    // When the network layer takes the hit, it counts for the hunter's statistics, but health,
    // wound and kill are not touched here.
    if (Net::OnShotHit(c, flags, s)) {
      hit = true;
      continue;
    }
    Character& victim = m_characters[c];
    // A creature killed by an earlier pellet is passed over, which keeps the kill from being
    // scored twice.
    if (victim.health <= 0) continue;
    // On faces with this flag the script hook's answer replaces the health; elsewhere the hook's
    // answer is damage to subtract.
    if (flags & 0x10) {
      victim.health = ScriptHooks::OnHit(c, s, victim.health);
    } else {
      const float damage = weapon.power * (g_survivalMode ? 3.0f : 1.0f);
      victim.health -= ScriptHooks::OnHunterHit(c, s, damage);
      // The kill test below compares with exactly zero. Health 3 less damage 5 would be -2 and
      // count as a wound without this.
      if (victim.health < 0) victim.health = 0;
    }
    hit = true;
    if (victim.health != 0) {
      ReactToWound(&victim);
      continue;
    }

    ScriptHooks::OnKill(c, -1);
    const int type = victim.cType;
    const int speciesFlags = type >= 0 && type < kMaxCharacterTypes ? m_characterInfos[type].flags : 0;
    const bool inRange = c < m_charactersCount;
    if (speciesFlags & kSpeciesHuntable) {
      if (IsHuntableSpecies(type)) {
        ++game->m_statistics.m_dinosHunted;
        const int k = type - HuntableFirst();
        if (k >= 0 && k < HuntableCount()) ++game->m_statistics.m_dinosHuntedByType[k];
      }
      // Scored before the brain 24 state change at the end of the loop body.
      if (inRange) KillScoring(c);
      kill = true;
      if (!g_survivalMode) {
        // Several achievements have different numbers in the two games, so each of those is picked
        // by this flag.
        const bool second = SecondGame();
        Unlock(1);
        if (hunter->tranquilizer) Unlock(second ? 4 : 6);
        // One round before the shot means this was the last one.
        if (ammoBefore == 1) Unlock(second ? 11 : 13);
        game->m_dinosFlags |= DinoFlag(type);
        if (!second && type == 24) {
          Unlock(21);
          if (!hunter->scent && !hunter->camouflage) Unlock(22);
          if (slot.type == 3) Unlock(23);
        }
        // The distance limit of 2560 is ten cells.
        if (speciesFlags & kSpeciesDangerous) {
          Unlock(second ? 5 : 8);
          if (victim.cameraDistance < 2560) Unlock(second ? 10 : 12);
        }
      }
    } else if (speciesFlags & kSpeciesFlyer) {
      if (!g_survivalMode) Unlock(2);
      if (inRange) KillScoring(c);
    } else if (g_survivalMode && inRange) {
      KillScoring(c);
    }
    // A killed creature with this brain goes to state 1 if it was in state 0, and to state 5 from
    // any other state.
    if (type >= 0 && type < kMaxCharacterTypes && BrainTypeOf(type) == 24) victim.state = victim.state == 0 ? 1 : 5;
  }

  Math::Vector3 at{hunter->x, hunter->y, hunter->z};
  // Made once per shot, hit or miss, from the hunter's position; at loudness 1 the value passed is
  // 14592, or 57 cells.
  HearNoise(&at, 14592 * m_characterInfos[wtype].loudness);
  // Survival mode spends no ammunition.
  if (!g_survivalMode) {
    --slot.ammo;
    --slot.loaded;
  }
  ++game->m_shotsMade;
  ++game->m_statistics.m_shotsMade;
  ++game->m_statistics.m_weaponShots[s];
  // Counted per shot, not per pellet: eight pellets with three hits add one shot and one hit.
  if (hit) {
    ++game->m_shotsHit;
    ++game->m_statistics.m_weaponHits[s];
    ++game->m_statistics.m_shotsHit;
    game->hitFlash = 1.0f;
  }
  if (kill) {
    // Needs two separate shots, as one shot sets the kill time once however many creatures it
    // fells. After a kill at 1000, one at 1020 still counts and one at 1021 does not.
    if (g_gameTime - m_lastKillTime <= 20) Unlock(10);
    m_lastKillTime = g_gameTime;
  }
  // A reference, so the value set below and the scaling at the end both land in the camera's
  // field.
  float& kick = hunter->m_camera.m_unk2C;
  kick = base == 1 || base == 2 || base == 4 || base == 5 ? 64.0f : 32.0f;
  if (base == 5) {
    // Turns the view by a random amount of up to 0.2 degrees either way on each axis.
    hunter->yaw += (0.5f - static_cast<float>(Random_Next()) / 32767) * 0.4f;
    hunter->pitch += (0.5f - static_cast<float>(Random_Next()) / 32767) * 0.4f;
  }
  Overrides::ScaleInPlace(kick);
}

// Stricter than KillScoring, which accepts any index in the array: here the index must belong to a
// creature in use.
void CharactersManager::KillCharacter(int c) {
  if (c >= 0 && c < m_charactersCount) KillScoring(c);
}

// Pays for a kill in one of three ways: survival score, a flat sum for a flyer, or a trophy with
// bonuses. It does not look at the health, so it must be called once per kill.
void CharactersManager::KillScoring(int ci) {
  if (ci < 0 || ci >= kMaxCharacters) return;
  Game* game = Game::GetInstance();
  const Player* hunter = game->player;
  const Character& c = m_characters[ci];
  const int t = c.cType;
  if (t < 0 || t >= kMaxCharacterTypes) return;
  const CharacterInfo& info = m_characterInfos[t];
  if (g_survivalMode) {
    float p = info.score;
    if (t == 9 || t == 10) p = 10;
    else if (t == 7 || t == 8 || t == 11) p = 5;
    // Kills beyond 60 cells count threefold and those within 5 cells double. Type 9 at distance
    // 16000 gives 10 * 3 * 5 = 150.
    const float f = c.cameraDistance > 15360 ? 3.0f : c.cameraDistance < 1280 ? 2.0f : 1.0f;
    const std::int32_t killScore = Data::CreditsOf(static_cast<double>(p) * f * 5);
    game->survivalKillScore = Data::HeldCredits(game->survivalKillScore, killScore);
    game->survivalKills += 1;
    return;
  }
  if (info.flags & kSpeciesFlyer) {
    // The score is widened to 64 bits before doubling, so the product cannot overflow an int.
    // Flyers leave no trophy and get no bonuses.
    game->credits = Data::HeldCredits(game->credits, 2 * static_cast<std::int64_t>(Content::FlyerScore()));
    return;
  }
  const bool tranquilizer = hunter != nullptr && hunter->tranquilizer;
  // A tranquilizer kill does not reach Ship_AddTask, because the condition stops at its first
  // half.
  if (!tranquilizer && Ship_AddTask(ci)) {
    const CharacterInfo& ship = m_characterInfos[13];
    // Sound 3 is played below, so at least four must exist.
    if (hunter != nullptr && ship.soundCount > 3) {
      Math::Vector3 at{hunter->x, hunter->y, hunter->z};
      SoundManager::GetInstance()->playSound(ship.sounds[3], hunter->creatureSource, &at, 1, 1.0f);
    }
  }
  const Content::HuntRulesRecord& rules = Content::HuntRules();
  float p = info.score;
  // Uses the trophies held before this kill: the first gets no bonus, and with combo 0.5 the
  // second counts 1.5 times.
  if (game->trophyCount > 0) p *= 1 + static_cast<float>(game->trophyCount) * rules.combo;
  bool licensed = false;
  for (int i = 0; i < m_licensedSpeciesCount && i < 32; ++i) licensed = licensed || m_licensedSpecies[i] == t;
  if (!licensed) p *= rules.unlicensed;
  p *= 2;
  // The bonuses are percentages that add up before multiplying once: 25 and 50 give 1.75, not
  // 1.875.
  float B = 1;
  if (hunter != nullptr) {
    if (hunter->tranquilizer) B += static_cast<float>(BalanceManager_GetValue("SCORE_BONUS_TRANQUILIZER")) / 100;
    if (!hunter->radar) B += static_cast<float>(BalanceManager_GetValue("SCORE_BONUS_NO_RADAR")) / 100;
    if (hunter->scent) B += static_cast<float>(BalanceManager_GetValue("SCORE_BONUS_COVER_SCENT")) / 100;
    if (hunter->camouflage) B += static_cast<float>(BalanceManager_GetValue("SCORE_BONUS_CAMOUFLAGE")) / 100;
  }
  B += Content::AddedScoreBonus();
  // Summed in doubles and held to the credits' bound before the conversion:
  // rules whose product passes 2^31 earn the most a kill can, not a wrap.
  const double earned = std::ceil(static_cast<double>(p) * B * rules.multiplier);
  // The hook's answer is what gets paid and what the trophy records.
  const int points = ScriptHooks::OnTrophy(ci, Data::CreditsOf(earned));
  game->credits = Data::HeldCredits(game->credits, points);
  game->trophyNotice = 20;
  // Guards the index into both trophy arrays. The credits are already paid, so a full list costs
  // only the trophy.
  if (game->trophyCount < 0 || game->trophyCount >= Game::kHuntTrophies) {
    LOG_E("KillScoring: the hunt's list of %d trophies is full, the trophy of type %d is not kept",
          Game::kHuntTrophies, t);
    return;
  }
  TrophyItem& trophy = game->huntTrophies[game->trophyCount];
  trophy.ctype = t;
  // Holds the weapon's slot number, not its type.
  trophy.weapon = m_currentWeapon;
  // Cycles through 0 to 3 as time passes: at 6500 the value is 6 & 3 = 2.
  trophy.phase = static_cast<int>(g_gameTime * 0.001f) & 3;
  trophy.score = points;
  trophy.scale = c.scale;
  float dist = 0;
  if (hunter != nullptr) dist = Math::Length(c.pos - Math::Vector3{hunter->x, hunter->y, hunter->z});
  trophy.range = dist;
  Content::NoteTrophyWeapon(trophy);
  TrophyCompanion& companion = game->huntTrophyCompanions[game->trophyCount];
  companion.mark = -1;
  companion.last = 0;
  // Raised last, because the entries above are filled at the old count.
  game->trophyCount += 1;
}
