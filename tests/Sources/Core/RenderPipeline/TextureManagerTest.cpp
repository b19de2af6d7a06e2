// (Built into the render-core test program: the core test program replaces
// the global allocator, which the GL driver does not survive under ASan.)
// The texture table in both GL context kinds: uploads read back through a
// framebuffer, the file preference, ids, owners and the memory textures.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "Core/RenderPipeline/GraphicsEffect.h"
#include "Core/TextureManager.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"

using vktest::GlTestContext;
using vktest::OffscreenTarget;
using vktest::SampleData;

namespace {

// Low byte first: 300, which is 0x012C, becomes the bytes 2C 01.
std::string Le16(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// Picture pixel (x, y), y = 0 the top row.
std::uint32_t Picture(int x, int y) {
  // Packs 0xRRGGBBAA with channels that change differently along x and y, so swapped channels or
  // flipped rows show up. Pixel (2, 2) is red 90, green 150, blue 150, alpha 195. The coordinates
  // must stay small: at y = 4 green would be 270 and carry into red.
  return (std::uint32_t(40 * x + 5 * y) << 24) | (std::uint32_t(30 + 60 * y) << 16) |
         (std::uint32_t(250 - 50 * x) << 8) | std::uint32_t(255 - 20 * x - 10 * y);
}

// Builds an uncompressed TGA: an 18-byte header, then the rows in the order asked for. The picture
// is the same for both orders; only the stored order and the header bit differ, except for grey.
std::string Tga(int width, int height, int bits, bool topFirst) {
  std::string s;
  s += '\0';
  s += '\0';
  // Image type 3 is grey and 2 is true colour, both without compression.
  s += static_cast<char>(bits == 8 ? 3 : 2);
  s += std::string(9, '\0');
  s += Le16(width) + Le16(height);
  s += static_cast<char>(bits);
  // Bit 0x20 of the descriptor says the top row is stored first; without it the rows run from the
  // bottom up.
  s += static_cast<char>(topFirst ? 0x20 : 0);
  for (int i = 0; i < height; ++i) {
    int y = topFirst ? i : height - 1 - i;
    for (int x = 0; x < width; ++x) {
      // Grey uses the row counter itself, so its first stored row is picture row 0 even when the
      // header says bottom first. The read-back test expects the same picture for both, so the
      // loader must not flip grey rows.
      std::uint32_t c = Picture(x, bits == 8 ? i : y);  // grey keeps the stored order
      if (bits == 8) {
        s += static_cast<char>(c >> 24);
        continue;
      }
      // TGA stores blue, green, red and then alpha.
      s += static_cast<char>(c >> 8);
      s += static_cast<char>(c >> 16);
      s += static_cast<char>(c >> 24);
      if (bits == 32) s += static_cast<char>(c);
    }
  }
  return s;
}

// Builds a PKM file with a 16-byte header, whose sizes are high byte first, unlike the TGA ones.
// The blocks are zero, since only the size of this image is looked at.
std::string Pkm(int width, int height) {
  std::string s = "PKM 10";
  s += std::string(2, '\0');
  s += static_cast<char>(width >> 8);
  s += static_cast<char>(width);
  s += static_cast<char>(height >> 8);
  s += static_cast<char>(height);
  s += std::string(4, '\0');
  // ETC1 takes 8 bytes for a block of 4 by 4 pixels: 8 by 4 pixels make 2 * 1 * 8 = 16 bytes. The
  // divisions round down, so both sizes should be multiples of 4.
  s += std::string(static_cast<std::size_t>(width / 4 * (height / 4) * 8), '\0');
  return s;
}

// Five header bytes, the last of them the number 8, then one byte per pixel: 6 by 2 pixels make 5
// + 12 = 17 bytes.
std::string Vdt(int width, int height) {
  return Le16(width) + Le16(height) + std::string(1, 8) + std::string(static_cast<std::size_t>(width * height), 'x');
}

// SetUp only picks the game; the context and the data wait for SetUpContext, because a test passes
// its own extra files for the package. A test must call it before it touches the texture table.
class TextureManagerTest : public ::testing::TestWithParam<const char*> {
 protected:
  // The sample package of the first game: the second game's process skips.
  void SetUp() override { VKTEST_USE_GAME(0); }
  void SetUpContext(const std::map<std::string, std::string>& files = {}) {
    // The context comes first, as the sprite effect and the textures live in it.
    gl_ = std::make_unique<GlTestContext>(GetParam());
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<SampleData>(0, files);
    ASSERT_TRUE(data_->initialised());
    sprite_.reset(GraphicsEffect::Create("sh_gui_sprite"));
    ASSERT_NE(sprite_, nullptr);
  }
  void TearDown() override {
    // A skipped test has no context, so the pointer is checked before anything is released.
    if (gl_ && gl_->ok()) TextureManager::GetInstance()->ReleaseAllTextures();
  }

  // The texture drawn 1:1 into a target of its pixel size; rows from the
  // texture's first uploaded row (the picture's top) on.
  std::vector<std::uint32_t> Draw(int id, int width, int height) {
    OffscreenTarget target(width, height);
    EXPECT_TRUE(target.complete());
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Blending would mix the texture's alpha into the colours; without it the texel itself is
    // written, alpha included.
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    EXPECT_TRUE(sprite_->Apply());
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Texture coordinate (0, 0) sits at the bottom left corner, so the first uploaded row lands in
    // the target's bottom row, which is where GL starts counting rows.
    const float positions[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const float texCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // White vertices, so a tint by the vertex colour changes nothing.
    const std::uint8_t colours[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                      255, 255, 255, 255, 255, 255, 255, 255};
    glUniformMatrix4fv(sprite_->GetUniformLocation("input_mvp"), 1, GL_FALSE, identity);
    glUniform1i(sprite_->GetUniformLocation("input_texture"), 0);
    glActiveTexture(GL_TEXTURE0);
    // Binds through GL directly, past the manager, so the manager's own record of the bound
    // texture is not updated.
    glBindTexture(GL_TEXTURE_2D, TextureManager::GetInstance()->textures[static_cast<std::size_t>(id)].texture);
    GLint p = sprite_->GetAttribLocation("input_position");
    GLint t = sprite_->GetAttribLocation("input_texCoord");
    GLint c = sprite_->GetAttribLocation("input_color");
    // GL answers -1 for an attribute the program does not have, and the quad could not be fed
    // then.
    EXPECT_GE(p, 0);
    EXPECT_GE(t, 0);
    EXPECT_GE(c, 0);
    vktest::DrawQuadStrip(p, t, c, positions, texCoords, colours);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<std::uint8_t> bytes = target.Read();
    std::vector<std::uint32_t> pixels;
    // Packs four bytes into 0xRRGGBBAA, the layout Picture uses, and stops before an incomplete
    // pixel.
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
      pixels.push_back((std::uint32_t(bytes[i]) << 24) | (std::uint32_t(bytes[i + 1]) << 16) |
                       (std::uint32_t(bytes[i + 2]) << 8) | bytes[i + 3]);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Matches the manager's record to the unbinding above; a stale id would claim a texture that
    // is no longer bound.
    TextureManager::GetInstance()->boundTexture = -1;
    return pixels;
  }

  std::unique_ptr<GlTestContext> gl_;
  std::unique_ptr<SampleData> data_;
  std::unique_ptr<GraphicsEffect> sprite_;  // goes before the context
};

TEST_P(TextureManagerTest, TgaOfEveryDepthAndRowOrderReadsBackItsPixels) {
  std::map<std::string, std::string> files;
  // Three pixels a row is deliberate work for the upload: rows of 9 bytes at 24 bits and 3 bytes
  // at 8 bits do not fill GL's default row alignment of 4, so a wrong alignment would shear the
  // picture.
  for (int bits : {8, 24, 32})
    for (bool top : {false, true})
      files.insert({"t/tga" + std::to_string(bits) + (top ? "top" : "bottom") + ".tga", Tga(3, 3, bits, top)});
  SetUpContext(files);
  for (int bits : {8, 24, 32}) {
    for (bool top : {false, true}) {
      std::string name = "tga" + std::to_string(bits) + (top ? "top" : "bottom") + ".tga";
      int id = TextureManager::GetInstance()->AddTexture(name.c_str(), 0);
      ASSERT_GE(id, 0) << name;
      int w = 0, h = 0;
      ASSERT_TRUE(TextureManager::GetInstance()->GetTextureSize(id, w, h));
      EXPECT_EQ(w, 1);  // half of 3
      std::vector<std::uint32_t> pixels = Draw(id, 3, 3);
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
          std::uint32_t want = Picture(x, y);
          if (bits == 8) {
            // Grey is stored from the red byte, and comes back in all three colours, opaque. Pixel
            // (2, 1) has red 85, so 0x555555FF is expected.
            std::uint32_t l = want >> 24;
            want = (l << 24) | (l << 16) | (l << 8) | 0xFF;
          } else if (bits == 24) {
            // 24-bit files carry no alpha, so the texture must read as opaque.
            want |= 0xFF;
          }
          EXPECT_EQ(pixels[static_cast<std::size_t>(y * 3 + x)], want) << name << " " << x << "," << y;
        }
      }
    }
  }
}

TEST_P(TextureManagerTest, SamplePkmAndVdtReadBackTheirPixels) {
  SetUpContext();
  TextureManager* tm = TextureManager::GetInstance();
  int pkm = tm->AddTexture("sample_etc1.tga", 0);  // the PKM answers a TGA name
  ASSERT_GE(pkm, 0);
  // The entry keeps the name that was asked for, not that of the file that was read; later lookups
  // use the asked name.
  EXPECT_EQ(tm->textures[static_cast<std::size_t>(pkm)].name, "sample_etc1.tga");
  std::vector<std::uint32_t> pixels = Draw(pkm, 8, 8);
  auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 8 + x)]; };
  // One pixel from each of the four 4 by 4 blocks, so blocks in the wrong order would show. ETC1
  // has no alpha, hence FF at the end.
  EXPECT_EQ(at(1, 1), 0xFF0202FFu);
  EXPECT_EQ(at(6, 2), 0x02FF02FFu);
  EXPECT_EQ(at(2, 5), 0x0202FFFFu);
  EXPECT_EQ(at(7, 7), 0x868686FFu);

  int vdt = tm->AddTexture("sample_rgba.vdt", 0);
  ASSERT_GE(vdt, 0);
  pixels = Draw(vdt, 4, 2);
  // The last of the eight pixels has alpha 0x80, which shows that the alpha of a VDT is kept.
  EXPECT_EQ(pixels, (std::vector<std::uint32_t>{0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF, 0x000000FF,
                                                0x808080FF, 0xFFFF00FF, 0x00FFFF80}));
}

