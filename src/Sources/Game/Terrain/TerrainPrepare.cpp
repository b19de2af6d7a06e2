// The per-frame preparation of the terrain's three render-data records:
// ground and water, grass, and the map objects (near ones queued as
// models, far ones as sprites). Each record is filled by one function,
// run at once on the main thread or on the pool while "lefty_mode" is on;
// the result comes back through the member's owner-thread future.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <mutex>

#include "Core/AppCore.h"
#include "Core/Log.h"
#include "Core/ModelManager.h"
#include "Core/SettingsManager.h"
#include "Core/ThreadPool.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"

namespace {

using Math::kPi;
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegToRad = 0.017453292f;
// 76 cells of 256 units, the same radius as the offset list of CreateFastTables.
constexpr float kFar = 19456.0f;
constexpr char kStale[] = "Stale unclaimed data from previous frame present!";

// Each sixteenth from 0 to 15/16 occurs once, in a fixed mixed order. Because it is looked up by
// grid position, a blade stays in its place from frame to frame.
constexpr float kJitter[16] = {0.5f,  0.0625f, 0.9375f, 0.1875f, 0.875f,  0.8125f, 0.625f,  0.75f,
                               0.0f,  0.4375f, 0.375f,  0.6875f, 0.5625f, 0.3125f, 0.25f,   0.125f};

// Truncates toward zero into an int, kept far outside the map for values
// an int cannot hold (NaN counts as very negative).
int TruncToInt(float v) {
  // The test is negated so that NaN, which fails every comparison, ends here and does not reach
  // the cast.
  if (!(v > -1.0e8f)) return -100000000;
  if (v > 1.0e8f) return 100000000;
  return static_cast<int>(v);
}

// Left squared to spare the root, so callers compare it with squared limits.
float Dist2(const Math::Vector3& a, const Math::Vector3& b) { return Math::LengthSquared(a - b); }

void WarnStale(const char* signature, int line) {
  Log_Message(LOG_PRIORITY_WARN, "TerrainPrepare.cpp", signature, line, kStale);
}

// Hands the filling function to the pool or runs it at once, then keeps
// its future on the member.
template <class T, class F>
void Launch(SharedPtrFuture<T>& member, F&& fill) {
  std::future<std::shared_ptr<T>> future;
  // Both ways end in a future, so the code that claims the result need not know which thread did
  // the work.
  if (AppCore::GetInstance()->IsLeftyMode()) {
    future = AppCore::GetInstance()->GetThreadPool().Submit(std::forward<F>(fill));
  } else {
    // The packaged task keeps an exception of the fill in the future, as a task on the pool would,
    // so it appears when the result is claimed and not here.
    std::packaged_task<std::shared_ptr<T>()> task(std::forward<F>(fill));
    future = task.get_future();
    task();
  }
  member.Set(std::move(future));
}

// --- ground and water ---------------------------------------------------

struct GroundWalk {
  // One walk serves one frame: Node goes down the height pyramid, Children splits a node and Quad
  // writes what is left into d. The members are references, so the camera, the frustum and the
  // record must outlive the walk, and d.nearestWaterLevel must be set before it starts.
  const Terrain& t;
  const Math::Camera& camera;
  const Math::Frustum& frustum;
  TerrainAndWaterRenderData& d;

