// The model's texture: which image the scene's materials choose, the plain
// colour without one, the resampling to power-of-two sides, the TGA the
// game's texture manager reads back, and the phrases of a missing or
// unreadable image.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Core/TextureFile.h"
#include "Port/Mods/GltfDocument.h"
#include "Port/Mods/Image.h"
#include "SamplePack.h"

namespace {

using samplepack::Bytes;
using Pixels = std::vector<std::uint32_t>;  // 0xRRGGBBAA, rows from the top

// A reason goes between the two phrases. The first opens the parenthesis and the second closes it,
// so they have to be used together.
constexpr const char* kTextureUnreadable = "its texture cannot be read (";
constexpr const char* kTextureAdvice = "; PNG is read: in Blender's glTF export choose Images: PNG)";

// An 8-bit RGBA PNG of the pixels.
Bytes TexturePng(int width, int height, const Pixels& rgba) {
  // Each pixel is split from its high byte down: 0x11223344 becomes the samples 0x11, 0x22, 0x33,
  // 0x44 for red, green, blue and alpha.
  samplepack::PngSpec spec;
  spec.width = width;
  spec.height = height;
  for (const std::uint32_t c : rgba)
    for (const int shift : {24, 16, 8, 0}) spec.samples.push_back(static_cast<std::uint16_t>((c >> shift) & 0xFF));
  return samplepack::PngFile(spec);
}

// A run-length TGA of one colour, a few bytes even for a large image.
Bytes TextureUniformTga(int width, int height, std::uint32_t rgba) {
  samplepack::TgaSpec spec;
  spec.width = width;
  spec.height = height;
  // Type 10 is run-length coded true colour in the TGA format.
  spec.imageType = 10;
  spec.rawPixelData = true;
  // TGA stores blue first. The casts keep the low byte of each shift, so 0x4080C0E0 gives C0, 80,
  // 40, E0.
  const std::uint8_t bgra[4] = {static_cast<std::uint8_t>(rgba >> 8), static_cast<std::uint8_t>(rgba >> 16),
                                static_cast<std::uint8_t>(rgba >> 24), static_cast<std::uint8_t>(rgba)};
  // One packet covers up to 128 pixels, and its first byte is 0x80 plus the count less one. 1000 x
  // 600 pixels make 4687 full packets and one of 64, which starts with 0xBF. Runs pass over row
  // ends, as the picture is one colour throughout. The product is taken in 64 bits.
  for (std::int64_t left = std::int64_t{width} * height; left > 0; left -= 128) {
    spec.pixelData.push_back(static_cast<std::uint8_t>(0x80 | ((left < 128 ? left : 128) - 1)));
    spec.pixelData.insert(spec.pixelData.end(), bgra, bgra + 4);
  }
  return samplepack::TgaFile(spec);
}

// "images" of data: URIs.
std::string TextureImages(const std::vector<Bytes>& images) {
  std::string list;
  for (const Bytes& image : images)
    list += (list.empty() ? "" : ", ") + std::string("{\"uri\": \"") + samplepack::GltfDataUri(image) + "\"}";
  // The comma in front lets the result follow the asset member directly in TextureDocument.
  return ", \"images\": [" + list + "]";
}

// A material with an image and the default colour factor.
Port::GltfMaterial TextureMaterial(std::int32_t image) {
  Port::GltfMaterial material;
  material.image = image;
  return material;
}

// A material with a colour factor that names no image.
Port::GltfMaterial TextureColour(float r, float g, float b, float a) {
  Port::GltfMaterial material;
  const float factor[4] = {r, g, b, a};
  for (int c = 0; c < 4; ++c) material.factor[c] = factor[c];
  return material;
}

// What the scene steps leave: one node a mesh index, the scene list, the
// meshes as their primitives' material indices, and the materials.
struct TextureScene {
  // The defaults form one chain: the scene lists node 0, which uses mesh 0, whose one primitive
  // uses material 0, which has image 0. A test that passes {} therefore gets image 0 as its
  // texture.
  std::vector<std::int32_t> nodeMeshes = {0};
  std::vector<std::int32_t> sceneNodes = {0};
  std::vector<std::vector<std::int32_t>> meshes = {{0}};
  std::vector<Port::GltfMaterial> materials = {TextureMaterial(0)};
};

// The document of a scene, its JSON members after "asset" and its buffers.
void TextureDocument(Port::GltfDocument& document, const TextureScene& scene, const std::string& members,
                     std::vector<Bytes> buffers = {}) {
  // The scene is written straight into the document and does not pass through the JSON readers, so
  // tests can also set up indices out of range. The JSON supplies just what the texture step reads
  // itself, the images and buffer views.
  const std::string json = "{\"asset\": {\"version\": \"2.0\"}" + members + "}";
  document.json.Parse(json.c_str(), json.size());
  // The message is cut to 200 characters because data: URIs can make the JSON very long.
  ASSERT_FALSE(document.json.HasParseError()) << json.substr(0, 200);
  document.buffers = std::move(buffers);
  document.nodes.resize(scene.nodeMeshes.size());
  // The mesh index is the one node member set; transforms stay at their defaults.
  for (std::size_t n = 0; n < scene.nodeMeshes.size(); ++n) document.nodes[n].mesh = scene.nodeMeshes[n];
  document.sceneNodes = scene.sceneNodes;
  document.meshes.resize(scene.meshes.size());
  for (std::size_t m = 0; m < scene.meshes.size(); ++m) {
    for (const std::int32_t material : scene.meshes[m]) {
      document.meshes[m].primitives.emplace_back();
      document.meshes[m].primitives.back().material = material;
    }
  }
  document.materials = scene.materials;
}

// The step's outcome; the texture read back as the game's texture
// manager reads it.
struct TextureResult {
  // After a failed read this is false, the size stays 0 and rgba stays empty; note and error are
  // filled in either case.
  bool read = false;
  std::string note;
  std::string error;
  int width = 0;
  int height = 0;
  Pixels rgba;
};

// Runs the texture step and sends its bytes through the game's own TGA reader, so a test compares
// pixels and not the file layout.
TextureResult TextureRun(Port::GltfDocument& document) {
  TextureResult result;
  std::vector<std::uint8_t> texture = {1, 2, 3};  // replaced, not appended to
  result.read = Port::ReadGltfTexture(document, texture, result.note);
  // Copied before the early return, so that a failing test can look at the message.
  result.error = document.error;
  if (!result.read) return result;
  // The source reads from the texture vector, which has to stay alive and unchanged until ReadTga
  // is done.
  texturefile::MemorySource source(texture.data(), texture.size());
  texturefile::Image image;
  EXPECT_EQ(texturefile::ReadTga(source, image), texturefile::kLoaded);
  EXPECT_EQ(image.kind, texturefile::PixelKind::Rgba);
  EXPECT_EQ(source.Remaining(), 0) << "bytes after the pixels";
  // An 18-byte header and four bytes a pixel: the result is written uncompressed, whatever the
  // input was.
  EXPECT_EQ(texture.size(), 18 + 4 * static_cast<std::size_t>(image.width) * image.height);
  result.width = image.width;
  result.height = image.height;
  // Packs the bytes back into 0xRRGGBBAA, the form the tests write their pixels in, so both sides
  // compare directly.
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    result.rgba.push_back((std::uint32_t{image.pixels[i]} << 24) | (std::uint32_t{image.pixels[i + 1]} << 16) |
                          (std::uint32_t{image.pixels[i + 2]} << 8) | image.pixels[i + 3]);
  }
  return result;
}

