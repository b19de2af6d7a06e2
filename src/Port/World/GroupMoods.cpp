// The groups' moods (alert, flee, hunt, calm), the side bite, and the small
// operations on members the tick and the after-AI movement share: the
// group species table, the default spacing, animations, walk targets and
// the avoided zones.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Core/ModelManager.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Player.h"
#include "Port/App/GameTable.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/World/GroupInternals.h"
#include "Port/World/Groups.h"

namespace world3 {

using namespace groupsys;

namespace {

// type, walk, run, idle, bite, walkSpeed, runSpeed, flyer
constexpr GroupSpeciesRow kFernmoorRows[] = {
    {7, 1, 0, 3, -1, 0.3f, 0.6f, false},     {8, 1, 0, 4, -1, 0.36f, 0.9f, false},
    {9, 1, 0, -1, -1, 1.3f, 1.5f, true},     {10, 1, 0, -1, -1, 1.3f, 1.5f, true},
    {11, 0, 1, 2, -1, 0.3f, 0.6f, false},    {12, 0, 0, 2, -1, 0.2f, 0.2f, false},
    {16, 0, 1, 2, -1, 0.4f, 1.6f, false},    {17, 1, 0, 2, -1, 0.28f, 0.75f, false},
    {18, 1, 0, 3, -1, 0.36f, 0.96f, false},  {19, 1, 0, -1, 6, 0.428f, 1.2f, false},
    {20, 1, 0, 3, -1, 0.3f, 1.2f, false},    {21, 1, 0, -1, 6, 0.428f, 1.2f, false},
    {22, 1, 0, 3, 7, 0.7f, 1.6f, false},     {23, 0, 1, 2, 7, 0.75f, 2.2f, false},
    {24, 1, 0, 4, 9, 0.76f, 2.49f, false},   {25, 0, 1, 4, -1, 0.4f, 1.6f, false},
    {26, 1, 0, 3, -1, 0.18f, 0.8f, false},   {27, 0, 1, 2, 7, 0.16f, 1.14f, false},
    {28, 0, 1, 2, 7, 0.2f, 1.12f, false},    {29, 0, 1, 2, 7, 0.25f, 1.1f, false},
    {30, 0, 1, 2, 7, 0.3f, 1.0f, false},     {31, 0, 1, 2, 7, 0.76f, 2.49f, false},
    {32, 0, 1, 2, 7, 0.068f, 0.5f, false},   {33, 0, 1, 2, 7, 0.08f, 0.7f, false},
    {35, 0, 1, 2, 7, 0.75f, 2.2f, false},
};

// The rows used when the current game is 1, with the same columns as above. A bite of -1 makes
// Group::Bite go without an animation, and an idle of -1 makes KeepWalking leave the creature
// alone. The search takes the first row with a matching type, so a second row for the same type
// would never be reached.
constexpr GroupSpeciesRow kRimefallRows[] = {
    {107, 0, 1, 2, -1, 0.2f, 0.6f, false},    {108, 1, 0, -1, -1, 1.3f, 1.5f, true},
    {116, 0, 1, 2, 7, 0.336f, 1.536f, false}, {117, 0, 1, 2, 7, 0.224f, 1.152f, false},
    {118, 0, 1, 2, 8, 0.32f, 2.048f, false},  {119, 0, 1, 2, 7, 0.336f, 1.152f, false},
    {120, 0, 1, 2, 8, 0.448f, 0.6f, false},   {121, 0, 1, 2, 6, 0.32f, 1.536f, false},
    {122, 0, 1, 2, 8, 0.64f, 2.048f, false},  {123, 0, 1, 2, 6, 0.64f, 1.28f, false},
    {124, 0, 1, 2, 7, 0.48f, 1.792f, false},  {125, 0, 1, 2, 7, 0.3f, 1.3f, false},
    {126, 0, 1, 2, 6, 0.2f, 1.6f, false},     {127, 0, 1, 3, 7, 0.56f, 1.92f, false},
    {128, 0, 1, 2, 10, 0.18f, 0.432f, false}, {129, 0, 1, 2, 6, 0.27f, 1.6f, false},
    {130, 0, 1, 2, 6, 0.18f, 1.6f, false},
};

// Stands in for species without a row; its values are the defaults of GroupSpeciesRow.
const GroupSpeciesRow kFallbackRow{};

// "the hunter" or "#<index>".
std::string Who(int character, bool hunter) {
  return hunter ? std::string("the hunter") : "#" + std::to_string(character);
}

// Without a hunter the health is 0, which fails the "alive" test in Group::Alert.
float HunterHealth() {
  const Player* p = Hunter();
  return p ? p->health : 0;
}

// Without a hunter the position is the origin, so a caller that must tell the two apart has to ask
// Hunter() itself.
void HunterPosition(float& x, float& z) {
  const Player* p = Hunter();
  x = p ? p->x : 0;
  z = p ? p->z : 0;
}

// Puts the creature's fear up: state 0 becomes 2, afraid at least floor.
void Alarm(Character& c, float floor) {
  // Other states are kept, and fear is only ever raised: with a floor of 6, a creature at 9 stays
  // at 9.
  if (c.state == 0) c.state = 2;
  c.afraid = std::max(c.afraid, floor);
}

bool IsFinite(float x, float z) { return std::isfinite(x) && std::isfinite(z); }

}  // namespace

const GroupSpeciesRow& FallbackGroupSpecies() { return kFallbackRow; }

const GroupSpeciesRow* FindGroupSpecies(int type) {
  // A table entry holds the replacing type plus one, so that 0 can mean "not remapped": an entry
  // of 24 leads to the row of type 23. Types outside 0 to 255 skip the table.
  if (type >= 0 && type <= 255 && BrainRemapTable()[type] != 0) type = BrainRemapTable()[type] - 1;
  const bool rimefall = Port::GetCurrentGame() == 1;
  const GroupSpeciesRow* rows = rimefall ? kRimefallRows : kFernmoorRows;
  const std::size_t n = rimefall ? std::size(kRimefallRows) : std::size(kFernmoorRows);
  for (std::size_t i = 0; i < n; ++i) {
    if (rows[i].type == type) return &rows[i];
  }
  return nullptr;
}

// ---- moods ----

void Group::Alert(int m, int t, bool hunterFlag, const char* cause) {
  // Held until the return, across the script handlers and the nested calls to Hunt and Flee.
  GroupOperation operation;
  if (hunterFlag) t = -1;
  // Copied before the event goes out, because a handler may remove this group. After the event the
  // code works through the pointer found again by id, not through its own members.
  const int gid = id;
  const std::size_t count = members.size();
  const int leader = members.empty() ? -1 : members.front().index;
  if (HasEventHandlers("group_alert")) {
    GroupEvent e;
    e.group = gid;
    e.creature = m;
    e.other = t;
    e.hunter = hunterFlag;
    e.cause = cause;
    EmitGroupEvent("group_alert", e);
  }
  Group* g = FindGroup(gid);
  // A group already fleeing (2) or hunting (3) is not alerted, including when the handler has just
  // started that mood. The event itself has gone out by then.
  if (!g || g->mood == 2 || g->mood == 3) return;
  // A handler that changed the members or the leader leaves the group as
  // it is until the next frame; an empty group has nothing to alarm.
  if (g->members.empty() || g->members.size() != count || g->members.front().index != leader) return;
  std::fprintf(stderr, "world3: group %d (%s): #%d noticed %s (%s)\n", gid, GroupKindName(g->kind), m,
               Who(t, hunterFlag).c_str(), cause ? cause : "");
  // Attack is tried before flight. It needs the hunter as the threat, a group that may hunt the
  // hunter, and a hunter alive; a hunt setting of -1 leaves the choice to the kind, where only
  // kind 2 attacks. If any of this fails, the flee setting decides.
  if ((g->hunt == 1 || (g->hunt == -1 && g->kind == 2)) && hunterFlag && g->huntHunter && HunterHealth() > 0) {
    g->Hunt(-1, true);
    return;
  }
  if (g->flee == 2 || (g->flee == -1 && g->kind == 1)) {
    g->Flee(t, hunterFlag);
    return;
  }
  // A flee setting of 0 ignores the threat: neither the mood nor the members' fear changes.
  if (g->flee == 0) return;
  float a = 8;
  // The fear of the member that noticed spreads to the group, but never less than 8: if it stands
  // at 12, the others are raised to at least 12.
  if (const Character* c = SlotInUse(m); c && c->afraid > 8) a = c->afraid;
  g->mood = 1;
  g->moodTime = 0;
  for (GroupMember& member : g->members) {
    if (!IsGroupControllable(member.index)) continue;
    member.alarmedByGroup = false;
    Alarm(Chars().m_characters[member.index], a);
  }
}

void Group::Flee(int t, bool h) {
  GroupOperation operation;
  float cx, cz;
  GetCentre(cx, cz);
  float tx, tz;
  // Anything but a live creature turns into a flight from the hunter, so a threat that has died or
  // gone still gives a direction.
  if (!h && IsLiveCreature(t)) {
    tx = Chars().m_characters[t].pos.x;
    tz = Chars().m_characters[t].pos.z;
  } else {
    t = -1;
    h = true;
    HunterPosition(tx, tz);
  }
  float dx = cx - tx, dz = cz - tz;
  const float length = std::sqrt(dx * dx + dz * dz);
  // Written as a negation so that a NaN length also lands here. Too short a distance gives no
  // usable direction, so a random one is drawn. Otherwise, with the centre at (300, 400) and the
  // threat at the origin, the length is 500 and the direction (0.6, 0.8).
  if (!(length >= 1)) {
    const float a = kTwoPi * NextRandom();
    dx = std::cos(a);
    dz = std::sin(a);
  } else {
    dx /= length;
    dz /= length;
  }
  // A flight replaces a hunt at once.
  if (mood == 3) MarkHuntsChanged();
  // Set after the test above, which needs the old mood.
  mood = 2;
  moodTime = 0;
  threat = t;
  threatIsHunter = h;
  fleeDirX = dx;
  fleeDirZ = dz;
  fleeMinTime = 8;
  fleeReplanTimer = 0;
  fleeTurn = 0;
  for (GroupMember& member : members) {
    if (!IsGroupControllable(member.index)) continue;
    member.alarmedByGroup = false;
    Alarm(Chars().m_characters[member.index], 6);
  }
  const int gid = id;
  // Sent once the flight is fully set up, so a handler sees the finished state and later code here
  // does not overwrite what it changes.
  if (HasEventHandlers("group_flee")) {
    GroupEvent e;
    e.group = gid;
    e.other = t;
    e.hunter = h;
    e.hasPosition = true;
    // A point 4000 units from the centre along the flight: centre (300, 400) and direction (0.6,
    // 0.8) give (2700, 3600). It is not held to the map's limits here.
    e.x = cx + 4000 * dx;
    e.z = cz + 4000 * dz;
    EmitGroupEvent("group_flee", e);
  }
  const Group* g = FindGroup(gid);
  std::fprintf(stderr, "world3: group %d (%s) flees from %s\n", gid, GroupKindName(g ? g->kind : kind),
               Who(t, h).c_str());
}

void Group::Hunt(int t, bool h) {
  GroupOperation operation;
  float cx, cz;
  GetCentre(cx, cz);
  mood = 3;
  moodTime = 0;
  if (h) {
    float hx, hz;
    HunterPosition(hx, hz);
    target = -1;
    targetIsHunter = true;
    targetType = -1;
    // The angle from the hunter towards the group's centre, so a ring offset of 0 lies on the side
    // the group comes from. For a creature the prey's own heading is used, or 0 if it is missing
    // or not finite.
    huntHeading = std::atan2(cz - hz, cx - hx);
  } else {
    target = t;
    targetIsHunter = false;
    const Character* v = SlotInUse(t);
    targetType = v ? v->cType : -1;
    huntHeading = v && std::isfinite(v->alpha) ? v->alpha : 0;
  }
  // Marked before the event, so a handler asking who hunts this prey does not get the old table.
  MarkHuntsChanged();
  // A lone member cannot surround anything.
  surrounding = surround && members.size() > 1;
  attackSerial = 0;
  waveTime = 0;
  farTime = 0;
  // Offsets in radians, alternating between the two sides. The leader, first in the list, gets 0,
  // the next two 1.2 and -1.2, the sixth the opposite side; the thirteenth starts over at 0.
  static constexpr float kRingOffsets[12] = {0, 1.2f, -1.2f, 2.4f, -2.4f, kPi, 0.6f, -0.6f, 1.8f, -1.8f, 3.0f, -3.0f};
  for (std::size_t i = 0; i < members.size(); ++i) {
    GroupMember& member = members[i];
    member.attacker = false;
    member.wasAttacking = false;
    // Set before the control check, so a member that cannot be steered now still has its place on
    // the ring.
    member.ringAngle = huntHeading + kRingOffsets[i % 12];
    if (!IsGroupControllable(member.index)) continue;
    member.alarmedByGroup = false;
    Alarm(Chars().m_characters[member.index], 10);
  }
  const int gid = id;
  // Taken before the event, since handlers may change the membership and the log reports the group
  // as it set out.
  const std::size_t count = members.size();
  if (HasEventHandlers("group_hunt")) {
    GroupEvent e;
    e.group = gid;
    e.other = h ? -1 : t;
    e.hunter = h;
    EmitGroupEvent("group_hunt", e);
  }
  const Group* g = FindGroup(gid);
  std::fprintf(stderr, "world3: group %d (%s, %zu) hunts %s\n", gid, GroupKindName(g ? g->kind : kind), count,
               Who(t, h).c_str());
}

void Group::Calm() {
  GroupOperation operation;
  const int before = mood;
  // Must run before the target is reset below, as it reads targetIsHunter. After a flight, fear of
  // 6 drops to 1; after hunting a creature, fear of 10 drops to 0.05. After a hunt on the hunter,
  // fear stays as it is.
  if (before == 2 || (before == 3 && !targetIsHunter)) {
    const float cap = before == 2 ? 1.0f : 0.05f;
    for (const GroupMember& member : members) {
      if (!IsGroupControllable(member.index)) continue;
      Character& c = Chars().m_characters[member.index];
      c.afraid = std::min(c.afraid, cap);
    }
  }
  target = -1;
  targetIsHunter = false;
  mood = 0;
  moodTime = 0;
  alertCooldown = 3;
  threat = -1;
  surrounding = false;
  MarkHuntsChanged();
  for (GroupMember& member : members) {
    member.attacker = false;
    member.ownChase = false;
    if (!member.biting) continue;
    // The interrupted animation comes back only if the creature lives and still shows the bite; an
    // animation that has replaced the bite meanwhile is left running.
    if (const Character* c = SlotInUse(member.index);
        c && c->health > 0 && c->phase == member.biteAnim && member.savedAnim >= 0) {
      StartAnimation(member.index, member.savedAnim, false);
    }
    member.biting = false;
  }
  // A group that was already calm is reset but sends no event. The event comes last because a
  // handler may remove the group, and no member is read after it.
  if (before >= 1 && before <= 4 && HasEventHandlers("group_calm")) {
    GroupEvent e;
    e.group = id;
    EmitGroupEvent("group_calm", e);
  }
}

// ---- the side bite ----

void Group::Bite(GroupMember& member, int v) {
  Character* mc = SlotInUse(member.index);
  Character* vc = SlotInUse(v);
  if (!mc || !vc) return;
  const int mIndex = member.index;
  // The type is clamped so that an odd value cannot index outside the table.
  const CharacterInfo& info = Chars().m_characterInfos[std::clamp(mc->cType, 0, kMaxCharacterTypes - 1)];
  const GroupSpeciesRow* row = FindGroupSpecies(mc->cType);
  const int b = row ? row->biteAnim : -1;
  member.biting = true;
  member.biteTarget = v;
  member.bitePosX = mc->pos.x;
  member.bitePosY = mc->pos.y;
  member.bitePosZ = mc->pos.z;
  member.biteTime = 0;
  bool animated = false;
  // The row's animation must also exist in the model: with 7 animations, a bite of 7 is out of
  // range and the bite runs without one for 0.8.
  if (row && b >= 0 && b < info.aniCount) {
    member.biteAnim = b;
    member.savedAnim = row->runAnim;
    const float length = info.animations[b].length;
    // An animation of no usable length bites for the shortest time.
    member.biteLength = std::isfinite(length) && length > 0 ? std::clamp(length, 0.8f, 1.6f) : 0.8f;
    animated = true;
  } else {
    member.biteAnim = -1;
    member.savedAnim = (row ? *row : kFallbackRow).runAnim;
    member.biteLength = 0.8f;
  }
  if (animated) StartAnimation(mIndex, b, true);
  mc->velocity *= 0.125f;
  // The strength grows with mass, size and bite length: mass 2, scale 1 and length 1.2 give 3.5 *
  // 1 * 1.2 = 4.2. Scales below 0.3 count as 0.3.
  float s = (1.5f + info.mass) * std::pow(std::max(mc->scale, 0.3f), 1.5f) * member.biteLength;
  const float ground = Distance(mc->pos.x, mc->pos.z, vc->pos.x, vc->pos.z);
  // Projects the biter's offset onto the victim's heading; the + 1 avoids dividing by zero. A
  // biter 9 units straight ahead gives 0.9, one abreast 0 and one behind -0.9, so a bite from
  // behind counts as a side bite and is doubled too.
  const float f = (std::cos(vc->alpha) * (mc->pos.x - vc->pos.x) + std::sin(vc->alpha) * (mc->pos.z - vc->pos.z)) /
                  (ground + 1);
  const bool side = f < 0.5f;
  if (side) s *= 2;
  // Each other member already biting this victim adds a fifth; two of them make the factor 1.4.
  // This member is skipped because its own biting flag is already set.
  int k = 0;
  for (const GroupMember& other : members) {
    if (&other != &member && other.biting && other.biteTarget == v) ++k;
  }
  s *= 1 + 0.2f * static_cast<float>(k);
  const float health0 = Chars().m_characterInfos[std::clamp(vc->cType, 0, kMaxCharacterTypes - 1)].health0;
  // One bite takes at most 30% of the larger of current and full health, so the cap does not
  // shrink as the victim weakens. Full health 20 and current 5 give a cap of 6: 1.8 is dealt at
  // once below, and the other 4.2 becomes a rate over the bite's length.
  const float damage = std::min(s, 0.3f * std::max(vc->health, health0));
  member.biteDamageRate = 0.7f * damage / member.biteLength;
  vc->bleeding += 90000;
  // Copied so that the log line need not read the group or the member after DamageCharacter.
  const int gid = id;
  const float length = member.biteLength;
  const int anim = member.biteAnim;
  DamageCharacter(mIndex, v, 0.3f * damage);
  std::fprintf(stderr, "world3: group %d: #%d bites #%d%s (animation %d, %.1f s, health left %.1f)\n", gid, mIndex, v,
               side ? " from the side" : "", anim, static_cast<double>(length),
               static_cast<double>(Chars().m_characters[v].health));
}

// ---- members' places and zones ----

float Group::DefaultSpacing() const {
  const Character* leader = members.empty() ? nullptr : SlotInUse(members.front().index);
  // An empty group, or one whose leader's slot is not in use, gets the plain 480 without scaling.
  if (!leader) return 480;
  float base = 480;
  if (leader->cType >= 0 && leader->cType < kMaxCharacterTypes) {
    const CharacterInfo& info = Chars().m_characterInfos[leader->cType];
    if (const Model* model = ModelManager::GetInstance().GetModel(info.modelIndex);
        info.modelIndex >= 0 && model && model->height > 0 && std::isfinite(model->height)) {
      // A height of 500 gives 800, while 200 gives 320 and is raised to 450.
      base = std::clamp(1.6f * model->height, 450.0f, 1800.0f);
    }
  }
  // Applied after the clamp, so the result may leave its range: a base of 800 at scale 0.5 gives
  // 400.
  const float scale = std::isfinite(leader->scale) ? std::max(leader->scale, 0.5f) : 1.0f;
  return base * scale;
}

namespace {

const Group::ZoneCache& Resolve(const Group& g) {
  Group::ZoneCache& cache = g.zoneCache;
  const std::uint64_t serial = ZoneSerial();
  const std::uint64_t version = ZoneMapVersion();
  // Zone names are looked up again only when the serial or the zone map's version has changed. The
  // cached zone pointers are reused only while both match, so a change to the zones has to raise
  // the version.
  if (cache.serial == serial && cache.zoneVersion == version) return cache;
  cache.serial = serial;
  cache.zoneVersion = version;
  cache.avoid.clear();
  for (const std::string& name : g.avoid) {
    // Empty names, unknown names and zones not meant for this map are passed over silently; a zone
    // added later is found at the next rebuild.
    if (name.empty()) continue;
    const Zone* z = FindZoneByName(name);
    if (!z || !z->AppliesToMap()) continue;
    Group::ZoneCache::Avoid a{z, 0, 0, 0, 0};
    z->GetBounds(a.minX, a.minZ, a.maxX, a.maxZ);
    cache.avoid.push_back(a);
  }
  // Cleared first, so a name that no longer resolves does not leave the old pointer behind.
  cache.territory = nullptr;
  if (!g.territory.empty()) {
    const Zone* z = FindZoneByName(g.territory);
    if (z && z->AppliesToMap()) cache.territory = z;
  }
  return cache;
}

}  // namespace

const Zone* Group::AvoidZoneAt(float x, float z) const {
  if (avoid.empty()) return nullptr;
  for (const ZoneCache::Avoid& a : Resolve(*this).avoid) {
    // The bounding box rules out most points cheaply before the exact test. Where zones overlap,
    // the first in the group's list wins.
    if (x < a.minX || x > a.maxX || z < a.minZ || z > a.maxZ) continue;
    if (a.zone->Contains(x, z, 0, false)) return a.zone;
  }
  return nullptr;
}

// Null when no territory is named, when the name is unknown, or when the zone does not apply to
// the map.
const Zone* Group::TerritoryZone() const { return territory.empty() ? nullptr : Resolve(*this).territory; }

// ---- creatures ----

void StartAnimation(int character, int a, bool withSound) {
  Character* c = SlotInUse(character);
  if (!c || a < 0 || c->cType < 0 || c->cType >= kMaxCharacterTypes) return;
  const CharacterInfo& info = Chars().m_characterInfos[c->cType];
  // An animation already playing is not restarted.
  if (a >= info.aniCount || a == c->phase) return;
  // The old animation and its time must be saved before they are overwritten below. If the current
  // phase is out of range, the new animation serves as its own predecessor.
  c->prevPhase = c->phase >= 0 && c->phase < info.aniCount ? c->phase : a;
  c->prevPFTime = c->fTime;
  c->phase = a;
  c->fTime = 0;
  c->ppMorph = 0;
  if (withSound) Chars().PlayAnimationSound(c);
}

void KeepWalking(GroupMember& m, int character) {
  const Character* c = SlotInUse(character);
  if (!c) return;
  const GroupSpeciesRow* found = FindGroupSpecies(c->cType);
  const GroupSpeciesRow& row = found ? *found : kFallbackRow;
  if (c->state != 0 || m.animCooldown > 0 || Scripts::StockAIOff(character)) return;
  // Anything other than walking, running or biting is replaced by the walk. Species without an
  // idle animation are left alone.
  if (c->phase == row.walkAnim || c->phase == row.runAnim || c->phase == row.biteAnim || row.idleAnim < 0) return;
  StartAnimation(character, row.walkAnim, false);
  m.animCooldown = 4;
}

void SetWalkTarget(int character, float x, float z, float r) {
  Character* c = SlotInUse(character);
  // A point of no number keeps the creature's target.
  if (!c || !IsFinite(x, z)) return;
  const float d = Distance(c->pos.x, c->pos.z, x, z);
  // A target closer than r is pushed out along the same line: from (1000, -1000) towards a point
  // 30 units along +x, with r = 100, it becomes (1100, -1000). Under one unit the direction is
  // unreliable, so the creature's look vector is used.
  if (r > d) {
    float ux, uz;
    if (d < 1) {
      LookVector(*c, ux, uz);
    } else {
      ux = (x - c->pos.x) / d;
      uz = (z - c->pos.z) / d;
    }
    x = c->pos.x + r * ux;
    z = c->pos.z + r * uz;
  }
  // Checked again because the creature's own position or look vector can bring in a NaN, which
  // std::clamp would let through.
  if (!IsFinite(x, z)) return;
  c->targetTime = 0;
  // Map z runs negative, so its limits mirror those of x. Near the edge the clamp can bring the
  // target closer than r again.
  c->tgx = std::clamp(x, 512.0f, 261632.0f);
  c->tgz = std::clamp(z, -261632.0f, -512.0f);
}

}  // namespace world3
