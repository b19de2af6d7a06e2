// Hunt frames of the first sample map at 1280 x 720 on the machine's GL
// (Mesa's software renderer under a virtual display), drawn by the test
// scene (tests/Sources/Game/HuntScene.h); and the terrain preparation of
// such a frame (the ground and water, object and grass records, waited
// for) beside plain loops that write the same records from lists of what
// the view shows, made once before the timing: the same quads with the
// same height morphing and water index lists, the same water colours, the
// same grass blades with their height, tile and mask look-ups, the same
// sprites and model pushes, without the tree walk, the culling and the
// tasks. The lists are checked to give the records the preparation gave,
// byte for byte. The weather, the clouds and the particles of a hunt frame
// are measured apart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Core/SettingsManager.h"
#include "Core/ThreadPool.h"
#include "Sources/Game/HuntScene.h"
#include "Support/BenchmarkGoal.h"

namespace {

// The scene the benchmarks of this program share, with one fixed view and its frustum. When Open
// fails, ok stays false, why tells the reason, and view and frustum keep their defaults, so a
// benchmark has to pass Ready before it uses them.
struct Bench {
  vktest::HuntScene scene;
  bool ok = false;
  std::string why;
  Math::Camera view;
  Math::Frustum frustum;

  Bench() {
    // Set before Open so that the GL driver finds it when it starts; the last argument of 0 leaves
    // a value already in the environment as it is.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    ok = scene.Open(0, vktest::kGlKinds[0], 1280, 720, &why);
    if (!ok) return;
    // From the lake's shore over the water: all three targets are drawn.
    view = scene.CameraAt(static_cast<float>(scene.map.lakeI), static_cast<float>(scene.map.lakeJ - 30), 0, -20);
    frustum = view.GetFrustum(19456);
    // The first frame makes the render targets and the driver's shader
    // variants; it is not measured.
    scene.Frame(view);
    // GL calls may return before the work is done; waiting here keeps the first frame's drawing
    // out of the first timed one.
    glFinish();
  }
};

// The scene is opened at the first call, inside whichever benchmark runs first, and reused from
// then on. A failed opening is kept as well and not tried again.
Bench& GetBench() {
  static Bench bench;
  return bench;
}

// SkipWithError only marks the run as failed and does not leave the benchmark, so a caller must
// return at once on false.
bool Ready(benchmark::State& state, Bench& bench) {
  if (bench.ok) return true;
  state.SkipWithError(("no GL context for the hunt frame: " + bench.why).c_str());
  return false;
}

// With the setting on, the three preparation tasks go to the thread pool; off, they run inline. It
// outlives the benchmark that sets it, so those that turn it on turn it off again at their end.
void SetLefty(bool on) { SettingsManager::GetInstance().SetBool("lefty_mode", on); }

// The three records, waited for.
void ClaimRecords() {
  Terrain& t = *Terrain::GetInstance();
  benchmark::DoNotOptimize(t.m_terrainAndWaterData.Get());
  benchmark::DoNotOptimize(t.m_spritesData.Get());
  benchmark::DoNotOptimize(t.m_grassData.Get());
}

using Clock = std::chrono::steady_clock;

// Times a whole frame, split by a clock reading between preparation and drawing. prepare_share is
// the first part over the whole: 4 ms of preparation in a 16 ms frame gives 0.25.
void BM_HuntFrame(benchmark::State& state) {
  Bench& bench = GetBench();
  if (!Ready(state, bench)) return;
  SetLefty(state.range(0) != 0);
  double prepare = 0, total = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    bench.scene.Prepare(bench.view);
    // Without this wait, tasks still running on the pool would be waited for inside Draw and their
    // time counted as drawing.
    ClaimRecords();
    const Clock::time_point prepared = Clock::now();
    bench.scene.Draw();
    // Inside the timed part, so that the rendering itself is measured and not just the issuing of
    // the GL commands.
    glFinish();
    const Clock::time_point end = Clock::now();
    prepare += std::chrono::duration<double>(prepared - start).count();
    total += std::chrono::duration<double>(end - start).count();
  }
  SetLefty(false);
  state.SetItemsProcessed(state.iterations());
  state.counters["prepare_share"] = total > 0 ? prepare / total : 0;
}
// Argument 0 prepares inline and 1 on the pool. Real time is needed because the main thread's CPU
// time would leave out what the workers do.
BENCHMARK(BM_HuntFrame)->ArgName("lefty")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- the terrain preparation and its plain loops ---------------------------

// The preparation's constants (Terrain/TerrainPrepare.cpp).
constexpr float kJitter[16] = {0.5f,  0.0625f, 0.9375f, 0.1875f, 0.875f,  0.8125f, 0.625f,  0.75f,
                               0.0f,  0.4375f, 0.375f,  0.6875f, 0.5625f, 0.3125f, 0.25f,   0.125f};
constexpr float kDegToRad = 0.017453292f;
constexpr float kPi = Math::kPi;

// Limits the value before the cast, since converting a float outside int's range is undefined. The
// first test is written negated so that NaN fails it too and gives -100000000.
int TruncToInt(float v) {
  if (!(v > -1.0e8f)) return -100000000;
  if (v > 1.0e8f) return 100000000;
  return static_cast<int>(v);
}

