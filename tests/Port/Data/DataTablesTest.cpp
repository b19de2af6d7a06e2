// The field tables of the hunter, the profile, the species, the weapons,
// the weapon slots, the hunt, the weather and the wind in both games: each one's rows as the
// scripts list them, against a listing written out here with the offsets
// of our own structures; the value checks of their ranges and hooks on the
// real objects; and the model name read as UTF-8.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Core/ParticleSystem.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Player.h"
#include "Game/ProfileManager.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "Port/Data/Data.h"
#include "Support/GameChoice.h"
#include "Support/TestSupport.h"

// The map object is not of standard layout (it owns containers), but its
// members lie at fixed offsets all the same, which both compilers give.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace {

// Stands for a limit that a row does not have. NaN is not equal to itself, so limits have to be
// compared through std::isnan, as ExpectListing does.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// One row as `fields()` shows it, with the base slot and the games mask
// (1 the first game only, 3 both).
struct DtRow {
  std::string name;
  // The second key a script may use for the same row. An empty one matches a listed row without an
  // alias.
  std::string alias;  // empty: none
  const char* type;   // "integer", "number", "boolean", "string"
  // Compared as text with the listing: "r" rows refuse writes, "rw" and "rw!" rows take them. In
  // the wind table the "rw!" rows are ones that ProcessWind computes again.
  const char* access;
  double min, max;
  // Bytes from the start of the object in the row's base slot, not from one object common to the
  // whole table.
  std::uint64_t offset;
  // Index into the array of objects a table works on. The hunt, for example, uses 0 for Game, 1
  // for CharactersManager and 2 for GameGUI.
  int base = 0;
  // Bit 0 is the first game and bit 1 the second, so a row of the second game alone carries 2.
  int games = 3;
};

using DtRows = std::vector<DtRow>;

// One-letter names keep each row on a single line; the text is what `fields()` must report as the
// type.
constexpr const char* I = "integer";
constexpr const char* F = "number";
constexpr const char* B = "boolean";
constexpr const char* S = "string";

// The expected offsets come from the compiler's own layout of our structures, so moving a member
// changes the expectation with it. What the test catches is a table row that points at another
// member.
#define DT_P(member) offsetof(Player, member)
#define DT_C(member) offsetof(CharacterInfo, member)
#define DT_W(member) offsetof(WeaponSlot, member)
#define DT_G(member) offsetof(Game, member)
#define DT_M(member) offsetof(CharactersManager, member)

// The first column is only the key text. The offset is taken from the member named in the last
// column, so the number inside a key such as m_unk4C plays no part in it. Limits here are those
// `fields()` shows: health lists none, although its write check still refuses 0.
DtRows DtPlayer() {
  return {
      {"pos.x", "x", F, "rw", 0, 262144, DT_P(x)},
      {"pos.y", "y", F, "rw", -262144, 262144, DT_P(y)},
      {"pos.z", "z", F, "rw", -262144, 0, DT_P(z)},
      {"rot.x", "yaw", F, "rw", kNone, kNone, DT_P(yaw)},
      {"rot.y", "pitch", F, "rw", -89, 89, DT_P(pitch)},
      {"rot.z", "roll", F, "rw", kNone, kNone, DT_P(roll)},
      {"m_camera.position.x", "cameraX", F, "r", kNone, kNone, DT_P(m_camera.position.x)},
      {"m_camera.position.y", "cameraY", F, "r", kNone, kNone, DT_P(m_camera.position.y)},
      {"m_camera.position.z", "cameraZ", F, "r", kNone, kNone, DT_P(m_camera.position.z)},
      {"m_camera.alpha", "cameraYaw", F, "r", kNone, kNone, DT_P(m_camera.alpha)},
      {"m_camera.beta", "cameraPitch", F, "r", kNone, kNone, DT_P(m_camera.beta)},
      {"m_camera.fov", "fov", F, "r", kNone, kNone, DT_P(m_camera.fov.x)},
      {"m_camera.m_unk2C", "kick", F, "rw", kNone, kNone, DT_P(m_camera.m_unk2C)},
      {"m_camera.zoom", "zoom", F, "r", kNone, kNone, DT_P(m_camera.zoom)},
      {"m_unk4C", "health", F, "rw", kNone, kNone, DT_P(health)},
      {"m_unk50", "forwardSpeed", F, "rw!", kNone, kNone, DT_P(forwardSpeed)},
      {"m_unk54", "stepDistance", F, "r", kNone, kNone, DT_P(stepDistance)},
      {"m_unk58", "strafeSpeed", F, "rw!", kNone, kNone, DT_P(strafeSpeed)},
      {"m_unk5C", "verticalSpeed", F, "rw", -262144, 262144, DT_P(verticalSpeed)},
      {"m_unk60", "eyeHeight", F, "r", kNone, kNone, DT_P(eyeHeight)},
      {"m_unk64", "bob", F, "r", kNone, kNone, DT_P(bob)},
      {"m_unk68", "", F, "r", kNone, kNone, DT_P(lastBobStep)},
      {"m_color.r", "light.r", F, "r", 0, 1, DT_P(light[0])},
      {"m_color.g", "light.g", F, "r", 0, 1, DT_P(light[1])},
      {"m_color.b", "light.b", F, "r", 0, 1, DT_P(light[2])},
      {"m_color.a", "light.a", F, "r", 0, 1, DT_P(light[3])},
      {"m_unk7C", "stepPhase", F, "r", kNone, kNone, DT_P(stepPhase)},
      {"m_unk80", "deathTime", F, "r", kNone, kNone, DT_P(deathTime)},
      {"m_unk84", "breath", F, "r", kNone, kNone, DT_P(breath)},
      {"m_unk88", "exitTimer", F, "r", kNone, kNone, DT_P(exitTimer)},
      {"m_unkD4", "", I, "r", kNone, kNone, DT_P(deathCameraState)},
      {"m_unkD8", "swimming", B, "r", kNone, kNone, DT_P(swimming)},
      {"m_unkD9", "underwater", B, "r", kNone, kNone, DT_P(underwater)},
      {"m_unkDA", "inWater", B, "r", kNone, kNone, DT_P(inWater)},
      {"m_unkDB", "nightVision", B, "r", kNone, kNone, DT_P(nightVision)},
      {"m_unkDC", "scoped", B, "r", kNone, kNone, DT_P(scoped)},
      {"m_unkDD", "viewfinder", B, "r", kNone, kNone, DT_P(viewfinder)},
      {"m_unkDE", "mapOpen", B, "r", kNone, kNone, DT_P(mapOpen)},
      {"m_unkDF", "jumpKey", B, "r", kNone, kNone, DT_P(jumpKey)},
      {"m_unkE0", "binoculars", B, "rw", kNone, kNone, DT_P(binoculars)},
      {"m_unkE1", "trophyRoom", B, "r", kNone, kNone, DT_P(trophyRoom)},
      {"m_unkE4", "exitState", I, "r", kNone, kNone, DT_P(exitState)},
      {"m_unkE8", "radar", B, "rw", kNone, kNone, DT_P(radar)},
      {"m_unkE9", "tranquilizer", B, "rw", kNone, kNone, DT_P(tranquilizer)},
      {"m_unkEA", "observer", B, "r", kNone, kNone, DT_P(observer)},
      {"m_unkEB", "camouflage", B, "rw", kNone, kNone, DT_P(camouflage)},
      {"m_unkEC", "scent", B, "rw", kNone, kNone, DT_P(scent)},
      {"m_unkED", "freeFly", B, "r", kNone, kNone, DT_P(freeFly)},
      {"m_unkF0", "scanned", I, "r", kNone, kNone, DT_P(scanned)},
      {"m_unkF4", "trophyLookedAt", I, "r", kNone, kNone, DT_P(trophyLookedAt)},
      {"m_unkF8", "trophyBefore", I, "r", kNone, kNone, DT_P(trophyBefore)},
      {"m_unkFC", "body", I, "r", kNone, kNone, DT_P(body)},
      {"m_unk100", "killer", I, "r", kNone, kNone, DT_P(killer)},
  };
}

