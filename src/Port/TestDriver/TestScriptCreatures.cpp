// The test script's creature and hunter commands: spawning, summoning,
// teams, the tools' switches, mass operations, alerting and freezing, and
// the lines that show the creatures, the species and the hunter; and the
// freeze step that ends every frame's run.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <string>
#include <vector>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/TestDriver/TestScript.h"
#include "Port/TestDriver/TestScriptArgs.h"

namespace {

// Script entries become changes to the living world or lines on stderr. RunCreatureCommand checks
// the name against a table, then runs one branch; many branches only pass the request on to
// devworld, while "summon", "alert" and "freeze" work on the character array here. The object
// carries state between commands: the last two spawned indexes, the aimed character that "status"
// prints, and the frozen list. "freeze" only records places, and it is FreezeStep, run afterwards,
// that holds the creatures there. NearestHuntable serves both "summon" here and the "aim" command.
constexpr float kRadians = 0.017453292f;

CharactersManager* Characters() { return CharactersManager::GetInstance(); }
bool IsSlot(int index) { return index >= 0 && index < Characters()->m_charactersCount && index < kMaxCharacters; }

// A huntable living creature, as the commands choose them.
bool IsHuntableLiving(const Character& c) {
  // The type is checked before it indexes m_characterInfos below. The negated health test also
  // turns away NaN.
  if (!c.inUse || !(c.health > 0) || c.cType < 0 || c.cType >= kMaxCharacterTypes) return false;
  return (Characters()->m_characterInfos[c.cType].flags & kSpeciesHuntable) != 0;
}

float FlatDistance(const Player& h, const Character& c) {
  // Height is left out, so a creature far above or below the hunter counts as near if it is close
  // on the map.
  const float dx = c.pos.x - h.x, dz = c.pos.z - h.z;
  return std::sqrt(dx * dx + dz * dz);
}

void CannotUse(std::uint32_t frame, const TestScript::Entry& entry) {
  std::fprintf(stderr, "veldrakken: frame %ld: %s: cannot use '%s'\n", static_cast<long>(frame),
               entry.command.c_str(), entry.args.c_str());
}

}  // namespace

