// The test script's aiming, watching and hit map commands: the hunter
// turned onto the nearest huntable creature with the line of fire proved
// by a trace, turned toward any character, made to follow one frame after
// frame, and a text picture of what a shot through each point of the view
// would hit; and the watch step of every frame.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Core/Math.h"
#include "Core/ModelManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Player.h"
#include "Game/Render.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/TestDriver/TestScript.h"
#include "Port/TestDriver/TestScriptArgs.h"

namespace {

// Each command is run by name from a script entry, and what it leaves in the object is used in
// later frames. RunAimingCommand answers false for a name that is not one of its four, so the
// caller can offer the entry elsewhere. "aim" takes its target from NearestHuntable and leaves the
// index in aimedCharacter_ for the "status" command. "watch" stores an index, a serial and a
// distance, and WatchStep reads them back to move and turn the hunter until the serial no longer
// matches. LookAt does the turning for both "lookat" and WatchStep.
constexpr float kDegrees = 57.295776f;
constexpr float kTraceLength = 19456;  // 256 x 76
// Heights tried in this order, as parts of the scaled model height above the creature's position.
// For a height of 400 at scale 1 they are 240, 300, 360, 180, 420, 120 and 480, so two tries pass
// above the nominal top.
constexpr float kAimFractions[7] = {0.6f, 0.75f, 0.9f, 0.45f, 1.05f, 0.3f, 1.2f};
constexpr int kHitMapColumns = 200;
constexpr int kHitMapRows = 112;
// "aim" at a species without a model aims at fractions of this height.
constexpr float kModelLessHeight = 400;

CharactersManager* Characters() { return CharactersManager::GetInstance(); }
// Tests the index against both the live count and the array's size. A freed slot still passes, so
// callers that need a creature in it must check inUse as well.
bool IsSlot(int index) { return index >= 0 && index < Characters()->m_charactersCount && index < kMaxCharacters; }

// The model of the character's species, null when it has none.
const Model* ModelOf(const Character& c) {
  // The type indexes m_characterInfos on the next line, so it must be in range first.
  if (c.cType < 0 || c.cType >= kMaxCharacterTypes) return nullptr;
  const int index = Characters()->m_characterInfos[c.cType].modelIndex;
  return index >= 0 ? ModelManager::GetInstance().GetModel(index) : nullptr;
}

float Heading(float dx, float dz) {
  // Degrees from 0 up to 360, with 0 toward negative z and 90 toward positive x. For dx -1 and dz
  // 0 atan2 gives -90, which becomes 270.
  const float heading = std::atan2(dx, -dz) * kDegrees;
  return heading < 0 ? heading + 360 : heading;
}

}  // namespace

void TestScript::LookAt(int character) {
  Player* hunter = devworld::Hunter();
  if (!hunter || !IsSlot(character)) return;
  const Character& c = Characters()->m_characters[character];
  const Model* model = ModelOf(c);
  const float half = model ? model->height * c.scale * 0.5f : 200;
  const float dx = c.pos.x - hunter->x, dz = c.pos.z - hunter->z;
  const float dist = std::sqrt(dx * dx + dz * dz);
  // Closer than one unit on the flat there is no useful direction, and the view is left alone.
  // Written as a negation, the test also stops a NaN distance from reaching yaw and pitch.
  if (!(dist >= 1)) return;
  hunter->yaw = Heading(dx, dz);
  // Aims from the eye, not the feet, at half the creature's height; positive is upward. A middle
  // 100 above the eye at a flat distance of 100 gives 45 degrees.
  hunter->pitch = std::atan2((c.pos.y + half) - (hunter->y + hunter->eyeHeight), dist) * kDegrees;
}

