// The "weather" field table: the loaded map's light colours, sky, distance
// fog, clouds, time of day, fog volumes, water types and bounds (base 0
// the `Terrain`), and in Rimefall the snowfall of the particle system
// (base 1); and the "wind" field table over the `Game`'s wind members.
#include <cstddef>
#include <string>

#include "Core/ParticleSystem.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Data/Data.h"
#include "Port/Data/Internal.h"

// The map object is not of standard layout (it owns containers), but its
// members lie at fixed offsets all the same, which both compilers give.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

namespace Data {

namespace {

// Must agree with the order in which the bases are handed over: the terrain comes first, the
// particle system second. Rows that leave baseSlot alone belong to the terrain.
constexpr std::uint8_t kParticlesBase = 1;

constexpr const char* kSunNote = "sun light (the light table of creatures and the hunter follows)";
constexpr const char* kWaterColourNote = "water colour (0-255)";

// AddColour is told to lay out four floats for this colour. With only three in the member, the
// opacity row would read and write whatever lies behind it.
static_assert(sizeof Terrain::m_skyPlaneColor / sizeof(float) == 4, "the sky plane colour has an opacity");

// Gives the byte offset of one fog volume inside the Terrain; the caller adds the offset of the
// member it wants. The index is not checked and must be from 0 to kMaxFogs - 1.
std::uint64_t FogOffset(int i) {
  return offsetof(Terrain, m_fogs) + sizeof(MapFog) * static_cast<std::uint64_t>(i);
}
// The same step for the water types, with kMaxWaters as the end.
std::uint64_t WaterOffset(int i) {
  return offsetof(Terrain, m_waters) + sizeof(MapWater) * static_cast<std::uint64_t>(i);
}

// "<base>[i]": the member text of slot i of an array.
std::string Slot(const char* base, int i) {
  std::string text(base);
  text += '[';
  text += std::to_string(i);
  text += ']';
  return text;
}
// Joins the two texts, so "m_fogs[2]" and ".altitude" become "m_fogs[2].altitude". The joined
// string dies at the end of the statement while the row keeps a bare pointer, so the text has to
// go through Intern.
const char* Member(const std::string& slot, const char* member) { return Intern(std::string(slot).append(member)); }

void BuildWeather(FieldTable& t) {
  t.name = "weather";
  // The light table is worked out from the sun and the shadow colour, so both rows carry the same
  // hook to bring it up to date after a write. The sky colour has nothing derived from it here and
  // goes without.
  t.AddColour("m_sunColor", "sunColor", offsetof(Terrain, m_sunColor), 3, kFloat, kReadWrite, kSunNote, nullptr,
              AfterLightColour);
  t.AddColour("m_shadowsColor", "shadowColor", offsetof(Terrain, m_shadowsColor), 3, kFloat, kReadWrite,
              "shadow light (the light table follows)", nullptr, AfterLightColour);
  t.AddColour("m_skyColor", "skyColor", offsetof(Terrain, m_skyColor), 3, kFloat, kReadWrite,
              "sky / clear colour, fog colour of models", nullptr, nullptr);
  t.AddColour("m_skyPlaneColor", "skyPlaneColor", offsetof(Terrain, m_skyPlaneColor), 4, kFloat, kReadWrite,
              "sky plane colour (a = opacity)", nullptr, AfterSkyPlaneColour);
  t.Add(Bounded(Row("m_fogStart", "fogStart", kFloat, offsetof(Terrain, m_fogStart), kReadWrite,
                    "where the distance fog starts (units)"),
                0, kNoBound));
  t.Add(Bounded(Row("m_fogEnd", "fogEnd", kFloat, offsetof(Terrain, m_fogEnd), kReadWrite,
                    "where the fog is complete (units)"),
                0, kNoBound));
  t.Add(Row("m_cloudsSpeedScale", "cloudsSpeed", kFloat, offsetof(Terrain, m_cloudsSpeedScale), kReadWrite,
            "clouds speed factor"));
  t.Add(Row("m_cloudsPhase", nullptr, kFloat, offsetof(Terrain, m_cloudsPhase), kReadOnly, "clouds phase",
            "UpdateSky"));
  t.Add(Row("m_cloudsOffset", nullptr, kFloat, offsetof(Terrain, m_cloudsOffset), kReadOnly, "clouds offset",
            "UpdateSky"));
  // The time of day decides what gets loaded, so changing the number on a loaded map would not
  // change the map; it is only shown.
  t.Add(Row("m_timeOfDay", "time", kInt32, offsetof(Terrain, m_timeOfDay), kReadOnly,
            "0 dawn, 1 day, 2 night (chosen at load: world.nextTime)"));
  t.Add(Row("m_fogsCount", "fogCount", kUInt64, offsetof(Terrain, m_fogsCount), kReadOnly, "fog volumes of the map"));
  // Goes over the slots of the array and not over m_fogsCount, because the rows are fixed while
  // the count belongs to the loaded map. A reader has to compare the index with fogCount: on a map
  // with two volumes the rows of fogs[2] and up describe unused slots.
  for (int i = 0; i < Terrain::kMaxFogs; ++i) {
    const std::string name = Slot("m_fogs", i), alias = Slot("fogs", i);
    t.Add(Row(Member(name, ".altitude"), Member(alias, ".altitude"), kFloat, FogOffset(i) + offsetof(MapFog, altitude),
              kReadWrite, "fog volume height (map height units)"));
    // A yes or no kept in a 32-bit integer, so the range holds it to 0 and 1.
    t.Add(Bounded(Row(Member(name, ".poisonous"), Member(alias, ".poisonous"), kInt32,
                      FogOffset(i) + offsetof(MapFog, poisonous), kReadWrite, "1 = poisonous"),
                  0, 1));
  }
  t.Add(Row("m_watersCount", "waterCount", kUInt64, offsetof(Terrain, m_watersCount), kReadOnly,
            "water types of the map"));
  for (int i = 0; i < Terrain::kMaxWaters; ++i) {
    const std::string name = Slot("m_waters", i), alias = Slot("waters", i);
    // Three bytes from 0 to 255, unlike the colours above, which are floats.
    t.AddColour(Member(name, ".color"), Member(alias, ".color"), WaterOffset(i) + offsetof(MapWater, color), 3, kByte,
                kReadWrite, kWaterColourNote, nullptr, nullptr);
    // Read-only, as other code goes by the level too: a new number here would not be just a matter
    // of looks.
    t.Add(Row(Member(name, ".level"), Member(alias, ".level"), kInt32, WaterOffset(i) + offsetof(MapWater, level),
              kReadOnly, "water level (map height units; collision and AI use it)"));
    t.Add(Bounded(Row(Member(name, ".opacity"), Member(alias, ".opacity"), kFloat,
                      WaterOffset(i) + offsetof(MapWater, opacity), kReadWrite, "water opacity"),
                  0, 1));
  }
  t.Add(Row("m_boundWest", nullptr, kFloat, offsetof(Terrain, m_boundWest), kReadOnly, "map bound"));
  t.Add(Row("m_boundEast", nullptr, kFloat, offsetof(Terrain, m_boundEast), kReadOnly, "map bound"));
  t.Add(Row("m_boundNorth", nullptr, kFloat, offsetof(Terrain, m_boundNorth), kReadOnly, "map bound"));
  t.Add(Row("m_boundSouth", nullptr, kFloat, offsetof(Terrain, m_boundSouth), kReadOnly, "map bound"));
  t.Add(Row("m_useSkySphere", nullptr, kBool, offsetof(Terrain, m_useSkySphere), kReadOnly,
            "the map has a sky sphere"));
  // The map's snow is a share that is multiplied by 2048: a share of 0.25 gives 512 flakes and a
  // full one 2048, which is the upper limit.
  Field snow = Bounded(Row("m_snowDensity", "snowDensity", kInt32, offsetof(ParticleSystem, m_snowDensity),
                           kReadWrite, "snowflakes (the map's snow x 2048)"),
                       0, 2048);
  // This offset counts from the ParticleSystem. Without the base slot it would be applied to the
  // terrain and hit some other member there.
  snow.baseSlot = kParticlesBase;
  snow.games = kRimefall;
  t.Add(snow);
}

constexpr const char* kWindRecomputed = "ProcessWind every frame (unless world.wind.locked)";

// The eleventh float lies ten floats, or 40 bytes, behind the first. The test looks at both ends,
// so a member added in between is noticed, but two swapped ones are not.
static_assert(offsetof(Game, m_windDirZ) == offsetof(Game, m_windDirection) + 10 * sizeof(float),
              "the wind is eleven floats in a row");

// The script names of the wind stay those of the game's own texts (alpha
// for the direction); the members are ours.
void BuildWind(FieldTable& t) {
  t.name = "wind";
  // Holds only what differs from row to row. The type and the text about recomputing are the same
  // for all and are filled in by the loop.
  struct WindRow {
    const char* name;
    const char* alias;
    std::uint64_t offset;
    std::uint8_t access;
    const char* note;
    AfterWriteHook after;
  };
  const WindRow rows[] = {
      {"m_windAlpha", "alpha", offsetof(Game, m_windDirection), kRecomputed,
       "direction in radians (dirX / dirZ follow)", AfterWindAngle},
      {"m_windSpeed", "speed", offsetof(Game, m_windSpeed), kRecomputed, "speed (the game keeps it in 4-18)", nullptr},
      {"m_windTargetAlpha", "targetAlpha", offsetof(Game, m_windTargetDirection), kRecomputed,
       "the direction it turns to", nullptr},
      {"m_windTargetSpeed", "targetSpeed", offsetof(Game, m_windTargetSpeed), kRecomputed, "the speed it changes to",
       nullptr},
      {"m_windAlphaTimer", nullptr, offsetof(Game, m_windDirectionTimer), kRecomputed,
       "seconds to a new target direction", nullptr},
      {"m_windSpeedTimer", nullptr, offsetof(Game, m_windSpeedTimer), kRecomputed, "seconds to a new target speed",
       nullptr},
      {"m_windAlphaDelta", nullptr, offsetof(Game, m_windDirectionRate), kRecomputed, "turn per second", nullptr},
      {"m_windSpeedDelta", nullptr, offsetof(Game, m_windSpeedRate), kRecomputed, "speed change per second", nullptr},
      {"m_windDirX", "dirX", offsetof(Game, m_windDirX), kReadOnly, "sin(alpha): smell, compass arrow, snow drift",
       nullptr},
      {"m_windDirY", nullptr, offsetof(Game, m_windDirY), kReadOnly, "0", nullptr},
      {"m_windDirZ", "dirZ", offsetof(Game, m_windDirZ), kReadOnly, "cos(alpha)", nullptr},
  };
  for (const WindRow& r : rows) {
    // The read-only direction parts get the same text as the rest, since the wind step writes them
    // as well.
    Field f = Row(r.name, r.alias, kFloat, r.offset, r.access, r.note, kWindRecomputed);
    f.afterWrite = r.after;
    // The two directions are angles: the game's wind step wraps them, which
    // a number beyond a turn's precision would leave NaN.
    if (r.offset == offsetof(Game, m_windDirection) || r.offset == offsetof(Game, m_windTargetDirection)) {
      // Radians here, where the hunter's angles use degrees. The rows are picked by offset, so
      // renaming them cannot lose the turn; the timers, speeds and rates are plain numbers and get
      // none.
      f.turn = kRadiansTurn;
    }
    t.Add(f);
  }
}

}  // namespace

// Each builder is its own template argument and so has its own table, as with those in Tables.cpp.
const FieldTable& WeatherFields() { return Built<BuildWeather>(); }
const FieldTable& WindFields() { return Built<BuildWind>(); }

}  // namespace Data