// Gives -1 when no huntable creature is alive, and callers must check for it before indexing.
int TestScript::NearestHuntable(const Player& hunter) {
  const CharactersManager* cm = Characters();
  int best = -1;
  float bestDistance = 0;
  for (int i = 0; i < cm->m_charactersCount && i < kMaxCharacters; ++i) {
    const Character& c = cm->m_characters[i];
    if (!IsHuntableLiving(c)) continue;
    const float d = FlatDistance(hunter, c);
    // The first candidate is taken through best < 0, so the starting distance of 0 is never
    // compared. The strict comparison keeps the lower index when two are equally far.
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

bool TestScript::RunCreatureCommand(std::uint32_t frame, const Entry& entry) {
  const std::string& name = entry.command;
  // A new command needs its name here as well as a branch below. Without the entry the function
  // returns false before reaching the branch; with an entry but no branch the command is accepted
  // and does nothing.
  static const char* const kNames[] = {"spawn",     "spawnnear", "summon",     "team",       "fight",     "fights",
                                       "god",       "invisible", "frozen",     "killall",    "removeall", "clearbodies",
                                       "clearteams", "possess",  "unpossess",  "count",      "creatures", "character",
                                       "species",   "alert",     "freeze",     "hunter",     "pos",       "status"};
  if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) return false;
  const char* args = entry.args.c_str();
  const long f = static_cast<long>(frame);
  CharactersManager* cm = Characters();

  // Shifts the last two spawns along: after 5 and then 7, previousSpawned_ is 5 and lastSpawned_
  // is 7. A failed spawn, with a negative index, leaves both alone.
  auto spawned = [this](int index) {
    if (index < 0) return;
    previousSpawned_ = lastSpawned_;
    lastSpawned_ = index;
  };

  if (name == "spawn") {
    int type = 0;
    float distance = 2500, aside = 0;
    Port::ArgReader read(args);
    const bool typed = read.Int(type);
    // The fields are positional, so the sideways offset can be given only after a distance.
    // Whatever is missing keeps its default.
    if (typed && read.Float(distance)) read.Float(aside);
    // Catches "nan" and "inf", which ArgReader reads as numbers, before they become a position.
    if (!typed || !std::isfinite(distance) || !std::isfinite(aside)) {
      CannotUse(frame, entry);
      return true;
    }
    const Player* hunter = devworld::Hunter();
    if (!hunter) return true;
    Math::Vector3 p = devworld::PointInFrontOfHunter(distance);
    const float a = hunter->yaw * kRadians;
    // Moves the point at right angles to the hunter's heading. At yaw 0 he looks toward negative
    // z, so an offset of 300 adds 300 to x, and a negative one goes to the other side.
    p.x += std::cos(a) * aside;
    p.z += std::sin(a) * aside;
    // The angle from the new creature to the hunter, in radians and counted from positive x,
    // unlike yaw, which is in degrees from negative z.
    spawned(devworld::SpawnCreature(type, p, std::atan2(hunter->z - p.z, hunter->x - p.x)));
  } else if (name == "spawnnear") {
    int type = 0;
    std::string reference;
    float distance = 1500;
    Port::ArgReader read(args);
    const bool named = read.Int(type) && read.Word(reference, 31);
    if (named) read.Float(distance);
    if (!named || !std::isfinite(distance)) {
      CannotUse(frame, entry);
      return true;
    }
    const Player* hunter = devworld::Hunter();
    if (!hunter) return true;
    const int c = CharacterOf(f, name, reference.c_str());
    if (c < 0) return true;
    const Math::Vector3 at = cm->m_characters[c].pos;
    const float dx = at.x - hunter->x, dz = at.z - hunter->z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // Steps sideways from the line between the hunter and the creature. With the creature 1000
    // away along negative z and a distance of 1500, x grows by about 1498.5 and z stays. The 1
    // added to d prevents a division by zero when the hunter stands on the creature; the point is
    // then the creature's own.
    const Math::Vector3 p{at.x - distance * dz / (d + 1), 0, at.z + distance * dx / (d + 1)};
    // Turned toward the reference creature, not toward the hunter.
    spawned(devworld::SpawnCreature(type, p, std::atan2(at.z - p.z, at.x - p.x)));
  } else if (name == "summon") {
    float distance = 2500;
    Port::ArgReader(args).Float(distance);
    if (!std::isfinite(distance)) {
      CannotUse(frame, entry);
      return true;
    }
    const Player* hunter = devworld::Hunter();
    if (!hunter) return true;
    const int best = NearestHuntable(*hunter);
    if (best < 0) return true;
    const float a = hunter->yaw * kRadians;
    // Straight ahead of the hunter, the same heading rule as yaw: sine for x and minus cosine for
    // z. The height is filled in only after the map test.
    Math::Vector3 p{hunter->x + std::sin(a) * distance, 0, hunter->z - std::cos(a) * distance};
    // Tested before the terrain is asked for a height and before anything moves, so a refused
    // summon leaves the creature where it was.
    if (!devworld::IsOnMap(p.x, p.z)) {
      CannotUse(frame, entry);
      return true;
    }
    p.y = Terrain::GetInstance()->GetHeight(p.x, p.z);
    // Counted from positive x as in "spawn", the hunter's own heading would be yaw - 90, so this
    // angle is 5 degrees off it.
    cm->PlaceCharacter(best, &p, (hunter->yaw - 85) * kRadians);
    std::fprintf(stderr, "veldrakken: summoned character %d (type %d) to %.1f %.1f %.1f\n", best,
                 cm->m_characters[best].cType, p.x, p.y, p.z);
  } else if (name == "team") {
    std::string reference;
    int team = 0;
    Port::ArgReader read(args);
    if (!read.Word(reference, 31) || !read.Int(team)) {
      CannotUse(frame, entry);
      return true;
    }
    const int c = CharacterOf(f, name, reference.c_str());
    if (c < 0) return true;
    devworld::SetTeam(c, team);
    // The team is read back from devworld, so the line shows what is stored and not what was asked
    // for.
    std::fprintf(stderr, "veldrakken: character %d team %d\n", c, devworld::GetTeam(c));
  } else if (name == "fight") {
    const int c = CharacterOf(f, name, args);
    if (c < 0) return true;
    const devworld::FightState fight = devworld::GetFightState(c);
    // Guards the two direct reads of the character array below; an index that fails it prints an
    // empty species and a health of 0.
    const bool valid = IsSlot(c);
    const std::string species = valid ? devworld::DescribeSpecies(cm->m_characters[c].cType) : std::string();
    std::fprintf(stderr,
                 "veldrakken: frame %ld: fight %d %s health %.1f team %d target %d%s dealt %.1f taken %.1f kills %d\n",
                 f, c, species.c_str(), valid ? cm->m_characters[c].health : 0.0f, fight.team, fight.target,
                 fight.attacking ? " ATTACKING" : "", fight.dealt, fight.taken, fight.kills);
  } else if (name == "fights") {
    devworld::SetFights(IsOn(args));
  } else if (name == "frozen") {
    devworld::SetFrozen(IsOn(args));
  } else if (name == "possess") {
    const int c = CharacterOf(f, name, args);
    if (c >= 0) devworld::Possess(c);
  } else if (name == "unpossess") {
    devworld::Unpossess();
  } else if (name == "creatures") {
    int rows = 8;
    Port::ArgReader(args).Int(rows);
    const std::vector<devworld::LivingCreature> list = devworld::ListLivingCreatures();
    std::fprintf(stderr, "veldrakken: frame %ld: %d living creatures\n", f, static_cast<int>(list.size()));
    // The header above gives the full count even when fewer rows follow. A row count of 0 or less
    // prints the header alone.
    for (int k = 0; k < rows && k < static_cast<int>(list.size()); ++k) {
      const devworld::LivingCreature& e = list[static_cast<std::size_t>(k)];
      // The list entry lacks phase, state and position, so these come from the character array by
      // its index.
      const Character& ch = cm->m_characters[e.index];
      std::fprintf(stderr,
                   "veldrakken:   #%d %s (type %d) health %.1f phase %d state %d dist %.0f pos %.0f %.0f team %d "
                   "target %d%s\n",
                   e.index, devworld::DescribeSpecies(e.type).c_str(), e.type, e.health, ch.phase, ch.state,
                   e.distance, ch.pos.x, ch.pos.z, e.team, e.target, e.attacking ? " ATTACKING" : "");
    }
  } else if (name == "god") {
    devworld::SetGodMode(IsOn(args));
  } else if (name == "invisible") {
    devworld::SetInvisible(IsOn(args));
  } else if (name == "killall") {
    devworld::KillAll();
  } else if (name == "removeall") {
    devworld::RemoveAll();
  } else if (name == "clearbodies") {
    devworld::ClearBodies();
  } else if (name == "clearteams") {
    devworld::ClearTeams();
  } else if (name == "count") {
    std::fprintf(stderr, "veldrakken: frame %ld: %d living creatures\n", f, devworld::CountLivingCreatures());
  } else if (name == "character") {
    const int c = CharacterOf(f, name, args);
    if (c < 0) return true;
    const Character& ch = cm->m_characters[c];
    std::fprintf(stderr,
                 "veldrakken: frame %ld: character %d %s (type %d) health %.1f phase %d fTime %.2f state %d shown %d "
                 "pos %.0f %.0f %.0f\n",
                 f, c, devworld::DescribeSpecies(ch.cType).c_str(), ch.cType, ch.health, ch.phase, ch.fTime, ch.state,
                 ch.inUse ? 1 : 0, ch.pos.x, ch.pos.y, ch.pos.z);
  } else if (name == "species") {
    for (const devworld::SpeciesEntry& s : devworld::ListSpecies()) {
      std::fprintf(stderr, "veldrakken: species %d %s%s%s\n", s.type, s.name.c_str(), s.predator ? " (predator)" : "",
                   s.loaded ? " (loaded)" : "");
    }
  } else if (name == "alert" || name == "freeze") {
    const bool alert = name == "alert";
    // The two commands share the code but not the default radius. An unreadable argument leaves
    // the default in place.
    float radius = alert ? 4000 : 6000;
    Port::ArgReader(args).Float(radius);
    if (!std::isfinite(radius)) {
      CannotUse(frame, entry);
      return true;
    }
    const Player* hunter = devworld::Hunter();
    if (!hunter) return true;
    // Each "freeze" replaces the earlier list. "freeze 0" therefore releases everything, since no
    // distance is below 0. Without a hunter the command has already returned and the old list
    // stays in force.
    if (!alert) frozen_.clear();
    for (int i = 0; i < cm->m_charactersCount && i < kMaxCharacters; ++i) {
      Character& c = cm->m_characters[i];
      if (alert) {
        // "alert" reaches living creatures of every species, while "freeze" below takes only
        // huntable ones.
        if (!(c.health > 0) || !c.inUse || !(FlatDistance(*hunter, c) < radius)) continue;
        c.state = 2;
        c.afraid = 20.0f;
        std::fprintf(stderr, "veldrakken: alerted character %d (type %d)\n", i, c.cType);
      } else if (IsHuntableLiving(c) && FlatDistance(*hunter, c) < radius) {
        // Records the place and angle of this moment, which FreezeStep writes back.
        frozen_.push_back({i, c.pos.x, c.pos.y, c.pos.z, c.alpha});
      }
    }
    if (!alert) std::fprintf(stderr, "veldrakken: froze %d characters\n", static_cast<int>(frozen_.size()));
  } else if (name == "hunter" || name == "pos") {
    const Player* hunter = devworld::Hunter();
    if (!hunter) return true;
    if (name == "hunter") {
      std::fprintf(stderr, "veldrakken: frame %ld hunter health %.1f dead %d pos %.0f %.0f %.0f\n", f, hunter->health,
                   g_playerDead ? 1 : 0, hunter->x, hunter->y, hunter->z);
    } else {
      std::fprintf(stderr, "veldrakken: frame %ld pos %.1f %.1f %.1f vy %.1f\n", f, hunter->x, hunter->y, hunter->z,
                   hunter->verticalSpeed);
    }
  } else if (name == "status") {
    const Game* game = Game::GetInstance();
    char aimed[200] = "";
    // Before a successful "aim", or when the index is past the current count, the line ends
    // without the character part. Neither health nor inUse is tested, so a killed target can still
    // be reported.
    if (IsSlot(aimedCharacter_)) {
      const Character& c = cm->m_characters[aimedCharacter_];
      std::snprintf(aimed, sizeof aimed, "; character %d (type %d) health %.1f phase %d pos %.1f %.1f %.1f",
                    aimedCharacter_, c.cType, c.health, c.phase, c.pos.x, c.pos.y, c.pos.z);
    }
    std::fprintf(stderr, "veldrakken: status frame %ld: shots made %d, hit %d%s\n", f, game->m_shotsMade,
                 game->m_shotsHit, aimed);
  }
  return true;
}

void TestScript::FreezeStep() {
  if (frozen_.empty()) return;
  CharactersManager* cm = Characters();
  for (const FrozenCharacter& row : frozen_) {
    // The character count may have changed since the list was made, so each index is checked
    // again.
    if (!IsSlot(row.character)) continue;
    Character& c = cm->m_characters[row.character];
    // A creature that has died is no longer put back, though its row stays in the list.
    if (!c.inUse || !(c.health > 0)) continue;
    // Undoes any movement and turning since the last step, height included. Health, state and
    // phase are not touched, so the creature goes on living on the spot.
    c.pos = {row.x, row.y, row.z};
    c.alpha = row.alpha;
  }
}
