// The hunter's contact with the map: the slope slide off steep ground, the
// map's bounds, its round, square and model-shaped objects with the noisy
// bushes, and the creatures. Every push divides by a distance that has a
// small epsilon added, so a hunter standing exactly on an object's centre
// or a creature's position stays where he is.
#include <algorithm>
#include <cmath>

#include "Core/ModelManager.h"
#include "Core/Random.h"
#include "Core/SoundManager.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharactersManager.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr int kNoBush = -1;
// Comparing with the last cell makes a bush sound once on entry; leaving stores kNoBush, so coming
// back sounds again.
int g_lastBushCell = kNoBush;  // kept for the program's life

bool OnMap(int i, int j) { return i >= 0 && i < Terrain::kCells && j >= 0 && j < Terrain::kCells; }

// The limits are applied before the cast because converting a float outside the int range is
// undefined. The negated test also sends NaN to -8, where even a search four cells wide stays off
// the map.
int CellOf(float coordinate) {
  const float t = std::trunc(coordinate / 256);
  if (!(t > -8.0f)) return -8;
  if (t > 2048.0f) return 2048;
  return static_cast<int>(t);
}

// Outside the map every cell holds object 0 at base height 0.
unsigned ObjectAt(const Terrain& t, int i, int j) {
  return OnMap(i, j) ? t.m_objectMap[i * Terrain::kCells + j] : 0u;
}

// Heights are stored in steps of 64 units, so a stored 5 means 320.
float BaseAt(const Terrain& t, int i, int j) {
  return OnMap(i, j) ? t.m_objectHeightMap[i * Terrain::kCells + j] * 64.0f : 0.0f;
}

}  // namespace

// Eight probes around the feet look for the lowest ground, and he moves toward it only when it
// lies more than 16 units below his own.
void Player::Slide() {
  if (underwater) return;
  const Terrain* t = Terrain::GetInstance();
  struct Sample {
    float dx, dz;
    bool diagonal;
  };
  static constexpr Sample kSamples[] = {{-16, 0, false},  {16, 0, false},   {0, -16, false},  {0, 16, false},
                                        {-12, -12, true}, {12, -12, true},  {-12, 12, true},  {12, 12, true}};
  const float h0 = t->GetHeight(x, z);
  float lowest = h0;
  const Sample* chosen = nullptr;
  for (const Sample& s : kSamples) {
    const float h = t->GetHeight(x + s.dx, z + s.dz);
    if (h < lowest) {
      lowest = h;
      chosen = &s;
    }
  }
  if (chosen == nullptr || !(lowest < h0 - 16)) return;
  // A quarter of the drop is covered per step: a drop of 40 moves him 10 along an axis, or 7 on
  // both axes for a diagonal, which is nearly the same length.
  const float a = (h0 - lowest) * 0.25f;
  const float along = chosen->diagonal ? a * 0.7f : a;
  if (chosen->dx != 0) x += chosen->dx > 0 ? along : -along;
  if (chosen->dz != 0) z += chosen->dz > 0 ? along : -along;
}

// A result of 0 also means that no point of the model was found within the radius.
float Player::CollideWithModel(int i, int j, float radius) {
  const Terrain& t = *Terrain::GetInstance();
  const unsigned index = ObjectAt(t, i, j);
  if (index >= t.m_objects.size()) return 0;
  const int model = t.m_objects[index].modelIndex;
  if (model < 0 || model >= ModelManager::kMaxModels) return 0;
  static constexpr float kTurns[] = {90, 0, 270, 180};
  ModelPlacement placement;
  placement.x = (static_cast<float>(i) + 0.5f) * 256;
  placement.y = BaseAt(t, i, j);
  placement.z = (static_cast<float>(j) + 0.5f) * -256;
  // Bits 2 and 3 of the cell's flags choose the turn: flags of 12 give index 3, or 180 degrees.
  // Off the map the turn is that of index 0.
  placement.yaw = OnMap(i, j) ? kTurns[(t.m_cellFlags[i * Terrain::kCells + j] >> 2) & 3] : 90;
  const Math::Vector3 position{x, y, z};
  Math::Vector3 closest, direction;
  if (!ModelManager::GetInstance().ClosestPointOnModel(model, &placement, 1, &position, radius, &closest, &direction))
    return 0;
  const float distance = Math::Length(closest - position);
  // Half a unit of overlap is left in place. With radius 128 and distance 100 the push is 27.5,
  // against the direction.
  if (radius - 0.5f > distance) {
    const float k = radius - distance - 0.5f;
    x -= k * direction.x;
    z -= k * direction.z;
    // The height is only ever lowered here, never raised.
    if (direction.y > 0) y -= k * direction.y;
  }
  return distance;
}