DtRows DtProfile() {
  // The unlocked items lie in one of several four-byte words, and the running game's profile row
  // says which. A word index of 2, for instance, would put the field 8 bytes past the start of
  // `words`.
  const std::uint64_t unlocked = offsetof(PlayerProfileItemsStatus, words) +
                                 4 * static_cast<std::uint64_t>(CurrentProfileRow().itemsUnlockedWord);
  // The three arcade rows belong to the first game only, which makes 13 rows there and 10 in the
  // second. The last row uses base slot 1, because it lives in the items status and not in the
  // profile itself.
  return {
      {"score", "credits", I, "rw", 0, 999999999, offsetof(PlayerProfile, score)},
      {"arcadeScore", "surviveScore", I, "r", kNone, kNone, offsetof(PlayerProfile, arcadeScore), 0, 1},
      {"arcadeWaves", "surviveWaves", I, "r", kNone, kNone, offsetof(PlayerProfile, arcadeWaves), 0, 1},
      {"relocates", "relocations", I, "rw", 0, 999999, offsetof(PlayerProfile, relocates)},
      {"resupplies", "resupplies", I, "rw", 0, 999999, offsetof(PlayerProfile, resupplies)},
      {"arcadeTime", "surviveTime", F, "r", kNone, kNone, offsetof(PlayerProfile, arcadeTime), 0, 1},
      {"timePlayed", "timePlayed", F, "r", kNone, kNone, offsetof(PlayerProfile, timePlayed)},
      {"pathTraveled", "distance", F, "r", kNone, kNone, offsetof(PlayerProfile, pathTraveled)},
      {"shotsMade", "shots", I, "r", kNone, kNone, offsetof(PlayerProfile, shotsMade)},
      {"shotsSucceed", "hits", I, "r", kNone, kNone, offsetof(PlayerProfile, shotsSucceed)},
      {"areasFlags", "", I, "r", kNone, kNone, offsetof(PlayerProfile, areasFlags)},
      {"dinosFlags", "", I, "r", kNone, kNone, offsetof(PlayerProfile, dinosFlags)},
      {"itemsUnlocked", "", I, "r", kNone, kNone, unlocked, 1},
  };
}

// The four rows that the species and weapon tables begin with. They must stay in front and in this
// order, since the listings are compared by position.
DtRows DtModelInfo() {
  return {
      {"name", "name", S, "r", kNone, kNone, DT_C(name)},
      {"modelIndex", "model", I, "r", kNone, kNone, DT_C(modelIndex)},
      {"aniCount", "animCount", I, "r", kNone, kNone, DT_C(aniCount)},
      {"soundCount", "soundCount", I, "r", kNone, kNone, DT_C(soundCount)},
  };
}

// The four shared rows plus thirteen of its own make 17. Lower limits such as 0.001 and 0.01 keep
// a value above zero, where 0 itself would be refused. The flags run from 0 to 7, which is three
// bits.
DtRows DtSpecies() {
  DtRows rows = DtModelInfo();
  rows.insert(rows.end(), {
                              {"health0", "health", F, "rw", 0.001, kNone, DT_C(health0)},
                              {"m_unk1634", "mass", F, "rw", 0, kNone, DT_C(mass)},
                              {"m_unk1638", "size", F, "rw", 0, kNone, DT_C(size)},
                              {"m_unk163C", "radius", F, "rw", 0, kNone, DT_C(radius)},
                              {"m_unk1640", "score", F, "rw", 0, 1000000, DT_C(score)},
                              {"m_unk1644[0]", "smell", F, "rw", 0.01, kNone, DT_C(smell)},
                              {"m_unk1644[1]", "hearing", F, "rw", kNone, kNone, DT_C(hearing)},
                              {"m_unk1644[2]", "sight", F, "rw", 0.01, kNone, DT_C(sight)},
                              {"m_unk1644[3]", "carryHeight", F, "rw", kNone, kNone, DT_C(carryHeight)},
                              {"scale0", "scaleMin", F, "rw", 0.01, kNone, DT_C(scale0)},
                              {"scaleA", "scaleRange", F, "rw", 0, kNone, DT_C(scaleA)},
                              {"flags", "flags", I, "rw", 0, 7, DT_C(flags)},
                              {"m_unk1660", "callVariants", I, "rw", 1, 3, DT_C(callVariants)},
                          });
  return rows;
}

// The four shared rows plus nine of its own make 13. Precision has an upper limit only, so -3 is
// accepted. Rate lists 0 as its minimum, but a separate write check refuses exactly 0, because the
// cooldown is 1 / rate.
DtRows DtWeapon() {
  DtRows rows = DtModelInfo();
  rows.insert(rows.end(), {
                              {"m_unk1664", "power", F, "rw", 0, kNone, DT_C(power)},
                              {"m_unk1668", "precision", F, "rw", kNone, 2, DT_C(precision)},
                              {"m_unk166C", "pellets", I, "rw", 1, 64, DT_C(pellets)},
                              {"m_unk1670", "loudness", F, "rw", 0, kNone, DT_C(loudness)},
                              {"m_unk1674", "rate", F, "rw", 0, kNone, DT_C(rate)},
                              {"m_unk1678", "ammo", I, "rw", 0, kNone, DT_C(ammo)},
                              {"m_unk167C", "magazine", I, "rw", 1, kNone, DT_C(magazine)},
                              {"m_unk1680", "aimFov", F, "rw", 1, 170, DT_C(aimFov)},
                              {"m_unk1684", "aimTime", F, "rw", 0.001, kNone, DT_C(aimTime)},
                          });
  return rows;
}

