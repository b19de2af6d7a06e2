// The model's one texture: the image of the first textured material in
// scene order (or a small square of the first material's colour), brought
// to power-of-two sides the game's renderer takes, and written as the
// 32-bit top-down TGA that the texture manager reads like its own files.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Port/Mods/GltfDocument.h"
#include "Port/Mods/Image.h"

namespace Port {
namespace {

constexpr std::int32_t kMaxTextureSide = 2048;
constexpr std::int32_t kPlainColourSide = 4;
constexpr std::size_t kTgaHeaderBytes = 18;

bool Fail(GltfDocument& document, std::string phrase) {
  document.error = std::move(phrase);
  return false;
}

bool IsTextureSide(std::int32_t side) { return side >= 1 && side <= kMaxTextureSide && (side & (side - 1)) == 0; }

// A colour factor's channel as a byte; a value that is no number counts as 0.
std::uint8_t FactorByte(float value) {
  if (value >= 1.0f) return 255;
  if (!(value > 0.0f)) return 0;
  const float scaled = value * 255.0f + 0.5f;
  return static_cast<std::uint8_t>(std::min(static_cast<std::int32_t>(scaled), 255));
}

// Which materials the scene draws with: the first of them (its colour
// stands in when there is no texture), the first with an image, and how
// many different images they name.
struct TextureChoice {
  const GltfMaterial* colour = nullptr;
  const GltfMaterial* textured = nullptr;
  std::size_t images = 0;
};

TextureChoice ChooseTexture(const GltfDocument& document) {
  TextureChoice choice;
  std::set<std::int32_t> seen;
  for (const std::int32_t n : document.sceneNodes) {
    if (n < 0 || static_cast<std::size_t>(n) >= document.nodes.size()) continue;
    const std::int32_t m = document.nodes[static_cast<std::size_t>(n)].mesh;
    if (m < 0 || static_cast<std::size_t>(m) >= document.meshes.size()) continue;
    for (const GltfPrimitive& primitive : document.meshes[static_cast<std::size_t>(m)].primitives) {
      const std::int32_t k = primitive.material;
      if (k < 0 || static_cast<std::size_t>(k) >= document.materials.size()) continue;
      const GltfMaterial& material = document.materials[static_cast<std::size_t>(k)];
      if (!choice.colour) choice.colour = &material;
      if (material.image >= 0 && seen.insert(material.image).second && !choice.textured)
        choice.textured = &material;
    }
  }
  choice.images = seen.size();
  return choice;
}

// The bytes of image `index` of "images": its buffer view's, or its uri's.
bool ReadImageBytes(GltfDocument& document, std::int32_t index, std::vector<std::uint8_t>& bytes) {
  const rapidjson::Value* images = JsonMember(document.json, "images");
  if (!images || !images->IsArray() || static_cast<std::uint32_t>(index) >= images->Size())
    return Fail(document, "a texture whose image is missing");
  const rapidjson::Value& image = (*images)[static_cast<rapidjson::SizeType>(index)];

  // A view that is a number but no index of a view (2.5, 1e12) names no view.
  const rapidjson::Value* view = JsonMember(image, "bufferView");
  if (view && view->IsNumber() && view->GetDouble() >= 0.0) {
    std::uint64_t length = 0;
    const std::uint8_t* data = ResolveBufferView(document, JsonInt(image, "bufferView", -1), 0, length);
    if (!data) return Fail(document, "its image reads past its buffer");
    bytes.assign(data, data + length);
    return true;
  }
  return ReadGltfUri(document, JsonString(image, "uri"), bytes, "image");
}

// The sampling position along one side: the two source pixels and the
// weight of the second.
struct SamplePair {
  std::int32_t first = 0;
  std::int32_t second = 0;
  float weight = 0.0f;
};

SamplePair SampleAlong(std::int32_t to, std::int32_t oldSide, std::int32_t newSide) {
  const float position =
      (static_cast<float>(to) + 0.5f) * static_cast<float>(oldSide) / static_cast<float>(newSide) - 0.5f;
  // position lies in -0.5 .. oldSide - 0.5, so its floor fits.
  const std::int32_t i = std::min(static_cast<std::int32_t>(std::floor(position)), oldSide - 1);
  SamplePair pair;
  if (i > 0) {
    pair.first = i;
    pair.second = std::min(i + 1, oldSide - 1);
    pair.weight = position - static_cast<float>(i);
  } else {
    pair.first = 0;
    pair.second = std::min(1, oldSide - 1);
    pair.weight = position;
  }
  pair.weight = std::clamp(pair.weight, 0.0f, 1.0f);
  return pair;
}

// Bilinear resampling to width × height, in single precision.
void Resize(Image& image, std::int32_t width, std::int32_t height) {
  std::vector<SamplePair> columns(static_cast<std::size_t>(width));
  for (std::int32_t x = 0; x < width; ++x) columns[static_cast<std::size_t>(x)] = SampleAlong(x, image.width, width);

  const std::size_t oldRow = static_cast<std::size_t>(image.width) * 4;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  std::uint8_t* out = pixels.data();
  for (std::int32_t y = 0; y < height; ++y) {
    const SamplePair row = SampleAlong(y, image.height, height);
    const std::uint8_t* upper = image.pixels.data() + static_cast<std::size_t>(row.first) * oldRow;
    const std::uint8_t* lower = image.pixels.data() + static_cast<std::size_t>(row.second) * oldRow;
    for (const SamplePair& column : columns) {
      const std::size_t left = static_cast<std::size_t>(column.first) * 4;
      const std::size_t right = static_cast<std::size_t>(column.second) * 4;
      for (std::size_t c = 0; c < 4; ++c) {
        // Each product in a statement of its own: contraction works within
        // one expression, so no build fuses it with the sum after it.
        const float p00 = upper[left + c], p10 = upper[right + c];
        const float p01 = lower[left + c], p11 = lower[right + c];
        const float topStep = (p10 - p00) * column.weight;
        const float top = p00 + topStep;
        const float bottomStep = (p11 - p01) * column.weight;
        const float bottom = p01 + bottomStep;
        const float downStep = (bottom - top) * row.weight;
        const float value = downStep + top + 0.5f;
        *out++ = static_cast<std::uint8_t>(std::clamp(static_cast<std::int32_t>(value), 0, 255));
      }
    }
  }
  image.pixels = std::move(pixels);
  image.width = width;
  image.height = height;
}

void PutLittle16(std::uint8_t* at, std::int32_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// The uncompressed 32-bit TGA, top row first, pixels as B, G, R, A.
std::vector<std::uint8_t> TgaBytes(const Image& image) {
  const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  std::vector<std::uint8_t> file(kTgaHeaderBytes + count * 4, 0);
  file[2] = 2;  // uncompressed true colour
  PutLittle16(&file[12], image.width);
  PutLittle16(&file[14], image.height);
  file[16] = 32;
  file[17] = 0x28;  // 8 alpha bits, the first row is the top row
  const std::uint8_t* in = image.pixels.data();
  std::uint8_t* out = file.data() + kTgaHeaderBytes;
  for (std::size_t i = 0; i < count; ++i, in += 4, out += 4) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    out[3] = in[3];
  }
  return file;
}

bool ReadGltfTextureUnguarded(GltfDocument& document, std::vector<std::uint8_t>& texture, std::string& note) {
  const TextureChoice choice = ChooseTexture(document);
  std::string remarks;
  Image image;
  if (choice.textured) {
    std::vector<std::uint8_t> bytes;
    if (!ReadImageBytes(document, choice.textured->image, bytes)) return false;
    std::string reason;
    if (!ReadImage(bytes, image, reason))
      return Fail(document, "its texture cannot be read (" + reason +
                                "; PNG is read: in Blender's glTF export choose Images: PNG)");
    if (choice.images > 1)
      remarks += "; " + std::to_string(choice.images) + " textures, only the first is used (one texture per model)";
  } else {
    std::uint8_t colour[4] = {255, 255, 255, 255};
    if (choice.colour)
      for (std::size_t c = 0; c < 4; ++c) colour[c] = FactorByte(choice.colour->factor[c]);
    image.width = kPlainColourSide;
    image.height = kPlainColourSide;
    image.pixels.resize(static_cast<std::size_t>(kPlainColourSide * kPlainColourSide) * 4);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = colour[i % 4];
  }

  if (!IsTextureSide(image.width) || !IsTextureSide(image.height)) {
    const std::int32_t width = NearestPowerOfTwo(image.width), height = NearestPowerOfTwo(image.height);
    remarks += "; texture " + std::to_string(image.width) + "x" + std::to_string(image.height) + " resized to " +
               std::to_string(width) + "x" + std::to_string(height) + " (powers of two)";
    Resize(image, width, height);
  }

  texture = TgaBytes(image);
  note = "texture " + std::to_string(image.width) + "x" + std::to_string(image.height) + remarks;
  return true;
}

}  // namespace

std::int32_t NearestPowerOfTwo(std::int32_t side) {
  if (side <= 1) return 1;
  std::int64_t lo = 1;
  while (lo * 2 <= side) lo *= 2;
  const std::int64_t hi = lo * 2;
  const std::int64_t nearest = hi - side >= side - lo ? lo : hi;
  return static_cast<std::int32_t>(std::min<std::int64_t>(nearest, kMaxTextureSide));
}

bool ReadGltfTexture(GltfDocument& document, std::vector<std::uint8_t>& texture, std::string& note) {
  return GltfWithinMemory(document, [&] { return ReadGltfTextureUnguarded(document, texture, note); });
}

}  // namespace Port
