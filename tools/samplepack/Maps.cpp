// The hunting maps: per map its layer file (".man": six raw layers and seven
// run-length layers), its description (".rst") and its pictures, and the
// files the maps share: atlases, the grass mask, the clouds, the object
// models and the map sounds. Each map has varied heights, a lake, a fog
// volume, round and model-shaped objects, a yard of flat ground with a steep
// ridge and square crates, and three hunter start markers; the places the
// game puts the hunter or its creatures stay dry, open and clear of fog.
// The fourth map has a sky sphere, the others the flat sky.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "SamplePack.h"

namespace samplepack {

namespace {

constexpr int kCells = 1024;
constexpr int kBlocks = 512;
constexpr std::size_t kLayer = std::size_t(kCells) * kCells;
constexpr std::size_t kBlockLayer = std::size_t(kBlocks) * kBlocks;

struct Box {
  int i0, i1, j0, j1;  // cells, inclusive
  bool Has(int i, int j) const { return i >= i0 && i <= i1 && j >= j0 && j <= j1; }
};

// Kept walkable on every map: the default spawn, the survival spawn and
// arena, the trophy room's spawn and stands, the first map's discovery box
// and the start markers.
constexpr Box kOpen[] = {
    {248, 264, 248, 264}, {247, 263, 340, 356}, {160, 190, 310, 345},
    {132, 180, 126, 180}, {238, 314, 628, 684}, {508, 516, 496, 528},
};

bool Open(int i, int j) {
  for (const Box& b : kOpen)
    if (b.Has(i, j)) return true;
  return false;
}

void Put16(Bytes& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

void PutFloat(Bytes& out, float f) {
  std::uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(out, v);
}

// An uncompressed TGA (type 2, or 3 for 8 bits), rows bottom first.
// pixel(x, y) gives 0xRRGGBBAA with y = 0 the top row.
template <typename F>
Bytes MapTga(int width, int height, int bits, F pixel) {
  Bytes out = {0, 0, static_cast<std::uint8_t>(bits == 8 ? 3 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(out, static_cast<unsigned>(width));
  Put16(out, static_cast<unsigned>(height));
  out.push_back(static_cast<std::uint8_t>(bits));
  out.push_back(bits == 32 ? 8 : 0);
  out.reserve(out.size() + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * (bits / 8));
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t c = pixel(x, y);
      if (bits == 8) {
        out.push_back(static_cast<std::uint8_t>(c >> 24));
        continue;
      }
      out.push_back(static_cast<std::uint8_t>(c >> 8));
      out.push_back(static_cast<std::uint8_t>(c >> 16));
      out.push_back(static_cast<std::uint8_t>(c >> 24));
      if (bits == 32) out.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

// A ".3dn" model made of boxes and four-sided pyramids standing on the y
// axis: half base w, from height y0 to y1 (a pyramid's tip at y1).
struct Solid {
  bool pyramid;
  float w, y0, y1;
};

Bytes Model3dn(std::initializer_list<Solid> solids, const char* texture) {
  using Face = std::array<std::uint32_t, 3>;
  static const std::vector<Face> kPyramid = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}, {0, 2, 1}, {0, 3, 2}};
  static const std::vector<Face> kBox = {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6},
                                         {3, 0, 4}, {3, 4, 7}, {4, 5, 6}, {4, 6, 7}, {0, 2, 1}, {0, 3, 2}};
  std::vector<std::array<float, 3>> v;
  std::vector<Face> f;
  for (const Solid& s : solids) {
    const std::uint32_t first = static_cast<std::uint32_t>(v.size());
    const float w = s.w;
    v.insert(v.end(), {{-w, s.y0, -w}, {w, s.y0, -w}, {w, s.y0, w}, {-w, s.y0, w}});
    if (s.pyramid) v.push_back({0, s.y1, 0});
    else v.insert(v.end(), {{-w, s.y1, -w}, {w, s.y1, -w}, {w, s.y1, w}, {-w, s.y1, w}});
    for (const Face& face : s.pyramid ? kPyramid : kBox) f.push_back({first + face[0], first + face[1], first + face[2]});
  }
  Bytes out;
  Put32(out, static_cast<std::uint32_t>(v.size()));
  Put32(out, static_cast<std::uint32_t>(f.size()));
  Put32(out, 0);
  char name[32] = {};
  std::snprintf(name, sizeof name, "%s", texture);
  out.insert(out.end(), name, name + 32);
  Put32(out, 0);  // no extra block
  for (const auto& p : v) {
    for (float c : p) PutFloat(out, c);
    Put32(out, 0);
  }
  for (const auto& face : f) {
    for (std::uint32_t k : face) Put32(out, k);
    for (int k = 0; k < 6; ++k) Put16(out, k % 2 ? 255u * (k / 2 == 2) : 127u * (k / 2));
    Put32(out, 0);
    for (int k = 0; k < 24; ++k) out.push_back(0);
  }
  return out;
}

Bytes Tone(int period, int samples, bool noise) {
  std::vector<float> s(static_cast<std::size_t>(samples));
  std::uint32_t state = 99u + static_cast<std::uint32_t>(period);
  for (int i = 0; i < samples; ++i) {
    state = state * 1103515245u + 12345u;
    float tri = static_cast<float>(std::abs((i % period) - period / 2)) / (period / 2.0f) - 0.5f;
    s[static_cast<std::size_t>(i)] = noise ? (static_cast<float>((state >> 16) & 0x7FFF) / 32767.0f - 0.5f) * 0.3f : tri * 0.4f;
  }
  return MakeWav(WavFormat{22050, 1, 16, false}, s);
}

std::string Rst(const SampleMap& m) {
  std::string t = "veldrakken sample map description\n";
  t += "[general]\nuse_second_lod = 1\ndetailmap_texture = " + std::string(m.index % 2 ? "map_detail" : "nodetail") +
       "\nbound_north = 36\nbound_south = 988\nbound_east = 988\nbound_west = 36\nadditional_objects_rise = 0\n";
  if (!m.extraBirthplaces.empty()) {
    t += "[birthplaces]\ncount = " + std::to_string(3 + m.extraBirthplaces.size()) + "\n";
    for (std::size_t k = 0; k < m.extraBirthplaces.size(); ++k) {
      char line[200];
      const auto& b = m.extraBirthplaces[k];
      std::snprintf(line, sizeof line, "birthplace_id = %zu\nposition = %.1f, 0, %.1f\nalpha = %.1f\nbeta = 0\n", 3 + k,
                    b[0], b[1], b[2]);
      t += line;
    }
  }
  t += "[sky]\nuse_sky_sphere = " + std::string(m.skySphere ? "1" : "0") + "\nsnow_density = 0.25\n";
  const char* times[3] = {"dawn", "day", "night"};
  const char* colours[3][3] = {{"255, 190, 150", "230, 200, 160", "90, 80, 90"},
                               {"150, 190, 240", "255, 250, 235", "110, 120, 140"},
                               {"20, 25, 50", "60, 70, 110", "15, 20, 35"}};
  for (int d = 0; d < 3; ++d) {
    std::string p = times[d];
    t += p + "_sky_texture = map_sky_" + p + "\n";
    if (m.skySphere) t += p + "_sky_sphere_texture = map_sky_" + p + "\n";
    t += p + "_clouds_shadows_texture = map_clouds\n";
    t += p + "_sky_color = " + colours[d][0] + "\n";
    t += p + "_sun_color = " + colours[d][1] + "\n";
    t += p + "_shadows_color = " + colours[d][2] + "\n";
    t += p + "_sky_plane_texture = map_sky_" + p + "\n";
    t += p + "_sky_plane_color = " + colours[d][0] + "\n";
    t += p + "_sky_plane_opacity = 200\n";
    t += p + "_fog_start = " + (d == 2 ? "0.3" : "0.5") + "\n";
    t += p + "_fog_end = " + (d == 2 ? "0.8" : "1.0") + "\n";
    t += p + "_clouds_speed_scale = 1.5\n";
  }
  t += "[tiles]\natlas_texture = map_tiles\natlas_tiles_in_row = 4\natlas_tiles_in_column = 2\n"
       "sprites_atlas_texture = map_sprites\ngrass_atlas_texture = map_grass\ngrass_mask_texture = map_grassmask\n";
  // The LOD factors: at full render quality a tree is a model within about
  // 4000 units and a sprite beyond, until the far fade; the rocks are always
  // models, and their factor gives them a shadow to the same distance.
  t += "[objects]\ncount = 3\n"
       "object_id = 0\nmodel = map_tree\nwind_waving = 1\nuse_lod = 1\nlod_sprite_index = 0\nlod_dist_factor = 110000\n"
       "bound_radius = 120\nbound_bottom = 0\nbound_top = 600\nradial_collision_detection = 1\nmake_noise = 1\n"
       "object_id = 1\nmodel = map_rock\nuse_lod = 0\ntransparent = 0\nlod_sprite_index = 1\nlod_dist_factor = 110000\n"
       "face_collision_detection = 1\n"
       "additional_rise = " + std::to_string(m.rockRise) + "\nuse_custom_light = 1\ncustom_light_intensity = 180\n"
       "object_id = 2\nmodel = map_crate\nuse_lod = 0\nlod_sprite_index = 1\nlod_dist_factor = 110000\n"
       "bound_radius = 100\nbound_bottom = 0\nbound_top = 200\n";
  t += "[sounds]\ncount = 2\nsound_id = 0\nfile = map_bird\nsound_id = 1\nfile = map_frog\n";
  t += "[ambients]\ncount = 2\nambient_id = 0\nfile = map_wind\nvolume = 0.8\nrandom_sounds_count = 2\n"
       "random_sound_id = 0\nrandom_sound_index = 0\nrandom_sound_volume = 0.7\nrandom_sound_frequency = 20\n"
       "random_sound_daytime_only = 1\nrandom_sound_id = 1\nrandom_sound_index = 1\nrandom_sound_volume = 0.5\n"
       "random_sound_frequency = 35\nambient_id = 1\nfile = map_water\nvolume = 0.6\nrandom_sounds_count = 0\n";
  t += "[water]\ncount = 2\nwater_id = 0\ntile_index = 0\nlevel = 0\nopacity = 0.5\ncolor = 0, 40, 30\n"
       "water_id = 1\ntile_index = 3\nlevel = " + std::to_string(m.waterLevel) +
       "\nopacity = 0.7\ncolor = 40, 80, 120\nnight_color = 10, 20, 40\n";
  t += "[fog]\ncount = 1\nfog_id = 0\naltitude = " + std::to_string(m.fogAltitude) +
       "\npoisonous = " + std::to_string(m.fogPoisonous) + "\n";
  return t;
}

}  // namespace

std::vector<std::string> SampleMapNames(int game) {
  std::vector<std::string> names;
  int areas = game == 1 ? 5 : 7;
  for (int k = 1; k <= areas; ++k) names.push_back("area" + std::to_string(k));
  names.push_back("trophy");
  return names;
}

SampleMap SampleMapParameters(int game, const std::string& name) {
  SampleMap m;
  m.name = name;
  std::vector<std::string> names = SampleMapNames(game);
  m.index = static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
  const int k = m.index + 8 * game;
  m.lakeI = 440;
  m.lakeJ = 560 - 8 * k;
  m.lakeRadius = 22;
  m.waterLevel = 14;
  m.fogBox = {700, 763, 200 + 2 * k, 263 + 2 * k};
  m.fogAltitude = 40;
  m.fogPoisonous = m.index == 2 ? 1 : 0;
  m.rockRise = 2;
  m.yard = {600, 640, 380, 420};
  m.ridge = {620, 640, 380, 420};
  m.yardHeight = 40;
  m.crates = {{605, 390}, {605, 400}, {605, 410}};
  m.markers = {{512, 500}, {512, 512}, {512, 524}};
  m.skySphere = name == "area4";
  if (m.index % 2 == 1 && name != "trophy") m.extraBirthplaces = {{65536.0f + 1024 * k, -66048.0f, 180.0f}};
  m.rst = Rst(m);
  return m;
}

SampleMap MakeSampleMap(int game, const std::string& name) {
  SampleMap m = SampleMapParameters(game, name);
  const int k = m.index + 8 * game;
  for (int d = 0; d < 3; ++d) m.shadows[d].assign(kLayer, 0);
  m.heights.assign(kLayer, 0);
  m.flags.assign(kLayer, 0);
  m.tiles.assign(kLayer, 0);
  m.objects.assign(kLayer, 255);
  m.objectHeights.assign(kLayer, 0);
  m.water.assign(kLayer, 0);
  m.farRotation.assign(kBlockLayer, 0);
  m.farTiles.assign(kBlockLayer, 0);
  m.fog.assign(kBlockLayer, 0);
  m.ambient.assign(kBlockLayer, 0);

  const float phase = 0.7f * static_cast<float>(k);
  // The height and light waves, by row, column and diagonal.
  std::vector<float> waveI(kCells), waveJ(kCells), waveD(2 * kCells);
  for (int i = 0; i < kCells; ++i) waveI[i] = std::sin(i / 53.0f + phase);
  for (int j = 0; j < kCells; ++j) waveJ[j] = std::cos(j / 71.0f);
  for (int d = 0; d < 2 * kCells; ++d) waveD[d] = std::sin(d / 19.0f + phase);
  const int lakeReach = m.lakeRadius + 12;
  for (int i = 0; i < kCells; ++i) {
    const int slope = static_cast<int>(waveI[i] * 30);
    const std::uint8_t light[3] = {static_cast<std::uint8_t>(std::clamp(150 + slope, 0, 255)),
                                   static_cast<std::uint8_t>(std::clamp(225 + slope, 0, 255)),
                                   static_cast<std::uint8_t>(std::clamp(70 + slope / 2, 0, 255))};
    const std::size_t row = std::size_t(i) * kCells;
    for (int d = 0; d < 3; ++d) std::fill_n(m.shadows[d].begin() + static_cast<std::ptrdiff_t>(row), kCells, light[d]);
    for (int j = 0; j < kCells; ++j) {
      const std::size_t c = row + j;
      float h = 40 + 14 * waveI[i] * waveJ[j] + 6 * waveD[i + j];
      const int di = i - m.lakeI, dj = j - m.lakeJ;
      bool lake = false;
      float r = 1e9f;
      if (std::abs(di) <= lakeReach && std::abs(dj) <= lakeReach) {
        r = std::sqrt(static_cast<float>(di * di + dj * dj));
        lake = r < m.lakeRadius;
        if (r < lakeReach) h = std::min(h, 6 + (std::max(0.0f, r - 4) / (m.lakeRadius + 8)) * 30);
      }
      // The ridge rises and falls by 8 height units a cell.
      if (m.yard.Has(i, j)) h = m.ridge.Has(i, j) ? m.yardHeight + 8 * (10 - std::abs(i - 630)) : m.yardHeight;
      const std::uint8_t height = static_cast<std::uint8_t>(std::clamp(h, 1.0f, 250.0f));
      m.heights[c] = height;
      m.tiles[c] = static_cast<std::uint8_t>((i / 64 + j / 64) % 8);
      std::uint8_t f = static_cast<std::uint8_t>((i + j) % 4 | (((i / 16) % 4) << 2) | ((i + j) % 2 ? 0x10 : 0));
      if (lake) f |= 0x80;
      m.flags[c] = f;
      if (lake && i % 2 == 0 && j % 2 == 0) m.water[c] = 1;
      // Objects on a sparse grid: trees and rocks, none in or by the lake,
      // in the fog or in the open places.
      if (i % 12 == 6 && j % 12 == 6 && r > m.lakeRadius + 2 && !m.fogBox.Has(i, j) && !Open(i, j) &&
          !m.yard.Has(i, j)) {
        int n = (i / 12 + j / 12) % 7;
        if (n < 2) {
          m.objects[c] = static_cast<std::uint8_t>(n);
          m.objectHeights[c] = height;
        }
      }
    }
  }
  // One cell that names a type the description does not have.
  m.objects[std::size_t(900) * kCells + 900] = 7;
  m.objectHeights[std::size_t(900) * kCells + 900] = 3;
  for (const auto& [i, j] : m.markers) m.objects[std::size_t(i) * kCells + j] = 254;
  for (const auto& [i, j] : m.crates) {
    m.objects[std::size_t(i) * kCells + j] = 2;
    m.objectHeights[std::size_t(i) * kCells + j] = static_cast<std::uint8_t>(m.yardHeight);
  }

  for (int a = 0; a < kBlocks; ++a) {
    for (int b = 0; b < kBlocks; ++b) {
      std::size_t e = std::size_t(a) * kBlocks + b;
      m.farTiles[e] = static_cast<std::uint8_t>((a / 32 + b / 32) % 8);
      m.farRotation[e] = static_cast<std::uint8_t>((a + b) % 4);
      if (m.fogBox.Has(2 * a, 2 * b)) m.fog[e] = 1;
      m.ambient[e] = a < kBlocks / 2 ? 0 : 1;
    }
  }
  return m;
}

namespace {

// Appends the run-length block of a layer: its length, then (value, run)
// pairs of runs of at most 255.
void AppendRunLength(Bytes& out, const Bytes& layer) {
  std::size_t at = out.size();
  out.resize(at + 4);
  const std::uint8_t* p = layer.data();
  const std::uint8_t* end = p + layer.size();
  while (p < end) {
    std::uint8_t v = *p;
    const std::uint8_t* q = p + 1;
    while (q < end && *q == v && q - p < 255) ++q;
    out.push_back(v);
    out.push_back(static_cast<std::uint8_t>(q - p));
    p = q;
  }
  std::uint32_t length = static_cast<std::uint32_t>(out.size() - at - 4);
  for (int k = 0; k < 4; ++k) out[at + k] = static_cast<std::uint8_t>(length >> (8 * k));
}

}  // namespace

Bytes MapLayerFile(const SampleMap& m) {
  Bytes blocks;
  blocks.reserve(4 * 1024 * 1024);
  for (const Bytes* rle : {&m.tiles, &m.farTiles, &m.objects, &m.objectHeights, &m.water, &m.fog, &m.ambient})
    AppendRunLength(blocks, *rle);
  Bytes file;
  file.reserve(kLayer * 5 + kBlockLayer + blocks.size());
  for (const Bytes* raw : {&m.heights, &m.shadows[0], &m.shadows[1], &m.shadows[2], &m.flags, &m.farRotation})
    file.insert(file.end(), raw->begin(), raw->end());
  file.insert(file.end(), blocks.begin(), blocks.end());
  return file;
}

void AddMaps(Pack& pack) {
  for (const std::string& name : SampleMapNames(pack.game)) {
    pack.Add("areas/" + name + ".man", MapLayerFile(MakeSampleMap(pack.game, name)));
    pack.Add("areas/" + name + ".rst", SampleMapParameters(pack.game, name).rst);

    // The area's map picture: the hunt's map draws it at twice its size
    // over its square of 256 units, so it is 128 units (256 pixels) on a side.
    const char* times[3] = {"dawn", "day", "night"};
    for (int d = 0; d < 3; ++d) {
      pack.Add("areas/" + name + "_" + times[d] + "_map.tga", MapTga(256, 256, 24, [d](int x, int y) {
                 return (static_cast<std::uint32_t>(40 + 60 * d + x / 2) << 24) |
                        (static_cast<std::uint32_t>(120 + y * 3 / 8) << 16) | (80u << 8) | 255u;
               }));
    }
    if (name == "area1")
      pack.Add("areas/area1_day_shadowmap.tga", MapTga(16, 16, 24, [](int x, int) { return (0xC0u + x) * 0x01010100u + 255; }));
    pack.Add("areas/" + name + "_shadowmap.tga", MapTga(16, 16, 24, [](int, int y) { return (0xA0u + y) * 0x01010100u + 255; }));
  }

  pack.Add("textures/map_tiles.tga", MapTga(512, 256, 24, [](int x, int y) {
             int t = (x / 128) + 4 * (y / 128);
             return (static_cast<std::uint32_t>(60 + 20 * t) << 24) | (static_cast<std::uint32_t>(140 - 8 * t + (x & 15)) << 16) |
                    (static_cast<std::uint32_t>(50 + (y & 31)) << 8) | 255u;
           }));
  pack.Add("textures/map_sprites.tga", MapTga(256, 256, 32, [](int x, int y) {
             bool inside = std::abs((x % 128) - 64) < 40 && (y % 128) > 10;
             return inside ? 0x305020FFu : 0u;
           }));
  // Blades stand on the cell's first rows (the foot of a grass quad) and
  // reach a third to a half of it, fading towards their tips: with the
  // mask's values below, a tuft is 40 to 110 units tall, under the knee of
  // a hunter whose eyes are 256 above the ground, so a creature on open
  // ground stands above the grass.
  pack.Add("textures/map_grass.tga", MapTga(256, 128, 32, [](int x, int y) {
             const int tip = 40 + (x / 16) * 23 % 32;
             if (x % 16 >= 3 || y >= tip) return 0u;
             return 0x40A030u << 8 | static_cast<std::uint32_t>(255 - 191 * y / tip);
           }));
  // Grass grows in patches, on a third of the mask, as in a meadow: the
  // ground shows between them (and a software renderer does not spend a
  // hunt frame on blades that cover the whole view). The values, 64 to
  // 159, keep the tufts narrow and low (a grass quad's width and height
  // grow with them).
  pack.Add("textures/map_grassmask.tga", MapTga(64, 64, 8, [](int x, int y) {
             if ((x / 8 + y / 8) % 3 != 0) return 0u;
             return static_cast<std::uint32_t>(64 + (x * 4 + y * 2) % 96) << 24;
           }));
  pack.Add("textures/map_detail.tga", MapTga(32, 32, 24, [](int x, int y) { return ((x ^ y) & 1) ? 0x909090FFu : 0x707070FFu; }));
  pack.Add("textures/map_clouds.tga", MapTga(128, 128, 24, [](int x, int y) {
             std::uint32_t v = static_cast<std::uint32_t>(160 + 95 * std::sin(x / 9.0) * std::cos(y / 13.0));
             return v * 0x01010100u + 255;
           }));
  Bytes clouds(128 * 128);
  for (int x = 0; x < 128; ++x)
    for (int y = 0; y < 128; ++y) clouds[std::size_t(x) * 128 + y] = static_cast<std::uint8_t>(160 + 95 * std::sin(x / 9.0) * std::cos(y / 13.0));
  pack.Add("textures/map_clouds.raw", std::move(clouds));
  const char* times[3] = {"dawn", "day", "night"};
  for (int d = 0; d < 3; ++d)
    pack.Add(std::string("textures/map_sky_") + times[d] + ".tga",
             MapTga(64, 32, 24, [d](int, int y) { return (static_cast<std::uint32_t>(90 - 30 * d + y) * 0x01010000u) | 0xE0FFu; }));
  pack.Add("textures/map_objects.tga", MapTga(32, 32, 24, [](int x, int) { return x < 16 ? 0x306020FFu : 0x707070FFu; }));
  // A tree: a trunk under a crown that is wider than it, so the crown's
  // shadow lies on open ground around the trunk.
  pack.Add("models/map_tree.3dn", Model3dn({{false, 14, 0, 130}, {true, 100, 100, 300}}, "map_objects"));
  pack.Add("models/map_rock.3dn", Model3dn({{false, 50, 0, 60}}, "map_objects"));
  pack.Add("models/map_crate.3dn", Model3dn({{false, 100, 0, 200}}, "map_objects"));

  pack.Add("sounds/map_bird.wav", Tone(30, 4410, false));
  pack.Add("sounds/map_frog.wav", Tone(90, 4410, false));
  pack.Add("sounds/map_wind.wav", Tone(8, 11025, true));
  pack.Add("sounds/map_water.wav", Tone(7, 11025, true));
  pack.Add("sounds/a_underw.wav", Tone(200, 11025, false));
}

}  // namespace samplepack
