// The hunt field table: the running hunt's state over three objects, base 0
// the `Game` (statistics, trophies, credits, the first game's Survive mode,
// distances, the relocation), base 1 the `CharactersManager` (slots, the
// weapon in hand, the drop ship, the supply drop, the call, the licences)
// and base 2 the `GameGUI` (resupplies left, the interface's mode).
#include <cstddef>
#include <string>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Port/App/GameTable.h"
#include "Port/Data/Data.h"
#include "Port/Data/Internal.h"

namespace Data {

namespace {

// These index the `bases` array that callers pass to the readers and to Write, which add the
// field's offset to bases[baseSlot] without checking the object's class. The array must therefore
// hold the three objects in this order; a row with the wrong base would read unrelated memory at
// that offset.
constexpr std::uint8_t kGameBase = 0;
constexpr std::uint8_t kCharactersBase = 1;
constexpr std::uint8_t kGuiBase = 2;

// Trophies are counted for 18 huntable types in the first game and 15 in
// the second; the record has room for the first game's.
constexpr int kHuntedTypes[2] = {18, 15};
// Stops the build if the array's length changes. The first game's 18 rows are placed by offset
// alone, so with a shorter array the last ones would read the members behind it.
static_assert(sizeof GameStatistics::m_dinosHuntedByType / sizeof(std::int32_t) == 18);

// Fills in what the rows of a stretch have in common. `base` stays in force until it is next
// assigned, so each run of rows below depends on the assignment above it. It holds a reference to
// the table and copies finished rows into it.
struct HuntTable {
  FieldTable& t;
  std::uint8_t base = kGameBase;