  // Adds the ground square with its first corner at cell (i, j) and a side of s cells: 1 for near
  // ground, 2 for far. It goes into the ground list and, by its height, into the lists above and
  // below the water.
  void Quad(int i, int j, int s) {
    // groundCount counts triangles, two a quad. The last quad is taken at 8188, so there are at
    // most 8190 triangles and 16380 vertices, which 16-bit indices can reach.
    if (d.groundCount > 8189) return;
    // The last row and column of heights is 1023; a square reaching past it has no corner heights
    // to read.
    if (i + s > 1023 || j + s > 1023) return;
    const int ka[4] = {i, i, i + s, i + s};
    const int kb[4] = {j, j + s, j + s, j};
    Math::Vector3 k[4];
    for (int c = 0; c < 4; ++c) {
      k[c] = {256.0f * ka[c], 64.0f * t.m_heightMap[ka[c] * 1024 + kb[c]], -256.0f * kb[c]};
      if (s == 1) t.MorphVertexHeight(camera.position, k[c], ka[c], kb[c]);
    }
    const float h = d.nearestWaterLevel;
    bool above = false, below = false;
    // A quad that crosses or just touches the water surface goes into both lists, so no gap opens
    // at the shore.
    for (const Math::Vector3& v : k) {
      above |= v.y >= h;
      below |= v.y <= h;
    }
    const std::size_t cell = std::size_t(i) * 1024 + j;
    int tile, rotation;
    if (s == 1) {
      tile = t.m_tileMap[cell];
      rotation = t.m_cellFlags[cell] & 3;
    } else {
      const std::size_t block = std::size_t(i / 2) * 512 + j / 2;
      tile = t.m_farTileMap[block];
      rotation = t.m_farRotationAmbientMap[block] & 15;
      // Far ground is lowered by 8 units, so that it lies under the near ground where the two
      // meet.
      for (Math::Vector3& v : k) v.y -= 8.0f;
    }
    const int columns = t.m_tilesAtlas.tilesInRow;
    // The mask and the shift stand for modulo and division and need a power of two. With 8 tiles
    // in a row, tile 37 is in column 5 and row 4, so it starts at (320, 256).
    const int tileU = (tile & (columns - 1)) * 64;
    const int tileV = (tile >> t.m_tilesAtlas.rowShift) * 64;
    // Each row turns the tile by one more corner. The corners stay 2 units inside the 64-unit
    // tile, which keeps filtering from picking up its neighbours.
    static const std::int16_t kOffsets[4][4][2] = {
        {{2, 2}, {2, 62}, {62, 62}, {62, 2}},
        {{62, 2}, {2, 2}, {2, 62}, {62, 62}},
        {{62, 62}, {62, 2}, {2, 2}, {2, 62}},
        {{2, 62}, {62, 62}, {62, 2}, {2, 2}},
    };
    const std::size_t base = 2 * d.groundCount;
    for (int c = 0; c < 4; ++c) {
      TerrainGroundVertex& v = d.groundVertices[base + c];
      v.x = k[c].x;
      v.y = k[c].y;
      v.z = k[c].z;
      // The table has rows for 0 to 3 only, while four bits can hold up to 15, so the test keeps
      // the index in range.
      if (rotation < 4) {
        v.u = static_cast<std::int16_t>(tileU + kOffsets[rotation][c][0]);
        v.v = static_cast<std::int16_t>(tileV + kOffsets[rotation][c][1]);
      }
    }
    const std::uint16_t b = static_cast<std::uint16_t>(base);
    std::uint16_t idx[6];
    // Bit 0x10 picks the diagonal on which the square is split: clear joins corners 0 and 2, set
    // joins 1 and 3. Both patterns wind the same way.
    if (!(t.m_cellFlags[cell] & 0x10)) {
      const std::uint16_t pattern[6] = {std::uint16_t(b + 2), std::uint16_t(b + 1), b, b, std::uint16_t(b + 3),
                                        std::uint16_t(b + 2)};
      std::copy(pattern, pattern + 6, idx);
    } else {
      const std::uint16_t pattern[6] = {std::uint16_t(b + 3), std::uint16_t(b + 2), std::uint16_t(b + 1),
                                        std::uint16_t(b + 1), b, std::uint16_t(b + 3)};
      std::copy(pattern, pattern + 6, idx);
    }
    // Two vertices and three indices go with each counted triangle: at a count of 6 the quad
    // starts at vertex 12 and index 18.
    std::copy(idx, idx + 6, d.groundIndices + 3 * d.groundCount);
    d.groundCount += 2;
    if (above) {
      std::copy(idx, idx + 6, d.aboveWaterIndices + 3 * d.aboveWaterCount);
      d.aboveWaterCount += 2;
    }
    if (below) {
      std::copy(idx, idx + 6, d.belowWaterIndices + 3 * d.belowWaterCount);
      d.belowWaterCount += 2;
    }
  }

  // Drops a node that is too far or out of view together with all below it, so only the visible
  // parts of the map are walked. The bounds come with a squared radius, which TestSphere takes as
  // it is and the distance test must take the root of.
  void Node(int level, int x, int z) {
    Math::Vector3 centre;
    const float r2 = t.GetNodeBounds(level, x, z, centre);
    if (level > 0) {
      const float distance = Math::Length(centre - camera.position);
      if (distance > std::sqrt(r2) + kFar) return;
    }
    if (frustum.TestSphere(centre, r2) == 0) return;
    // A node of level 9 is a single cell, so there is nothing left to split.
    if (level == 9) {
      Quad(x, z, 1);
      return;
    }
    // A node of level 8 covers two by two cells. Within 5888 units along the ground (23 cells,
    // 34668544 squared) it is split into single cells; beyond that, or whenever m_useSecondLod is
    // set, it becomes one large quad.
    if (level == 8) {
      const float dx = centre.x - camera.position.x, dz = centre.z - camera.position.z;
      if (!t.m_useSecondLod && dx * dx + dz * dz <= 34668544.0f) {
        Children(level, x, z);
      } else {
        Quad(2 * x, 2 * z, 2);
      }
      return;
    }
    Children(level, x, z);
  }