bool TestScript::RunAimingCommand(std::uint32_t frame, const Entry& entry) {
  const std::string& name = entry.command;
  if (name != "aim" && name != "lookat" && name != "watch" && name != "hitmap") return false;
  const long f = static_cast<long>(frame);
  CharactersManager* cm = Characters();
  if (name == "aim") {
    Player* hunter = devworld::Hunter();
    if (!hunter) return true;
    const int target = NearestHuntable(*hunter);
    // With no target the view and the previous aimedCharacter_ both stay as they were.
    if (target < 0) return true;
    const Character& c = cm->m_characters[target];
    const Model* model = ModelOf(c);
    const float s = (model ? model->height : kModelLessHeight) * c.scale;
    const Math::Vector3 eye{hunter->x, hunter->y + hunter->eyeHeight, hunter->z};
    float heading = 0, pitch = 0, length = 0;
    int result = -1, hit = -1;
    // Stops at the first height whose trace reaches the target. If none does, the values of the
    // last try, 1.2, remain and the hunter is turned there anyway; the trace result in the printed
    // line tells the two cases apart.
    for (float fraction : kAimFractions) {
      const Math::Vector3 v = Math::Vector3{c.pos.x, c.pos.y + fraction * s, c.pos.z} - eye;
      const float l = std::sqrt(v.x * v.x + v.z * v.z);
      length = std::sqrt(l * l + v.y * v.y);
      heading = Heading(v.x, v.z);
      pitch = std::atan2(v.y, l) * kDegrees;
      Math::Vector3 from = eye;
      // The line runs on through the aimed point to the full trace length: at a distance of 1000
      // the vector is multiplied by 19.456. A zero length would divide by zero, so the line then
      // ends at the eye.
      Math::Vector3 to = eye + v * (length > 0 ? kTraceLength / length : 0);
      // Cleared for each try, so an index from an earlier trace cannot pass for this one's.
      hit = -1;
      std::int16_t part = 0;
      result = cm->TraceShot(&from, &to, &hit, &part);
      // Result 4 means a character was hit, but it may be another one standing in the way, so the
      // index must match too.
      if (result == 4 && hit == target) break;
    }
    hunter->yaw = heading;
    hunter->pitch = pitch;
    aimedCharacter_ = target;
    std::fprintf(stderr, "veldrakken: aimed at character %d (type %d) dist %.1f: rot %.2f %.2f (trace %d, character %d)\n",
                 target, c.cType, length, heading, pitch, result, result == 4 ? hit : -1);
  } else if (name == "lookat") {
    const int c = CharacterOf(f, name, entry.args.c_str());
    if (c < 0) return true;
    LookAt(c);
  } else if (name == "watch") {
    std::string reference;
    float distance = 0;
    Port::ArgReader read(entry.args.c_str());
    if (read.Word(reference, 31)) read.Float(distance);
    // ArgReader accepts "nan" and "inf". They are refused before any watch field changes, so an
    // earlier watch goes on.
    if (!std::isfinite(distance)) {
      std::fprintf(stderr, "veldrakken: frame %ld: %s: cannot use '%s'\n", f, name.c_str(), entry.args.c_str());
      return true;
    }
    const int c = CharacterOf(f, name, reference.c_str());
    // A negative index is stored as well, and it ends a running watch because WatchStep does
    // nothing for one.
    watchedCharacter_ = c;
    watchDistance_ = distance;
    // The serial tells this creature from a later one in the same slot; WatchStep compares it each
    // time.
    if (c >= 0) watchedSerial_ = Characters()->m_characters[c].serial;
  } else if (name == "hitmap") {
    std::string path;
    float range = 4000;
    Port::ArgReader read(entry.args.c_str());
    if (!read.Word(path, 399)) {
      std::fprintf(stderr, "veldrakken: frame %ld: %s: cannot use '%s'\n", f, name.c_str(), entry.args.c_str());
      return true;
    }
    read.Float(range);
    // A range beyond the trace length walks the whole map in each of the
    // traces.
    if (!std::isfinite(range) || !(range > 0) || range > kTraceLength) {
      std::fprintf(stderr, "veldrakken: hitmap %s: range %g is not above 0 and at most %g\n", path.c_str(),
                   static_cast<double>(range), static_cast<double>(kTraceLength));
      return true;
    }
    Math::Matrix4x4 inverse;
    // Done before the file is opened, so a matrix without an inverse leaves an existing file
    // untouched.
    if (!Math::Matrix4x4::Inverse(RenderPipeline::GetInstance()->viewProjection, inverse)) return true;
    // Written as bytes, the same file on every system.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return true;
    int counts[5] = {};  // nothing, terrain, water, object, character
    std::string row;
    for (int r = 0; r < kHitMapRows; ++r) {
      row.clear();
      for (int i = 0; i < kHitMapColumns; ++i) {
        // The centre of the cell in view coordinates from -1 to 1: column 0 gives -0.995 and
        // column 199 gives 0.995. Rows run from y near 1 downward, so the text reads the right way
        // up.
        const float x = (static_cast<float>(i) + 0.5f) / kHitMapColumns * 2 - 1;
        const float y = 1 - (static_cast<float>(r) + 0.5f) / kHitMapRows * 2;
        const Math::Vector3 nearPoint = Math::Matrix4x4::TransformPoint(inverse, x, y, -1);
        const Math::Vector3 farPoint = Math::Matrix4x4::TransformPoint(inverse, x, y, 1);
        const Math::Vector3 along = farPoint - nearPoint;
        const float span = std::sqrt(Math::Dot(along, along));
        Math::Vector3 from = nearPoint;
        // The range is measured from the near plane's point along the ray, not from the hunter's
        // eye.
        Math::Vector3 to = nearPoint + along * (span > 0 ? range / span : 0);
        int hit = -1;
        std::int16_t part = 0;
        const int result = cm->TraceShot(&from, &to, &hit, &part);
        char mark = '.';
        int kind = 0;
        switch (result) {
          case 1: mark = 't'; kind = 1; break;
          case 2: mark = 'w'; kind = 2; break;
          case 3: mark = 'o'; kind = 3; break;
          // One digit per character, the last of its index: 13 and 23 both print as 3.
          case 4: mark = static_cast<char>('0' + (hit >= 0 ? hit % 10 : 0)); kind = 4; break;
          default: break;
        }
        // The five counts add up to 200 x 112 = 22400, one for each cell.
        ++counts[kind];
        row.push_back(mark);
      }
      row.push_back('\n');
      std::fwrite(row.data(), 1, row.size(), file);
    }
    std::fclose(file);
    std::fprintf(stderr, "veldrakken: hitmap %s: nothing %d terrain %d water %d object %d character %d\n", path.c_str(),
                 counts[0], counts[1], counts[2], counts[3], counts[4]);
  }
  return true;
}