void Player::Collide() {
  const Terrain& t = *Terrain::GetInstance();
  // Written as max then min so that crossed bounds cannot trap the clamp.
  x = std::min(std::max(x, t.m_boundNorth), t.m_boundSouth);
  // Map rows run toward negative z, which is why the cell below is taken from -z.
  z = std::min(std::max(z, t.m_boundEast), t.m_boundWest);

  // The block of 9 by 9 cells is fixed here, while x and z change inside the loop, so each object
  // is tested against the position left by the ones before it.
  const int ci = CellOf(x), cj = CellOf(-z);
  int bushCell = kNoBush;
  for (int i = ci - 4; i <= ci + 4; ++i) {
    for (int j = cj - 4; j <= cj + 4; ++j) {
      const unsigned index = ObjectAt(t, i, j);
      if (index == 255 || index >= t.m_objects.size()) continue;
      const MapObjectType& object = t.m_objects[index];
      const float cx = (static_cast<float>(i) + 0.5f) * 256, cz = (static_cast<float>(j) + 0.5f) * -256;
      const float base = BaseAt(t, i, j);
      // The first noisy object within 64 units, measured level, is taken; later ones in the scan
      // are ignored.
      auto bushTest = [&] {
        if (bushCell != kNoBush || !(object.flags & MapObjectType::kMakesNoise)) return;
        if (std::hypot(cx - x, cz - z) + kEpsilon < 64) bushCell = i * Terrain::kCells + j;
      };
      // Model-shaped objects skip the height test and the simple outlines below, since their
      // triangles decide.
      if (object.flags & MapObjectType::kFaceCollision) {
        bushTest();
        CollideWithModel(i, j, 128);
        continue;
      }
      // Only the band from 128 to 256 above the feet counts: with the feet at 1000, an object
      // whose top is at 1100 is stepped over.
      if (y + 128 > object.boundTop + base || object.boundBottom + base > y + 256) continue;
      bushTest();
      const float radius = object.boundRadius;
      if (object.flags & MapObjectType::kRadialCollision) {
        const float d = std::hypot(cx - x, cz - z) + kEpsilon;
        if (radius > d) {
          // The push ends on the rim: 60 from the centre of a radius of 100, k is 40/60 and he
          // moves 40 outward.
          const float k = (radius - d) / d;
          x -= (cx - x) * k;
          z -= (cz - z) * k;
        }
      } else {
        const float dx = cx - x, dz = cz - z;
        // For a square outline the larger of the two axis distances decides, so the radius is half
        // a side.
        const float D = std::max(std::fabs(dx), std::fabs(dz)) + kEpsilon;
        if (radius > D) {
          const float r = radius - D;
          if (std::fabs(dx) > std::fabs(dz)) x -= dx * r / D;
          else z -= dz * r / D;
          const float mx = cx - x, mz = cz - z;
          x -= mx * r / D;
          z -= mz * r / D;
        }
      }
    }
  }
  // The remainder keeps the sound index within 0..2 even if the random value reaches 1.
  if (bushCell != g_lastBushCell && bushCell != kNoBush)
    SoundManager::GetInstance()->playSound(bushNoises[static_cast<int>(Random_Unit() * 3) % 3], bushSource, nullptr,
                                           0, 0.4f);
  g_lastBushCell = bushCell;

  const CharactersManager* cm = CharactersManager::GetInstance();
  const bool everyone = trophyRoom || observer;
  const int count = std::min(cm->m_charactersCount, kMaxCharacters);
  for (int k = 0; k < count; ++k) {
    const Character& c = cm->m_characters[k];
    if (!c.inUse) continue;
    // In a normal hunt living creatures do not push him, apart from brain type 12; bodies do. In
    // the trophy room or as observer every character in use does.
    if (!everyone && !(c.health <= 0) && BrainTypeOf(c.cType) != 12) continue;
    const int type = std::clamp(c.cType, 0, kMaxCharacterTypes - 1);
    const float R = cm->m_characterInfos[type].radius;
    const Math::Vector3 offset = c.pos - Math::Vector3{x, y, z};
    const float d2 = Math::LengthSquared(offset);
    // The distance includes height, so a creature well above or below is ignored, though the push
    // itself is level.
    if (!(R * R > d2)) continue;
    const float d = std::sqrt(d2) + kEpsilon;
    x -= offset.x * (R - d) / d;
    z -= offset.z * (R - d) / d;
  }
}