// ---------------------------------------------------------------------------

TEST(GltfTexture, NearestPowerOfTwoTiesGoDownAndStopAt2048) {
  // A tie lies halfway between two powers: 3, 6, 12, 96, 768 and 1536 all go down, while 1537
  // already goes up to 2048. Sides of 0 and below give 1, and the largest 32-bit value checks that
  // the search ends at the limit without overflowing.
  const struct {
    std::int32_t side, expected;
  } cases[] = {{-5, 1},   {0, 1},      {1, 1},      {2, 2},      {3, 2},       {4, 4},          {5, 4},
               {6, 4},    {7, 8},      {12, 8},     {96, 64},    {100, 128},   {600, 512},      {768, 512},
               {1000, 1024}, {1024, 1024}, {1536, 1024}, {1537, 2048}, {2048, 2048}, {2049, 2048}, {3000, 2048},
               {4096, 2048}, {8192, 2048}, {2147483647, 2048}};
  for (const auto& c : cases) EXPECT_EQ(Port::NearestPowerOfTwo(c.side), c.expected) << c.side;
}

// Pins the exact bytes once; the other tests with an image rely on reading the texture back.
TEST(GltfTexture, WritesATopDownTgaThatTheGameReadsBack) {
  // Sixteen different channel values, so that any swap of channels, columns or rows shows.
  const Pixels pixels = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
  Port::GltfDocument document;
  TextureDocument(document, {}, TextureImages({TexturePng(2, 2, pixels)}));
  // The vector starts longer than the result, so old bytes left at its end would be noticed.
  std::vector<std::uint8_t> texture(100, 7);
  std::string note;
  ASSERT_TRUE(Port::ReadGltfTexture(document, texture, note)) << document.error;
  EXPECT_EQ(note, "texture 2x2");
  EXPECT_EQ(document.error, "");
  // After the 18 header bytes the first pixel, 0x11223344, stands as 0x33, 0x22, 0x11, 0x44, and
  // the top row comes first. Four pixels make 34 bytes in all.
  const std::vector<std::uint8_t> expected = {0,    0,    2,    0,    0,    0,    0,    0,    0,    0,
                                              0,    0,    2,    0,    2,    0,    32,   0x28, 0x33, 0x22,
                                              0x11, 0x44, 0x77, 0x66, 0x55, 0x88, 0xBB, 0xAA, 0x99, 0xCC,
                                              0xFF, 0xEE, 0xDD, 0x00};
  EXPECT_EQ(texture, expected);

  // The same document is read a second time, which must give the same texture again.
  const TextureResult result = TextureRun(document);
  EXPECT_EQ(result.width, 2);
  EXPECT_EQ(result.height, 2);
  EXPECT_EQ(result.rgba, pixels);
}