  // Node (2, 5) has the children (4, 10), (4, 11), (5, 11) and (5, 10) one level down.
  void Children(int level, int x, int z) {
    Node(level + 1, 2 * x, 2 * z);
    Node(level + 1, 2 * x, 2 * z + 1);
    Node(level + 1, 2 * x + 1, 2 * z + 1);
    Node(level + 1, 2 * x + 1, 2 * z);
  }
};

// Writes the visible water as quads of two by two cells and picks the water nearest to the camera.
// Its surface level is what GroundWalk splits the ground by, so this has to run first.
void FillWater(const Terrain& t, const Math::Camera& camera, const Math::Frustum& frustum, float phase,
               TerrainAndWaterRenderData& d) {
  int cx = TruncToInt(camera.position.x / 256.0f);
  int cz = TruncToInt(-camera.position.z / 256.0f);
  // Rounding down to even keeps the quads on the two-cell blocks of the water map, so they do not
  // shift when the camera moves by one cell.
  if (cx & 1) cx -= 1;
  if (cz & 1) cz -= 1;
  // Both limits are even after the clamp, so the far corners x + 2 and z + 2 never pass 1022.
  const int xs = std::clamp(cx - 76, 0, 1022), xe = std::clamp(cx + 76, 0, 1022);
  const int zs = std::clamp(cz - 76, 0, 1022), ze = std::clamp(cz + 76, 0, 1022);
  float best = 392754688.0f;
  int nearest = 0;
  if (xs < xe) {
    for (int x = xs; x <= xe - 2; x += 2) {
      for (int z = zs; z < ze; z += 2) {
        const int ca[4] = {x, x, x + 2, x + 2};
        const int cb[4] = {z, z + 2, z + 2, z};
        // Flag 0x80 marks a cell with water. One marked corner is enough for a quad, and the first
        // one found gives the block whose water is used, so quads on the shore are filled too.
        int first = -1;
        for (int c = 0; c < 4 && first < 0; ++c)
          if (t.m_cellFlags[std::size_t(ca[c]) * 1024 + cb[c]] & 0x80) first = c;
        if (first < 0) continue;
        const int w = t.m_waterFogMap[std::size_t(ca[first] / 2) * 512 + cb[first] / 2] & 15;
        const float level = static_cast<float>(t.m_waters[w].level);
        const Math::Vector3 centre{(x + 1) * 256.0f, level * 64.0f, -(z + 1) * 256.0f};
        const float d2 = Dist2(centre, camera.position);
        if (d2 > 392754688.0f) continue;
        // 131072 is 2 * 256 * 256, the squared distance from the middle of the quad to its
        // corners.
        if (frustum.TestSphere(centre, 131072.0f) == 0) continue;
        // Even counts up to 8188 pass, so at most 4095 quads are written.
        if (d.waterCount > 8189) continue;
        // The surface is drawn 16 units below its nominal level: level 10 gives 640 - 16 = 624.
        // The same sum is used for nearestWaterLevel below, and the two must agree.
        const float y = level * 64.0f - 16.0f;
        if (d2 < best) {
          best = d2;
          nearest = w;
        }
        const std::size_t q = d.waterCount / 2;
        for (int c = 0; c < 4; ++c) {
          float* p = d.waterPositions[4 * q + c];
          p[0] = 256.0f * ca[c];
          p[1] = y;
          p[2] = -256.0f * cb[c];
          std::uint8_t* colour = d.waterColors[4 * q + c];
          colour[0] = t.m_waters[w].color[0];
          colour[1] = t.m_waters[w].color[1];
          colour[2] = t.m_waters[w].color[2];
          const float r = t.m_waterWavePhase[std::min(ca[c], 31) * 32 + std::min(cb[c], 31)];
          // A sine a quarter turn ahead, so alpha is 16 when the other two terms add up to 0. The
          // negative half of the wave is clamped to 0, so alpha runs from 0 to 16.
          const float wave = std::trunc(16.0f * std::sin(r + 1.5707964f + phase));
          colour[3] = static_cast<std::uint8_t>(std::clamp(wave, 0.0f, 255.0f));
        }
        d.waterCount += 2;
      }
    }
  }
  d.waterVisible = d.waterCount > 0;
  d.nearestWater = nearest;
  // When no water is in view, nearest is still 0 and the level of the first water is used.
  d.nearestWaterLevel = static_cast<float>(t.m_waters[nearest].level) * 64.0f - 16.0f;
}

void FillWaterAndGround(const Terrain& t, const Math::Camera& camera, const Math::Frustum& frustum, float phase,
                        TerrainAndWaterRenderData& d) {
  // The water comes first, because Quad reads nearestWaterLevel from the record.
  FillWater(t, camera, frustum, phase, d);
  GroundWalk walk{t, camera, frustum, d};
  walk.Node(0, 0, 0);
  walk.Node(0, 0, 1);
  walk.Node(0, 1, 1);
  walk.Node(0, 1, 0);
}

// --- grass --------------------------------------------------------------

// What every blade of a frame looks up the same way, worked out once a
// frame with the blades' own expressions: the tiles' rectangles, the grass
// atlas's cell of each of the ten kinds, the turn of the blades that face
// the camera and the six turns of a near place of each jitter value.
struct GrassTables {
  struct Kind {
    float a, b, du, dv;
  };
  struct Turn {
    float c, s;
  };
  Terrain::TileRect tiles[256];
  bool tilesSet = false;
  Kind kinds[10];
  Turn heading;
  Turn near[16][6];

