// What the hunter's side of the world sees: the straight line between two
// points against the ground and the map objects beside it, and the
// creature under the crosshair.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "Core/Log.h"
#include "Core/ModelManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Utils/CrashReportManager.h"

namespace {

// Added to lengths before dividing, so two equal points give a zero direction and not a division
// by zero.
constexpr float kEpsilon = 1.1920929e-7f;
constexpr int kCells = Terrain::kCells;

// The column or row of a coordinate (x, or -z), truncated towards zero and
// kept well inside int range.
int CellOf(float v) { return static_cast<int>(std::clamp(v / 256.0f, -16.0f, 2048.0f)); }

// The height map is stored column by column, and one height step is 64 world units.
float CornerHeight(const Terrain& t, int column, int row) {
  return static_cast<float>(t.m_heightMap[static_cast<std::size_t>(column) * kCells + row]) * 64.0f;
}

}  // namespace

// Returns 1 as soon as a ground triangle blocks the line and 0 when none does. The cover count is
// complete only for a result of 0, because a block ends the walk early.
int CharactersManager::TraceLineOfSight(const Math::Vector3* from, const Math::Vector3* to, int* cover) {
  const Terrain& t = *Terrain::GetInstance();
  const Math::Vector3 a = *from, b = *to;
  const Math::Vector3 d = b - a;
  const Math::Vector3 dir = d * (1.0f / (Math::Length(d) + kEpsilon));
  const float flatLength = std::sqrt(d.x * d.x + d.z * d.z) + kEpsilon;
  const float fx = d.x / flatLength, fz = d.z / flatLength;
  if (cover) *cover = 0;

  const int ca = CellOf(a.x), cb = CellOf(b.x), ra = CellOf(-a.z), rb = CellOf(-b.z);
  // Tests the whole cell rectangle around both points, two cells wider on each side. The bounds
  // 4..1020 also leave room for the corners at c + 1 and r + 1: x from 1000 to 2000 gives columns
  // 3 to 7, widened to 1..9 and held to 4..9.
  const int c0 = std::max(std::min(ca, cb) - 2, 4), c1 = std::min(std::max(ca, cb) + 2, 1020);
  const int r0 = std::max(std::min(ra, rb) - 2, 4), r1 = std::min(std::max(ra, rb) + 2, 1020);
  for (int c = c0; c <= c1; ++c) {
    for (int r = r0; r <= r1; ++r) {
      const Math::Vector3 p00{c * 256.0f, CornerHeight(t, c, r), -r * 256.0f};
      const Math::Vector3 p10{(c + 1) * 256.0f, CornerHeight(t, c + 1, r), -r * 256.0f};
      const Math::Vector3 p01{c * 256.0f, CornerHeight(t, c, r + 1), -(r + 1) * 256.0f};
      const Math::Vector3 p11{(c + 1) * 256.0f, CornerHeight(t, c + 1, r + 1), -(r + 1) * 256.0f};
      Math::Vector3 hit = b;
      bool blocked = false;
      // The flag tells which diagonal splits the cell: p01 to p10 when set, p00 to p11 otherwise.
      // The wrong one would block or open lines across uneven cells.
      if (t.m_cellFlags[static_cast<std::size_t>(c) * kCells + r] & 0x10) {
        blocked = Math::IntersectTriangle(p00, p10, p01, a, dir, hit);
        if (!blocked) {
          // The first test may have changed the point, so the second starts from b again.
          hit = b;
          blocked = Math::IntersectTriangle(p01, p10, p11, a, dir, hit);
        }
      } else {
        blocked = Math::IntersectTriangle(p00, p10, p11, a, dir, hit);
        if (!blocked) {
          hit = b;
          blocked = Math::IntersectTriangle(p00, p11, p01, a, dir, hit);
        }
      }
      if (blocked) return 1;

      if (!cover) continue;
      const unsigned object = t.m_objectMap[static_cast<std::size_t>(c) * kCells + r];
      // 255 marks a cell without an object.
      if (object == 255) continue;
      const float qx = (c + 0.5f) * 256.0f, qz = -(r + 0.5f) * 256.0f;
      // Projected on the flat direction, the cell's centre must lie before b and after a; objects
      // behind either end give no cover.
      const bool between = (qx - b.x) * fx + (qz - b.z) * fz < 0 && (qx - a.x) * fx + (qz - a.z) * fz > 0;
      // With a unit direction this cross product is the sideways distance from the line in world
      // units.
      const float across = std::fabs((qx - a.x) * fz - (qz - a.z) * fx);
      if (between && across < 180)
        *cover += object < t.m_objects.size() && t.m_objects[object].boundRadius > 32 ? 2 : 1;
    }
  }
  return 0;
}

// Returns the slot of the visible, living creature within range that lies closest to the view axis
// and can be seen, or -1 without one. It relies on the visible flags of the last
// Characters_Update.
int CharactersManager::ScanLifeForms(float range) {
  const Player* hunter = Game::GetInstance()->player;
  if (hunter == nullptr) return -1;
  const Math::Vector3 eye = hunter->m_camera.position;
  const float theta = hunter->m_camera.alpha * 0.017453292f, phi = hunter->m_camera.beta * 0.017453292f;
  // Unit vector from the camera angles in degrees; both at 0 look along negative z.
  const Math::Vector3 view{std::sin(theta) * std::cos(phi), std::sin(phi), -std::cos(theta) * std::cos(phi)};
  ModelManager& models = ModelManager::GetInstance();
  float best = 3.4028235e38f;
  int result = -1;
  for (int i = 0; i < m_charactersCount && i < kMaxCharacters; ++i) {
    const Character& c = m_characters[i];
    if (c.visible == 0 || !(c.health > 0) || !c.inUse) continue;
    const int index = c.cType >= 0 && c.cType < kMaxCharacterTypes ? m_characterInfos[c.cType].modelIndex : -1;
    const Model* model = index >= 0 && index < 128 ? models.GetModel(index) : nullptr;
    if (model == nullptr || !model->loaded) {
      char text[96];
      std::snprintf(text, sizeof text, "No model found for ctype %d, model index: %d!", c.cType, index);
      LOG_E("%s", text);
      CrashReportManager::GetInstance()->LogNonFatal("CharactersManager", "ScanLifeForms", __FILE__, __LINE__, text);
      continue;
    }
    // Aims at half the scaled height, since a line to the feet would often be cut off by the
    // ground.
    Math::Vector3 target{c.pos.x, c.pos.y + model->height * 0.5f * c.scale, c.pos.z};
    if (Math::LengthSquared(target - eye) > range * range) continue;
    const Math::Vector3 v = eye - target;
    const float length = Math::Length(v);
    if (length == 0) continue;
    // The length of the cross product over the distance is the sine of the angle to the view axis,
    // 0.5 at 30 degrees. It is as small straight behind the hunter as straight ahead, so the
    // visible test has to keep out creatures behind him.
    const float off = Math::Length(Math::Cross(v, view)) / length;
    if (off < best) {
      best = off;
      int cover = 0;
      // The cell walk is costly, so it runs only for a creature closer to the axis than those
      // before it.
      if (TraceLineOfSight(&target, &eye, &cover) == 0) result = i;
    }
  }
  return result;
}