// Without an image the texture becomes a 4x4 square of one colour.
TEST(GltfTexture, ThePlainColourIsTheFirstUsedMaterialsFactor) {
  Port::GltfDocument document;
  TextureScene scene;
  // The values go beyond 0 to 1 on purpose. Red 0.5 × 255 = 127.5 rounds to 128, green 1.2 is held
  // at 255 and blue -1 at 0.
  scene.materials = {TextureColour(0.5f, 1.2f, -1.0f, 1.0f)};
  TextureDocument(document, scene, "");
  std::vector<std::uint8_t> texture;
  std::string note;
  ASSERT_TRUE(Port::ReadGltfTexture(document, texture, note)) << document.error;
  EXPECT_EQ(note, "texture 4x4");
  ASSERT_EQ(texture.size(), 18u + 64u);
  // The low bytes of the width and the height in the header.
  EXPECT_EQ(texture[12], 4);
  EXPECT_EQ(texture[14], 4);
  // Steps through the 16 pixels after the header, each stored as blue, green, red, alpha.
  for (std::size_t i = 18; i < texture.size(); i += 4) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::vector<std::uint8_t>(texture.begin() + i, texture.begin() + i + 4),
              (std::vector<std::uint8_t>{0, 255, 128, 255}));
  }
}

struct TextureChoiceCase {
  const char* what;
  TextureScene scene;
  std::uint32_t pixel;  // the texture's, every pixel
  // The whole note, with the remark on further textures where the scene uses more than one image.
  std::string note;
};

