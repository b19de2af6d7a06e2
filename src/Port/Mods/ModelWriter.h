#pragma once
// Writes the game's ".3dn" model files: the sample package's models and,
// later, the models made from a mod's glTF files.

#include <cstdint>
#include <string>
#include <vector>

namespace Port {

struct ModelFileVertex {
  float x = 0, y = 0, z = 0;  // the file's own units and handedness (x is mirrored on load)
};

struct ModelFileFace {
  std::uint32_t corners[3] = {};
  std::int16_t texCoords[6] = {};  // s0, t0, s1, t1, s2, t2; 255 is one texture width or height
  std::uint32_t flags = 0;         // 1 two-sided, 4 and 8 not hit, 16 kill
};

struct ModelFileData {
  std::string texture;      // the texture's base name without ".tga"; empty for none
  bool extraBlock = false;  // write the 32-byte block after the header
  std::vector<ModelFileVertex> vertices;
  std::vector<ModelFileFace> faces;
};

constexpr std::size_t kModelFileMaxFaces = 21845;
constexpr std::size_t kModelFileMaxTextureName = 27;

// The file's bytes in out. False, with the reason in error, for what the
// game's reader refuses: a texture name of more than 27 characters, more
// than 21845 faces, or a corner past the vertices.
bool WriteModelFile(const ModelFileData& model, std::vector<std::uint8_t>& out, std::string* error);

}  // namespace Port