// The loaded rounds list only a lower limit. Their upper one depends on the slot's ammo and on the
// magazine of the weapon in it, so it cannot stand in a fixed row and is checked when the value is
// written.
DtRows DtSlot() {
  return {
      {"type", "type", I, "r", kNone, kNone, DT_W(type)},
      {"m_unk04", "selected", I, "r", kNone, kNone, DT_W(selected)},
      {"m_unk08", "ammo", I, "rw", 0, kNone, DT_W(ammo)},
      {"m_unk0C", "loaded", I, "rw", 0, kNone, DT_W(loaded)},
      {"m_unk10.x", "offsetX", F, "r", kNone, kNone, DT_W(offset.x)},
      {"m_unk10.y", "offsetY", F, "r", kNone, kNone, DT_W(offset.y)},
      {"m_unk10.z", "offsetZ", F, "r", kNone, kNone, DT_W(offset.z)},
      {"m_unk1C", "modelYaw", F, "r", kNone, kNone, DT_W(modelYaw)},
      {"m_unk20", "modelPitch", F, "r", kNone, kNone, DT_W(modelPitch)},
      {"m_unk24", "modelRoll", F, "r", kNone, kNone, DT_W(modelRoll)},
      {"color.r", "", F, "r", 0, 1, DT_W(color.r)},
      {"color.g", "", F, "r", 0, 1, DT_W(color.g)},
      {"color.b", "", F, "r", 0, 1, DT_W(color.b)},
      {"color.a", "", F, "r", 0, 1, DT_W(color.a)},
      {"phase", "anim", I, "r", kNone, kNone, DT_W(phase)},
      {"fTime", "animTime", F, "r", kNone, kNone, DT_W(fTime)},
      {"state", "state", I, "r", kNone, kNone, DT_W(state)},
      {"action", "action", I, "rw", -1, 5, DT_W(action)},
      {"m_unk48", "cooldown", F, "rw", 0, kNone, DT_W(cooldown)},
      {"m_unk4C", "sway", F, "rw", 0, 4, DT_W(sway)},
      {"m_unk50", "aimYaw", F, "r", kNone, kNone, DT_W(aimYaw)},
      {"m_unk54", "aimPitch", F, "r", kNone, kNone, DT_W(aimPitch)},
  };
}