  GrassTables(const Terrain& t, float headingRadians) {
    // The answer for tile 0 stands for all. If it fails, the table is not used and FillGrass
    // passes null to GetTileTexCoord.
    tilesSet = t.GetTileRect(0, tiles[0]);
    for (unsigned k = 1; tilesSet && k < 256; ++k) t.GetTileRect(k, tiles[k]);
    // At least 1, so an atlas that has no counts cannot cause a division by zero.
    const int columns = std::max<int>(1, t.m_grassAtlas.tilesInRow);
    const int rows = std::max<int>(1, t.m_grassAtlas.tilesInColumn);
    // Kinds are numbered along the rows. With four columns and two rows, kind 5 starts at (0.25,
    // 0.5) and is 0.25 by 0.5 in size.
    for (unsigned kind = 0; kind < 10; ++kind) {
      kinds[kind] = {static_cast<float>(kind % columns) / columns, static_cast<float>(kind / columns) / rows,
                     1.0f / columns, 1.0f / rows};
    }
    heading = {std::cos(headingRadians), std::sin(headingRadians)};
    for (int j = 0; j < 16; ++j) {
      const float F = 0.0625f + kJitter[j];
      // The six angles are 60 degrees apart and form three pairs half a turn apart, so a near
      // place shows three crossed planes, each given from both sides.
      const float angles[6] = {F, F + kPi, F + 2 * kPi / 3, F + 5 * kPi / 3, F + 4 * kPi / 3, F + kPi / 3};
      for (int a = 0; a < 6; ++a) near[j][a] = {std::cos(angles[a]), std::sin(angles[a])};
    }
  }
};

// Appends one upright quad standing on (x, y, z), 256 * scale wide and height tall. A full record
// ignores the call: the last blade is taken at a count of 16382, which makes 8192 blades.
void Blade(GrassRenderData& d, float x, float y, float z, GrassTables::Turn turn, float scale, float height,
           const GrassTables::Kind& kind, const Math::Vector2& tile, float phase, float fade) {
  if (d.count > 16382) return;
  const float r = -128.0f * scale;
  const float rc = r * turn.c, rs = r * turn.s;
  const std::size_t v = 2 * d.count;
  const float corners[4][3] = {
      {x + rc, y, z + rs}, {x + rc, y + height, z + rs}, {x - rc, y + height, z - rs}, {x - rc, y, z - rs}};
  const float a = kind.a, b = kind.b, du = kind.du, dv = kind.dv;
  const float uv[4][2] = {{a, b + dv}, {a, b}, {a + du, b}, {a + du, b + dv}};
  // The foot corners get 0 and the top corners the full height, so the foot can stay in place
  // while the top moves.
  const float sway[4] = {0, height, height, 0};
  for (int c = 0; c < 4; ++c) {
    std::copy(corners[c], corners[c] + 3, d.positions[v + c]);
    d.texCoords[v + c][0] = uv[c][0];
    d.texCoords[v + c][1] = uv[c][1];
    d.texCoords[v + c][2] = tile.x;
    d.texCoords[v + c][3] = tile.y;
    d.params[v + c][0] = sway[c];
    d.params[v + c][1] = phase;
    d.params[v + c][2] = fade;
  }
  d.count += 2;
}

// The numbers of a grass preset and the spiral entries it walks.
struct GrassWalk {
  // c is the distance between grass places and k their number per cell, so c * k is 256 in each
  // preset. bound is the last height row times k, rounded down where needed, and D is 76 * c, the
  // reach of the offset list in this spacing.
  float c, k, A, D, E, fadeMin, nearRatio;
  int bound;
  long long first, n;