// The choice follows the scene's node list, then the primitives of each node's mesh, and not the
// order of materials or images in the file.
TEST(GltfTexture, TheFirstImageInSceneOrderIsTheTexture) {
  const std::uint32_t red = 0xFF0000FF, green = 0x00FF00FF, blue = 0x0000FFFF;
  // Images 0, 1 and 2: one red, one green and one blue pixel.
  const std::string images =
      TextureImages({TexturePng(1, 1, {red}), TexturePng(1, 1, {green}), TexturePng(1, 1, {blue})});
  // The count is of different images the scene uses, and not of all three images in the file.
  const std::string twoTextures = "texture 1x1; 2 textures, only the first is used (one texture per model)";
  using Port::GltfMaterial;
  // As bytes these are 0x33, 0x66, 0x99 and 0xCC, hence the 0x336699CC of the rows that expect
  // this colour.
  const GltfMaterial grey = TextureColour(0.2f, 0.4f, 0.6f, 0.8f);  // 51, 102, 153, 204
  // A scene's braces hold the nodes' meshes, the scene list, the material of each primitive by
  // mesh, and the materials. In the second row the first primitive has material 1, which has image
  // 2, so blue wins over material 0. In the row with four materials the images come as 2, 0, 2, 1:
  // three different ones, blue first. Indices that lead nowhere are passed over without an error.
  const TextureChoiceCase cases[] = {
      {"one material", {}, red, "texture 1x1"},
      {"the scene's order, not the materials'",
       {{0}, {0}, {{1, 0}}, {TextureMaterial(0), TextureMaterial(2)}}, blue, twoTextures},
      {"nodes in the scene list's order",
       {{0, 1}, {1, 0}, {{0}, {1}}, {TextureMaterial(0), TextureMaterial(1)}}, green, twoTextures},
      {"a material without image before a textured one",
       {{0}, {0}, {{0, 1}}, {grey, TextureMaterial(1)}}, green, "texture 1x1"},
      {"three images named by four materials",
       {{0}, {0}, {{0, 1, 2, 3}}, {TextureMaterial(2), TextureMaterial(0), TextureMaterial(2), TextureMaterial(1)}},
       blue, "texture 1x1; 3 textures, only the first is used (one texture per model)"},
      {"two materials of one image count once",
       {{0}, {0}, {{0, 1}}, {TextureMaterial(1), TextureMaterial(1)}}, green, "texture 1x1"},
      {"a mesh no node of the scene list uses",
       {{0, 1}, {0}, {{0}, {1}}, {TextureMaterial(0), TextureMaterial(1)}}, red, "texture 1x1"},
      {"nodes without a mesh or with a missing one, materials out of range",
       {{-1, 5, 0}, {0, 1, 2}, {{-1, 2, 0}}, {TextureMaterial(2), TextureMaterial(0)}}, blue, "texture 1x1"},
      {"a scene node that is no node", {{0}, {4, -1, 0}, {{0}}, {TextureMaterial(1)}}, green, "texture 1x1"},
      {"no textured material: the first material's colour",
       {{0}, {0}, {{0, 1}}, {grey, TextureColour(0, 0, 0, 1)}}, 0x336699CC, "texture 4x4"},
      {"the colour of the first material the scene uses",
       {{0, 1}, {1, 0}, {{0}, {1}}, {TextureColour(0, 0, 0, 1), grey}}, 0x336699CC, "texture 4x4"},
      {"primitives without material: white", {{0}, {0}, {{-1, -1}}, {grey}}, 0xFFFFFFFF, "texture 4x4"},
      {"no scene at all: white", {{}, {}, {}, {}}, 0xFFFFFFFF, "texture 4x4"},
  };
  for (const TextureChoiceCase& c : cases) {
    SCOPED_TRACE(c.what);
    Port::GltfDocument document;
    TextureDocument(document, c.scene, images);
    const TextureResult result = TextureRun(document);
    ASSERT_TRUE(result.read) << result.error;
    EXPECT_EQ(result.note, c.note);
    // The count comes from the size read back; the size itself is pinned by the note.
    EXPECT_EQ(result.rgba, Pixels(static_cast<std::size_t>(result.width) * result.height, c.pixel));
  }
}