// Rows are added in the table's order, over three objects: Game first, then CharactersManager,
// then GameGUI. A new row has to go in at the same position as in the table, or every row after it
// fails the comparison.
DtRows DtHunt() {
  DtRows rows;
  // Offset and base come before the access and the limits, unlike in DtRow, so that the many
  // read-only rows without limits can leave those last arguments out.
  auto add = [&rows](const std::string& name, const std::string& alias, const char* type, std::uint64_t offset,
                     int base, int games = 3, const char* access = "r", double min = kNone, double max = kNone) {
    rows.push_back({name, alias, type, access, min, max, offset, base, games});
  };
  // Builds an indexed key, so "stats.weaponShots" with 3 becomes "stats.weaponShots[3]".
  auto member = [](const char* name, int i) { return std::string(name) + "[" + std::to_string(i) + "]"; };
  add("m_statistics.m_shotsMade", "stats.shots", I, DT_G(m_statistics.m_shotsMade), 0);
  add("m_statistics.m_shotsHit", "stats.hits", I, DT_G(m_statistics.m_shotsHit), 0);
  // Shots and hits alternate for each weapon: shots[0], hits[0], shots[1] and so on. Two separate
  // loops would give the same rows in the wrong order. Elements are four bytes apart, so index 3
  // lies 12 bytes in.
  for (int i = 0; i < 8; ++i) {
    add(member("m_statistics.m_weaponShots", i), member("stats.weaponShots", i), I,
        DT_G(m_statistics.m_weaponShots) + 4 * i, 0);
    add(member("m_statistics.m_weaponHits", i), member("stats.weaponHits", i), I,
        DT_G(m_statistics.m_weaponHits) + 4 * i, 0);
  }
  add("m_statistics.m_dinosHunted", "stats.hunted", I, DT_G(m_statistics.m_dinosHunted), 0);
  // The number of types depends on the running game here, not on the mask. The rows for types 15
  // to 17 therefore exist only in the first game, but are still reported as belonging to both.
  for (int i = 0; i < (Port::GetCurrentGame() == 0 ? 18 : 15); ++i) {
    add(member("m_statistics.m_dinosHuntedByType", i), member("stats.huntedByType", i), I,
        DT_G(m_statistics.m_dinosHuntedByType) + 4 * i, 0);
  }
  add("m_statistics.m_relocates", "stats.mapOpened", I, DT_G(m_statistics.m_relocates), 0);
  add("m_statistics.m_binocularsUsed", "stats.binoculars", I, DT_G(m_statistics.m_binocularsUsed), 0);
  add("m_statistics.m_callsUsed", "stats.calls", I, DT_G(m_statistics.m_callsUsed), 0);
  add("m_statistics.m_relocationsDone", "stats.relocations", I, DT_G(m_statistics.m_relocationsDone), 0);
  add("m_statistics.m_resuppliesDone", "stats.resupplies", I, DT_G(m_statistics.m_resuppliesDone), 0);
  add("m_unk728", "trophyCount", I, DT_G(trophyCount), 0);
  // The arguments after the base are the games mask, the access and the minimum. With no maximum
  // given, the row is open upwards.
  add("m_unk72C", "trophyNotice", F, DT_G(trophyNotice), 0, 3, "rw", 0);
  add("m_unk730", "credits", I, DT_G(credits), 0, 3, "rw", 0, 999999999);
  // Mask 1 keeps the survive rows to the first game. There are nine in this listing, and with the
  // three extra hunted types they account for the difference between 152 and 140 rows.
  add("m_unk734", "survive.score", I, DT_G(survivalScore), 0, 1);
  add("m_unk738", "survive.killScore", I, DT_G(survivalKillScore), 0, 1);
  add("m_unk73C", "survive.accuracyBonus", I, DT_G(survivalAccuracyBonus), 0, 1);
  add("m_unk740", "survive.waveCounter", I, DT_G(survivalWaveCounter), 0, 1);
  add("m_unk744", "survive.kills", I, DT_G(survivalKills), 0, 1);
  add("m_unk748", "timeAlive", F, DT_G(timeAlive), 0);
  add("m_unk74C", "distanceWalked", F, DT_G(distanceWalked), 0);
  add("m_unk750", "distanceSwum", F, DT_G(distanceSwum), 0);
  add("m_shotsMade", "shotsMade", I, DT_G(m_shotsMade), 0);
  add("m_shotsHit", "shotsHit", I, DT_G(m_shotsHit), 0);
  add("m_dinosFlags", "", I, DT_G(m_dinosFlags), 0);
  add("m_unk798", "", F, DT_G(guiState), 0);
  add("m_unk79C", "hitFlash", F, DT_G(hitFlash), 0);
  add("m_waveCharactersCount", "survive.waveCreatures", I, DT_G(m_waveCharactersCount), 0, 1);
  add("m_waveTimer", "survive.waveTimer", F, DT_G(m_waveTimer), 0, 1);
  add("m_wave", "survive.wave", I, DT_G(m_wave), 0, 1);
  add("m_arcadeTime", "survive.time", F, DT_G(m_arcadeTime), 0, 1);
  // The position is an array in our structure, while its keys spell out x, y and z.
  add("m_relocatePos.x", "relocateX", F, DT_G(m_relocatePos[0]), 0);
  add("m_relocatePos.y", "relocateY", F, DT_G(m_relocatePos[1]), 0);
  add("m_relocatePos.z", "relocateZ", F, DT_G(m_relocatePos[2]), 0);
  add("m_relocateTimer", "relocateCooldown", F, DT_G(m_relocateTimer), 0, 3, "rw", 0);
  add("m_unk8C0", "relocateTargetSet", B, DT_G(relocateTargetSet), 0);
  add("m_unk8C1", "", B, DT_G(relocateGuiState), 0);

  // From here on the offsets count from CharactersManager, so the base slot changes to 1.
  add("m_charactersCount", "creatureSlots", I, DT_M(m_charactersCount), 1);
  add("m_currentWeapon", "weapon", I, DT_M(m_currentWeapon), 1);
  add("m_nextWeapon", "nextWeapon", I, DT_M(m_nextWeapon), 1);
  add("m_ship.pos.x", "ship.x", F, DT_M(m_ship.pos.x), 1);
  add("m_ship.pos.y", "ship.y", F, DT_M(m_ship.pos.y), 1);
  add("m_ship.pos.z", "ship.z", F, DT_M(m_ship.pos.z), 1);
  add("m_ship.m_unk30", "ship.heading", F, DT_M(m_ship.heading), 1);
  add("m_ship.m_unk34", "ship.targetHeading", F, DT_M(m_ship.targetHeading), 1);
  add("m_ship.m_unk38", "ship.speed", F, DT_M(m_ship.speed), 1);
  add("m_ship.m_unk3C", "ship.turnRate", F, DT_M(m_ship.turnRate), 1);
  add("m_ship.m_unk40", "ship.carryHeight", F, DT_M(m_ship.carryHeight), 1);
  add("m_ship.m_unk44", "ship.state", I, DT_M(m_ship.state), 1);
  add("m_ship.m_unk48", "ship.carrying", I, DT_M(m_ship.carrying), 1);
  add("m_ship.m_unk4C", "ship.cableTime", F, DT_M(m_ship.cableTime), 1);
  add("m_shipTasksCount", "ship.queue", I, DT_M(m_shipTasksCount), 1);
  add("m_ship2.pos.x", "supply.x", F, DT_M(m_ship2.pos.x), 1);
  add("m_ship2.pos.y", "supply.y", F, DT_M(m_ship2.pos.y), 1);
  add("m_ship2.pos.z", "supply.z", F, DT_M(m_ship2.pos.z), 1);
  add("m_ship2.m_unk44", "supply.state", I, DT_M(m_ship2.state), 1);
  add("m_supplyBagPos.x", "supply.bagX", F, DT_M(m_supplyBagPos.x), 1);
  add("m_supplyBagPos.y", "supply.bagY", F, DT_M(m_supplyBagPos.y), 1);
  add("m_supplyBagPos.z", "supply.bagZ", F, DT_M(m_supplyBagPos.z), 1);
  add("m_unk1AD33C", "supply.bagTurn", F, DT_M(m_supplyBagRotation), 1);
  add("m_unk1AD340", "supply.bagFall", F, DT_M(m_supplyBagFallSpeed), 1);
  add("m_supplyBagAvailable", "supply.bag", I, DT_M(m_supplyBagAvailable), 1);
  add("m_unk1AD50C", "supply.inProgress", I, DT_M(m_supplyInProgress), 1);
  add("m_currentCall", "call", I, DT_M(m_currentCall), 1);
  add("m_callTimer", "callCooldown", F, DT_M(m_callTimer), 1, 3, "rw", 0);
  add("m_unk1AD354", "callButtonFade", F, DT_M(m_callButtonFade), 1, 3, "rw", 0);
  add("m_unk1AD358", "lastKillTime", F, DT_M(m_lastKillTime), 1);
  add("m_callAnswerCharacter", "callAnswer", I, DT_M(m_callAnswerCharacter), 1);
  add("m_callAnswerTimer", "callAnswerTimer", F, DT_M(m_callAnswerTimer), 1);
  // All 32 places are listed, whatever the licensed count in the row below them says.
  for (int i = 0; i < 32; ++i) {
    add(member("m_unk1AD444", i), member("licensed", i), I, DT_M(m_licensedSpecies) + 4 * i, 1);
  }
  add("m_unk1AD4C4", "licensedCount", I, DT_M(m_licensedSpeciesCount), 1);
  for (int i = 0; i < 16; ++i) {
    add(member("m_playerWeapons", i), member("weapons", i), I, DT_M(m_playerWeapons) + 4 * i, 1);
  }
  add("m_playerWeaponsCount", "weaponCount", I, DT_M(m_playerWeaponsCount), 1);

  // The last two rows lie in the GUI object, base slot 2.
  add("m_resupplies", "resupplies", I, offsetof(GameGUI, m_resupplies), 2, 3, "rw", 0);
  add("m_event", "guiMode", I, offsetof(GameGUI, m_event), 2);
  return rows;
}

