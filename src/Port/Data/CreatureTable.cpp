// The "creature" field table: the leading members of one creature's
// record in the character table, from its species slot to its bleeding
// timer, as c:fields(), c:get and c:set reach them.
#include <cstddef>

#include "Game/CharactersManager.h"
#include "Port/Data/Data.h"
#include "Port/Data/Internal.h"

namespace Data {

namespace {

// Describes the members of a creature's record as a table of fields, which script reads and writes
// go through. BuildCreature appends one descriptor after another, each with its offset, access
// right and note. Small helpers wrap a descriptor to add a bound, an angle's turn or hooks before
// it goes into the table. CreatureFields hands out the finished table, built on first use.
constexpr const char* kPosNote = "position (its AI puts y back on the ground; flyers and swimmers set their own)";
// Descriptors keep only a pointer to such a text, so it must live as long as the table; a literal
// does.
constexpr const char* kEveryFrame = "Characters_Update every frame";
constexpr const char* kAiFrame = "the AI every frame";

// AddVector3 and AddColour work out the later members from the first offset in steps of 4, so a
// gap in the record would make a script write hit the wrong member.
static_assert(offsetof(Character, pos) + 8 == offsetof(Character, pos.z), "pos is three floats in a row");
static_assert(offsetof(Character, color) + 12 == offsetof(Character, color.a), "color is four floats in a row");

// Like the helpers below, takes the descriptor by value and returns the altered copy, so calls can
// be nested around Row. Both hooks are replaced; null means none.
Field Hooked(Field f, CheckHook check, AfterWriteHook afterWrite) {
  f.check = check;
  f.afterWrite = afterWrite;
  return f;
}
// Sets only the lower bound; the upper one stays as Row left it.
Field AtLeast(Field f, double min) {
  f.min = min;
  return f;
}
// The map square runs from 0 to kMapSide along x but from -kMapSide to 0 along z, so the caller
// must say which axis the field is.
Field OnTheMap(Field f, bool z) {
  f.min = z ? -kMapSide : 0;
  f.max = z ? 0 : kMapSide;
  return f;
}
// A written angle is reduced by a full turn rather than refused: 7 is stored as about 0.717.
Field Radians(Field f) {
  f.turn = kRadiansTurn;
  return f;
}

// The order of the calls is the order in which fields are listed and searched, and the first match
// wins, so a new name or alias must not repeat an earlier one. Both texts reach the same member:
// "m_unk5C" and "state" are one field.
void BuildCreature(FieldTable& t) {
  t.name = "creature";
  t.Add(Row("cType", "type", kInt32, offsetof(Character, cType), kReadOnly,
            "its species' slot; never changed (another species' animations could hang its AI)"));
  t.Add(Row("m_unk04", nullptr, kInt32, offsetof(Character, reserved04), kReadWrite,
            "set to -1 at spawn, never read by the game"));
  t.Add(Row("m_unk08", "visible", kInt32, offsetof(Character, visible), kReadOnly,
            "drawn this frame (view, distance, far fade)", kEveryFrame));
  t.Add(Row("m_unk0C", "inUse", kBool, offsetof(Character, inUse), kReadOnly,
            "the slot holds a creature (c:remove() frees it)"));
  t.Add(Row("m_unk10", "locked", kInt32, offsetof(Character, locked), kReadOnly, "trophy room: this trophy is locked"));
  // The empty alias makes the script names plain x, y and z.
  t.AddVector3("pos", "", offsetof(Character, pos), kReadWrite, kPosNote, nullptr, 0);
  // A point off the map would reach the cell lookups of the next frame.
  Field* pos = &t.fields[t.fields.size() - 3];
  pos[0].min = 0;
  pos[0].max = kMapSide;
  // Height may go either way from zero, unlike x and z, which each lie on one side of it.
  pos[1].min = -kMapHeight;
  pos[1].max = kMapHeight;
  pos[2].min = -kMapSide;
  pos[2].max = 0;
  t.AddColour("color", nullptr, offsetof(Character, color), 4, kFloat, kReadOnly,
              "model light (the terrain's at its cell; a = far fade)", "Characters_Update every frame (c.tint colours it)",
              nullptr);
  // Writable although the AI keeps turning it. The hook brings lookx and lookz in line at once,
  // because the creature's next step moves along those and would otherwise still follow the old
  // heading.
  t.Add(Hooked(Radians(Row("alpha", nullptr, kFloat, offsetof(Character, alpha), kRecomputed,
                           "heading in radians (c.yaw in degrees); the AI turns it towards tgalpha")),
               nullptr, AfterHeadingChange));
  t.Add(Row("beta", "pitch", kFloat, offsetof(Character, beta), kReadOnly, "body pitch in radians (the ground's slope)",
            kAiFrame));
  t.Add(Row("gamma", "roll", kFloat, offsetof(Character, gamma), kReadOnly, "body roll in radians, eased towards m_unk7C",
            kAiFrame));
  // Keeps the size above zero: 0 and 0.005 are refused.
  t.Add(AtLeast(Row("scale", "scale", kFloat, offsetof(Character, scale), kReadWrite, "size factor"), 0.01));
  t.Add(Row("health", "health", kFloat, offsetof(Character, health), kReadOnly,
            "write c.health instead (0 goes through the death path)"));
  // The check receives the creature's own record, so what it accepts can depend on that creature,
  // which a fixed minimum and maximum in the table could not express.
  t.Add(Hooked(Row("phase", "anim", kInt32, offsetof(Character, phase), kReadWrite,
                   "the current animation (c.anim blends into it; a raw write does not)"),
               CheckAnimation, AfterAnimChange));
  // The limit is the length of the current animation and so moves with phase. A script that
  // changes both should write phase first.
  t.Add(Hooked(Row("fTime", "animTime", kFloat, offsetof(Character, fTime), kReadWrite,
                   "seconds into the animation, below its length"),
               CheckAnimTime, nullptr));
  t.Add(Hooked(Row("prevPhase", nullptr, kInt32, offsetof(Character, prevPhase), kReadWrite,
                   "the animation it blends from"),
               CheckAnimation, AfterPrevAnimChange));
  t.Add(Hooked(Row("prevPFTime", nullptr, kFloat, offsetof(Character, prevPFTime), kReadWrite,
                   "the time in the animation it blends from"),
               CheckPrevAnimTime, nullptr));
  // There is no upper bound, so writing 1 is accepted and ends the blend.
  t.Add(AtLeast(Row("ppMorph", nullptr, kFloat, offsetof(Character, ppMorph), kReadWrite,
                    "the blend clock: above 0.25 s the blend ends"),
                0));
  t.Add(Row("m_unk58", "afraid", kFloat, offsetof(Character, afraid), kReadWrite,
            "seconds alarmed (fleeing or hunting); herbivores count it down"));
  // Has neither bounds nor a check, as the meaning of a number depends on the AI that reads it.
  t.Add(Row("m_unk5C", "state", kInt32, offsetof(Character, state), kRecomputed,
            "0 calm, 1 fleeing or chasing, 2 just alerted, 3 T-Rex smelled the hunter, 5 T-Rex shot while hunting; "
            "differs per AI"));
  t.Add(Row("m_unk60", "flags", kInt32, offsetof(Character, flags), kReadOnly,
            "AI flags: 0x10000 = swimming in deep water", kAiFrame));
  // Integer members drop the fraction of a written number, so 12.9 is stored as 12.
  t.Add(AtLeast(Row("m_unk64", "noFind", kInt32, offsetof(Character, noFind), kReadWrite,
                    "frames before the AI aims at its target again (after getting stuck)"),
                0));
  t.Add(AtLeast(Row("m_unk68", "stuck", kInt32, offsetof(Character, stuck), kReadWrite,
                    "blocked-path counter: above 12 it takes a detour"),
                0));
  // On the map square, as every walk target the game picks itself.
  t.Add(OnTheMap(Row("tgx", "targetX", kFloat, offsetof(Character, tgx), kRecomputed,
                     "walk target (a hunting predator sets it to the hunter's position)"),
                 false));
  // True selects the z range, so a positive target such as 100 is refused here though it may be
  // fine for tgx.
  t.Add(OnTheMap(Row("tgz", "targetZ", kFloat, offsetof(Character, tgz), kRecomputed, "walk target"), true));
  // Needs no hook, unlike alpha: it is only the heading to turn towards, and lookx and lookz
  // follow alpha.
  t.Add(Radians(Row("tgalpha", "targetYaw", kFloat, offsetof(Character, tgalpha), kRecomputed,
                    "target heading in radians", "most AIs, from the walk target, every frame")));
  t.Add(Row("m_unk78", nullptr, kFloat, offsetof(Character, reserved78), kReadWrite,
            "set to 0 at spawn, never read by the game"));
  t.Add(Row("m_unk7C", "targetRoll", kFloat, offsetof(Character, targetRoll), kReadOnly,
            "the roll gamma eases towards", kAiFrame));
  // Writing 31 makes the creature choose a new walk target; writing 0 gives it the full time on
  // the present one.
  t.Add(AtLeast(Row("m_unk80", "targetTime", kFloat, offsetof(Character, targetTime), kReadWrite,
                    "seconds on this walk target: above 30 it picks a new one"),
                0));
  t.Add(Row("m_unk84", "cameraDistance", kFloat, offsetof(Character, cameraDistance), kReadOnly,
            "distance to the camera (sounds, binoculars, Survive score)", kEveryFrame));
  // Follows from alpha, as lookz does, so both are read-only and a script turns the creature
  // through alpha. A heading of 0 gives lookx 1 and lookz 0.
  t.Add(Row("lookx", nullptr, kFloat, offsetof(Character, lookx), kReadOnly, "cos(alpha)", kAiFrame));
  t.Add(Row("lookz", nullptr, kFloat, offsetof(Character, lookz), kReadOnly, "sin(alpha)", kAiFrame));
  t.Add(Row("m_unk90", "turnRate", kFloat, offsetof(Character, turnRate), kRecomputed, "turn speed (the AI eases it)"));
  // Left unbounded, so a negative impulse is accepted too. The effect fades as the AI eases the
  // speed back.
  t.Add(Row("m_unk94", "velocity", kFloat, offsetof(Character, velocity), kRecomputed,
            "forward speed in units per ms before scale; the AI eases it to its animation's speed (a write is an "
            "impulse)"));
  t.Add(AtLeast(Row("m_unk98", "skidTime", kInt32, offsetof(Character, skidTime), kReadWrite,
                    "ms of skidding after a hard turn at speed (raptors; Rimefall: Diatryma, Titanis)"),
                0));
  // One component of a direction, so either sign is valid and no bound is set.
  t.Add(Row("m_unk9C", "skidX", kFloat, offsetof(Character, skidX), kReadWrite, "skid direction"));
  t.Add(Row("m_unkA0", "skidZ", kFloat, offsetof(Character, skidZ), kReadWrite, "skid direction"));
  t.Add(Row("m_unkA4", "bloodTimer", kInt32, offsetof(Character, bloodTimer), kReadWrite,
            "countdown to its next blood drop"));
  // A write replaces the time left instead of adding to it: 90000 equals one fresh wound, or 90
  // seconds, and 0 ends the bleeding.
  t.Add(AtLeast(Row("m_unkA8", "bleeding", kInt32, offsetof(Character, bleeding), kReadWrite,
                    "ms of bleeding left: +90000 per wound, counts down (the blood trail)"),
                0));
}

}  // namespace

// The builder is a template argument, which gives this table an instance of its own. Callers get a
// reference to it, and pointers to its fields stay good because nothing is appended after the
// build.
const FieldTable& CreatureFields() { return Built<BuildCreature>(); }

}  // namespace Data