float Dist2(const Math::Vector3& a, const Math::Vector3& b) { return Math::LengthSquared(a - b); }

// The grass preset's numbers.
struct GrassPreset {
  // Grass stands on a grid of its own: c is the spacing in world units and k the places per
  // 256-unit map cell, so c * k is about 256. D is the base reach; A and E scale its square for
  // the cut-off and for the fade. Places with a fade below fadeMin are dropped, and those whose
  // squared distance is at most nearRatio of the limit get six blades.
  float c, k, A, D, E, fadeMin, nearRatio;
  int bound;
  // The first spiral entry the grass uses; the entries before it are passed over.
  long long first;

  // Preset 3 ignores the quality q. For the others a lower q shortens the reach and moves first
  // towards n, so fewer places are tried. Preset 0 means no grass and must be sorted out by the
  // caller, as it would land in the last branch here.
  GrassPreset(int preset, float q, long long n) {
    if (preset == 3) {
      c = 128, k = 2, bound = 2046, first = 10000, A = 1, D = 9728, E = 1, fadeMin = 0.05f, nearRatio = 0.045f;
    } else if (preset == 2) {
      c = 192.4812f, k = 1.33f, bound = 1360;
      // With n = 20000, a q of 1 gives 13000 and a q of 0.5 gives 13000 + 3500 = 16500.
      first = 13000 + static_cast<long long>(std::trunc(static_cast<float>(n - 13000) * (1 - q)));
      A = 0.5f * q, D = 14628.571f, E = 0.55f * q, fadeMin = 0.1f, nearRatio = 0.037f * q;
    } else {
      c = 256, k = 1, bound = 1023;
      first = 16000 + static_cast<long long>(std::trunc(static_cast<float>(n - 16000) * (1 - q)));
      A = 0.18f * q, D = 19456, E = 0.22f * q, fadeMin = 0.2f, nearRatio = 0.03f * q;
    }
  }
};

// What the view shows, found once: the ground quads (cell and size) in the
// walk's order, the water blocks, the grass places (near ones with six
// blades) and the near cells' objects, each a spiral entry.
struct ViewLists {
  struct Quad {
    // The corner cell with the lowest indices, and the side in cells.
    int i, j, s;
  };
  struct Place {
    // An index into m_fastObjects, whose dx and dz are offsets from the camera's cell. The lists
    // therefore hold only for the camera position they were found with.
    int e;
    bool near;
  };
  std::vector<Quad> ground;
  std::vector<std::array<int, 2>> water;
  std::vector<Place> grass;
  std::vector<int> objects;
  int preset = 0;
};

// The plain loops: the records' contents from the lists.
class PlainLoops {
 public:
  // Only references are kept: the terrain, the camera and the lists must outlive this object, and
  // each Fill reads the terrain as it is at that moment.
  PlainLoops(const Terrain& t, const Math::Camera& camera, const ViewLists& lists)
      : t_(t), camera_(camera), lists_(lists) {}

  // Water has to come before Ground, which splits its quads by the nearestWaterLevel that Water
  // writes. Each step resets its own counts, so the same records can be filled again. Objects also
  // queues models in the ModelManager, and the caller must empty that queue after each Fill or it
  // keeps growing.
  void Fill(TerrainAndWaterRenderData& d, GrassRenderData& g, SpritesRenderData& s) {
    Water(d);
    Ground(d);
    Grass(g);
    Objects(s);
  }

 private:
  void Water(TerrainAndWaterRenderData& d) {
    // Only blocks nearer than this squared distance can become the nearest water. If there is
    // none, nearest stays 0 and water 0 gives the level for the ground, so m_waters needs at least
    // one entry even when no water is in view.
    float best = 392754688.0f;
    int nearest = 0;
    d.waterCount = 0;
    const float phase = t_.m_waterPhase;
    for (const auto& [x, z] : lists_.water) {
      const int ca[4] = {x, x, x + 2, x + 2};
      const int cb[4] = {z, z + 2, z + 2, z};
      // Looks for the first corner cell with the 0x80 flag and takes the water's index from there.
      // The search has no bound of its own: a listed block must have at least one such corner.
      int first = 0;
      while (!(t_.m_cellFlags[std::size_t(ca[first]) * 1024 + cb[first]] & 0x80)) ++first;
      // The fog map has one entry for 2 x 2 cells, 512 to a row; its low four bits are the index
      // of the water.
      const int w = t_.m_waterFogMap[std::size_t(ca[first] / 2) * 512 + cb[first] / 2] & 15;
      const float level = static_cast<float>(t_.m_waters[w].level);
      const float d2 = Dist2({(x + 1) * 256.0f, level * 64.0f, -(z + 1) * 256.0f}, camera_.position);
      if (d2 < best) {
        best = d2;
        nearest = w;
      }
      // The surface lies 16 below the nominal level: level 10 gives 640 - 16 = 624. The distance
      // above is measured to the block's centre at the nominal height.
      const float y = level * 64.0f - 16.0f;
      // The counts in the records are triangles, two to a quad, so half the count is the quad's
      // index and twice the count its first vertex.
      const std::size_t q = d.waterCount / 2;
      for (int c = 0; c < 4; ++c) {
        float* p = d.waterPositions[4 * q + c];
        p[0] = 256.0f * ca[c];
        p[1] = y;
        p[2] = -256.0f * cb[c];
        std::uint8_t* colour = d.waterColors[4 * q + c];
        std::copy(t_.m_waters[w].color, t_.m_waters[w].color + 3, colour);
        const float r = t_.m_waterWavePhase[std::min(ca[c], 31) * 32 + std::min(cb[c], 31)];
        // The alpha runs from 0 to 16 along a sine. Where r + phase is 0 the sine is 1 and alpha
        // 16; half a turn later it would be -16 and is clamped to 0, as it is for the whole
        // negative half of the wave.
        colour[3] = static_cast<std::uint8_t>(std::clamp(std::trunc(16.0f * std::sin(r + 1.5707964f + phase)), 0.0f, 255.0f));
      }
      d.waterCount += 2;
    }
    d.waterVisible = d.waterCount > 0;
    d.nearestWater = nearest;
    d.nearestWaterLevel = static_cast<float>(t_.m_waters[nearest].level) * 64.0f - 16.0f;
  }