// One picture before and after resampling, with its rows from the top.
struct TextureResizeCase {
  const char* what;
  int width, height;
  Pixels pixels;
  int newWidth, newHeight;
  Pixels expected;
};

// All results are compared exactly, so both the sampling positions and the rounding are fixed.
TEST(GltfTexture, OtherSidesAreResampledBilinearly) {
  // Red grows along x (the middle column's step is not half of the whole),
  // green along y, blue along both; alpha is a checkerboard, so each new
  // pixel blends four different corners.
  const Pixels threeByThree = {0x00000AFF, 0x66001400, 0xC8001EFF,  //
                               0x00282800, 0x662832FF, 0xC8283C00,  //
                               0x005046FF, 0x66505000, 0xC8505AFF};
  // The positions fit pixel centres: new pixel x samples at (x + 0.5) × old / new - 0.5. From 3 to
  // 2 that is 0.5 × 1.5 - 0.5 = 0.25 and 1.5 × 1.5 - 0.5 = 1.75. From 7 to 8 the first is -0.0625
  // and the last 6.0625, both outside the picture, where the edge pixel is taken.
  const TextureResizeCase cases[] = {
      // Columns and rows at 0.25 (from 0 towards 1) and 1.75 (from 1 towards 2):
      // red 102 × 0.25 = 25.5 → 26 and 102 + 98 × 0.75 = 175.5 → 176;
      // green 10 and 70; blue 10 + 2.5 + 7.5 = 20 and 35, 65, 80; alpha
      // 159.375 → 159 everywhere.
      {"3 x 3 to 2 x 2", 3, 3, threeByThree, 2, 2, {0x1A0A149F, 0xB00A239F, 0x1A46419F, 0xB046509F}},
      // The single column is sampled with x0 = x1 = 0.
      {"1 x 3 to 1 x 2", 1, 3, {0x000000FF, 0x660000FF, 0xC80000FF}, 1, 2, {0x1A0000FF, 0xB00000FF}},
      // Up by 8/7: the first column lies left of pixel 0 and takes it whole
      // (not 30 - 30 / 16), the last lies right of pixel 6 and takes that
      // one; between them 30 + 30 × 0.8125 = 54.375 → 54, then 81, 107, ...
      {"7 x 1 to 8 x 1",
       7,
       1,
       {0x1E0000FF, 0x3C0000FF, 0x5A0000FF, 0x780000FF, 0x960000FF, 0xB40000FF, 0xD20000FF},
       8,
       1,
       {0x1E0000FF, 0x360000FF, 0x510000FF, 0x6B0000FF, 0x850000FF, 0x9F0000FF, 0xBA0000FF, 0xD20000FF}},
  };
  for (const TextureResizeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Port::GltfDocument document;
    TextureDocument(document, {}, TextureImages({TexturePng(c.width, c.height, c.pixels)}));
    const TextureResult result = TextureRun(document);
    ASSERT_TRUE(result.read) << result.error;
    EXPECT_EQ(result.width, c.newWidth);
    EXPECT_EQ(result.height, c.newHeight);
    EXPECT_EQ(result.rgba, c.expected);
    const std::string size = std::to_string(c.newWidth) + "x" + std::to_string(c.newHeight);
    // The note names the final size first and then, because the size changed, the old and the new
    // one.
    EXPECT_EQ(result.note, "texture " + size + "; texture " + std::to_string(c.width) + "x" +
                               std::to_string(c.height) + " resized to " + size + " (powers of two)");
  }
}