  GrassWalk(const Terrain& t, int preset, float q) {
    n = static_cast<long long>(std::min<std::uint64_t>(t.m_fastObjectsCount, Terrain::kFastObjectsCapacity));
    if (preset == 3) {
      c = 128, k = 2, bound = 2046, first = 10000, A = 1, D = 9728, E = 1, fadeMin = 0.05f, nearRatio = 0.045f;
    } else if (preset == 2) {
      c = 192.4812f, k = 1.33f, bound = 1360;
      // A lower quality starts later in the far-to-near list and so loses the distant places
      // first. With n = 18000, q = 1 starts at 13000, q = 0.5 at 15500, and q = 0 at n, which
      // leaves no grass.
      first = 13000 + static_cast<long long>(std::trunc(static_cast<float>(n - 13000) * (1 - q)));
      A = 0.5f * q, D = 14628.571f, E = 0.55f * q, fadeMin = 0.1f, nearRatio = 0.037f * q;
    } else {
      c = 256, k = 1, bound = 1023;
      first = 16000 + static_cast<long long>(std::trunc(static_cast<float>(n - 16000) * (1 - q)));
      A = 0.18f * q, D = 19456, E = 0.22f * q, fadeMin = 0.2f, nearRatio = 0.03f * q;
    }
    // Keeps a negative start from being used as an index into the offset list.
    first = std::max(0LL, first);
  }
  // Where the walk is cut in two for two workers.
  long long Middle() const { return first < n ? first + (n - first) / 2 : n; }
};

// The blades of the spiral entries [begin, end) appended to d.
void FillGrass(const Terrain& t, const Math::Camera& camera, const Math::Frustum& frustum, const GrassWalk& walk,
               long long begin, long long end, GrassRenderData& d) {
  const float c = walk.c, k = walk.k, A = walk.A, D = walk.D, E = walk.E, fadeMin = walk.fadeMin;
  const float nearRatio = walk.nearRatio;
  const int bound = walk.bound;
  // The camera is cut to whole cells before it is scaled to grass steps, so places do not slide as
  // it moves within a cell: x = 2700 with k = 2 gives cell 10 and step 20.
  const int gx0 = TruncToInt(std::trunc(camera.position.x / 256.0f) * k);
  const int gz0 = TruncToInt(std::trunc(-camera.position.z / 256.0f) * k);
  const GrassTables tables(t, camera.alpha * kDegToRad);
  for (long long e = begin; e < end; ++e) {
    const int gx = gx0 + t.m_fastObjects[e].dx, gz = gz0 + t.m_fastObjects[e].dz;
    if (!(gx > 0 && gz > 0 && std::max(gx, gz) < bound)) continue;
    // Moves the place by -32 to +28 units off the grid. Each axis takes its jitter from the other
    // axis's index, which breaks up straight rows.
    const float x = gx * c + kJitter[gz & 15] * 64.0f - 32.0f;
    const float z = -gz * c + kJitter[gx & 15] * 64.0f - 32.0f;
    const int jitter = (gx * gz) & 15;
    const float B = kJitter[jitter];
    const float F = 0.0625f + B;
    // F runs from 0.0625 to 1, so G lies between about 0.52 and 0.75 of D. Each place has its own
    // reach, and the grass ends in a ragged edge, not a sharp circle.
    const float G = (0.25f * F + 0.5f) * D;
    const float limit = A * G * G;
    // Places beyond the grass's reach are turned away on their distance
    // along the ground, before the height and the water are looked up. It
    // is never more than the distance in space (rounding keeps the order
    // of sums of squares), so it turns away no place the full tests keep.
    const float ex = x - camera.position.x, ez = z - camera.position.z;
    const float ground2 = ex * ex + ez * ez;
    if (ground2 > limit || 1.0f - ground2 / (G * G * E) < fadeMin) continue;
    const float y = t.GetHeight(x, z);
    const float w = t.GetWaterLevel(x, z, 0);
    // Only a positive water level counts as water, and grass whose foot lies below it is left out.
    if (w > 1.1754944e-38f && w > y) continue;
    const float d2 = Dist2({x, y, z}, camera.position);
    if (d2 > limit) continue;
    // H falls from 1 at the camera towards 0 and is handed on as the blade's fade. Places below
    // fadeMin are dropped.
    const float H = 1.0f - d2 / (G * G * E);
    if (H < fadeMin) continue;
    if (frustum.TestSphere({x, y + 64.0f, z}, 16777216.0f) == 0) continue;
    const Math::Vector2 tile = t.GetTileTexCoord(x, z, t.m_useSecondLod, tables.tilesSet ? tables.tiles : nullptr);
    if (!t.m_grassMask) continue;
    // The mask is sampled at the ground tile's texture position, so grass follows the picture of
    // the ground. Values under 64 give none; above that the value also scales the blade, 64 to
    // about a quarter of full width.
    const int M = t.m_grassMask->Sample(tile.x, tile.y, 0);
    if (M < 64) continue;
    const GrassTables::Kind& kind = tables.kinds[static_cast<unsigned>((gx + gz) | gx) % 10u];
    const float Q = M / 255.0f;
    const float R = (B * Q + 1.0f) * 128.0f;
    // Close to the camera a place gets six crossed blades, which look right from any side. Further
    // off a single blade turned to the camera will do.
    if (d2 / limit <= nearRatio) {
      for (const GrassTables::Turn& turn : tables.near[jitter]) Blade(d, x, y, z, turn, Q, R, kind, tile, F, H);
    } else {
      Blade(d, x, y, z, tables.heading, Q, R, kind, tile, F, H);
    }
  }
}

// Work that the thread which starts it first does, once: a pool worker
// when one is free in time, else the task that needs its result.
class OnceWork {
 public:
  explicit OnceWork(std::function<void()> work) : work_(std::move(work)) {}

  // Does the work unless another thread has begun it.
  void TryRun() {
    // exchange returns the old value in one step, so only one thread can see false and the work is
    // done at most once. This call neither waits nor raises the work's exception.
    if (!taken_.exchange(true)) Run();
  }
  // Does the work when no thread has begun it, else waits until it is done;
  // an exception of the work is raised here.
  void RunOrWait() {
    if (!taken_.exchange(true)) {
      Run();
    } else {
      std::unique_lock<std::mutex> lock(mutex_);
      // The condition is tested under the lock before sleeping and after each wake, so work that
      // is already finished and a false wake-up are both handled.
      done_.wait(lock, [this] { return finished_; });
    }
    // Read only after Run has ended, here or, seen through the mutex, on the other thread, so
    // error_ is no longer being written.
    if (error_) std::rethrow_exception(error_);
  }