  void Ground(TerrainAndWaterRenderData& d) {
    // Texture offsets by rotation and corner, inside a tile of 64. Each row is the one before it
    // moved on by one corner. Staying between 2 and 62 keeps texture filtering off the
    // neighbouring tiles of the atlas.
    static const std::int16_t kOffsets[4][4][2] = {
        {{2, 2}, {2, 62}, {62, 62}, {62, 2}},
        {{62, 2}, {2, 2}, {2, 62}, {62, 62}},
        {{62, 62}, {62, 2}, {2, 2}, {2, 62}},
        {{2, 62}, {62, 62}, {62, 2}, {2, 2}},
    };
    d.groundCount = d.aboveWaterCount = d.belowWaterCount = 0;
    const float h = d.nearestWaterLevel;
    const int columns = t_.m_tilesAtlas.tilesInRow, rowShift = t_.m_tilesAtlas.rowShift;
    for (const ViewLists::Quad& quad : lists_.ground) {
      const int i = quad.i, j = quad.j, s = quad.s;
      // Corners go (i, j), (i, j + s), (i + s, j + s), (i + s, j). FindViewLists counts on corners
      // 0 and 2 being opposite when it reads a quad's size back.
      const int ka[4] = {i, i, i + s, i + s};
      const int kb[4] = {j, j + s, j + s, j};
      Math::Vector3 k[4];
      bool above = false, below = false;
      for (int c = 0; c < 4; ++c) {
        k[c] = {256.0f * ka[c], 64.0f * t_.m_heightMap[ka[c] * 1024 + kb[c]], -256.0f * kb[c]};
        // Only quads of one cell are morphed, and before the comparison with the water, so that
        // the side is chosen by the height that is drawn.
        if (s == 1) t_.MorphVertexHeight(camera_.position, k[c], ka[c], kb[c]);
        // A corner exactly at the water level counts for both sides. With the water at 624,
        // corners at 600 and 650 put the quad in both index lists.
        above |= k[c].y >= h;
        below |= k[c].y <= h;
      }
      const std::size_t cell = std::size_t(i) * 1024 + j;
      int tile, rotation;
      if (s == 1) {
        tile = t_.m_tileMap[cell];
        rotation = t_.m_cellFlags[cell] & 3;
      } else {
        // Larger quads take tile and rotation from the far maps, which have one entry for 2 x 2
        // cells, at the block of the quad's first corner.
        const std::size_t block = std::size_t(i / 2) * 512 + j / 2;
        tile = t_.m_farTileMap[block];
        rotation = t_.m_farRotationAmbientMap[block] & 15;
        // The lowering by 8 comes after the water test on purpose of the match: above and below
        // were decided with the heights before it, and moving it up would change the index lists.
        for (Math::Vector3& v : k) v.y -= 8.0f;
      }
      // The mask works only for a power of two of columns, with rowShift its logarithm. With 8
      // columns and a shift of 3, tile 10 is column 2 of row 1, at 128, 64.
      const int tileU = (tile & (columns - 1)) * 64, tileV = (tile >> rowShift) * 64;
      const std::size_t base = 2 * d.groundCount;
      for (int c = 0; c < 4; ++c) {
        TerrainGroundVertex& v = d.groundVertices[base + c];
        v.x = k[c].x, v.y = k[c].y, v.z = k[c].z;
        // Only rotations 0 to 3 have a row in kOffsets; the far map's four bits can hold more, and
        // for those u and v are not written.
        if (rotation < 4) {
          v.u = static_cast<std::int16_t>(tileU + kOffsets[rotation][c][0]);
          v.v = static_cast<std::int16_t>(tileV + kOffsets[rotation][c][1]);
        }
      }
      // Indices are 16 bits wide, so a record can address 65536 vertices, that is 16384 ground
      // quads.
      const std::uint16_t b = static_cast<std::uint16_t>(base);
      const bool diagonal = t_.m_cellFlags[cell] & 0x10;
      // The flag picks the diagonal: set, the triangles are 3 2 1 and 1 0 3, split between corners
      // 1 and 3; clear, they are 2 1 0 and 0 3 2, split between 0 and 2. Both run round the quad
      // in the same direction.
      const std::uint16_t idx[6] = {std::uint16_t(b + (diagonal ? 3 : 2)), std::uint16_t(b + (diagonal ? 2 : 1)),
                                    std::uint16_t(b + (diagonal ? 1 : 0)), std::uint16_t(b + (diagonal ? 1 : 0)),
                                    std::uint16_t(b + (diagonal ? 0 : 3)), std::uint16_t(b + (diagonal ? 3 : 2))};
      std::copy(idx, idx + 6, d.groundIndices + 3 * d.groundCount);
      d.groundCount += 2;
      // The two water lists refer to the same vertices as the full list, so a quad that crosses
      // the water costs indices only.
      if (above) {
        std::copy(idx, idx + 6, d.aboveWaterIndices + 3 * d.aboveWaterCount);
        d.aboveWaterCount += 2;
      }
      if (below) {
        std::copy(idx, idx + 6, d.belowWaterIndices + 3 * d.belowWaterCount);
        d.belowWaterCount += 2;
      }
    }
  }

