// The field tables of the hunter, the profile, the species and weapon
// definitions and the weapon slots: member texts, aliases, types, access,
// ranges and notes as the scripts see them, over our own structures'
// offsets.
#include <cstddef>

#include "Game/CharactersManager.h"
#include "Game/Player.h"
#include "Game/ProfileManager.h"
#include "Port/Data/Data.h"
#include "Port/Data/Internal.h"

namespace Data {

namespace {

// Takes the field by value and hands it back, so a check can be wrapped around Row or Bounded
// inside a single Add call. The row keeps whatever range it already had; the hook comes on top of
// it.
Field Checked(Field f, CheckHook check) {
  f.check = check;
  return f;
}

// A turn is the length of the full circle in the field's own unit. It is set in place of a range,
// because a heading has no end to stop at: rows with it here go without Bounded.
Field Angle(Field f, double turn) {
  f.turn = turn;
  return f;
}

// These two texts go into the last argument of Row, which names the routine that writes the value
// again. Rows share them so that the wording stays the same.
constexpr const char* kMovement = "processMovement every frame";
constexpr const char* kWeapons = "Weapons_Process every frame";

// AddVector3 below gets only the offset of x and has to find y and z behind it. Eight bytes are
// two floats, so z must be the third in the row; a member put between them stops the build here.
static_assert(offsetof(Player, z) == offsetof(Player, x) + 8, "pos is three floats in a row");
// The three rot rows each take their own offset, so this guards the meaning of the name: rot.x,
// rot.y and rot.z must really be neighbours, as the parts of one vector are.
static_assert(offsetof(Player, roll) == offsetof(Player, yaw) + 8, "rot is three floats in a row");
// Twelve bytes are three floats, which makes smell element 0 and carryHeight element 3. The
// species rows rely on it for their member texts m_unk1644[0] to m_unk1644[3].
static_assert(offsetof(CharacterInfo, carryHeight) == offsetof(CharacterInfo, smell) + 12,
              "smell, hearing, sight and carry height are one array of four");

// All offsets here count from a Player. A member text such as m_unk4C looks like an address but is
// only a name: the place comes from offsetof, so moving a member of Player needs no change to the
// texts.
void BuildPlayer(FieldTable& t) {
  t.name = "player";
  t.AddVector3("pos", "", offsetof(Player, x), kReadWrite, "position (his feet)", nullptr, 0);
  // A point off the map would reach the cell lookups of the next frame; a
  // height beyond what a map has, his fall and his camera.
  Field* pos = &t.fields[t.fields.size() - 3];
  // The pointer leads into the table's own list, at the first of the three rows just added. The
  // limits have to be set before the next Add, because a growing list may move its rows and leave
  // the pointer behind.
  pos[0].min = 0;
  pos[0].max = kMapSide;
  pos[1].min = -kMapHeight;
  pos[1].max = kMapHeight;
  // The map lies on the negative side of z: x runs from 0 up to kMapSide, z from -kMapSide up to
  // 0. Swapping the two ends would shut out every point of the map.
  pos[2].min = -kMapSide;
  pos[2].max = 0;
  // Yaw and roll may go round, so they carry a turn; pitch, between them, gets a hard range
  // instead. It ends one degree short of straight up or down, where a heading no longer tells one
  // direction from another.
  t.Add(Angle(Row("rot.x", "yaw", kFloat, offsetof(Player, yaw), kReadWrite, "heading in degrees"), kDegreesTurn));
  t.Add(Bounded(Row("rot.y", "pitch", kFloat, offsetof(Player, pitch), kReadWrite, "looking up / down in degrees"),
                -89, 89));
  t.Add(Angle(Row("rot.z", "roll", kFloat, offsetof(Player, roll), kReadWrite, "roll in degrees"), kDegreesTurn));
  t.AddVector3("m_camera.position", "camera", offsetof(Player, m_camera.position), kReadOnly, "the camera (his eyes)",
               kMovement, 0);
  t.Add(Row("m_camera.alpha", "cameraYaw", kFloat, offsetof(Player, m_camera.alpha), kReadOnly, "camera heading",
            "getCamera every frame"));
  t.Add(Row("m_camera.beta", "cameraPitch", kFloat, offsetof(Player, m_camera.beta), kReadOnly, "camera pitch",
            "getCamera every frame"));
  // The member fov has parts of its own; the row shows its x alone, as a single float.
  t.Add(Row("m_camera.fov", "fov", kFloat, offsetof(Player, m_camera.fov.x), kReadOnly, "field of view (degrees)",
            "getCamera every frame"));
  // Writable, since the camera works the kick off by itself: at the 128 a second of the note, a
  // kick of 64 is gone after half a second and one of 32 after a quarter.
  t.Add(Row("m_camera.m_unk2C", "kick", kFloat, offsetof(Player, m_camera.m_unk2C), kReadWrite,
            "recoil kick of the camera (32 / 64 per shot), eased back to 0 at 128/s"));
  t.Add(Row("m_camera.zoom", "zoom", kFloat, offsetof(Player, m_camera.zoom), kReadOnly, "aim zoom (1 = none)",
            "getCamera every frame"));
  // Zero itself has to be refused, which an inclusive lower limit cannot say without picking some
  // smallest number. So the row has a check hook and no Bounded range.
  t.Add(Checked(Row("m_unk4C", "health", kFloat, offsetof(Player, health), kReadWrite, "health (128; player.maxHealth)"),
                CheckHealthAboveZero));
  // Neither read-only nor freely writable: the game puts its own value here while a key is held,
  // so a value written from outside lasts only as long as no key is down. The same goes for
  // strafeSpeed.
  t.Add(Row("m_unk50", "forwardSpeed", kFloat, offsetof(Player, forwardSpeed), kRecomputed,
            "forward velocity (input x speed factor)", "processMovement while a key is held"));
  t.Add(Row("m_unk54", "stepDistance", kFloat, offsetof(Player, stepDistance), kReadOnly, "metres moved this frame",
            kMovement));
  t.Add(Row("m_unk58", "strafeSpeed", kFloat, offsetof(Player, strafeSpeed), kRecomputed, "sideways velocity",
            "processMovement while a key is held"));
  // At most a map's height a second: a finite speed beyond it would carry
  // him off every height a map has within a few frames.
  t.Add(Bounded(Row("m_unk5C", "verticalSpeed", kFloat, offsetof(Player, verticalSpeed), kReadWrite,
                    "vertical velocity (a jump: 800 + forward speed x 800; gravity 3000/s\xC2\xB2)"),
                -kMapHeight, kMapHeight));
  t.Add(Row("m_unk60", "eyeHeight", kFloat, offsetof(Player, eyeHeight), kReadOnly,
            "eye height (256, 180 under water; player.eyeHeight overrides it)", kMovement));
  t.Add(Row("m_unk64", "bob", kFloat, offsetof(Player, bob), kReadOnly, "head bob", kMovement));
  // A null alias means that the row is known by its member text alone.
  t.Add(Row("m_unk68", nullptr, kFloat, offsetof(Player, lastBobStep), kReadOnly,
            "the last head-bob step (step sounds)", kMovement));
  // Four floats starting at light. The last argument is the hook to run after a write; a read-only
  // colour has no use for one.
  t.AddColour("m_color", "light", offsetof(Player, light), 4, kFloat, kReadOnly,
              "the light at his cell (his weapon's colour)", kMovement, nullptr);
  t.Add(Row("m_unk7C", "stepPhase", kFloat, offsetof(Player, stepPhase), kReadOnly, "step phase", kMovement));
  t.Add(Row("m_unk80", "deathTime", kFloat, offsetof(Player, deathTime), kReadOnly, "seconds of the death camera"));
  t.Add(Row("m_unk84", "breath", kFloat, offsetof(Player, breath), kReadOnly,
            "seconds under water (the camera's breath wobble)", kMovement));
  t.Add(Row("m_unk88", "exitTimer", kFloat, offsetof(Player, exitTimer), kReadOnly,
            "seconds left of the evacuation / relocation fade"));
  t.Add(Row("m_unkD4", nullptr, kInt32, offsetof(Player, deathCameraState), kReadOnly,
            "death camera: 1 approach, 2 orbit"));
  t.Add(Row("m_unkD8", "swimming", kBool, offsetof(Player, swimming), kReadOnly, "swimming", kMovement));
  t.Add(Row("m_unkD9", "underwater", kBool, offsetof(Player, underwater), kReadOnly,
            "under water: drowning, no call, weapon put away", kMovement));
  t.Add(Row("m_unkDA", "inWater", kBool, offsetof(Player, inWater), kReadOnly, "standing in water", kMovement));
  t.Add(Row("m_unkDB", "nightVision", kBool, offsetof(Player, nightVision), kReadOnly,
            "night vision (night, binoculars or scope)", "Game::Process every frame"));
  t.Add(Row("m_unkDC", "scoped", kBool, offsetof(Player, scoped), kReadOnly, "looking through a scope", kWeapons));
  t.Add(Row("m_unkDD", "viewfinder", kBool, offsetof(Player, viewfinder), kReadOnly, "the photo camera is up",
            kWeapons));
  t.Add(Row("m_unkDE", "mapOpen", kBool, offsetof(Player, mapOpen), kReadOnly, "the map (relocation view) is open"));
  t.Add(Row("m_unkDF", "jumpKey", kBool, offsetof(Player, jumpKey), kReadOnly,
            "a jump was asked for this frame (input)"));
  t.Add(Row("m_unkE0", "binoculars", kBool, offsetof(Player, binoculars), kReadWrite, "binoculars up"));
  t.Add(Row("m_unkE1", "trophyRoom", kBool, offsetof(Player, trophyRoom), kReadOnly, "this is the trophy room"));
  // Leaving the hunt is more than this number, so the row only shows it; the calls named in the
  // note are the way to start it.
  t.Add(Row("m_unkE4", "exitState", kInt32, offsetof(Player, exitState), kReadOnly,
            "0 none, 1 evacuating, 2 relocating (player.evacuate / relocate)"));
  t.Add(Row("m_unkE8", "radar", kBool, offsetof(Player, radar), kReadWrite,
            "radar: the map shows the hunt's species (no-radar bonus when off)"));
  t.Add(Row("m_unkE9", "tranquilizer", kBool, offsetof(Player, tranquilizer), kReadWrite,
            "kills are sleep; no blood, no drop ship"));
  t.Add(Row("m_unkEA", "observer", kBool, offsetof(Player, observer), kReadOnly,
            "observer mode (camera only, unnoticed)"));
  t.Add(Row("m_unkEB", "camouflage", kBool, offsetof(Player, camouflage), kReadWrite, "camouflage (seen less)"));
  t.Add(Row("m_unkEC", "scent", kBool, offsetof(Player, scent), kReadWrite, "cover scent (smelled less)"));
  t.Add(Row("m_unkED", "freeFly", kBool, offsetof(Player, freeFly), kReadOnly, "the original's debug free flight"));
  // The value is an index, and 0 is a creature like the others. Test for less than 0 to find that
  // nothing is under the crosshair.
  t.Add(Row("m_unkF0", "scanned", kInt32, offsetof(Player, scanned), kReadOnly,
            "the creature under the binocular / camera crosshair (-1 none)", "scanCharacters every frame"));
  t.Add(Row("m_unkF4", "trophyLookedAt", kInt32, offsetof(Player, trophyLookedAt), kReadOnly,
            "trophy room: the trophy looked at"));
  t.Add(Row("m_unkF8", "trophyBefore", kInt32, offsetof(Player, trophyBefore), kReadOnly,
            "trophy room: the trophy looked at before"));
  t.Add(Row("m_unkFC", "body", kInt32, offsetof(Player, body), kReadOnly,
            "after his death: his body's or the killer's character index"));
  // One number with two meanings: from 0 up a creature type, below 0 a cause of death without a
  // creature. Look at the sign before using it as a type.
  t.Add(Row("m_unk100", "killer", kInt32, offsetof(Player, killer), kReadOnly,
            "after his death: the killer's type, -1 drowned, -2 poisonous fog"));
}

// Offsets count from a PlayerProfile, except for the last row, which lives in another structure
// and says so with its base slot.
void BuildProfile(FieldTable& t) {
  t.name = "profile";
  // Marks a row as belonging to one game. Only the three arcade rows pass through it; the others
  // keep what Row gave them and so are not tied to Fernmoor here.
  auto first = [](Field f) {
    f.games = kFernmoor;
    return f;
  };
  // Nine digits stay well inside a signed 32-bit number, whose end is 2147483647. A full purse can
  // take in as much again without wrapping to a negative sum.
  t.Add(Bounded(Row("score", "credits", kInt32, offsetof(PlayerProfile, score), kReadWrite, "credits (saved)"), 0,
                999999999));
  t.Add(first(Row("arcadeScore", "surviveScore", kInt32, offsetof(PlayerProfile, arcadeScore), kReadOnly,
                  "Survive: best score")));
  t.Add(first(Row("arcadeWaves", "surviveWaves", kInt32, offsetof(PlayerProfile, arcadeWaves), kReadOnly,
                  "Survive: best waves")));
  t.Add(Bounded(Row("relocates", "relocations", kInt32, offsetof(PlayerProfile, relocates), kReadWrite,
                    "relocations owned (saved; Rimefall does not count them)"),
                0, 999999));
  t.Add(Bounded(Row("resupplies", "resupplies", kInt32, offsetof(PlayerProfile, resupplies), kReadWrite,
                    "resupplies owned (saved; Rimefall gives one per hunt)"),
                0, 999999));
  t.Add(first(Row("arcadeTime", "surviveTime", kFloat, offsetof(PlayerProfile, arcadeTime), kReadOnly,
                  "Survive: best time")));
  t.Add(Row("timePlayed", "timePlayed", kFloat, offsetof(PlayerProfile, timePlayed), kReadOnly, "seconds played"));
  t.Add(Row("pathTraveled", "distance", kFloat, offsetof(PlayerProfile, pathTraveled), kReadOnly,
            "metres travelled"));
  t.Add(Row("shotsMade", "shots", kInt32, offsetof(PlayerProfile, shotsMade), kReadOnly, "shots"));
  t.Add(Row("shotsSucceed", "hits", kInt32, offsetof(PlayerProfile, shotsSucceed), kReadOnly, "hits"));
  // Each bit stands for one entry, so the number is a set and not a count: a value of 5 has bits 0
  // and 2 set, which is two maps. The species row below works the same way.
  t.Add(Row("areasFlags", nullptr, kInt32, offsetof(PlayerProfile, areasFlags), kReadOnly, "maps hunted (bits)"));
  t.Add(Row("dinosFlags", nullptr, kInt32, offsetof(PlayerProfile, dinosFlags), kReadOnly, "species hunted (bits)"));
  // The word after the items' status words, which the running game's row
  // places.
  Field unlocked = Row("itemsUnlocked", nullptr, kInt32,
                       offsetof(PlayerProfileItemsStatus, words) +
                           sizeof(std::int32_t) * static_cast<std::uint64_t>(CurrentProfileRow().itemsUnlockedWord),
                       kReadOnly, "licences owned");
  // The offset above is counted from PlayerProfileItemsStatus, not from PlayerProfile, and base
  // slot 1 says so. Left at the default, it would point somewhere into the profile. With an
  // itemsUnlockedWord of 4 the row lies 16 bytes after the start of words.
  unlocked.baseSlot = 1;
  t.Add(unlocked);
}

// Species and weapons share the structure CharacterInfo, so both builders use the same base type
// and begin with the same model rows. They differ in the members they show: a weapon's power means
// nothing for a species.
void BuildSpecies(FieldTable& t) {
  t.name = "species";
  t.AddModelInfo();
  // The floor is a small number above 0 because a creature counts as alive only while its health
  // is above 0; DealDamage, for one, leaves a creature at 0 untouched.
  t.Add(Bounded(Row("health0", "health", kFloat, offsetof(CharacterInfo, health0), kReadWrite,
                    "starting health (creatures spawned from now on)"),
                0.001, kNoBound));
  // Zero is allowed: GetBodyWeight lifts the mass to at least 0.01 and GetBiteDamage adds 1.5 to
  // it. The two escapes are the UTF-8 bytes of a superscript two; a digit or a letter from a to f
  // right behind them would be read as part of the escape.
  t.Add(Bounded(Row("m_unk1634", "mass", kFloat, offsetof(CharacterInfo, mass), kReadWrite,
                    "tons: trophy and binocular weight (x scale\xC2\xB2), fight damage"),
                0, kNoBound));
  t.Add(Bounded(Row("m_unk1638", "size", kFloat, offsetof(CharacterInfo, size), kReadWrite,
                    "metres: trophy length (x scale)"),
                0, kNoBound));
  t.Add(Bounded(Row("m_unk163C", "radius", kFloat, offsetof(CharacterInfo, radius), kReadWrite,
                    "body radius for the hunter's collision"),
                0, kNoBound));
  // The kill scoring turns the points, with its factors, into an integer:
  // a score beyond a million could overflow it.
  t.Add(Bounded(Row("m_unk1640", "score", kFloat, offsetof(CharacterInfo, score), kReadWrite,
                    "trophy points (= credits)"),
                0, 1000000));
  // The detection divides by this number, so it must not reach 0. At the floor of 0.01 the
  // division already multiplies by 100.
  t.Add(Bounded(Row("m_unk1644[0]", "smell", kFloat, offsetof(CharacterInfo, smell), kReadWrite,
                    "how well it smells the hunter (detection divisor)"),
                0.01, kNoBound));
  // No range is needed for a number that nothing reads; smell and sight, its neighbours in the
  // array, are divisors and have one.
  t.Add(Row("m_unk1644[1]", "hearing", kFloat, offsetof(CharacterInfo, hearing), kReadWrite,
            "never read by the game (c.hearing is the creature's own factor)"));
  t.Add(Bounded(Row("m_unk1644[2]", "sight", kFloat, offsetof(CharacterInfo, sight), kReadWrite,
                    "how well it sees the hunter (detection divisor)"),
                0.01, kNoBound));
  t.Add(Row("m_unk1644[3]", "carryHeight", kFloat, offsetof(CharacterInfo, carryHeight), kReadWrite,
            "the drop ship's hover height over its body (x scale)"));
  // With scaleMin 0.8, scaleRange 0.4 and a random number of 0.5 the scale is (0.8 + 0.2) * 64 /
  // 55, about 1.164. The floor here and the 0 below for the range keep the mean size above 0, by
  // which GetSizeFactor divides.
  t.Add(Bounded(Row("scale0", "scaleMin", kFloat, offsetof(CharacterInfo, scale0), kReadWrite,
                    "smallest size of new ones (scale = (scaleMin + random * scaleRange) * 64 / 55)"),
                0.01, kNoBound));
  // A spread of 0 is valid and makes all new ones the same size, that of scaleMin.
  t.Add(Bounded(Row("scaleA", "scaleRange", kFloat, offsetof(CharacterInfo, scaleA), kReadWrite,
                    "size spread of new ones"),
                0, kNoBound));
  // The flags add up, so 0 to 7 covers each combination of the three and shuts out all higher
  // bits. A huntable flyer that is not dangerous is 1 + 4 = 5.
  t.Add(Bounded(Row("flags", "flags", kInt32, offsetof(CharacterInfo, flags), kReadWrite,
                    "1 huntable (a trophy), 2 dangerous (scares others at a call), 4 flyer (credits per shot)"),
                0, 7));
  // The three variants are the sounds a, b and c, so the count ends at 3; at least one has to
  // remain to be picked.
  t.Add(Bounded(Row("m_unk1660", "callVariants", kInt32, offsetof(CharacterInfo, callVariants), kReadWrite,
                    "call sound variants (a / b / c)"),
                1, 3));
}

// These are the definitions, one per weapon type. What a weapon has left during a hunt is in
// BuildSlot, under partly the same aliases: ammo is the supply of a hunt here and the rounds left
// there.
void BuildWeapon(FieldTable& t) {
  t.name = "weapon";
  t.AddModelInfo();
  // A negative power would heal what it hits.
  t.Add(Bounded(Row("m_unk1664", "power", kFloat, offsetof(CharacterInfo, power), kReadWrite,
                    "damage per pellet hit (x3 in Survive)"),
                0, kNoBound));
  // The factor 2 - precision is 1 at a precision of 1, and 0 at 2, where all shots go to one
  // point. Above 2 it would turn negative, hence the upper limit. The lower end is open: a
  // precision of -1 triples the spread.
  t.Add(Bounded(Row("m_unk1668", "precision", kFloat, offsetof(CharacterInfo, precision), kReadWrite,
                    "spread x (2 - precision)"),
                kNoBound, 2));
  // One trace is the least that can hit anything; the upper end caps the work a single shot can
  // ask for, as each pellet is traced on its own.
  t.Add(Bounded(Row("m_unk166C", "pellets", kInt32, offsetof(CharacterInfo, pellets), kReadWrite, "traces per shot"),
                1, 64));
  // A loudness of 1 is heard within 14592 units, one of 0.5 within 7296, and 0 makes the shot
  // silent.
  t.Add(Bounded(Row("m_unk1670", "loudness", kFloat, offsetof(CharacterInfo, loudness), kReadWrite,
                    "noise radius / 14592"),
                0, kNoBound));
  // 0 would leave the shot without a cooldown: it fires every frame.
  t.Add(Checked(Bounded(Row("m_unk1674", "rate", kFloat, offsetof(CharacterInfo, rate), kReadWrite,
                            "shots per second (the cooldown is 1 / rate)"),
                        0, kNoBound),
                CheckRateAboveZero));
  t.Add(Bounded(Row("m_unk1678", "ammo", kInt32, offsetof(CharacterInfo, ammo), kReadWrite,
                    "rounds per hunt (the next hunt, resupply)"),
                0, kNoBound));
  // At least 1, while the ammo above may be 0: a weapon may come without rounds, but a reload that
  // loads nothing would never fill it.
  t.Add(Bounded(Row("m_unk167C", "magazine", kInt32, offsetof(CharacterInfo, magazine), kReadWrite,
                    "rounds per reload (the next reload)"),
                1, kNoBound));
  // Ends short of 180 degrees, where the tangent of half the angle, on which a perspective view
  // rests, grows without limit.
  t.Add(Bounded(Row("m_unk1680", "aimFov", kFloat, offsetof(CharacterInfo, aimFov), kReadWrite,
                    "field of view while aiming (degrees)"),
                1, 170));
  // The floor keeps the time above 0. A thousandth of a second is far shorter than a frame, so it
  // already looks like no zoom time at all.
  t.Add(Bounded(Row("m_unk1684", "aimTime", kFloat, offsetof(CharacterInfo, aimTime), kReadWrite,
                    "seconds of the aim zoom"),
                0.001, kNoBound));
}

// Offsets count from a WeaponSlot, the state of a weapon in the running hunt. Most of it is
// written anew by the weapon code and only shown; the rounds, the action, the cooldown and the
// sway can be set.
void BuildSlot(FieldTable& t) {
  t.name = "slot";
  t.Add(Row("type", "type", kInt32, offsetof(WeaponSlot, type), kReadOnly, "the weapon's type in this slot"));
  t.Add(Row("m_unk04", "selected", kInt32, offsetof(WeaponSlot, selected), kReadOnly,
            "taken into this hunt (slot.available changes it)"));
  // The loaded rounds are part of this number: with 20 here and 6 loaded, 14 are left to reload
  // from.
  t.Add(Bounded(Row("m_unk08", "ammo", kInt32, offsetof(WeaponSlot, ammo), kReadWrite,
                    "rounds left (the loaded ones included)"),
                0, kNoBound));
  // The fixed range settles only the lower end. Whatever depends on more than the number itself is
  // up to the check hook.
  t.Add(Checked(Bounded(Row("m_unk0C", "loaded", kInt32, offsetof(WeaponSlot, loaded), kReadWrite,
                            "rounds loaded; 0 with ammo left reloads"),
                        0, kNoBound),
                CheckLoadedRounds));
  t.AddVector3("m_unk10", "offset", offsetof(WeaponSlot, offset), kReadOnly, "model offset (head bob)", kWeapons, 0);
  t.Add(Row("m_unk1C", "modelYaw", kFloat, offsetof(WeaponSlot, modelYaw), kReadOnly, "model rotation (sway)",
            kWeapons));
  t.Add(Row("m_unk20", "modelPitch", kFloat, offsetof(WeaponSlot, modelPitch), kReadOnly, "model rotation (sway)",
            kWeapons));
  t.Add(Row("m_unk24", "modelRoll", kFloat, offsetof(WeaponSlot, modelRoll), kReadOnly, "model rotation", kWeapons));
  t.AddColour("color", nullptr, offsetof(WeaponSlot, color), 4, kFloat, kReadOnly, "model light (the hunter's)",
              kWeapons, nullptr);
  // This numbering is not that of state below: putting away is 2 here and 5 there, while a reload
  // happens to be 3 in both.
  t.Add(Row("phase", "anim", kInt32, offsetof(WeaponSlot, phase), kReadOnly,
            "its animation: 0 take, 1 idle and fire, 2 hide, 3 reload", "Weapons_Animate"));
  t.Add(Row("fTime", "animTime", kFloat, offsetof(WeaponSlot, fTime), kReadOnly, "time in the animation",
            "Weapons_Animate"));
  t.Add(Row("state", "state", kInt32, offsetof(WeaponSlot, state), kReadOnly,
            "0 hidden, 1 ready, 2 firing, 3 reloading, 4 taking out, 5 putting away"));
  // Counts like state and not like anim, so 5 puts the weapon away. The -1 for no order is why the
  // range begins below 0.
  t.Add(Bounded(Row("action", "action", kInt32, offsetof(WeaponSlot, action), kReadWrite,
                    "the next state when the animation ends: 3 reload, 4 take, 5 hide (-1 = none)"),
                -1, 5));
  // A shot sets the cooldown from the weapon's rate: at 4 shots a second it is 0.25 seconds.
  // Writing 0 lets the weapon fire again at once.
  t.Add(Bounded(Row("m_unk48", "cooldown", kFloat, offsetof(WeaponSlot, cooldown), kReadWrite,
                    "seconds before it can fire again"),
                0, kNoBound));
  // The upper limit is the value at which the game's own growth stops.
  t.Add(Bounded(Row("m_unk4C", "sway", kFloat, offsetof(WeaponSlot, sway), kReadWrite,
                    "aim sway: 0.2 growing to 4 while held"),
                0, 4));
  // The two aim angles are in radians, whereas the hunter's yaw and pitch are in degrees; convert
  // before adding them.
  t.Add(Row("m_unk50", "aimYaw", kFloat, offsetof(WeaponSlot, aimYaw), kReadOnly,
            "sway added to the shot (radians)", kWeapons));
  t.Add(Row("m_unk54", "aimPitch", kFloat, offsetof(WeaponSlot, aimPitch), kReadOnly,
            "sway added to the shot (radians)", kWeapons));
}

}  // namespace

// Called first by both builders over CharacterInfo, so these rows lead the species and the weapon
// table alike. A table over another structure must not call it, as the offsets would then hit
// other members.
void FieldTable::AddModelInfo() {
  Field name = Row("name", "name", kText, offsetof(CharacterInfo, name), kReadOnly,
                   "the name in the game's language (Latin-1)");
  // Row takes no length, and a text needs one, so it is set here before the field is added. The
  // sizeof counts the whole array in the structure and needs no object.
  name.size = sizeof CharacterInfo::name;
  Add(name);
  Add(Row("modelIndex", "model", kInt32, offsetof(CharacterInfo, modelIndex), kReadOnly, "-1 = not loaded"));
  // The count as it is stored. Code that indexes the animations limits it first, as AnimationCount
  // in Actions.cpp does.
  Add(Row("aniCount", "animCount", kInt32, offsetof(CharacterInfo, aniCount), kReadOnly, "animations of its model"));
  Add(Row("soundCount", "soundCount", kInt32, offsetof(CharacterInfo, soundCount), kReadOnly,
          "sounds of its model"));
}

// The builder is a template argument, so each of these calls is an instantiation of its own and
// the tables do not mix. Callers get a constant reference and cannot change the rows.
const FieldTable& PlayerFields() { return Built<BuildPlayer>(); }
const FieldTable& ProfileFields() { return Built<BuildProfile>(); }
const FieldTable& SpeciesFields() { return Built<BuildSpecies>(); }
const FieldTable& WeaponFields() { return Built<BuildWeapon>(); }
const FieldTable& SlotFields() { return Built<BuildSlot>(); }

}  // namespace Data