// The rows of the running game, in table order.
// The map's weather in slot 0 and, in the second game only, the snowfall
// of the particle system in slot 1.
DtRows DtWeather() {
  DtRows rows;
  // Fixes the base slot at 0 and the games mask at both, which holds for every row but the
  // snowfall; that one is pushed by hand at the end.
  auto add = [&rows](const std::string& name, const std::string& alias, const char* type, std::uint64_t offset,
                     const char* access = "r", double min = kNone, double max = kNone) {
    rows.push_back({name, alias, type, access, min, max, offset, 0, 3});
  };
  // Adds one row per channel. Float channels lie four bytes apart and list 0 to 1. Byte channels
  // lie one byte apart, are integers and list no limits, because their range of 0 to 255 follows
  // from the type of the field. The third channel of a float colour is thus at offset + 8, that of
  // a byte colour at offset + 2.
  auto colour = [&add](const std::string& name, const std::string& alias, std::uint64_t offset, int channels,
                       bool bytes) {
    static const char* const kLetters[4] = {"r", "g", "b", "a"};
    for (int k = 0; k < channels; ++k) {
      add(name + "." + kLetters[k], alias + "." + kLetters[k], bytes ? I : F,
          offset + static_cast<std::uint64_t>(k) * (bytes ? 1 : 4), "rw", bytes ? kNone : 0, bytes ? kNone : 1);
    }
  };
  colour("m_sunColor", "sunColor", offsetof(Terrain, m_sunColor), 3, false);
  colour("m_shadowsColor", "shadowColor", offsetof(Terrain, m_shadowsColor), 3, false);
  colour("m_skyColor", "skyColor", offsetof(Terrain, m_skyColor), 3, false);
  // The only colour here with a fourth channel, alpha.
  colour("m_skyPlaneColor", "skyPlaneColor", offsetof(Terrain, m_skyPlaneColor), 4, false);
  add("m_fogStart", "fogStart", F, offsetof(Terrain, m_fogStart), "rw", 0);
  add("m_fogEnd", "fogEnd", F, offsetof(Terrain, m_fogEnd), "rw", 0);
  add("m_cloudsSpeedScale", "cloudsSpeed", F, offsetof(Terrain, m_cloudsSpeedScale), "rw");
  add("m_cloudsPhase", "", F, offsetof(Terrain, m_cloudsPhase));
  add("m_cloudsOffset", "", F, offsetof(Terrain, m_cloudsOffset));
  add("m_timeOfDay", "time", I, offsetof(Terrain, m_timeOfDay));
  add("m_fogsCount", "fogCount", I, offsetof(Terrain, m_fogsCount));
  // All 16 fog entries are listed regardless of fogCount, so a script can name an entry the map
  // does not use. Each entry starts one sizeof(MapFog) after the last, so padding inside the
  // structure is taken into account.
  for (int i = 0; i < 16; ++i) {
    const std::string at = "[" + std::to_string(i) + "]";
    const std::uint64_t fog = offsetof(Terrain, m_fogs) + sizeof(MapFog) * static_cast<std::uint64_t>(i);
    add("m_fogs" + at + ".altitude", "fogs" + at + ".altitude", F, fog + offsetof(MapFog, altitude), "rw");
    add("m_fogs" + at + ".poisonous", "fogs" + at + ".poisonous", I, fog + offsetof(MapFog, poisonous), "rw", 0, 1);
  }
  add("m_watersCount", "waterCount", I, offsetof(Terrain, m_watersCount));
  // Five rows for each of the 16 waters: three byte channels, the level, which is read-only, and
  // the opacity. That makes 80 of the table's rows.
  for (int i = 0; i < 16; ++i) {
    const std::string at = "[" + std::to_string(i) + "]";
    const std::uint64_t water = offsetof(Terrain, m_waters) + sizeof(MapWater) * static_cast<std::uint64_t>(i);
    colour("m_waters" + at + ".color", "waters" + at + ".color", water + offsetof(MapWater, color), 3, true);
    add("m_waters" + at + ".level", "waters" + at + ".level", I, water + offsetof(MapWater, level));
    add("m_waters" + at + ".opacity", "waters" + at + ".opacity", F, water + offsetof(MapWater, opacity), "rw", 0, 1);
  }
  add("m_boundWest", "", F, offsetof(Terrain, m_boundWest));
  add("m_boundEast", "", F, offsetof(Terrain, m_boundEast));
  add("m_boundNorth", "", F, offsetof(Terrain, m_boundNorth));
  add("m_boundSouth", "", F, offsetof(Terrain, m_boundSouth));
  add("m_useSkySphere", "", B, offsetof(Terrain, m_useSkySphere));
  // Added in both games and dropped again by DtOfThisGame in the first. Mask 2 means the second
  // game alone, and base slot 1 is the particle system.
  rows.push_back({"m_snowDensity", "snowDensity", I, "rw", 0, 2048, offsetof(ParticleSystem, m_snowDensity), 1, 2});
  return rows;
}

DtRows DtWind() {
  // These rows take writes, but ProcessWind computes them again every frame unless the wind is
  // locked. The direction vector below them is plain read-only.
  const char* kR = "rw!";
  return {
      {"m_windAlpha", "alpha", F, kR, kNone, kNone, DT_G(m_windDirection)},
      {"m_windSpeed", "speed", F, kR, kNone, kNone, DT_G(m_windSpeed)},
      {"m_windTargetAlpha", "targetAlpha", F, kR, kNone, kNone, DT_G(m_windTargetDirection)},
      {"m_windTargetSpeed", "targetSpeed", F, kR, kNone, kNone, DT_G(m_windTargetSpeed)},
      {"m_windAlphaTimer", "", F, kR, kNone, kNone, DT_G(m_windDirectionTimer)},
      {"m_windSpeedTimer", "", F, kR, kNone, kNone, DT_G(m_windSpeedTimer)},
      {"m_windAlphaDelta", "", F, kR, kNone, kNone, DT_G(m_windDirectionRate)},
      {"m_windSpeedDelta", "", F, kR, kNone, kNone, DT_G(m_windSpeedRate)},
      {"m_windDirX", "dirX", F, "r", kNone, kNone, DT_G(m_windDirX)},
      {"m_windDirY", "", F, "r", kNone, kNone, DT_G(m_windDirY)},
      {"m_windDirZ", "dirZ", F, "r", kNone, kNone, DT_G(m_windDirZ)},
  };
}

// Game 0 tests bit 1 and game 1 tests bit 2. A row with mask 1 is kept in the first game only, one
// with mask 3 in both. The order is kept, which the comparison by position relies on.
DtRows DtOfThisGame(const DtRows& rows) {
  DtRows kept;
  for (const DtRow& r : rows) {
    if ((r.games & (1 << Port::GetCurrentGame())) != 0) kept.push_back(r);
  }
  return kept;
}