TEST_P(TextureManagerTest, FilePreferenceAndRefusals) {
  // Pairs of files with different sizes, so the size tells which one was read. The cut file keeps
  // 40 of its 18 + 4 * 4 * 4 = 82 bytes: a whole header and part of the pixels. Offset 16 of a TGA
  // is the depth, so the last file claims grey with 16 bits.
  SetUpContext({{"t/pref.tga", Tga(2, 2, 24, false)},
                {"t/pref.pkm", Pkm(8, 4)},
                {"t/only.vdthd", Vdt(6, 2)},
                {"t/only.vdt", Vdt(10, 10)},
                {"t/cut.tga", Tga(4, 4, 32, true).substr(0, 40)},
                {"t/grey16.tga", Tga(2, 2, 8, false).replace(16, 1, 1, '\x10')}});
  TextureManager* tm = TextureManager::GetInstance();
  int w = 0, h = 0;
  int pref = tm->AddTexture("pref.tga", 0);
  ASSERT_TRUE(tm->GetTextureSize(pref, w, h));
  // Half of the PKM's 8 by 4; the TGA beside it would answer 1 by 1.
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  int only = tm->AddTexture("only.tga", 0);
  ASSERT_TRUE(tm->GetTextureSize(only, w, h));
  // Half of 6 by 2; the plain VDT of 10 by 10 would answer 5 by 5.
  EXPECT_EQ(w, 3);  // only.vdthd
  EXPECT_EQ(h, 1);

  vktest::StderrCapture err;
  // The refusals return -1 and differ only in the log, where a damaged, an unsupported and a
  // missing file have their own messages.
  EXPECT_EQ(tm->AddTexture("cut.tga", 0), -1);
  EXPECT_EQ(tm->AddTexture("grey16.tga", 0), -1);
  EXPECT_EQ(tm->AddTexture("missing.tga", 0), -1);
  EXPECT_EQ(tm->AddTexture("white", 0), -1);  // no '.' finds no file
  EXPECT_EQ(tm->GetTextureIndexByName(nullptr), -1);
  std::string log = err.Take();
  EXPECT_NE(log.find("Failed to read from texture file 'cut.tga'!"), std::string::npos) << log;
  EXPECT_NE(log.find("Unsupported format of texture 'grey16.tga'!"), std::string::npos) << log;
  EXPECT_NE(log.find("Texture 'missing.tga' not found!"), std::string::npos) << log;
  EXPECT_NE(log.find("Texture 'white' not found!"), std::string::npos) << log;
  EXPECT_NE(log.find("null 'name' value passed!"), std::string::npos) << log;
  // A failed load must leave no entry behind that a later lookup could find.
  EXPECT_EQ(tm->GetTextureIndexByName("cut.tga"), -1);
}