// Covers a side that goes up beside one that goes down, a side that already fits, the limit of
// 2048, and a size that needs no remark.
TEST(GltfTexture, LargeImagesComeToPowersOfTwoUpTo2048) {
  const struct {
    int width, height;
    std::string note;
  } cases[] = {
      {1000, 600, "texture 1024x512; texture 1000x600 resized to 1024x512 (powers of two)"},
      {1024, 600, "texture 1024x512; texture 1024x600 resized to 1024x512 (powers of two)"},
      {4096, 4096, "texture 2048x2048; texture 4096x4096 resized to 2048x2048 (powers of two)"},
      {256, 256, "texture 256x256"},
  };
  // Blending equal pixels must give the same value again, so any drift in the weights or the
  // rounding shows, even over four million pixels.
  const std::uint32_t colour = 0x4080C0E0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    const Bytes tga = TextureUniformTga(c.width, c.height, colour);
    Port::GltfDocument document;
    // The image lies in buffer 0 as raw bytes. The view has no byteOffset, so it starts at 0.
    TextureDocument(document, {},
                    ", \"images\": [{\"bufferView\": 0}], \"bufferViews\": [{\"buffer\": 0, \"byteLength\": " +
                        std::to_string(tga.size()) + "}]",
                    {tga});
    const TextureResult result = TextureRun(document);
    ASSERT_TRUE(result.read) << result.error;
    EXPECT_EQ(result.note, c.note);
    EXPECT_EQ(result.rgba, Pixels(static_cast<std::size_t>(result.width) * result.height, colour));
  }
}

TEST(GltfTexture, ATgaInABufferViewIsTakenFromTheViewsBytes) {
  // A 24-bit TGA, bottom row first, between other bytes of the buffer.
  samplepack::TgaSpec spec;
  spec.width = 2;
  spec.height = 1;
  // 24 bits leave no room for alpha, so the pixels must come back with alpha 0xFF.
  spec.depth = 24;
  spec.rgba = {0x102030FF, 0x405060FF};
  const Bytes tga = samplepack::TgaFile(spec);
  // The nines on both sides are no part of the image. A read that ignored the view's offset would
  // start on them.
  Bytes buffer = {9, 9, 9, 9};
  buffer.insert(buffer.end(), tga.begin(), tga.end());
  buffer.insert(buffer.end(), {9, 9, 9, 9});
  Port::GltfDocument document;
  // View 0 covers the nines in front and view 1 the TGA. The image also names a uri, which is not
  // looked at when a view is given.
  TextureDocument(document, {},
                  ", \"images\": [{\"bufferView\": 1, \"uri\": \"ignored.png\"}], \"bufferViews\": "
                  "[{\"buffer\": 0, \"byteLength\": 4}, {\"buffer\": 0, \"byteOffset\": 4, \"byteLength\": " +
                      std::to_string(tga.size()) + "}]",
                  {buffer});
  const TextureResult result = TextureRun(document);
  ASSERT_TRUE(result.read) << result.error;
  EXPECT_EQ(result.note, "texture 2x1");
  EXPECT_EQ(result.rgba, (Pixels{0x102030FF, 0x405060FF}));
}