// A Lua state with set(table, key, value), which checks and writes like the
// libraries do, labelled with the table's name, over real objects.
class DataTables : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // Has to come first: which rows the field tables hold depends on the game selected here.
    VKTEST_USE_GAME(GetParam());
    L_ = luaL_newstate();
    // The fixture travels as an upvalue of the C function, so Set can reach the objects of the
    // test that is running. The bare pointer stays valid because TearDown closes the state before
    // the fixture goes away.
    lua_pushlightuserdata(L_, this);
    lua_pushcclosure(L_, Set, 1);
    lua_setglobal(L_, "set");
  }
  void TearDown() override {
    // The pointer is still null when the state was never created.
    if (L_) lua_close(L_);
  }

  // A table together with the objects its rows lie in, indexed by base slot. Slots that are not
  // filled in are null.
  struct Target {
    const Data::FieldTable* table;
    void* bases[3];
  };
  // The player, the info and the slot are the fixture's own objects, new for each test. The
  // profile, the weather, the wind and the hunt are the shared game objects, so what a test writes
  // there outlives it. Species and weapon share one CharacterInfo. Any name not listed means the
  // hunt, so a mistyped one ends up there.
  Target TargetOf(const std::string& name) {
    if (name == "player") return {&Data::PlayerFields(), {&hunter_}};
    if (name == "profile") {
      ProfileManager* p = ProfileManager::GetInstance();
      return {&Data::ProfileFields(), {&p->playerProfile, &p->itemsStatus}};
    }
    if (name == "species") return {&Data::SpeciesFields(), {&info_}};
    if (name == "weapon") return {&Data::WeaponFields(), {&info_}};
    if (name == "slot") return {&Data::SlotFields(), {&slot_}};
    if (name == "weather") return {&Data::WeatherFields(), {Terrain::GetInstance(), &ParticleSystem::GetInstance()}};
    if (name == "wind") return {&Data::WindFields(), {Game::GetInstance()}};
    return {&Data::HuntFields(), {Game::GetInstance(), CharactersManager::GetInstance(), GameGUI::GetInstance()}};
  }

  static int Set(lua_State* L) {
    auto* self = static_cast<DataTables*>(lua_touserdata(L, lua_upvalueindex(1)));
    const char* table = luaL_checkstring(L, 1);
    Target t = self->TargetOf(table);
    // Finds a row by its name or by its alias.
    const Data::Field* f = t.table->Find(luaL_checkstring(L, 2));
    if (!f) return luaL_error(L, "no field");
    // The check raises a Lua error for a refused value and does not return, so Write is not
    // reached and the object keeps what it had. The table's name is passed on as the label that
    // starts the message.
    Data::Write(t.bases, *f, Data::CheckValue(L, 3, t.bases, *f, table));
    return 0;
  }

  // "" when the chunk runs, else its error.
  std::string Run(const std::string& chunk) {
    // The chunk is named t, so errors raised from its single line begin with "t:1: ". Those five
    // characters are cut off below, which leaves just the library's own message to compare.
    if (luaL_loadbuffer(L_, chunk.data(), chunk.size(), "=t") != LUA_OK || lua_pcall(L_, 0, 0, 0) != LUA_OK) {
      // Copied before the pop, because Lua may free its text once it has left the stack.
      std::string error = lua_tostring(L_, -1);
      lua_pop(L_, 1);
      return error.compare(0, 4, "t:1:") == 0 ? error.substr(5) : error;
    }
    return "";
  }

  // The `fields()` list of the table, compared row by row with the listing.
  void ExpectListing(const Data::FieldTable& table, const DtRows& all) {
    const DtRows rows = DtOfThisGame(all);
    Data::PushFields(L_, table);
    // Both sizes are asserted, not just expected, since the loop indexes the Lua list and the C++
    // rows by the same number.
    ASSERT_EQ(lua_rawlen(L_, -1), rows.size());
    ASSERT_EQ(table.fields.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const DtRow& r = rows[i];
      SCOPED_TRACE(r.name);
      // Lua lists start at 1, so row i is element i + 1. The row then stays on top of the stack
      // for the two readers below, until the pop at the end of the loop.
      lua_rawgeti(L_, -1, static_cast<lua_Integer>(i + 1));
      // A missing entry reads as "", so a row without an alias matches the empty one in the
      // listing. The value is popped again, which keeps the row on top for the next call.
      auto text = [this](const char* key) {
        lua_getfield(L_, -1, key);
        std::string v = lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "";
        lua_pop(L_, 1);
        return v;
      };
      // A missing entry reads as NaN, the listing's own mark for no limit.
      auto number = [this](const char* key) {
        lua_getfield(L_, -1, key);
        const double v = lua_isnumber(L_, -1) ? lua_tonumber(L_, -1) : kNone;
        lua_pop(L_, 1);
        return v;
      };
      EXPECT_EQ(text("name"), r.name);
      EXPECT_EQ(text("alias"), r.alias);
      EXPECT_EQ(text("type"), r.type);
      EXPECT_EQ(text("access"), r.access);
      // Mask 1 and mask 2 are reported by the name of their game.
      EXPECT_EQ(text("games"), r.games == 3 ? "both" : r.games == 1 ? "fernmoor" : "rimefall");
      EXPECT_EQ(number("offset"), static_cast<double>(r.offset));
      const double min = number("min"), max = number("max");
      // With no limit on either side both are NaN, which == would call different. A limit on one
      // side only fails.
      EXPECT_TRUE(std::isnan(r.min) ? std::isnan(min) : min == r.min) << min;
      EXPECT_TRUE(std::isnan(r.max) ? std::isnan(max) : max == r.max) << max;
      // The text itself is not compared, but each row must have one, since the read-only error
      // quotes it.
      EXPECT_FALSE(text("note").empty());
      // The base slot is not read from the Lua list, so it is taken from the table itself.
      EXPECT_EQ(table.fields[i].baseSlot, r.base);
      lua_pop(L_, 1);
    }
    lua_pop(L_, 1);
  }

  lua_State* L_ = nullptr;
  Player hunter_;
  CharacterInfo info_;
  WeaponSlot slot_;
};