void TestScript::WatchStep() {
  Player* hunter = devworld::Hunter();
  if (!hunter || watchedCharacter_ < 0) return;
  // A freed slot, or one another creature took since, ends the watch (as
  // the watch camera's does): the hunter stays where he is.
  if (!IsSlot(watchedCharacter_) || !Characters()->m_characters[watchedCharacter_].inUse ||
      Characters()->m_characters[watchedCharacter_].serial != watchedSerial_) {
    std::fprintf(stderr, "veldrakken: watch: character %d is gone; the watch ends\n", watchedCharacter_);
    // Cleared so that the message is printed once and later steps return early.
    watchedCharacter_ = -1;
    return;
  }
  const Character& c = Characters()->m_characters[watchedCharacter_];
  // A distance of 0, the default, or less turns the hunter without moving him.
  if (watchDistance_ > 0) {
    const float vx = hunter->x - c.pos.x, vz = hunter->z - c.pos.z;
    const float d = std::sqrt(vx * vx + vz * vz);
    // Keeps his bearing from the creature and changes only the distance: offsets of 300 and 400
    // are 500 away, and a distance of 1000 makes them 600 and 800. Within one unit there is no
    // bearing to keep, so he is not moved.
    if (d > 1) {
      // Never off the playable square, however far the distance.
      hunter->x = std::clamp(c.pos.x + vx / d * watchDistance_, 1025.0f, 261119.0f);
      hunter->z = std::clamp(c.pos.z + vz / d * watchDistance_, -261119.0f, -1025.0f);
      // Taken after the clamps, so the height belongs to the place where he really stands.
      hunter->y = hunter->GetGroundHeight(hunter->x, hunter->z);
    }
  }
  // Comes last because the angles depend on the position just set.
  LookAt(watchedCharacter_);
}
