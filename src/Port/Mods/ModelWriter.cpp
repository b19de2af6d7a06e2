/*
 * Turns a model in memory into the bytes of a model file, low byte first. Every check comes before
 * the first change to out, so a refused model leaves the caller's buffer as it was. Then the
 * header, the optional block, the vertices and the faces are appended in that order.
 */
#include "Port/Mods/ModelWriter.h"

#include <cstring>

namespace Port {
namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutF32(std::vector<std::uint8_t>& out, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  PutU32(out, bits);
}
void PutZeros(std::vector<std::uint8_t>& out, std::size_t count) { out.insert(out.end(), count, 0); }

}  // namespace

bool WriteModelFile(const ModelFileData& model, std::vector<std::uint8_t>& out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (model.texture.size() > kModelFileMaxTextureName || model.texture.find('\0') != std::string::npos)
    return fail("texture name \"" + model.texture + "\" is longer than 27 characters");
  if (model.faces.size() > kModelFileMaxFaces)
    return fail(std::to_string(model.faces.size()) + " faces, at most 21845");
  for (std::size_t n = 0; n < model.faces.size(); ++n) {
    for (std::uint32_t corner : model.faces[n].corners) {
      if (corner >= model.vertices.size())
        return fail("face " + std::to_string(n) + " uses vertex " + std::to_string(corner) + " of " +
                    std::to_string(model.vertices.size()));
    }
  }
  out.clear();
  // The largest header is 48 bytes plus the optional 32. A vertex takes 16; a face takes 12 for
  // corners, 12 for texCoords, 4 for flags and 24 zeros, so 52.
  out.reserve(80 + 16 * model.vertices.size() + 52 * model.faces.size());
  PutU32(out, static_cast<std::uint32_t>(model.vertices.size()));
  PutU32(out, static_cast<std::uint32_t>(model.faces.size()));
  PutZeros(out, 4);
  char name[32] = {};
  // At most 27 of the 32 bytes are filled, so the field still ends in zeros.
  std::memcpy(name, model.texture.data(), model.texture.size());
  out.insert(out.end(), name, name + sizeof name);
  PutU32(out, model.extraBlock ? 1 : 0);
  if (model.extraBlock) PutZeros(out, 32);
  for (const ModelFileVertex& v : model.vertices) {
    PutF32(out, v.x);
    PutF32(out, v.y);
    PutF32(out, v.z);
    PutZeros(out, 4);
  }
  for (const ModelFileFace& face : model.faces) {
    for (std::uint32_t corner : face.corners) PutU32(out, corner);
    for (std::int16_t st : face.texCoords) {
      // Going through the unsigned type keeps the bit pattern of a negative value: -2 is 0xFFFE,
      // written FE, FF.
      out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(st) & 0xFF));
      out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(st) >> 8));
    }
    PutU32(out, face.flags);
    PutZeros(out, 24);
  }
  return true;
}

}  // namespace Port