TEST_P(TextureManagerTest, IdsAreReusedAndOwnersCounted) {
  SetUpContext();
  TextureManager* tm = TextureManager::GetInstance();
  int a = tm->AddTexture("white.tga", 0);
  int b = tm->AddTexture("particle.tga", 0);
  int c = tm->AddTexture("binoculars.tga", 0);
  ASSERT_GE(c, 0);
  EXPECT_EQ(tm->AddTexture("white.tga", 4), a);  // loaded once, a second holder
  // The second holder does not overwrite the owner of the first, so the entry still counts as held
  // by 0.
  EXPECT_EQ(tm->textures[static_cast<std::size_t>(a)].ownerFlags, 0u);

  ASSERT_TRUE(tm->BindTexture(b));
  EXPECT_TRUE(tm->ReleaseTexture(b));
  // Releasing the bound texture clears the record too; otherwise the freed id would still pass for
  // bound.
  EXPECT_EQ(tm->boundTexture, -1);
  EXPECT_FALSE(tm->BindTexture(b));
  int w = 0, h = 0;
  EXPECT_TRUE(tm->GetTextureSize(b, w, h));  // a free entry answers its old size
  EXPECT_EQ(w, 8);
  // The table's length is the first index out of range.
  EXPECT_FALSE(tm->GetTextureSize(static_cast<int>(tm->textures.size()), w, h));
  // The freed entry is taken for the next new texture, so an id kept after its release may come to
  // mean another picture.
  EXPECT_EQ(tm->AddTexture("photoframe.tga", 1), b);

  // Two holders: the first release leaves the texture to the other.
  EXPECT_TRUE(tm->ReleaseTexture(a));
  EXPECT_EQ(tm->GetTextureIndexByName("white.tga"), a);
  EXPECT_NE(tm->textures[static_cast<std::size_t>(a)].texture, 0u);
  EXPECT_TRUE(tm->ReleaseTexture(a));
  EXPECT_EQ(tm->GetTextureIndexByName("white.tga"), -1);
  // Two adds were answered by two releases; a third finds nothing to release.
  EXPECT_FALSE(tm->ReleaseTexture(a));

  // A map release frees the map's textures, not those another owner holds.
  int shared = tm->AddTexture("detailmap_default.tga", 0);
  EXPECT_EQ(tm->AddTexture("detailmap_default.tga", 4), shared);
  int map = tm->AddTexture("vignette_screen.tga", 4);
  // The shared texture was added for owner 0 and for 4, the vignette for 4 alone, so only the
  // vignette loses its last holder.
  tm->ReleaseTexturesWithFlags(4);
  EXPECT_EQ(tm->GetTextureIndexByName("detailmap_default.tga"), shared);
  EXPECT_EQ(tm->GetTextureIndexByName("vignette_screen.tga"), -1);
  EXPECT_EQ(tm->textures[static_cast<std::size_t>(map)].texture, 0u);

  std::size_t length = tm->textures.size();
  // Ids must survive a reload, since holders keep the numbers and not the names.
  tm->ReloadAllTextures();
  EXPECT_EQ(tm->GetTextureIndexByName("detailmap_default.tga"), shared);
  EXPECT_EQ(tm->GetTextureIndexByName("photoframe.tga"), b);
  tm->ReleaseAllTextures();
  // Releasing empties the entries but does not shorten the table, so old ids stay within its
  // range.
  EXPECT_EQ(tm->textures.size(), length);
  EXPECT_EQ(tm->GetTextureIndexByName("binoculars.tga"), -1);
}