  void Add(const char* name, const char* alias, std::uint8_t type, std::uint64_t offset, const char* note,
           std::int32_t games = kBothGames) {
    Field f = Row(name, alias, type, offset, kReadOnly, note);
    f.baseSlot = base;
    // Set before the row is handed over, because FieldTable::Add tests this mask and drops a row
    // that is not for the current game. A kFernmoor row is left out when GetCurrentGame() is 1,
    // and Find then returns null for its name.
    f.games = games;
    t.Add(f);
  }
  // A field scripts may write, within min..max (a NaN bound: none).
  void AddWritable(const char* name, const char* alias, std::uint8_t type, std::uint64_t offset, double min,
                   double max, const char* note) {
    // The mask stays as Row leaves it, so a writable row is for both games. The bounds are also
    // listed for scripts by PushFields, which leaves out a NaN one.
    Field f = Bounded(Row(name, alias, type, offset, kReadWrite, note), min, max);
    f.baseSlot = base;
    t.Add(f);
  }
  void AddFirstGame(const char* name, const char* alias, std::uint8_t type, std::uint64_t offset, const char* note) {
    Add(name, alias, type, offset, note, kFernmoor);
  }
  // Member i of an indexed family of int32: "name[i]" and "alias[i]".
  void AddMember(const char* name, const char* alias, int i, std::uint64_t first, const char* note) {
    // For i = 3 the suffix is "[3]" and the offset is first + 12. A Field keeps bare pointers, so
    // the joined texts are interned; the temporaries would be gone after the statement. Unlike in
    // Add, the alias must not be null here, since it is joined to a string.
    const std::string index = "[" + std::to_string(i) + "]";
    Add(Intern(name + index), Intern(alias + index), kInt32,
        first + sizeof(std::int32_t) * static_cast<std::uint64_t>(i), note);
  }
  // Indices run from 0 to count - 1. Nothing here compares the count with the member's real
  // length, so the caller must keep it within the array.
  void AddFamily(const char* name, const char* alias, int count, std::uint64_t first, const char* note) {
    for (int i = 0; i < count; ++i) AddMember(name, alias, i, first, note);
  }
};

// Runs once, from Built, with the table still empty. Rows keep the order they are added in:
// PushFields lists them so, and Find returns the first match, so a repeated name or alias would
// hide the later row.
void BuildHunt(FieldTable& table) {
  table.name = "hunt";
  HuntTable h{table};

  h.base = kGameBase;
  h.Add("m_statistics.m_shotsMade", "stats.shots", kInt32, offsetof(Game, m_statistics.m_shotsMade),
        "shots this hunt");
  // The game counts the hits in an int32 member.
  h.Add("m_statistics.m_shotsHit", "stats.hits", kInt32, offsetof(Game, m_statistics.m_shotsHit), "hits this hunt");
  // Shots and hits alternate by slot: weaponShots[0], weaponHits[0], weaponShots[1] and so on, 16
  // rows in all. AddFamily would list one whole family before the other.
  for (int i = 0; i < 8; ++i) {
    h.AddMember("m_statistics.m_weaponShots", "stats.weaponShots", i, offsetof(Game, m_statistics.m_weaponShots),
                "shots of weapon slot i");
    h.AddMember("m_statistics.m_weaponHits", "stats.weaponHits", i, offsetof(Game, m_statistics.m_weaponHits),
                "hits of weapon slot i");
  }
  h.Add("m_statistics.m_dinosHunted", "stats.hunted", kInt32, offsetof(Game, m_statistics.m_dinosHunted),
        "trophies this hunt");
  // GetCurrentGame() is the index here, so it must be 0 or 1. In the second game the rows stop at
  // huntedByType[14], and the array's last three elements cannot be reached by name.
  h.AddFamily("m_statistics.m_dinosHuntedByType", "stats.huntedByType", kHuntedTypes[Port::GetCurrentGame()],
              offsetof(Game, m_statistics.m_dinosHuntedByType), "trophies of type HUNTABLE_FIRST + i");
  h.Add("m_statistics.m_relocates", "stats.mapOpened", kInt32, offsetof(Game, m_statistics.m_relocates),
        "map openings");
  h.Add("m_statistics.m_binocularsUsed", "stats.binoculars", kInt32, offsetof(Game, m_statistics.m_binocularsUsed),
        "binocular uses");
  h.Add("m_statistics.m_callsUsed", "stats.calls", kInt32, offsetof(Game, m_statistics.m_callsUsed), "calls");
  h.Add("m_statistics.m_relocationsDone", "stats.relocations", kInt32,
        offsetof(Game, m_statistics.m_relocationsDone), "relocations");
  h.Add("m_statistics.m_resuppliesDone", "stats.resupplies", kInt32, offsetof(Game, m_statistics.m_resuppliesDone),
        "resupplies");
  // The name is plain text, tied to the member just by the offsetof beside it. Renaming the C++
  // member leaves what scripts look up unchanged, while editing the text breaks scripts that use
  // it.
  h.Add("m_unk728", "trophyCount", kInt32, offsetof(Game, trophyCount),
        "trophies taken this hunt (trophy room: the selected one)");
  h.AddWritable("m_unk72C", "trophyNotice", kFloat, offsetof(Game, trophyNotice), 0, kNoBound,
                "seconds the trophy notice stays");
  // The upper bound lies within an int32, whose largest value is 2147483647.
  h.AddWritable("m_unk730", "credits", kInt32, offsetof(Game, credits), 0, 999999999,
                "credits earned this hunt (paid when he evacuates alive)");
  h.AddFirstGame("m_unk734", "survive.score", kInt32, offsetof(Game, survivalScore), "Survive: total score");
  h.AddFirstGame("m_unk738", "survive.killScore", kInt32, offsetof(Game, survivalKillScore), "Survive: kill score");
  h.AddFirstGame("m_unk73C", "survive.accuracyBonus", kInt32, offsetof(Game, survivalAccuracyBonus),
                 "Survive: accuracy bonus");
  h.AddFirstGame("m_unk740", "survive.waveCounter", kInt32, offsetof(Game, survivalWaveCounter),
                 "Survive: wave counter");
  h.AddFirstGame("m_unk744", "survive.kills", kInt32, offsetof(Game, survivalKills), "Survive: kills");
  h.Add("m_unk748", "timeAlive", kFloat, offsetof(Game, timeAlive), "seconds alive this hunt");
  h.Add("m_unk74C", "distanceWalked", kFloat, offsetof(Game, distanceWalked), "metres walked");
  h.Add("m_unk750", "distanceSwum", kFloat, offsetof(Game, distanceSwum), "metres swum");
  // A different member from m_statistics.m_shotsMade above. Find compares whole texts, so
  // "shotsMade" and "stats.shots" lead to separate counters.
  h.Add("m_shotsMade", "shotsMade", kInt32, offsetof(Game, m_shotsMade), "shots (game.shots)");
  h.Add("m_shotsHit", "shotsHit", kInt32, offsetof(Game, m_shotsHit), "hits");
  // Without an alias the row is found by its first name alone, and PushFields gives its entry no
  // "alias" key.
  h.Add("m_dinosFlags", nullptr, kInt32, offsetof(Game, m_dinosFlags), "types hunted (bits, for the profile)");
  h.Add("m_unk798", nullptr, kFloat, offsetof(Game, guiState), "GUI state");
  h.Add("m_unk79C", "hitFlash", kFloat, offsetof(Game, hitFlash), "hit flash and call button fade");
  h.AddFirstGame("m_waveCharactersCount", "survive.waveCreatures", kInt32, offsetof(Game, m_waveCharactersCount),
                 "Survive: creatures of the wave");
  h.AddFirstGame("m_waveTimer", "survive.waveTimer", kFloat, offsetof(Game, m_waveTimer),
                 "Survive: seconds to the next wave");
  h.AddFirstGame("m_wave", "survive.wave", kInt32, offsetof(Game, m_wave), "Survive: the wave");
  h.AddFirstGame("m_arcadeTime", "survive.time", kFloat, offsetof(Game, m_arcadeTime), "Survive: seconds alive");
  // AddVector3 goes past HuntTable, so h.base does not apply and the base is the last argument.
  // The alias has no final dot, which gives relocateX, relocateY and relocateZ, at offsets 0, 4
  // and 8 from the member.
  table.AddVector3("m_relocatePos", "relocate", offsetof(Game, m_relocatePos), kReadOnly, "the relocation target",
                   nullptr, kGameBase);
  h.AddWritable("m_relocateTimer", "relocateCooldown", kFloat, offsetof(Game, m_relocateTimer), 0, kNoBound,
                "seconds before the next relocation");
  // A kBool field is read as a single byte, any nonzero value being true, so the member has to be
  // one byte wide.
  h.Add("m_unk8C0", "relocateTargetSet", kBool, offsetof(Game, relocateTargetSet),
        "a relocation target was picked on the map");
  h.Add("m_unk8C1", nullptr, kBool, offsetof(Game, relocateGuiState), "GUI state");

  // From here on the offsets are those of CharactersManager. A row moved across this line would
  // still compile but would read from the wrong object.
  h.base = kCharactersBase;
  h.Add("m_charactersCount", "creatureSlots", kInt32, offsetof(CharactersManager, m_charactersCount),
        "character slots in use (bodies included)");
  h.Add("m_currentWeapon", "weapon", kInt32, offsetof(CharactersManager, m_currentWeapon),
        "the weapon slot in hand (-1 none; player.setWeapon)");
  h.Add("m_nextWeapon", "nextWeapon", kInt32, offsetof(CharactersManager, m_nextWeapon),
        "the slot taken out after the one being put away");
  // The final dot in the alias makes the components lower case: ship.x, ship.y and ship.z.
  table.AddVector3("m_ship.pos", "ship.", offsetof(CharactersManager, m_ship.pos), kReadOnly, "the drop ship",
                   nullptr, kCharactersBase);
  h.Add("m_ship.m_unk30", "ship.heading", kFloat, offsetof(CharactersManager, m_ship.heading), "drop ship heading");
  h.Add("m_ship.m_unk34", "ship.targetHeading", kFloat, offsetof(CharactersManager, m_ship.targetHeading),
        "drop ship target heading");
  h.Add("m_ship.m_unk38", "ship.speed", kFloat, offsetof(CharactersManager, m_ship.speed), "drop ship speed");
  h.Add("m_ship.m_unk3C", "ship.turnRate", kFloat, offsetof(CharactersManager, m_ship.turnRate),
        "drop ship turn rate");
  h.Add("m_ship.m_unk40", "ship.carryHeight", kFloat, offsetof(CharactersManager, m_ship.carryHeight),
        "drop ship carry height");
  h.Add("m_ship.m_unk44", "ship.state", kInt32, offsetof(CharactersManager, m_ship.state),
        "drop ship: -1 idle, 0 approaching, 3 lowering, 2 lifting, 1 leaving");
  h.Add("m_ship.m_unk48", "ship.carrying", kInt32, offsetof(CharactersManager, m_ship.carrying),
        "the body it carries (character index)");
  h.Add("m_ship.m_unk4C", "ship.cableTime", kFloat, offsetof(CharactersManager, m_ship.cableTime), "cable time");
  h.Add("m_shipTasksCount", "ship.queue", kInt32, offsetof(CharactersManager, m_shipTasksCount),
        "bodies waiting for the drop ship");
  table.AddVector3("m_ship2.pos", "supply.", offsetof(CharactersManager, m_ship2.pos), kReadOnly, "the supply ship",
                   nullptr, kCharactersBase);
  // The two ships' codes differ: by the notes, 1 is leaving for the drop ship but dropped for this
  // one.
  h.Add("m_ship2.m_unk44", "supply.state", kInt32, offsetof(CharactersManager, m_ship2.state),
        "supply ship: -1 none, 0 approaching, 1 dropped");
  table.AddVector3("m_supplyBagPos", "supply.bag", offsetof(CharactersManager, m_supplyBagPos), kReadOnly,
                   "the supply bag", nullptr, kCharactersBase);
  h.Add("m_unk1AD33C", "supply.bagTurn", kFloat, offsetof(CharactersManager, m_supplyBagRotation),
        "supply bag rotation");
  h.Add("m_unk1AD340", "supply.bagFall", kFloat, offsetof(CharactersManager, m_supplyBagFallSpeed),
        "supply bag fall speed");
  // This does not clash with the bag's position, whose aliases are supply.bagX, supply.bagY and
  // supply.bagZ.
  h.Add("m_supplyBagAvailable", "supply.bag", kInt32, offsetof(CharactersManager, m_supplyBagAvailable),
        "supply bag: -1 none, 0 falling, 1 on the ground");
  // Scripts get an integer, not a boolean. Lua counts 0 as true, so a script has to compare the
  // value with 0.
  h.Add("m_unk1AD50C", "supply.inProgress", kInt32, offsetof(CharactersManager, m_supplyInProgress),
        "a resupply is under way");
  h.Add("m_currentCall", "call", kInt32, offsetof(CharactersManager, m_currentCall),
        "the call's species index (type - HUNTABLE_FIRST; hunt.call sets it)");
  h.AddWritable("m_callTimer", "callCooldown", kFloat, offsetof(CharactersManager, m_callTimer), 0, kNoBound,
                "seconds before the next call");
  h.AddWritable("m_unk1AD354", "callButtonFade", kFloat, offsetof(CharactersManager, m_callButtonFade), 0, kNoBound,
                "the call button's fade");
  h.Add("m_unk1AD358", "lastKillTime", kFloat, offsetof(CharactersManager, m_lastKillTime),
        "game time of the last kill");
  h.Add("m_callAnswerCharacter", "callAnswer", kInt32, offsetof(CharactersManager, m_callAnswerCharacter),
        "the creature answering the call (-1 none)");
  h.Add("m_callAnswerTimer", "callAnswerTimer", kFloat, offsetof(CharactersManager, m_callAnswerTimer),
        "seconds until it answers");
  // All 32 entries get rows, however many are in use; licensedCount tells that. By the notes these
  // are types, while `call` is an index counted from HUNTABLE_FIRST, so the two need converting
  // before they are compared.
  h.AddFamily("m_unk1AD444", "licensed", 32, offsetof(CharactersManager, m_licensedSpecies),
              "the hunt's licensed species (types)");
  h.Add("m_unk1AD4C4", "licensedCount", kInt32, offsetof(CharactersManager, m_licensedSpeciesCount),
        "licensed species this hunt");
  // As with the licences, the 16 rows are fixed and weaponCount says how many weapons the hunt
  // has.
  h.AddFamily("m_playerWeapons", "weapons", 16, offsetof(CharactersManager, m_playerWeapons),
              "the hunt's weapon slots (the chooser)");
  h.Add("m_playerWeaponsCount", "weaponCount", kInt32, offsetof(CharactersManager, m_playerWeaponsCount),
        "weapons this hunt");

  // The remaining offsets are those of GameGUI, so the caller's third base must point to one.
  h.base = kGuiBase;
  // The row sets no upper bound, but the member is an int32, so Storable still refuses 2147483648.
  h.AddWritable("m_resupplies", "resupplies", kInt32, offsetof(GameGUI, m_resupplies), 0, kNoBound,
                "resupplies left this hunt (Fernmoor Chase: the profile's, written back on use)");
  // Several bits may be set at once, so test one with a mask rather than comparing the whole
  // number.
  h.Add("m_event", "guiMode", kInt32, offsetof(GameGUI, m_event), "the hunt GUI's mode bits");
}

}  // namespace

// The first call builds the table and later calls return the same one. Which rows exist is settled
// then, so the current game must be known before anything calls this. The reference, and pointers
// to its fields, stay good until the program's static objects are destroyed.
const FieldTable& HuntFields() { return Built<BuildHunt>(); }

}  // namespace Data