  // Writes one upright quad centred on x, z: 256 * scale wide, turned by angle, from y up to y +
  // height. The kind picks the picture in the atlas, row by row: in one of 4 x 4, kind 5 is column
  // 1 of row 1 and starts at 0.25, 0.25.
  void Blade(GrassRenderData& d, float x, float y, float z, float angle, float scale, float height, unsigned kind,
             const Math::Vector2& tile, float phase, float fade) {
    const float r = -128.0f * scale;
    const float rc = r * std::cos(angle), rs = r * std::sin(angle);
    const std::size_t v = 2 * d.count;
    const float corners[4][3] = {
        {x + rc, y, z + rs}, {x + rc, y + height, z + rs}, {x - rc, y + height, z - rs}, {x - rc, y, z - rs}};
    // At least 1 each, so that an atlas without tiles does not cause a division by zero.
    const int columns = std::max<int>(1, t_.m_grassAtlas.tilesInRow), rows = std::max<int>(1, t_.m_grassAtlas.tilesInColumn);
    const float a = static_cast<float>(kind % columns) / columns, b = static_cast<float>(kind / columns) / rows;
    const float du = 1.0f / columns, dv = 1.0f / rows;
    const float uv[4][2] = {{a, b + dv}, {a, b}, {a + du, b}, {a + du, b + dv}};
    // Zero at the two foot corners and the full height at the two top ones, in the order of the
    // corners above.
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

  void Grass(GrassRenderData& d) {
    // Cleared before the test of the preset, so that without grass the record is empty and does
    // not keep an earlier frame's blades.
    d.count = 0;
    if (lists_.preset == 0) return;
    const long long n = static_cast<long long>(t_.m_fastObjectsCount);
    const GrassPreset p(lists_.preset, g_graphicsQuality, n);
    // The camera is cut to whole map cells before the scaling, so the grid's origin moves in steps
    // of a cell: x = 1000 is cell 3, and with k = 2 place 6. FindViewLists does the same, and the
    // two must agree or the entries would name other places.
    const int gx0 = TruncToInt(std::trunc(camera_.position.x / 256.0f) * p.k);
    const int gz0 = TruncToInt(std::trunc(-camera_.position.z / 256.0f) * p.k);
    const float heading = camera_.alpha * kDegToRad;
    for (const ViewLists::Place& place : lists_.grass) {
      const int gx = gx0 + t_.m_fastObjects[place.e].dx, gz = gz0 + t_.m_fastObjects[place.e].dz;
      // The jitter moves a place by -32 to +28 units on each axis. The shift in x comes from gz
      // and the one in z from gx, which breaks up the rows of the grid.
      const float x = gx * p.c + kJitter[gz & 15] * 64.0f - 32.0f;
      const float z = -gz * p.c + kJitter[gx & 15] * 64.0f - 32.0f;
      const float y = t_.GetHeight(x, z);
      const float B = kJitter[(gx * gz) & 15];
      const float F = 0.0625f + B;
      // F lies between 0.0625 and 1, so each place has a reach of its own, from about 0.52 to 0.75
      // of D; under preset 3 that is 5016 to 7296 units.
      const float G = (0.25f * F + 0.5f) * p.D;
      // The fade is 1 at the camera and falls with the squared distance, reaching 0 where that
      // equals G * G * E.
      const float H = 1.0f - Dist2({x, y, z}, camera_.position) / (G * G * p.E);
      const Math::Vector2 tile = t_.GetTileTexCoord(x, z, t_.m_useSecondLod);
      // The mask needs no null test here: without one FindViewLists lists no grass place, and this
      // loop does not run.
      const float Q = t_.m_grassMask->Sample(tile.x, tile.y, 0) / 255.0f;
      const float R = (B * Q + 1.0f) * 128.0f;
      const unsigned kind = static_cast<unsigned>((gx + gz) | gx) % 10u;
      if (place.near) {
        // Three planes 60 degrees apart, each written twice with its sides swapped: F and F + pi
        // are the same plane. The order is part of the record and counts in the comparison.
        const float angles[6] = {F, F + kPi, F + 2 * kPi / 3, F + 5 * kPi / 3, F + 4 * kPi / 3, F + kPi / 3};
        for (float angle : angles) Blade(d, x, y, z, angle, Q, R, kind, tile, F, H);
      } else {
        // Far places get a single blade turned by the camera's heading.
        Blade(d, x, y, z, heading, Q, R, kind, tile, F, H);
      }
    }
  }

  void Objects(SpritesRenderData& d) {
    d.count = 0;
    // The factor grows as quality drops, from 0.00675 at quality 1 to 0.09075 at 0, and a model is
    // drawn while lodDistFactor > f * d2. A lodDistFactor of 67500 keeps the model up to about
    // 3162 units at full quality and 862 at the lowest.
    float f = ((1 - g_graphicsQuality) * 0.4f + 0.15f);
    f = f * f * 0.3f;
    const float s = std::sin(camera_.alpha * kDegToRad), co = std::cos(camera_.alpha * kDegToRad);
    const int ax = TruncToInt(camera_.position.x / 256.0f), az = TruncToInt(-camera_.position.z / 256.0f);
    ModelManager& models = ModelManager::GetInstance();
    const int cloudsShift = static_cast<int>(t_.m_cloudsOffset);
    for (int e : lists_.objects) {
      const int i = ax + t_.m_fastObjects[e].dx, j = az + t_.m_fastObjects[e].dz;
      const std::size_t cell = std::size_t(i) * 1024 + j;
      const MapObjectType& rec = t_.m_objects[t_.m_objectMap[cell]];
      const Model& model = models.models[rec.modelIndex];
      const float base = t_.m_objectHeightMap[cell] * 64.0f - 18.0f;
      const Math::Vector3 centre{(i + 0.5f) * 256.0f, base + 0.5f * model.height, (j + 0.5f) * -256.0f};
      const float d2 = Dist2(centre, camera_.position);
      const bool useLod = !(rec.flags & MapObjectType::kNoLod);
      int light;
      if (rec.flags & MapObjectType::kCustomLight) {
        light = std::clamp(rec.customLightIntensity, 0, 255);
      } else {
        const float p = t_.m_cloudsOffsetFraction;
        // Adding 128 after the first remainder brings negative values into range: -5 becomes 123.
        const int ca = ((i + cloudsShift) % 128 + 128) % 128;
        const int cb = ((j - cloudsShift + 512) % 128 + 128) % 128;
        // Blends two cloud cells by the fraction p. The second is the one that the next whole step
        // of cloudsShift makes the first, so the light does not jump when the offset passes an
        // integer. The result lies between 0.15 and 1.
        const float cloud = (t_.m_cloudsMap[((ca + 1) % 128) * 128 + ((cb - 1) & 127)] * 0.003921569f * p +
                             t_.m_cloudsMap[ca * 128 + cb] * 0.003921569f * (1 - p)) *
                                0.85f +
                            0.15f;
        float O = cloud * t_.m_shadowMap[cell] * 0.003921569f;
        // Lifts the darkest value to about 32 of 255, so a cell in full shadow is not black.
        O = O + (1 - O) * 32.0f * 0.003921569f;
        light = std::clamp(static_cast<int>(O * 255.0f), 0, 255);
      }
      const float distance = std::sqrt(d2);
      float alpha = 1;
      // From 16384 units on, the object fades over 3072 units and is gone at 19456; at 17920 alpha
      // is 0.5. Only models carry this alpha, the sprites' records have none.
      if (d2 > 268435456.0f) alpha = std::min(1 - (distance - 16384.0f) * 0.00032552084f, 1.0f);
      if (!useLod || rec.lodDistFactor > f * d2) {
        const float* shade = t_.m_shadeTable[light];
        const color::rgba<float> colour{shade[0], shade[1], shade[2], alpha};
        float shadow = 0;
        if (d2 < 96636768.0f) {
          // S is the distance at which the model gives way to its sprite. The shadow fades over
          // the last 512 units before it: for S = 3162 it is full up to 2650 and gone at 3162, so
          // it does not vanish at a stroke.
          const float S = std::sqrt(std::max(rec.lodDistFactor, 0.0f) / f);
          shadow = std::clamp(1 - (distance - (S - 512.0f)) / 512.0f, 0.0f, 1.0f);
        }
        static const int kTurns[4] = {3, 0, 1, 2};
        ModelPlacement placement;
        placement.x = centre.x;
        placement.y = base;
        placement.z = centre.z;
        models.PushToRender(rec.modelIndex, &placement, &colour, 1.0f, nullptr, kTurns[(t_.m_cellFlags[cell] >> 2) & 3],
                            shadow);
        continue;
      }
      const int columns = t_.m_spritesAtlas.tilesInRow;
      const std::int16_t uL = static_cast<std::int16_t>(128 * (rec.lodSpriteIndex & (columns - 1)));
      const std::int16_t vT = static_cast<std::int16_t>(128 * (rec.lodSpriteIndex >> t_.m_spritesAtlas.rowShift));
      const std::int16_t uR = static_cast<std::int16_t>(uL + 128), vB = static_cast<std::int16_t>(vT + 128);
      const float X1 = model.maxX, X0 = model.minX, H = model.height;
      // The sprite spans the model's own minX to maxX and height, turned by the camera's heading,
      // with the left edge of the picture at maxX.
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

  const Terrain& t_;
  const Math::Camera& camera_;
  const ViewLists& lists_;
};

// The lists of a view, found as the preparation finds what it draws
// (the quad tree's walk and its tests, the grass and object tests).
ViewLists FindViewLists(const Terrain& t, const Math::Camera& camera, const Math::Frustum& frustum) {
  // Must run right after a finished preparation with the same camera and frustum: the ground and
  // water are taken from its record, while grass and objects are tested again here with the
  // formulas of PlainLoops.
  ViewLists lists;
  // Ground quads and water blocks: read back from a record just prepared.
  const TerrainAndWaterRenderData& d = *t.m_terrainAndWaterRecord;
  for (std::size_t q = 0; q < d.groundCount / 2; ++q) {
    const TerrainGroundVertex& k0 = d.groundVertices[4 * q];
    const TerrainGroundVertex& k2 = d.groundVertices[4 * q + 2];
    // Corner x and z are whole multiples of 256, so the cast loses nothing: corners 0 and 2 at x =
    // 2560 and 3072 give cell 10 and size 2.
    lists.ground.push_back({static_cast<int>(k0.x / 256), static_cast<int>(-k0.z / 256), static_cast<int>((k2.x - k0.x) / 256)});
  }
  for (std::size_t q = 0; q < d.waterCount / 2; ++q) {
    const float* p = d.waterPositions[4 * q];
    lists.water.push_back({static_cast<int>(p[0] / 256), static_cast<int>(-p[2] / 256)});
  }
  // Grass places and object cells: the tests of their loops.
  lists.preset = t.GrassPresetForFrame();
  const long long n = static_cast<long long>(t.m_fastObjectsCount);
  if (lists.preset != 0) {
    const GrassPreset p(lists.preset, g_graphicsQuality, n);
    const int gx0 = TruncToInt(std::trunc(camera.position.x / 256.0f) * p.k);
    const int gz0 = TruncToInt(std::trunc(-camera.position.z / 256.0f) * p.k);
    for (long long e = std::max(0LL, p.first); e < n; ++e) {
      const int gx = gx0 + t.m_fastObjects[e].dx, gz = gz0 + t.m_fastObjects[e].dz;
      if (!(gx > 0 && gz > 0 && std::max(gx, gz) < p.bound)) continue;
      const float x = gx * p.c + kJitter[gz & 15] * 64.0f - 32.0f;
      const float z = -gz * p.c + kJitter[gx & 15] * 64.0f - 32.0f;
      const float y = t.GetHeight(x, z);
      const float w = t.GetWaterLevel(x, z, 0);
      // The lower bound is the smallest normal float, so only a positive level counts as water; a
      // place lying below it is left out.
      if (w > 1.1754944e-38f && w > y) continue;
      const float F = 0.0625f + kJitter[(gx * gz) & 15];
      const float G = (0.25f * F + 0.5f) * p.D;
      const float limit = p.A * G * G;
      const float d2 = Dist2({x, y, z}, camera.position);
      // For a quality above 0 the fade is the tighter test. Under preset 3 it drops places beyond
      // 0.95 of G * G, before the limit of 1.
      if (d2 > limit || 1.0f - d2 / (G * G * p.E) < p.fadeMin) continue;
      if (frustum.TestSphere({x, y + 64.0f, z}, 16777216.0f) == 0) continue;
      const Math::Vector2 tile = t.GetTileTexCoord(x, z, t.m_useSecondLod);
      // The null test must come first. The minimum of 64 also means that a listed blade has at
      // least about a quarter of the full width.
      if (!t.m_grassMask || t.m_grassMask->Sample(tile.x, tile.y, 0) < 64) continue;
      lists.grass.push_back({static_cast<int>(e), d2 / limit <= p.nearRatio});
    }
  }
  // The same factor as in PlainLoops::Objects; a change to one has to be made in both.
  float f = ((1 - g_graphicsQuality) * 0.4f + 0.15f);
  f = f * f * 0.3f;
  const int ax = TruncToInt(camera.position.x / 256.0f), az = TruncToInt(-camera.position.z / 256.0f);
  const ModelManager& models = ModelManager::GetInstance();
  for (long long e = 0; e < n; ++e) {
    const int i = ax + t.m_fastObjects[e].dx, j = az + t.m_fastObjects[e].dz;
    if (i < 0 || i > 1022 || j < 0 || j > 1022) continue;
    const std::size_t cell = std::size_t(i) * 1024 + j;
    const unsigned o = t.m_objectMap[cell];
    // 255 marks a cell without an object; other values must be within the table of types.
    if (o == 255 || o >= t.m_objects.size()) continue;
    const MapObjectType& rec = t.m_objects[o];
    if (rec.modelIndex < 0 || rec.modelIndex >= ModelManager::kMaxModels) continue;
    const Model& model = models.models[rec.modelIndex];
    if (!model.loaded) continue;
    const float base = t.m_objectHeightMap[cell] * 64.0f - 18.0f;
    const Math::Vector3 centre{(i + 0.5f) * 256.0f, base + 0.5f * model.height, (j + 0.5f) * -256.0f};
    const float d2 = Dist2(centre, camera.position);
    // 19456 squared, the distance given to GetFrustum. Written negated, the test drops a NaN as
    // well.
    if (!(d2 < 378535936.0f)) continue;
    // Drops an object at about seven times the distance of its change to a sprite: with a
    // lodDistFactor of 6750 at full quality that is 1000 units for the sprite and 7071 for the
    // end.
    if (!(rec.flags & MapObjectType::kNoLod) && 0.02f * f * d2 > rec.lodDistFactor) continue;
    if (frustum.TestSphere(centre, model.boundRadiusSq) == 0) continue;
    if (d2 > 268435456.0f && 1 - (std::sqrt(d2) - 16384.0f) * 0.00032552084f <= 0) continue;
    lists.objects.push_back(static_cast<int>(e));
  }
  return lists;
}

template <class T>
bool SameBytes(const T* a, const T* b, std::size_t count) {
  // Stricter than comparing floats: 0 and -0 differ here. T may be an array such as float[3], so
  // count is in vertices for the positions and not in floats.
  return std::memcmp(a, b, count * sizeof(T)) == 0;
}

// The records of the plain loops are the preparation's, byte for byte, and
// so are the models they queue.
std::string CompareRecords(const TerrainAndWaterRenderData& a, const TerrainAndWaterRenderData& b,
                           const GrassRenderData& ga, const GrassRenderData& gb, const SpritesRenderData& sa,
                           const SpritesRenderData& sb) {
  // The counts are compared first, which makes the lengths below valid for both records: three
  // indices and two vertices to a triangle. The name of the first part that differs is returned,
  // or an empty string for a match.
  if (a.groundCount != b.groundCount || !SameBytes(a.groundIndices, b.groundIndices, 3 * a.groundCount) ||
      !SameBytes(a.groundVertices, b.groundVertices, 2 * a.groundCount))
    return "ground";
  if (a.aboveWaterCount != b.aboveWaterCount || a.belowWaterCount != b.belowWaterCount ||
      !SameBytes(a.aboveWaterIndices, b.aboveWaterIndices, 3 * a.aboveWaterCount) ||
      !SameBytes(a.belowWaterIndices, b.belowWaterIndices, 3 * a.belowWaterCount))
    return "the water index lists";
  if (a.waterCount != b.waterCount || !SameBytes(a.waterPositions, b.waterPositions, 2 * a.waterCount) ||
      !SameBytes(a.waterColors, b.waterColors, 2 * a.waterCount) || a.nearestWater != b.nearestWater ||
      a.nearestWaterLevel != b.nearestWaterLevel || a.waterVisible != b.waterVisible)
    return "water";
  if (ga.count != gb.count || !SameBytes(ga.positions, gb.positions, 2 * ga.count) ||
      !SameBytes(ga.texCoords, gb.texCoords, 2 * ga.count) || !SameBytes(ga.params, gb.params, 2 * ga.count))
    return "grass";
  if (sa.count != sb.count || !SameBytes(sa.positions, sb.positions, 2 * sa.count) ||
      !SameBytes(sa.texCoords, sb.texCoords, 2 * sa.count) || !SameBytes(sa.light, sb.light, 2 * sa.count))
    return "sprites";
  return {};
}

// The queued models, as the main pass would draw them.
std::vector<ModelInstance> QueuedModels() {
  ModelManager& models = ModelManager::GetInstance();
  // Copied before EndMainPass empties the queue, so the list stays valid while the next models are
  // pushed.
  std::vector<ModelInstance> queued(models.instances, models.instances + models.GetInstanceCount());
  models.EndMainPass();
  return queued;
}

bool SameModels(const std::vector<ModelInstance>& a, const std::vector<ModelInstance>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    // Compares field by field and in queue order, so the same models pushed in another order do
    // not match.
    if (std::memcmp(&a[k].placement, &b[k].placement, sizeof a[k].placement) != 0 ||
        std::memcmp(&a[k].colour, &b[k].colour, sizeof a[k].colour) != 0 || a[k].model != b[k].model ||
        a[k].quarterTurns != b[k].quarterTurns || a[k].shadowStrength != b[k].shadowStrength)
      return false;
  }
  return true;
}

// Records apart from the terrain's own, so that the loops do not overwrite what they are compared
// with.
struct PlainRecords {
  std::unique_ptr<TerrainAndWaterRenderData> ground = std::make_unique<TerrainAndWaterRenderData>();
  std::unique_ptr<GrassRenderData> grass = std::make_unique<GrassRenderData>();
  std::unique_ptr<SpritesRenderData> sprites = std::make_unique<SpritesRenderData>();
};

// The preparation of the frame's three records, waited for, and the model
// queue emptied as the world pass's main pass empties it.
void PrepareTerrain(const Bench& bench) {
  Terrain& t = *Terrain::GetInstance();
  // This call moves the water on by one frame time, so repeated preparations do not give the same
  // wave colours.
  t.PrepareWaterAndGround(bench.view, bench.frustum, vktest::HuntScene::kFrameTime);
  t.PrepareObjects(bench.view, bench.frustum);
  t.PrepareGrass(bench.view, bench.frustum);
  ClaimRecords();
}

void BM_PrepareTerrain(benchmark::State& state) {
  Bench& bench = GetBench();
  if (!Ready(state, bench)) return;
  SetLefty(false);
  Terrain& t = *Terrain::GetInstance();
  ModelManager& models = ModelManager::GetInstance();
  // Removes models left from earlier work, so that the list taken below holds this preparation's
  // alone.
  models.EndMainPass();
  PrepareTerrain(bench);
  const ViewLists lists = FindViewLists(t, bench.view, bench.frustum);
  // Taken before Fill, which pushes the loops' models into the same queue.
  const std::vector<ModelInstance> prepared = QueuedModels();
  PlainRecords plain;
  PlainLoops loops(t, bench.view, lists);
  // The water phase the preparation advanced is the one the loops use.
  loops.Fill(*plain.ground, *plain.grass, *plain.sprites);
  const std::string differs = CompareRecords(*t.m_terrainAndWaterRecord, *plain.ground, *t.m_grassRecord, *plain.grass,
                                             *t.m_spritesRecord, *plain.sprites);
  // A mismatch ends the benchmark, since the ratio means something only while both sides produce
  // the same output.
  if (!differs.empty() || !SameModels(prepared, QueuedModels())) {
    state.SkipWithError(("the plain loops do not write the preparation's " +
                         (differs.empty() ? std::string("models") : differs)).c_str());
    return;
  }
  const vktest::PairedTimes times = vktest::RunPaired(
      state,
      [&] {
        PrepareTerrain(bench);
        // Both sides empty the queue in their timed part, so it does not grow from run to run and
        // its cost falls on each alike.
        models.EndMainPass();
      },
      [&] {
        loops.Fill(*plain.ground, *plain.grass, *plain.sprites);
        // Makes the compiler treat the written records as read, so the loops' stores are not
        // dropped.
        benchmark::ClobberMemory();
        models.EndMainPass();
      });
  state.SetItemsProcessed(state.iterations());
  state.counters["ground_quads"] = static_cast<double>(lists.ground.size());
  state.counters["water_quads"] = static_cast<double>(lists.water.size());
  state.counters["grass_quads"] = static_cast<double>(t.m_grassRecord->count / 2);
  state.counters["objects"] = static_cast<double>(lists.objects.size());
  // The preparation may take up to three times as long as the loops: 300 against 150 microseconds
  // is a ratio of 2. A baseline of 0 gives 0 instead of a division by zero.
  vktest::ReportGoal(state, times, "terrain preparation inline / plain loops of its records",
                     times.baseline > 0 ? times.measured / times.baseline : 0, vktest::Goal::kAtMost, 3.0);
}
BENCHMARK(BM_PrepareTerrain)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The same preparation with its three tasks on the pool ("lefty_mode")
// beside the one inline.
void BM_PrepareTerrainOnThePool(benchmark::State& state) {
  Bench& bench = GetBench();
  if (!Ready(state, bench)) return;
  ModelManager& models = ModelManager::GetInstance();
  const vktest::PairedTimes times = vktest::RunPaired(
      state,
      [&] {
        // Set inside each side, as the two share one setting and each run would otherwise take
        // over the mode of the other.
        SetLefty(true);
        PrepareTerrain(bench);
        models.EndMainPass();
      },
      [&] {
        SetLefty(false);
        PrepareTerrain(bench);
        models.EndMainPass();
      });
  SetLefty(false);
  state.counters["workers"] = AppCore::GetInstance()->GetThreadPool().WorkerCount();
  // A limit of 1.0 asks that the pool be no slower than the inline preparation, with the handing
  // over and the waiting included.
  vktest::ReportGoal(state, times, "terrain preparation on the pool / inline",
                     times.baseline > 0 ? times.measured / times.baseline : 0, vktest::Goal::kAtMost, 1.0);
}
BENCHMARK(BM_PrepareTerrainOnThePool)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The rest of a hunt frame's preparation: the weather, the clouds and the
// particles.
void BM_WeatherCloudsAndParticles(benchmark::State& state) {
  Bench& bench = GetBench();
  if (!Ready(state, bench)) return;
  Terrain& t = *Terrain::GetInstance();
  // Each pass moves the weather, clouds and particles on, so the state carries over between
  // iterations; nothing is drawn.
  for (auto _ : state) {
    Weather_Update();
    t.UpdateClouds(vktest::HuntScene::kFrameTime);
    ParticleSystem::GetInstance().Update(bench.view, bench.frustum);
  }
}
BENCHMARK(BM_WeatherCloudsAndParticles)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
