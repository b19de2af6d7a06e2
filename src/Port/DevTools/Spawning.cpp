// Creatures put into a running hunt and taken out again: spawning of any
// species with a profile at a point or in front of the hunter, the species
// loaded on the spot when the hunt did not, freeing a slot (never one the
// hunt itself still uses), clearing away bodies, killing or removing one
// creature, and one step of a species' own brain.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "Core/ModelManager.h"
#include "Game/AI/Ai.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/Data/Numbers.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/ToolsInternal.h"
#include "Port/Scripts/ScriptHooks.h"

namespace devworld {
namespace {

CharactersManager* Characters() { return CharactersManager::GetInstance(); }

// A species a content pack added: the registry's definition of the type is
// not one of the game's own.
bool IsAddedSpecies(int type) {
  const Content::SpeciesDef* def = Content::SpeciesByType(type);
  return def && !def->builtin;
}

int UsedModelSlots() {
  ModelManager& models = ModelManager::GetInstance();
  int used = 0;
  for (int i = 0; i < kRunTimeModelSlots; ++i) used += models.GetModel(i)->loaded;
  return used;
}

// What of the hunt keeps a slot: the drop ship's body, the dead hunter's
// body, a hunter figure; null when nothing does.
const char* HuntUse(int index) {
  const CharactersManager* cm = Characters();
  if (IsHunterType(cm->m_characters[index].cType)) return "a hunter";
  if (IsDropShipBody(index)) return "the drop ship";
  const Player* hunter = Game::GetInstance()->player;
  // The body index is looked at only while the hunter is dead; in life it protects no slot.
  if (g_playerDead && hunter && hunter->body == index) return "the hunter's body";
  return nullptr;
}

}  // namespace

// True for the body the ship is carrying and for those still queued. The carried index counts only
// while the ship's state is not -1, so an old value left there does not hold a slot.
bool IsDropShipBody(int index) {
  const CharactersManager* cm = Characters();
  if (cm->m_ship.state != -1 && cm->m_ship.carrying == index) return true;
  const int queued = std::clamp(cm->m_shipTasksCount, 0, static_cast<int>(std::size(cm->m_shipTasks)));
  for (int t = 0; t < queued; ++t)
    if (cm->m_shipTasks[t] == index) return true;
  return false;
}

bool InHunt(const char* operation) {
  const Player* hunter = Hunter();
  if (hunter && !hunter->trophyRoom) return true;
  std::fprintf(stderr, "devworld: %s: not in a hunt\n", operation);
  return false;
}

// Gives back slots at the end of the array only. With slots 0 to 5 and 3 and 5 removed, 5 goes and
// the living 4 stops the loop; 3 stays marked. Creatures in use therefore keep their indices.
void TrimRemovedSlots() {
  CharactersManager* cm = Characters();
  while (cm->m_charactersCount > 0 && cm->m_charactersCount <= kMaxCharacters &&
         Rows[cm->m_charactersCount - 1].removed) {
    --cm->m_charactersCount;
    // The row is reset with its slot, so the removed mark does not greet the next creature placed
    // there.
    Rows[cm->m_charactersCount] = CharacterRow{};
    globals.chaser[cm->m_charactersCount] = -1;
  }
  globals.syncedRowCount = std::clamp(cm->m_charactersCount, 0, kMaxCharacters);
}

// True when the species is ready to be added. One that is already loaded is not loaded again, but
// type 35 still gets its numbers below.
bool LoadSpeciesAtRunTime(int type) {
  const FightProfile* profile = FindFightProfile(type);
  if (!profile || type < 0 || type >= kMaxCharacterTypes) return false;
  CharactersManager* cm = Characters();
  CharacterInfo& info = cm->m_characterInfos[type];
  const bool second = Port::GetCurrentGame() == 1;
  if (info.modelIndex < 0) {
    bool loaded;
    if (!IsAddedSpecies(type)) {
      cm->CharacterInfo_Load(type, profile->model);
      // A model without animations counts as failed too. What was loaded of it is released, so the
      // next attempt starts from a modelIndex that is not half set.
      loaded = info.modelIndex >= 0 && info.aniCount > 0;
      if (!loaded) cm->CharacterInfo_Release(type);
    } else {
      loaded = Content::LoadSpeciesModel(type);
    }
    const std::string name = GetSpeciesDisplayName(type);
    if (!loaded) {
      std::fprintf(stderr, "devworld: spawn: cannot load %s (%s.cat; model %d, %d animations)\n", name.c_str(),
                   profile->model, info.modelIndex, info.aniCount);
      return false;
    }
    std::fprintf(stderr,
                 "devworld: loaded %s at run time (%s.cat: model %d, %d animations, %d sounds; %d of 128 models "
                 "used)\n",
                 name.c_str(), profile->model, info.modelIndex, info.aniCount, info.soundCount, UsedModelSlots());
  } else if (second) {
    return true;
  }
  // In the first game this type's values are set here, on each call and not just after loading, so
  // changes made to them elsewhere last until its next spawn.
  if (!second && type == 35) {
    std::snprintf(info.name, sizeof info.name, "%s", "Dilophosaurus");
    info.health0 = 10;
    info.mass = 0.9f;
    info.size = 6;
    info.radius = 256;
    info.score = 0;
    info.smell = 0.9f;
    info.hearing = 0.7f;
    info.sight = 0.7f;
    info.carryHeight = 64;
    info.scale0 = 1;
    info.scaleA = 0.3f;
    info.flags = kSpeciesDangerous;
    info.callVariants = 3;
  }
  return true;
}

// The cheap checks come first, so a spawn refused for its place or for lack of slots does not load
// a model. Returns the slot index, or -1 after any failure.
int SpawnCreature(int type, const Math::Vector3& point, float heading, bool forMirror) {
  if (!FindFightProfile(type)) {
    std::fprintf(stderr, "devworld: spawn: %d is not a creature species\n", type);
    return -1;
  }
  if (!InHunt("spawn")) return -1;
  if (!IsOnMap(point.x, point.z)) {
    char x[64], z[64];
    Data::FormatNumberInto(x, sizeof x, point.x);
    Data::FormatNumberInto(z, sizeof z, point.z);
    std::fprintf(stderr, "devworld: spawn: %s %s is outside the map\n", x, z);
    return -1;
  }
  CharactersManager* cm = Characters();
  if (cm->m_charactersCount >= kMaxCharacters) {
    std::fprintf(stderr, "devworld: spawn: 1024 characters already\n");
    return -1;
  }
  if (!LoadSpeciesAtRunTime(type)) return -1;
  Math::Vector3 at = point;
  // The height given in point is ignored: the creature is put on the ground at that x and z.
  at.y = Terrain::GetInstance()->GetHeight(at.x, at.z);

  SyncRows();
  const int next = cm->m_charactersCount;
  // The row is readied before Character_Add, so nothing of a former creature in this slot clings
  // to the new one.
  Rows[next] = CharacterRow{};
  Rows[next].typeStamp = type;
  globals.chaser[next] = -1;
  globals.syncedRowCount = next + 1;

  int index = -1;
  cm->Character_Add(&index, type, &at);
  // Character_Add reports the slot through index; if that is still -1, no creature was made.
  if (index < 0 || index >= kMaxCharacters) return -1;
  Character& c = cm->m_characters[index];
  // A heading that is not finite, NaN for example, asks for the one Character_Add gave the
  // creature.
  const float h = std::isfinite(heading) ? WrapAngle(heading) : c.alpha;
  // The target heading is set as well, or the creature would begin by turning back to the old one.
  // The look vector must follow alpha, because movement and hit tests use it directly.
  c.alpha = c.tgalpha = h;
  c.lookx = std::cos(h);
  c.lookz = std::sin(h);
  Rows[index].inUseLastFrame = 1;
  Rows[index].aliveLastFrame = 1;
  globals.syncedRowCount = std::max(globals.syncedRowCount, std::clamp(cm->m_charactersCount, 0, kMaxCharacters));
  if (forMirror) {
    std::fprintf(stderr, "devworld: %s (type %d) loaded to mirror the host's creatures\n",
                 GetSpeciesDisplayName(type).c_str(), type);
  } else {
    std::fprintf(stderr, "devworld: spawned %s (type %d) as character %d at %.0f %.0f %.0f, health %.1f, scale %.2f\n",
                 GetSpeciesDisplayName(type).c_str(), type, index, c.pos.x, c.pos.y, c.pos.z, c.health, c.scale);
  }
  return index;
}

int SpawnNear(int type, float distance) {
  const Player* hunter = Hunter();
  if (!hunter) return -1;
  const Math::Vector3 p = PointInFrontOfHunter(distance);
  // The heading runs from the creature to the hunter, so it faces him. With the hunter at 0, 0 and
  // the creature at x 0, z 100 it is -90 degrees, which looks along negative z.
  return SpawnCreature(type, p, std::atan2(hunter->z - p.z, hunter->x - p.x));
}

// Empties the slot but does not lower the count, so indices stay good while a caller loops.
// Callers that want the space back call TrimRemovedSlots afterwards.
bool RemoveCharacter(int index, const char* reason) {
  CharactersManager* cm = Characters();
  if (index < 0 || index >= std::clamp(cm->m_charactersCount, 0, kMaxCharacters)) return false;
  // Synced first: a later sync would take the removed mark for a stale row.
  SyncRows();
  Character& c = cm->m_characters[index];
  if (const char* use = HuntUse(index)) {
    std::fprintf(stderr, "devworld: %s #%d is in use by the hunt (%s), not removed\n",
                 DescribeSpecies(c.cType).c_str(), index, use);
    return false;
  }
  // Called while the slot still holds the creature, so a script can read it before it is wiped.
  ScriptHooks::OnBodyRemoved(index, reason ? reason : "");
  // An attack on the creature ends with it: nothing more is bitten, and
  // no bite is said of a creature that is gone.
  for (int j = 0; j < std::clamp(cm->m_charactersCount, 0, kMaxCharacters); ++j) {
    if (j == index || !Rows[j].attacking || Rows[j].attackTarget != index) continue;
    // The target is taken away before EndAttack, so ending the attack cannot act on the creature
    // being removed.
    Rows[j].attackTarget = -1;
    EndAttack(j);
  }
  c.inUse = false;
  c.visible = 0;
  c.health = 0;
  c.bloodTimer = 0;
  c.bleeding = 0;
  // Far outside the map, so distance tests that do not look at inUse find nothing near.
  c.pos = {-10000000.0f, -10000000.0f, 10000000.0f};
  c.aniState = RenderModelAniState{};
  if (cm->m_callAnswerCharacter == index) cm->m_callAnswerCharacter = -1;
  // After the health is 0, so that Unpossess does not end an attack on it, and before ResetRow,
  // since Unpossess still writes to the row.
  if (globals.possessed == index) Unpossess();
  ResetRow(index);
  // Must follow ResetRow, which would otherwise be free to clear the mark that TrimRemovedSlots
  // looks for.
  Rows[index].removed = 1;
  return true;
}

void ClearBodies() {
  if (!InHunt("clearbodies")) return;
  SyncRows();
  CharactersManager* cm = Characters();
  int cleared = 0, kept = 0;
  for (int i = 0; i < std::clamp(cm->m_charactersCount, 0, kMaxCharacters); ++i) {
    const Character& c = cm->m_characters[i];
    if (!c.inUse || IsHunterType(c.cType) || Rows[i].removed || c.health > 0) continue;
    // Asked here as well as in RemoveCharacter, so that these bodies are counted for the message
    // and not logged one by one as refused.
    if (IsDropShipBody(i)) {
      ++kept;
      continue;
    }
    if (RemoveCharacter(i, "clear")) ++cleared;
  }
  // Trimmed once after the loop; doing it inside would lower the count the loop runs to.
  TrimRemovedSlots();
  std::fprintf(stderr, "devworld: cleared %d bodies%s (%d characters left)\n", cleared,
               kept > 0 ? " (bodies the drop ship is fetching stay)" : "", cm->m_charactersCount);
}

bool KillOrRemove(int index) {
  if (!InHunt("kill")) return false;
  if (!IsLivingCreature(index)) return false;
  // Ended while the creature still has health, so its victim is not left in an attack by a dead
  // one.
  if (Rows[index].attacking) EndAttack(index);
  Character& c = Characters()->m_characters[index];
  const FightProfile* profile = FindFightProfile(c.cType);
  // A species that cannot die is taken out at once instead, and its slot is given back if it is
  // the last. True is returned even if RemoveCharacter refuses.
  if (profile && (profile->flags & kProfileCannotDie)) {
    RemoveCharacter(index, "nodeath");
    TrimRemovedSlots();
    return true;
  }
  if (c.phase < 0) {
    c.phase = 0;
    c.prevPhase = 0;
  }
  // The body stays in its slot, where ClearBodies can take it later.
  c.health = 0;
  return true;
}

// The species may differ from the creature's own, so a creature can be run for one step by
// another's brain. False when the slot, its health or the species rules it out.
bool RunStockBrain(int index, int species) {
  CharactersManager* cm = Characters();
  if (index < 0 || index >= std::clamp(cm->m_charactersCount, 0, kMaxCharacters)) return false;
  Character& c = cm->m_characters[index];
  if (!c.inUse || !(c.health > 0) || species < 0 || species >= kBrainRemapSize) return false;
  AiFrame& frame = CurrentAiFrame();
  // The brain works on the frame's current index. Saving and restoring it lets this be called from
  // within another creature's step without that step going on with the wrong index.
  const int current = frame.current;
  frame.current = index;
  const bool ran = RunSpeciesBrain(&c, BrainTypeOf(species));
  frame.current = current;
  return ran;
}

}  // namespace devworld