// The fixed counts catch what the row comparison cannot: a row missing from both the table and the
// listing. The first number is for game 0, the second for game 1, and the test parameter picks
// between them.
TEST_P(DataTables, EveryTableListsItsRowsWithTheOffsetsOfOurStructures) {
  struct Case {
    const Data::FieldTable& table;
    const char* name;
    DtRows rows;
    std::size_t count[2];
  } cases[] = {
      {Data::PlayerFields(), "player", DtPlayer(), {53, 53}},
      {Data::ProfileFields(), "profile", DtProfile(), {13, 10}},
      {Data::SpeciesFields(), "species", DtSpecies(), {17, 17}},
      {Data::WeaponFields(), "weapon", DtWeapon(), {13, 13}},
      {Data::SlotFields(), "slot", DtSlot(), {22, 22}},
      {Data::HuntFields(), "hunt", DtHunt(), {152, 140}},
      {Data::WeatherFields(), "weather", DtWeather(), {138, 139}},
      {Data::WindFields(), "wind", DtWind(), {11, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.table.name, c.name);
    EXPECT_EQ(c.table.fields.size(), c.count[GetParam()]);
    ExpectListing(c.table, c.rows);
  }
  // The second game has no Survive rows and three huntable types fewer.
  const Data::FieldTable& hunt = Data::HuntFields();
  // Both kinds of key are tried: survive.score and m_unk734 are the same row. Type 15 is the first
  // one that the second game lacks.
  for (const char* key : {"survive.score", "survive.wave", "stats.huntedByType[15]", "m_unk734"}) {
    EXPECT_EQ(hunt.Find(key) != nullptr, GetParam() == 0) << key;
  }
  EXPECT_NE(hunt.Find("stats.huntedByType[14]"), nullptr);
  // Eight weapons are listed, so index 8 is one past the end and must not be found.
  EXPECT_EQ(hunt.Find("stats.weaponHits[8]"), nullptr);
  EXPECT_EQ(Data::ProfileFields().Find("surviveScore") != nullptr, GetParam() == 0);
}

// The cases run in order on the same objects and their writes stay, so the checks after the loop
// see the last accepted value of each field. A refused write that still changed something would
// show up there.
TEST_P(DataTables, RangesAndChecksRefuseWhatTheGameCannotTake) {
  // The weapon in the slot: 6 rounds a reload, 20 left.
  CharactersManager* cm = CharactersManager::GetInstance();
  constexpr int kWeaponType = 40;
  // A slot holds only a type. The check on its loaded rounds finds the magazine through that type
  // in the manager's table, so the size has to be set there and not in the fixture's own info.
  cm->m_characterInfos[kWeaponType].magazine = 6;
  slot_.type = kWeaponType;
  // More than the magazine, so that the magazine of 6 is the limit the first loaded cases run
  // into.
  slot_.ammo = 20;
  struct Case {
    const char* call;
    // The text is compared in full. A range open on one side prints as "0..", and a read-only row
    // adds its note in brackets.
    const char* error;  // "" when accepted
  } cases[] = {
      {"set('profile', 'credits', 999999999)", ""},
      {"set('profile', 'credits', 1000000000)", "profile: credits = 1000000000 is outside 0..999999999"},
      {"set('player', 'health', 0)", "player: health = 0: use a value above 0 (the hunter dies only by the game's own causes)"},
      {"set('player', 'health', 0.001)", ""},
      {"set('player', 'pitch', 89)", ""},
      {"set('player', 'pitch', 89.5)", "player: pitch = 89.5 is outside -89..89"},
      // Only points of the map square.
      {"set('player', 'x', 262144)", ""},
      {"set('player', 'x', 262145)", "player: x = 262145 is outside 0..262144"},
      {"set('player', 'x', -1)", "player: x = -1 is outside 0..262144"},
      {"set('player', 'z', -262144)", ""},
      {"set('player', 'z', 1)", "player: z = 1 is outside -262144..0"},
      {"set('player', 'y', -5000)", ""},
      {"set('weapon', 'pellets', 0)", "weapon: pellets = 0 is outside 1..64"},
      {"set('weapon', 'pellets', 1)", ""},
      {"set('weapon', 'pellets', 64)", ""},
      {"set('weapon', 'pellets', 65)", "weapon: pellets = 65 is outside 1..64"},
      {"set('weapon', 'magazine', 0)", "weapon: magazine = 0 is outside 1.."},
      {"set('weapon', 'ammo', 0)", ""},
      {"set('weapon', 'aimTime', 0)", "weapon: aimTime = 0 is outside 0.001.."},
      {"set('weapon', 'precision', -3)", ""},
      {"set('weapon', 'rate', 0)", "weapon: rate = 0: use a value above 0 (the cooldown is 1 / rate)"},
      {"set('weapon', 'rate', 0.25)", ""},
      {"set('weapon', 'loudness', 0)", ""},
      {"set('weapon', 'power', -1)", "weapon: power = -1 is outside 0.."},
      {"set('species', 'score', 1000000)", ""},
      {"set('species', 'score', 1000001)", "species: score = 1000001 is outside 0..1000000"},
      {"set('species', 'score', -1)", "species: score = -1 is outside 0..1000000"},
      {"set('species', 'health', 0)", "species: health = 0 is outside 0.001.."},
      {"set('species', 'name', 1)", "species: name is read-only (the name in the game's language (Latin-1))"},
      {"set('slot', 'loaded', 6)", ""},
      {"set('slot', 'loaded', 7)", "slot: loaded = 7: more than its magazine (6)"},
      {"set('slot', 'action', -1)", ""},
      {"set('slot', 'action', 6)", "slot: action = 6 is outside -1..5"},
      {"set('slot', 'sway', 4.5)", "slot: sway = 4.5 is outside 0..4"},
      {"set('hunt', 'credits', -1)", "hunt: credits = -1 is outside 0..999999999"},
      {"set('hunt', 'stats.shots', 1)", "hunt: stats.shots is read-only (shots this hunt)"},
      {"set('hunt', 'callCooldown', 0)", ""},
      {"set('weather', 'skyPlaneColor.a', 1.5)", "weather: skyPlaneColor.a = 1.5 is outside 0..1"},
      {"set('weather', 'm_fogs[15].poisonous', 1)", ""},
      {"set('weather', 'fogs[0].poisonous', 2)", "weather: fogs[0].poisonous = 2 is outside 0..1"},
      {"set('weather', 'fogs[16].poisonous', 0)", "no field"},
      {"set('weather', 'waters[0].color.r', 255)", ""},
      {"set('weather', 'waters[0].color.r', 256)", "weather: waters[0].color.r = 256 is outside 0..255"},
      {"set('weather', 'waters[0].color.r', 12.5)", "weather: waters[0].color.r takes a whole number, not 12.5"},
      {"set('weather', 'fogStart', -1)", "weather: fogStart = -1 is outside 0.."},
      {"set('weather', 'fogStart', 0)", ""},
      {"set('weather', 'cloudsSpeed', -3)", ""},
      {"set('weather', 'snowDensity', 2048)", Port::GetCurrentGame() == 1 ? "" : "no field"},
      {"set('weather', 'snowDensity', 2049)",
       Port::GetCurrentGame() == 1 ? "weather: snowDensity = 2049 is outside 0..2048" : "no field"},
      {"set('weather', 'waterCount', 1)", "weather: waterCount is read-only (water types of the map)"},
      {"set('wind', 'speed', 30)", ""},
      {"set('wind', 'dirX', 0)", "wind: dirX is read-only (sin(alpha): smell, compass arrow, snow drift)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.call), c.error) << c.call;
  // Still 6, because the 7 was refused after it.
  EXPECT_EQ(slot_.loaded, 6);
  // The two refused values that followed, 262145 and -1, left the edge of the map in place.
  EXPECT_EQ(hunter_.x, 262144);
  EXPECT_EQ(info_.rate, 0.25f);
  EXPECT_EQ(Terrain::GetInstance()->m_waters[0].color[0], 255);
  EXPECT_EQ(Terrain::GetInstance()->m_fogs[15].poisonous, 1);
  EXPECT_EQ(Game::GetInstance()->m_windSpeed, 30);

  // The loaded rounds are among those left.
  slot_.ammo = 3;
  EXPECT_EQ(Run("set('slot', 'loaded', 3)"), "");
  EXPECT_EQ(Run("set('slot', 'loaded', 4)"), "slot: loaded = 4: more than its ammo (3)");
  EXPECT_EQ(slot_.loaded, 3);
  // The manager is shared between tests, so the borrowed entry is cleared.
  cm->m_characterInfos[kWeaponType] = CharacterInfo{};
}

// The light ramp follows the sun and shadow rows, the sky sphere's colours
// the sky-plane rows, the wind's direction vector its angle; no other row
// runs a follow-up.
TEST_P(DataTables, TheWeatherAndWindFollowUpsRunForTheirRowsOnly) {
  Terrain* t = Terrain::GetInstance();
  // The terrain is shared, so everything the test overwrites is kept here and copied back before
  // the wind part begins.
  struct Saved {
    float shade[256][3];
    std::uint8_t sky[18][4];
    float sun[3], shadows[3], plane[4];
    bool sphere;
  } saved;
  std::memcpy(saved.shade, t->m_shadeTable, sizeof saved.shade);
  std::memcpy(saved.sky, t->m_skyPlaneColors, sizeof saved.sky);
  std::memcpy(saved.sun, t->m_sunColor, sizeof saved.sun);
  std::memcpy(saved.shadows, t->m_shadowsColor, sizeof saved.shadows);
  std::memcpy(saved.plane, t->m_skyPlaneColor, sizeof saved.plane);
  saved.sphere = t->m_useSkySphere;
  // Calls each row's follow-up directly, without writing a value first, so any change in the
  // marked places can only come from the follow-up.
  for (const Data::Field& f : Data::WeatherFields().fields) {
    const std::string name = f.name;
    SCOPED_TRACE(name);
    // Marks that only a follow-up overwrites.
    t->m_shadeTable[255][0] = -1;
    t->m_useSkySphere = true;
    t->m_skyPlaneColors[0][0] = 7;
    t->m_sunColor[0] = 0.25f;
    t->m_shadowsColor[0] = 0.5f;
    t->m_skyPlaneColor[0] = 1;
    // Rows without a follow-up have none to call, and their marks must stay untouched.
    if (f.afterWrite) f.afterWrite(t);
    // rfind with position 0 asks whether the name starts with the text, which catches every
    // channel of a colour. The m_skyColor rows match neither prefix and so count among the rows
    // without effect.
    const bool light = name.rfind("m_sunColor", 0) == 0 || name.rfind("m_shadowsColor", 0) == 0;
    const bool sky = name.rfind("m_skyPlaneColor", 0) == 0;
    // The last entry of the ramp is sun plus shadow: 0.25 + 0.5 = 0.75. For other rows the mark of
    // -1 remains.
    EXPECT_EQ(t->m_shadeTable[255][0], light ? 0.75f : -1.0f);
    // A red of 1 becomes the byte 255 in the sphere's colours; otherwise the 7 remains.
    EXPECT_EQ(t->m_skyPlaneColors[0][0], sky ? 255 : 7);
    // Takes back whatever a follow-up journalled, so that each row starts from an empty journal
    // and the check for an empty one further down means something.
    Data::UndoAll();
  }
  // The same row that rebuilt the colours in the loop must leave them alone when the map has no
  // sky sphere, and must not add a journal entry either.
  t->m_useSkySphere = false;
  t->m_skyPlaneColors[0][0] = 7;
  Data::WeatherFields().Find("skyPlaneColor.r")->afterWrite(t);
  EXPECT_EQ(t->m_skyPlaneColors[0][0], 7) << "no sky sphere, nothing to rebuild";
  EXPECT_TRUE(Data::JournalEntries().empty());
  std::memcpy(t->m_shadeTable, saved.shade, sizeof saved.shade);
  std::memcpy(t->m_skyPlaneColors, saved.sky, sizeof saved.sky);
  std::memcpy(t->m_sunColor, saved.sun, sizeof saved.sun);
  std::memcpy(t->m_shadowsColor, saved.shadows, sizeof saved.shadows);
  std::memcpy(t->m_skyPlaneColor, saved.plane, sizeof saved.plane);
  t->m_useSkySphere = saved.sphere;

  Game& g = *Game::GetInstance();
  for (const Data::Field& f : Data::WindFields().fields) {
    SCOPED_TRACE(f.name);
    // The angle is 0, whose sine is 0, while the vector holds 5. Only a recomputation from the
    // angle can turn the 5 into 0, and only the m_windAlpha row may do that.
    g.m_windDirection = 0;
    g.m_windDirX = 5;
    if (f.afterWrite) f.afterWrite(&g);
    EXPECT_EQ(g.m_windDirX, std::strcmp(f.name, "m_windAlpha") == 0 ? 0.0f : 5.0f);
    // Holds for every row, the read-only direction vector included.
    EXPECT_STREQ(f.recomputed, "ProcessWind every frame (unless world.wind.locked)");
  }
  // Leaves the shared object consistent, as the loop ends with the angle at 0.
  g.m_windDirX = 0;
}

TEST_P(DataTables, TheModelNameReadsAsUtf8UpToItsThirtyTwoBytes) {
  const Data::Field* name = Data::SpeciesFields().Find("name");
  ASSERT_NE(name, nullptr);
  void* bases[1] = {&info_};
  // Copies the text before popping it, so each call leaves the Lua stack as it found it.
  auto read = [&] {
    Data::PushValue(L_, bases, *name);
    std::string s = lua_tostring(L_, -1);
    lua_pop(L_, 1);
    return s;
  };
  // The literal is split because a hex escape takes in every hex digit that follows, and the f and
  // b after it would be read as part of the number. Each byte from 0x80 up turns into two: DF
  // becomes C3 9F and E4 becomes C3 A4.
  std::strcpy(info_.name, "Gro\xDF" "fu\xDF" "b\xE4r");  // Latin-1
  EXPECT_EQ(read(), "Gro\xC3\x9F" "fu\xC3\x9F" "b\xC3\xA4r");
  // With all 32 bytes in use nothing ends the text, so the reader has to stop at the size of the
  // field and not at a 0 byte.
  std::memset(info_.name, 'e', sizeof info_.name);  // no 0 byte
  info_.name[31] = '\xE9';
  // The last of the 32 bytes is converted too, which gives 33 bytes of UTF-8.
  EXPECT_EQ(read(), std::string(31, 'e') + "\xC3\xA9");
  // Find returns a pointer into the table's own list, and the name is its first row because the
  // shared rows lead.
  EXPECT_EQ(Data::WeaponFields().Find("name"), &Data::WeaponFields().fields[0]);
}

// Runs each test once per game. The parameter is the game's number, which the tests use both to
// select the game and to index the expected counts.
INSTANTIATE_TEST_SUITE_P(Games, DataTables, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