 private:
  // Catches everything the work throws, because finished_ must be set in any case; otherwise the
  // thread in RunOrWait would wait for ever.
  void Run() {
    try {
      work_();
    } catch (...) {
      error_ = std::current_exception();
    }
    {
      // Set under the lock, so the change cannot fall between a waiter's test and its sleep and
      // leave it without a wake-up.
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
  }

  std::function<void()> work_;
  std::atomic<bool> taken_{false};
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::exception_ptr error_;
};

// The blades of `part` after those of d, as far as d has room: what one
// walk of both parts would have left in d.
void AppendGrass(GrassRenderData& d, const GrassRenderData& part) {
  constexpr std::uint64_t kFull = 16384;  // a blade is added while the count is at most 16382
  // Counted in quads: a count of 16380 leaves room for two more.
  const std::uint64_t room = d.count < kFull ? (kFull - d.count) / 2 : 0;
  const std::uint64_t quads = std::min<std::uint64_t>(part.count / 2, room);
  // There are two vertices per counted triangle, so d.count gives the place of the first new
  // vertex and each quad copies four.
  const std::size_t at = 2 * d.count, vertices = 4 * quads;
  std::memcpy(d.positions + at, part.positions, vertices * sizeof part.positions[0]);
  std::memcpy(d.texCoords + at, part.texCoords, vertices * sizeof part.texCoords[0]);
  std::memcpy(d.params + at, part.params, vertices * sizeof part.params[0]);
  d.count += 2 * quads;
}

// --- objects ------------------------------------------------------------

struct ObjectInputs {
  // Values taken on the main thread before the task starts, so that FillObjects does not read them
  // while the next frame changes them.
  float quality = 1;
  bool zoomed = false;
  float cloudsOffset = 0, cloudsFraction = 0;
  std::array<float, 256 * 3> shade{};
};

// Walks the offset list and decides for each object whether it is queued as a model, written as a
// flat sprite or left out. Models go straight into the model manager's queue; only sprites land in
// d.
void FillObjects(const Terrain& t, const Math::Camera& camera, const Math::Frustum& frustum, const ObjectInputs& in,
                 SpritesRenderData& d) {
  // A smaller f keeps full models further out. Quality 1 gives 0.15 * 0.15 * 0.3 = 0.00675 and
  // quality 0 gives 0.09075. Zooming divides f by 2.5, which moves the change to sprites about
  // 1.58 times further away.
  float f = ((1 - in.quality) * 0.4f + 0.15f);
  f = f * f * 0.3f;
  if (in.zoomed) f /= 2.5f;
  const float s = std::sin(camera.alpha * kDegToRad), co = std::cos(camera.alpha * kDegToRad);
  const int ax = TruncToInt(camera.position.x / 256.0f), az = TruncToInt(-camera.position.z / 256.0f);
  const std::size_t n = std::min<std::uint64_t>(t.m_fastObjectsCount, Terrain::kFastObjectsCapacity);
  ModelManager& models = ModelManager::GetInstance();
  const int cloudsShift = static_cast<int>(in.cloudsOffset);
  for (std::size_t e = 0; e < n; ++e) {
    const int i = ax + t.m_fastObjects[e].dx, j = az + t.m_fastObjects[e].dz;
    if (i < 0 || i > 1022 || j < 0 || j > 1022) continue;
    const std::size_t cell = std::size_t(i) * 1024 + j;
    const unsigned o = t.m_objectMap[cell];
    // 255 is an empty cell. The second test keeps other values within the list of types.
    if (o == 255 || o >= t.m_objects.size()) continue;
    const MapObjectType& rec = t.m_objects[o];
    if (rec.modelIndex < 0 || rec.modelIndex >= ModelManager::kMaxModels) continue;
    const Model& model = models.models[rec.modelIndex];
    if (!model.loaded) continue;
    // Objects stand 18 units below their stored height: a height of 10 gives 640 - 18 = 622.
    const float base = t.m_objectHeightMap[cell] * 64.0f - 18.0f;
    const Math::Vector3 centre{(i + 0.5f) * 256.0f, base + 0.5f * model.height, (j + 0.5f) * -256.0f};
    const float d2 = Dist2(centre, camera.position);
    if (!(d2 < 378535936.0f)) continue;
    const bool useLod = !(rec.flags & MapObjectType::kNoLod);
    // Small objects vanish before the general limit. The factor 0.02 puts this at about seven
    // times the distance where the model turns into a sprite, the square root of 50.
    if (useLod && 0.02f * f * d2 > rec.lodDistFactor) continue;
    if (frustum.TestSphere(centre, model.boundRadiusSq) == 0) continue;
    int light;
    if (rec.flags & MapObjectType::kCustomLight) {
      // Clamped because the light is an index into the 256 entries of the shade table.
      light = std::clamp(rec.customLightIntensity, 0, 255);
    } else {
      const float p = in.cloudsFraction;
      // The cloud map repeats every 128 cells. The second modulo is needed because % keeps the
      // sign in C++: -3 becomes 125.
      const int ca = ((i + cloudsShift) % 128 + 128) % 128;
      const int cb = ((j - cloudsShift + 512) % 128 + 128) % 128;
      // Blends two samples one diagonal step apart by the fraction of the clouds' offset, so their
      // shadow moves smoothly between whole cells. The result lies between 0.15 and 1.
      const float cloud = (t.m_cloudsMap[((ca + 1) % 128) * 128 + ((cb - 1) & 127)] * 0.003921569f * p +
                           t.m_cloudsMap[ca * 128 + cb] * 0.003921569f * (1 - p)) *
                              0.85f +
                          0.15f;
      float O = cloud * t.m_shadowMap[cell] * 0.003921569f;
      // Lifts the darkest light to about 32 of 255 and leaves full light as it is.
      O = O + (1 - O) * 32.0f * 0.003921569f;
      light = std::clamp(static_cast<int>(O * 255.0f), 0, 255);
    }
    const float distance = std::sqrt(d2);
    float alpha = 1;
    // Beyond 16384 units the object fades out over 3072 units: alpha is 0.5 at 17920 and reaches 0
    // at 19456, the limit tested above.
    if (d2 > 268435456.0f) {
      alpha = 1 - (distance - 16384.0f) * 0.00032552084f;
      if (alpha <= 0) continue;
      alpha = std::min(alpha, 1.0f);
    }
    if (!useLod || rec.lodDistFactor > f * d2) {
      const float* shade = &in.shade[std::size_t(light) * 3];
      const color::rgba<float> colour{shade[0], shade[1], shade[2], alpha};
      float shadow = 0;
      if (d2 < 96636768.0f) {
        // S is the distance at which the model gives way to its sprite. The shadow fades over the
        // last 512 units before it, so it is gone when the change comes: with S = 5000 it is half
        // strength at 4744.
        const float S = std::sqrt(std::max(rec.lodDistFactor, 0.0f) / f);
        shadow = std::clamp(1 - (distance - (S - 512.0f)) / 512.0f, 0.0f, 1.0f);
      }
      static const int kTurns[4] = {3, 0, 1, 2};
      // Bits 2 and 3 of the cell flags hold the object's quarter turns, and the table converts
      // them: stored 0 becomes 3 and stored 1 becomes 0.
      const int turns = kTurns[(t.m_cellFlags[cell] >> 2) & 3];
      ModelPlacement placement;
      placement.x = centre.x;
      placement.y = base;
      placement.z = centre.z;
      models.PushToRender(rec.modelIndex, &placement, &colour, 1.0f, nullptr, turns, shadow);
      continue;
    }
    // A full record skips only sprites. The walk goes on, because the nearer objects come later in
    // the list and may still be queued as models.
    if (d.count > 4094) {
      Log_MessageF(LOG_PRIORITY_WARN, "TerrainPrepare.cpp",
                   "Terrain::PrepareObjects(const Math::Camera&, const Math::Frustum&)::<lambda()>", __LINE__,
                   "Too many sprites (Max: %d)", static_cast<int>(d.count));
      continue;
    }
    const int columns = t.m_spritesAtlas.tilesInRow;
    const int column = rec.lodSpriteIndex & (columns - 1);
    const int row = rec.lodSpriteIndex >> t.m_spritesAtlas.rowShift;
    const std::int16_t uL = static_cast<std::int16_t>(128 * column), uR = static_cast<std::int16_t>(uL + 128);
    const std::int16_t vT = static_cast<std::int16_t>(128 * row), vB = static_cast<std::int16_t>(vT + 128);
    // The sprite stands across the view from the model's least to its greatest x, turned by the
    // camera's angle, so it covers about the same width as the model it replaces.
    const float X1 = model.maxX, X0 = model.minX, H = model.height;
    const float corners[4][3] = {{centre.x - co * X1, base, centre.z - s * X1},
                                 {centre.x - co * X1, base + H, centre.z - s * X1},
                                 {centre.x - co * X0, base + H, centre.z - s * X0},
                                 {centre.x - co * X0, base, centre.z - s * X0}};
    const std::int16_t uv[4][2] = {{uL, vB}, {uL, vT}, {uR, vT}, {uR, vB}};
    const std::size_t v = 2 * d.count;
    for (int c = 0; c < 4; ++c) {
      std::copy(corners[c], corners[c] + 3, d.positions[v + c]);
      d.texCoords[v + c][0] = uv[c][0];
      d.texCoords[v + c][1] = uv[c][1];
      d.light[v + c] = static_cast<std::uint8_t>(light);
    }
    d.count += 2;
  }
}

int SettingAsInt(const char* name, int fallback) {
  SettingsManager& settings = SettingsManager::GetInstance();
  if (!settings.HasSetting(name)) return fallback;
  return settings.GetInt(name, fallback);
}

}  // namespace

// Starts the water and ground work of the frame. The member is claimed before its record is taken
// and refilled, and without a record nothing is started.
void Terrain::PrepareWaterAndGround(const Math::Camera& camera, const Math::Frustum& frustum, float frameTime) {
  if (!m_terrainAndWaterData.Claim())
    WarnStale("void Terrain::PrepareWaterAndGround(const Math::Camera&, const Math::Frustum&, float)", __LINE__);
  // Keeps the phase between 0 and two pi, so it does not lose precision over time: 6.2 + 0.2 = 6.4
  // comes back as about 0.117. It advances even when no record is there to fill.
  m_waterPhase = std::remainder(m_waterPhase + frameTime - kPi, kTwoPi) + kPi;
  TerrainAndWaterRenderData* d = m_terrainAndWaterData.Get();
  if (!d) return;
  d->Empty();
  d->nearestWater = 0;
  d->nearestWaterLevel = 0;
  // The shared pointer keeps the record alive for the task. The terrain itself is captured as a
  // bare this, so it has to outlive the task.
  std::shared_ptr<TerrainAndWaterRenderData> record = m_terrainAndWaterRecord;
  const float phase = m_waterPhase;
  // The camera and the frustum are copied: the main thread may move on.
  Launch(m_terrainAndWaterData, [this, record, camera, frustum, phase]() {
    FillWaterAndGround(*this, camera, frustum, phase, *record);
    return record;
  });
}

// Returns 0 for no grass. Either setting at 0 switches it off, as does a map without grass; a
// missing grass setting falls back to the detail level.
int Terrain::GrassPresetForFrame() const {
  const int graphics = SettingAsInt("graphics_preset", 1);
  const int grass = SettingAsInt("grass_preset", GetDetailLevel());
  if (graphics == 0 || grass == 0 || !m_grassEnabled) return 0;
  return grass;
}

void Terrain::PrepareGrass(const Math::Camera& camera, const Math::Frustum& frustum) {
  if (!m_grassData.Claim()) WarnStale("void Terrain::PrepareGrass(const Math::Camera&, const Math::Frustum&)", __LINE__);
  GrassRenderData* d = m_grassData.Get();
  if (!d) return;
  // Cleared before the preset is looked at, so that blades of an earlier frame do not remain when
  // grass is switched off.
  d->count = 0;
  const int preset = GrassPresetForFrame();
  if (preset == 0) return;
  std::shared_ptr<GrassRenderData> record = m_grassRecord;
  // Worked out once here and copied into both halves, so they cut the walk at the same point even
  // if the quality changes meanwhile.
  const GrassWalk walk(*this, preset, g_graphicsQuality);
  if (!AppCore::GetInstance()->IsLeftyMode()) {
    Launch(m_grassData, [this, record, camera, frustum, walk]() {
      FillGrass(*this, camera, frustum, walk, walk.first, walk.n, *record);
      return record;
    });
    return;
  }
  // On the pool the grass, by far the largest of the three tasks, is cut in
  // two: the second half of the walk goes to a worker of its own, into a
  // record of its own, and the grass task appends it after its first half
  // (doing it itself when no worker has taken it up by then).
  if (!m_grassSecondHalf) m_grassSecondHalf = std::make_shared<GrassRenderData>();
  std::shared_ptr<GrassRenderData> half = m_grassSecondHalf;
  // The second record is reused from frame to frame. It may be reset here because a grass task
  // ends only after its second half has finished.
  half->count = 0;
  auto second = std::make_shared<OnceWork>([this, half, camera, frustum, walk]() {
    FillGrass(*this, camera, frustum, walk, walk.Middle(), walk.n, *half);
  });
  Launch(m_grassData, [this, record, half, second, camera, frustum, walk]() {
    // The second half is done, or waited for, whatever happens to the
    // first: no worker may still write its record after this task.
    std::exception_ptr error;
    try {
      FillGrass(*this, camera, frustum, walk, walk.first, walk.Middle(), *record);
    } catch (...) {
      error = std::current_exception();
    }
    // Must come before any rethrow. If the worker has not begun, this thread does the second half
    // itself, so the task cannot wait for work still queued behind it.
    second->RunOrWait();
    if (error) std::rethrow_exception(error);
    AppendGrass(*record, *half);
    return record;
  });
  // Shares ownership of the work, so it stays valid if this runs after the grass task has ended;
  // TryRun then finds it taken and returns.
  AppCore::GetInstance()->GetThreadPool().Submit([second] { second->TryRun(); });
}

// Copies the values that change from frame to frame, then starts FillObjects. The zoom stays off
// when there is no player.
void Terrain::PrepareObjects(const Math::Camera& camera, const Math::Frustum& frustum) {
  if (!m_spritesData.Claim())
    WarnStale("void Terrain::PrepareObjects(const Math::Camera&, const Math::Frustum&)", __LINE__);
  SpritesRenderData* d = m_spritesData.Get();
  if (!d) return;
  d->count = 0;
  auto in = std::make_shared<ObjectInputs>();
  in->quality = g_graphicsQuality;
  if (const Player* hunter = Game::GetInstance()->player)
    in->zoomed = hunter->binoculars || hunter->scoped || hunter->viewfinder;
  in->cloudsOffset = m_cloudsOffset;
  in->cloudsFraction = m_cloudsOffsetFraction;
  std::copy(&m_shadeTable[0][0], &m_shadeTable[0][0] + 256 * 3, in->shade.begin());
  std::shared_ptr<SpritesRenderData> record = m_spritesRecord;
  Launch(m_spritesData, [this, record, camera, frustum, in]() {
    FillObjects(*this, camera, frustum, *in, *record);
    return record;
  });
}

// The clouds are updated first, because PrepareObjects copies their offset for the light of this
// frame.
void Terrain::PrepareFrame(const Math::Camera& camera, const Math::Frustum& frustum, float frameTime) {
  UpdateClouds(frameTime);
  PrepareWaterAndGround(camera, frustum, frameTime);
  PrepareObjects(camera, frustum);
  PrepareGrass(camera, frustum);
}

// Collects the results of all three tasks. Each is claimed in its own try block, so a failure in
// one is logged and the others are still claimed.
void Terrain::ClaimAllRenderData() {
  auto claim = [](auto& member) {
    try {
      member.Claim();
    } catch (const SharedPtrFutureInvalidThreadAccessException&) {
      // A claim from the wrong thread is a mistake of the caller and not a failed task, so it is
      // passed on and not logged.
      throw;
    } catch (const std::exception& error) {
      LOG_E("a terrain task failed: %s", error.what());
    }
  };
  claim(m_terrainAndWaterData);
  claim(m_grassData);
  claim(m_spritesData);
}