// A material that names an image must get that image or an error; falling back to the plain colour
// would hide the mistake from the user.
TEST(GltfTexture, AMissingOrUnreadableImageFailsAndIsNotReplacedByAColour) {
  const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01,
                      0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB};
  // The closing chunk of a PNG takes 12 bytes, so a cut of 20 reaches into the chunk before it.
  Bytes cutPng = TexturePng(2, 2, Pixels(4, 0xFFFFFFFF));
  cutPng.resize(cutPng.size() - 20);
  // Builds the expected message from the reason ReadImage gives for the same bytes. The rows thus
  // check the wrapping and stay valid if a reason is reworded.
  const auto wrapped = [](const Bytes& bytes) {
    Port::Image image;
    std::string reason;
    EXPECT_FALSE(Port::ReadImage(bytes, image, reason));
    return kTextureUnreadable + reason + kTextureAdvice;
  };
  // A readable PNG, so the rows that use it fail for their structure and not for the picture.
  const Bytes png = TexturePng(1, 1, {0xFFFFFFFF});
  const std::string pngUri = samplepack::GltfDataUri(png);
  // Buffer 0 has eight bytes. View 0 fits, view 1 would end at 4 + 8 = 12, view 2 names a buffer
  // that does not exist, and view 3 is empty. Index 4 is the first past the list.
  const std::string views =
      ", \"bufferViews\": [{\"buffer\": 0, \"byteLength\": 8}, {\"buffer\": 0, \"byteOffset\": 4, \"byteLength\": "
      "8}, {\"buffer\": 1, \"byteLength\": 1}, {\"buffer\": 0, \"byteLength\": 0}]";
  const struct {
    const char* what;
    std::string members;
    std::string error;
    // Last and with a default, so rows may leave it out; the one with image 3 of two sets it.
    std::int32_t image = 0;  // the material's
  } cases[] = {
      {"no images", "", "a texture whose image is missing"},
      {"images that are no array", ", \"images\": {\"uri\": \"" + pngUri + "\"}", "a texture whose image is missing"},
      {"image 3 of two", TextureImages({png, png}), "a texture whose image is missing", 3},
      {"a view past the end of its buffer", ", \"images\": [{\"bufferView\": 1}]" + views,
       "its image reads past its buffer"},
      {"a view of a missing buffer", ", \"images\": [{\"bufferView\": 2}]" + views, "its image reads past its buffer"},
      {"a missing view", ", \"images\": [{\"bufferView\": 4}]" + views, "its image reads past its buffer"},
      {"no bufferViews", ", \"images\": [{\"bufferView\": 0}]", "its image reads past its buffer"},
      {"a view that is no whole number", ", \"images\": [{\"bufferView\": 0.5}]" + views,
       "its image reads past its buffer"},
      {"an empty view", ", \"images\": [{\"bufferView\": 3}]" + views, wrapped({})},
      {"a uri of a file not in the mod", ", \"images\": [{\"uri\": \"skin.png\"}]",
       "its file skin.png is not there (it must sit in the same mod)"},
      {"a web address", ", \"images\": [{\"uri\": \"https://example.com/skin.png\"}]",
       "image uri is a web address (only files inside the mod are read)"},
      {"neither a view nor a uri", ", \"images\": [{\"bufferView\": -1}]",
       "its file  is not there (it must sit in the same mod)"},
      {"damaged base64", ", \"images\": [{\"uri\": \"data:image/png;base64,iVBO*\"}]", "a damaged base64 data: URI"},
      {"a JPEG", TextureImages({jpeg}), wrapped(jpeg)},
      {"a cut PNG", TextureImages({cutPng}), wrapped(cutPng)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Port::GltfDocument document;
    TextureScene scene;
    scene.materials = {TextureMaterial(c.image)};
    // The eight zero bytes are buffer 0, the single buffer the views can refer to.
    TextureDocument(document, scene, c.members, {Bytes(8, 0)});
    std::vector<std::uint8_t> texture;
    std::string note;
    EXPECT_FALSE(Port::ReadGltfTexture(document, texture, note));
    EXPECT_EQ(document.error, c.error);
    // A failed read leaves no note, so no texture size is reported beside the error.
    EXPECT_EQ(note, "");
  }

  // A JPEG's phrase as a user reads it: what the file is and why it is
  // not used.
  Port::GltfDocument document;
  TextureDocument(document, {}, TextureImages({jpeg}));
  const TextureResult result = TextureRun(document);
  EXPECT_FALSE(result.read);
  // Here the reason is written out in full, since the row for the JPEG above takes it from
  // ReadImage and would accept any wording.
  EXPECT_EQ(result.error,
            std::string(kTextureUnreadable) + "a JPEG image (only PNG and TGA are read)" + kTextureAdvice);
}

}  // namespace
