// The models: the compass, the muzzle flash, the sky sphere and a few map
// objects, as ".3dn" files with the textures they name. Faces wind
// counter-clockwise seen from their front, in the file's own handedness.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Port/Mods/ModelWriter.h"
#include "SamplePack.h"

namespace samplepack {
namespace {

using Port::ModelFileData;
using Port::ModelFileFace;

std::uint32_t AddVertex(ModelFileData& m, float x, float y, float z) {
  m.vertices.push_back({x, y, z});
  return static_cast<std::uint32_t>(m.vertices.size() - 1);
}

void AddFace(ModelFileData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, const std::int16_t st[6],
             std::uint32_t flags = 0) {
  ModelFileFace f;
  f.corners[0] = a;
  f.corners[1] = b;
  f.corners[2] = c;
  for (int i = 0; i < 6; ++i) f.texCoords[i] = st[i];
  f.flags = flags;
  m.faces.push_back(f);
}

// A quad a, b, c, d (counter-clockwise from the front) as two faces, the
// texture's whole area over it.
void AddQuad(ModelFileData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
             std::uint32_t flags = 0) {
  const std::int16_t first[6] = {0, 255, 255, 255, 255, 0};
  const std::int16_t second[6] = {0, 255, 255, 0, 0, 0};
  AddFace(m, a, b, c, first, flags);
  AddFace(m, a, c, d, second, flags);
}

// An axis-aligned box from (x0, y0, z0) to (x1, y1, z1), faces outward.
void AddBox(ModelFileData& m, float x0, float y0, float z0, float x1, float y1, float z1) {
  std::uint32_t v[8];
  for (int i = 0; i < 8; ++i) v[i] = AddVertex(m, i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0);
  AddQuad(m, v[4], v[5], v[7], v[6]);  // +z
  AddQuad(m, v[1], v[0], v[2], v[3]);  // -z
  AddQuad(m, v[5], v[1], v[3], v[7]);  // +x
  AddQuad(m, v[0], v[4], v[6], v[2]);  // -x
  AddQuad(m, v[6], v[7], v[3], v[2]);  // +y
  AddQuad(m, v[0], v[1], v[5], v[4]);  // -y
}

Bytes ModelBytes(const ModelFileData& m) {
  Bytes out;
  std::string error;
  Port::WriteModelFile(m, out, &error);  // the shapes here are always valid
  return out;
}

// A 32-bit TGA, rows bottom first; pixel(x, y) gives 0xRRGGBBAA, y = 0 the top row.
Bytes Tga32(int width, int height, const std::function<std::uint32_t(int, int)>& pixel) {
  Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  auto put16 = [&](int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  put16(width);
  put16(height);
  out.push_back(32);
  out.push_back(8);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t c = pixel(x, y);
      out.push_back(static_cast<std::uint8_t>(c >> 8));
      out.push_back(static_cast<std::uint8_t>(c >> 16));
      out.push_back(static_cast<std::uint8_t>(c >> 24));
      out.push_back(static_cast<std::uint8_t>(c));
    }
  }
  return out;
}

ModelFileData Compass() {
  // A flat dial of 16 segments around the origin in the x-z plane, facing up.
  ModelFileData m;
  m.texture = "compas";
  const std::uint32_t centre = AddVertex(m, 0, 0, 0);
  const int segments = 16;
  for (int i = 0; i < segments; ++i) {
    float a = 6.2831853f * static_cast<float>(i) / segments;
    AddVertex(m, 8 * std::cos(a), 0, 8 * std::sin(a));
  }
  for (int i = 0; i < segments; ++i) {
    std::uint32_t a = 1 + static_cast<std::uint32_t>(i);
    std::uint32_t b = 1 + static_cast<std::uint32_t>((i + 1) % segments);
    const float pa = 6.2831853f * static_cast<float>(i) / segments;
    const float pb = 6.2831853f * static_cast<float>(i + 1) / segments;
    const std::int16_t st[6] = {128,
                                128,
                                static_cast<std::int16_t>(128 + 127 * std::cos(pb)),
                                static_cast<std::int16_t>(128 + 127 * std::sin(pb)),
                                static_cast<std::int16_t>(128 + 127 * std::cos(pa)),
                                static_cast<std::int16_t>(128 + 127 * std::sin(pa))};
    AddFace(m, centre, b, a, st);
  }
  return m;
}

ModelFileData MuzzleFlash() {
  // Two crossed two-sided quads along -z, never hit by shots.
  ModelFileData m;
  m.texture = "muzzle_flash";
  m.extraBlock = true;
  std::uint32_t a = AddVertex(m, -6, 0, 0), b = AddVertex(m, 6, 0, 0);
  std::uint32_t c = AddVertex(m, 6, 0, -24), d = AddVertex(m, -6, 0, -24);
  AddQuad(m, a, b, c, d, 1 | 4 | 8);
  std::uint32_t e = AddVertex(m, 0, -6, 0), f = AddVertex(m, 0, 6, 0);
  std::uint32_t g = AddVertex(m, 0, 6, -24), h = AddVertex(m, 0, -6, -24);
  AddQuad(m, e, f, g, h, 1 | 4 | 8);
  return m;
}

ModelFileData SkySphere() {
  // A sphere seen from inside, 12 rings of 24 segments; the sky drawing
  // binds the map's sky texture, so the file names none.
  ModelFileData m;
  const int rings = 12, segments = 24;
  const float radius = 4096;
  for (int r = 0; r <= rings; ++r) {
    float polar = 3.14159265f * static_cast<float>(r) / rings;
    for (int s = 0; s <= segments; ++s) {
      float az = 6.2831853f * static_cast<float>(s) / segments;
      AddVertex(m, radius * std::sin(polar) * std::cos(az), radius * std::cos(polar),
                radius * std::sin(polar) * std::sin(az));
    }
  }
  auto at = [&](int r, int s) { return static_cast<std::uint32_t>(r * (segments + 1) + s); };
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      auto st = [&](int rr, int ss) {
        return std::pair<std::int16_t, std::int16_t>(static_cast<std::int16_t>(255 * ss / segments),
                                                     static_cast<std::int16_t>(255 * rr / rings));
      };
      auto [s0, t0] = st(r, s);
      auto [s1, t1] = st(r + 1, s);
      auto [s2, t2] = st(r + 1, s + 1);
      auto [s3, t3] = st(r, s + 1);
      const std::int16_t first[6] = {s0, t0, s1, t1, s2, t2};
      const std::int16_t second[6] = {s0, t0, s2, t2, s3, t3};
      AddFace(m, at(r, s), at(r + 1, s), at(r + 1, s + 1), first);
      AddFace(m, at(r, s), at(r + 1, s + 1), at(r, s + 1), second);
    }
  }
  return m;
}