TEST_P(TextureManagerTest, MemoryTexturesNeedTheirWholeImage) {
  SetUpContext();
  TextureManager* tm = TextureManager::GetInstance();
  // An image of 32 by 32 pixels with 4 bytes each needs 4096 bytes; this one is a byte short.
  std::vector<std::uint8_t> wrong(4095, 1);
  RegisterMemoryTexture("icon_wrong", 32, 32, std::move(wrong));
  // The buffer is moved out of the caller's hands even though the image is refused.
  EXPECT_TRUE(wrong.empty());
  vktest::StderrCapture err;
  EXPECT_EQ(tm->AddTexture("icon_wrong", 0), -1);
  EXPECT_NE(err.Take().find("Texture 'icon_wrong' not found!"), std::string::npos);

  // Two RGBA pixels under a name without a dot. A plain name like this finds no file, so the
  // picture can only come from memory.
  RegisterMemoryTexture("icon", 2, 1, {10, 20, 30, 255, 40, 50, 60, 128});
  int id = tm->AddTexture("icon", 0);
  ASSERT_GE(id, 0);
  // Starting at -1 shows that both values are written: half of 1 is 0, which would look like an
  // untouched zero.
  int w = -1, h = -1;
  tm->GetTextureSize(id, w, h);
  EXPECT_EQ(w, 1);
  EXPECT_EQ(h, 0);
  // The registered bytes in hex: 10, 20, 30, 255 is 0A141EFF and 40, 50, 60, 128 is 28323C80.
  EXPECT_EQ(Draw(id, 2, 1), (std::vector<std::uint32_t>{0x0A141EFF, 0x28323C80}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, TextureManagerTest, ::testing::ValuesIn(vktest::kGlKinds), vktest::GlKindName());

}  // namespace