ModelFileData Crate() {
  ModelFileData m;
  m.texture = "crate";
  AddBox(m, -32, 0, -32, 32, 64, 32);
  return m;
}

ModelFileData Rock() {
  // A low box with its top pulled in: eight vertices, twelve faces.
  ModelFileData m;
  m.texture = "rock";
  AddBox(m, -48, 0, -40, 48, 40, 40);
  for (auto& v : m.vertices) {
    if (v.y > 0) {
      v.x *= 0.6f;
      v.z *= 0.7f;
    }
  }
  return m;
}

ModelFileData Tree() {
  // A trunk box and two crossed two-sided leaf quads that sway in the wind.
  ModelFileData m;
  m.texture = "tree";
  AddBox(m, -8, 0, -8, 8, 160, 8);
  std::uint32_t a = AddVertex(m, -96, 96, 0), b = AddVertex(m, 96, 96, 0);
  std::uint32_t c = AddVertex(m, 96, 320, 0), d = AddVertex(m, -96, 320, 0);
  AddQuad(m, a, b, c, d, 1);
  std::uint32_t e = AddVertex(m, 0, 96, -96), f = AddVertex(m, 0, 96, 96);
  std::uint32_t g = AddVertex(m, 0, 320, 96), h = AddVertex(m, 0, 320, -96);
  AddQuad(m, e, f, g, h, 1);
  return m;
}

// The revolver's flash: four key frames at 20 per second in which the
// flash stretches from half to its full length and shrinks back a little.
Bytes MuzzleFlashFrames() {
  const ModelFileData m = MuzzleFlash();
  constexpr float kLength[4] = {0.5f, 1.0f, 0.85f, 0.6f};
  std::vector<std::int16_t> frames;
  for (float k : kLength) {
    for (const auto& v : m.vertices) {
      frames.push_back(static_cast<std::int16_t>(std::lround(v.x * 8)));
      frames.push_back(static_cast<std::int16_t>(std::lround(v.y * 8)));
      frames.push_back(static_cast<std::int16_t>(std::lround(v.z * k * 8)));
    }
  }
  return AnimationBytes(20, 4, static_cast<std::int32_t>(m.vertices.size()), frames);
}

}  // namespace

void AddModels(Pack& pack) {
  pack.Add("models/compas.3dn", ModelBytes(Compass()));
  pack.Add("models/muzzle_flash.3dn", ModelBytes(MuzzleFlash()));
  pack.Add("characters/muzzle_flash_fire.ani", MuzzleFlashFrames());
  pack.Add("models/sky_sphere.3dn", ModelBytes(SkySphere()));
  pack.Add("models/crate.3dn", ModelBytes(Crate()));
  pack.Add("models/rock.3dn", ModelBytes(Rock()));
  pack.Add("models/tree.3dn", ModelBytes(Tree()));

  pack.Add("textures/compas.tga", Tga32(32, 32, [](int x, int y) {
             int dx = x * 2 - 31, dy = y * 2 - 31;
             bool needle = dx > -4 && dx < 4 && dy < 0;
             return needle ? 0xC02020FFu : (dx * dx + dy * dy < 961 ? 0xE8E0C8FFu : 0x00000000u);
           }));
  pack.Add("textures/muzzle_flash.tga", Tga32(16, 32, [](int x, int y) {
             int dx = x * 2 - 15;
             unsigned a = static_cast<unsigned>(dx * dx < 225 - y * 7 ? 255 : 0);
             return 0xFFD060u << 8 | a;
           }));
  pack.Add("textures/crate.tga", Tga32(16, 16, [](int x, int y) {
             bool edge = x < 2 || y < 2 || x > 13 || y > 13 || x == y;
             return edge ? 0x5A3A1CFFu : 0x9C7040FFu;
           }));
  pack.Add("textures/rock.tga", Tga32(16, 16, [](int x, int y) {
             unsigned v = static_cast<unsigned>(100 + ((x * 5 + y * 11) % 23) * 3);
             return v << 24 | v << 16 | v << 8 | 0xFFu;
           }));
  pack.Add("textures/tree.tga", Tga32(32, 32, [](int x, int y) {
             bool leaf = ((x / 4 + y / 4) % 3) != 0;
             return leaf ? 0x2E7A2EFFu : 0x00000000u;
           }));
}

}  // namespace samplepack
