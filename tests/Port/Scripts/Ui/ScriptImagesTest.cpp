// The scripts' pictures: where a name is looked for, the names refused
// before any file is touched, the cache by mod and name with its one log
// line, and (in both GL context kinds) the upload read back, the GL state
// left as it was and a picture too large for the driver refused.
#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <imgui.h>

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Port/App/GameTable.h"
#include "Port/Mods/Image.h"
#include "Port/Scripts/Ui/Draw.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "SamplePack.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"
#include "Port/Scripts/ScriptModFixture.h"

namespace {

using vktest::GlTestContext;

// A PNG of the pixels (0xRRGGBBAA, top row first).
std::string ImgPng(int width, int height, const std::vector<std::uint32_t>& rgba) {
  samplepack::PngSpec spec;
  spec.width = width;
  spec.height = height;
  for (const std::uint32_t c : rgba)
    for (const int shift : {24, 16, 8, 0}) spec.samples.push_back(static_cast<std::uint16_t>((c >> shift) & 0xFF));
  const samplepack::Bytes bytes = samplepack::PngFile(spec);
  return std::string(bytes.begin(), bytes.end());
}

// A picture of w x h whose pixels tell where they are and which picture.
std::vector<std::uint32_t> ImgPixels(int width, int height, std::uint8_t tag) {
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels.push_back(std::uint32_t(tag) << 24 | std::uint32_t(40 * x) << 16 | std::uint32_t(60 * y) << 8 | 0xFFu);
  return pixels;
}

std::string ImgPngOf(int width, int height, std::uint8_t tag) {
  return ImgPng(width, height, ImgPixels(width, height, tag));
}

class ScriptImagesTest : public vktest::ScriptModFixture {
 protected:
  void TearDown() override {
    Scripts::currentMod = -1;
    ScriptModFixture::TearDown();
  }

  // The cached record of the name for the mod, as its code would ask.
  static Scripts::ScriptImage& Load(const std::string& id, const char* name) {
    Scripts::currentMod = IndexOf(id);
    vktest::StderrCapture quiet;
    Scripts::ScriptImage& image = Scripts::LoadScriptImage(name);
    Scripts::currentMod = -1;
    return image;
  }
};

// The data folder's own files (the sample package's of the process's game,
// and extra ones) answer a mod's name by its base name.
std::unique_ptr<vktest::SampleData> ImgGameFiles(const std::string& png) {
  return std::make_unique<vktest::SampleData>(Port::GetCurrentGame(),
                                              std::map<std::string, std::string>{{"t/gamelogo.png", png}});
}

TEST_F(ScriptImagesTest, RefusedNamesReachNoFileAndAreLoggedOnce) {
  const std::string png = ImgPngOf(2, 2, 1);
  auto game = ImgGameFiles(png);
  ASSERT_TRUE(game->initialised());
  Install("a", {{"main.lua", ""}, {"logo.png", png}, {"sub/gamelogo.png", png}});
  Install("b", {{"main.lua", ""}, {"logo.png", png}});
  vktest::WriteFile(dir / "outside.png", png);
  const bool linked = Link(dir / "outside.png", ModFolder("a") + "/away.png") &&
                      Link(dir / "outside.png", ModFolder("a") + "/links/gamelogo.png") &&
                      Link(ModFolder("a") + "/logo.png", ModFolder("a") + "/inner.png");
  Start();

  // Every one names a real picture, which is never read.
  const std::string absolute = ModFolder("b") + "/logo.png";
  const std::vector<std::string> refused = {"",
                                            absolute,
                                            "\\logo.png",
                                            "C:logo.png",
                                            "sub:gamelogo.png",
                                            "../b/logo.png",
                                            "sub/../logo.png",
                                            "..\\b\\logo.png",
                                            "sub/..gamelogo.png"};
  for (const std::string& name : refused) {
    Scripts::ClearConsole();
    for (int i = 0; i < 3; ++i) {
      const Scripts::ScriptImage& image = Load("a", name.c_str());
      EXPECT_EQ(image.texture, 0u) << name;
      EXPECT_EQ(image.width, 0) << name;
    }
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{"[a] image \"" + name + "\": not found in the mod or the game's files"})
        << name;
  }

  // Without a GL context a name that is found gets as far as the upload:
  // the file was read.
  const std::string noContext = "no graphics context to load it into";
  Scripts::ClearConsole();
  Load("a", "logo.png");
  Load("a", "x/gamelogo.png");
  if (linked) {
    Load("a", "inner.png");
    Load("a", "away.png");
    Load("a", "links/gamelogo.png");
  }
  std::vector<std::string> expected = {"[a] image \"logo.png\": " + noContext, "[a] image \"x/gamelogo.png\": " + noContext};
  if (linked) {
    expected.push_back("[a] image \"inner.png\": " + noContext);
    // A link that leads out of the mod's folder is refused like "..", without
    // the game's file of its base name.
    expected.push_back("[a] image \"away.png\": not found in the mod or the game's files");
    expected.push_back("[a] image \"links/gamelogo.png\": not found in the mod or the game's files");
  }
  EXPECT_EQ(ErrorLines(), expected);
}

TEST_F(ScriptImagesTest, AFileThatIsNoPictureIsLoggedOnceInAHundredCalls) {
  const std::string text = "just some text, no picture";
  Install("a", {{"main.lua", ""}, {"bad.png", text}});
  Start();
  Scripts::ClearConsole();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Load("a", "bad.png").texture, 0u);
  Port::Image picture;
  std::string why;
  ASSERT_FALSE(Port::ReadImage(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), picture, why));
  EXPECT_EQ(ErrorLines(), std::vector<std::string>{"[a] image \"bad.png\": " + why});
  EXPECT_EQ(Scripts::images.size(), 1u);
  EXPECT_EQ(Scripts::images.count("a|bad.png"), 1u);
}

// A script asking for a new name in every frame reaches the scripts'
// memory limit: from there new names are refused without an entry, with
// one line a mod, the cached ones still answer, and the release gives every
// charge back.
TEST_F(ScriptImagesTest, TheCacheIsChargedToTheScriptsMemoryAndStopsAtItsLimit) {
  Install("a", {{"main.lua", ""}, {"bad.png", "no picture"}});
  Install("b", {{"main.lua", ""}});
  Start();
  Scripts::ClearConsole();
  // No garbage left for the collections near the limit to give back.
  lua_gc(Scripts::state, LUA_GCCOLLECT);
  const std::uint64_t before = Scripts::memoryUsed;
  const Scripts::ScriptImage* bad = &Load("a", "bad.png");
  const std::uint64_t one = Scripts::memoryUsed - before;
  EXPECT_GT(one, sizeof(Scripts::ScriptImage) + std::string("a|bad.png").size());
  Scripts::memoryLimit = Scripts::memoryUsed + 20 * one;
  for (int i = 0; i < 1000; ++i) Load("a", ("frame" + std::to_string(i) + ".png").c_str());
  EXPECT_LE(Scripts::memoryUsed, Scripts::memoryLimit);
  EXPECT_GE(Scripts::images.size(), 15u);
  EXPECT_LE(Scripts::images.size(), 21u);
  EXPECT_EQ(Load("a", "frame999.png").texture, 0u);
  EXPECT_EQ(Scripts::images.count("a|frame999.png"), 0u);
  EXPECT_EQ(&Load("a", "bad.png"), bad) << "a cached name still answers";
  EXPECT_EQ(Load("b", "other.png").texture, 0u);
  Load("b", "another.png");

  const std::string full = "not loaded: the scripts' memory limit is reached (no more pictures are cached)";
  const std::vector<std::string> lines = ErrorLines();
  ASSERT_EQ(lines.size(), Scripts::images.size() + 2);
  const std::size_t first = Scripts::images.size() - 1;  // the first frame name refused
  EXPECT_EQ(lines[first],
            "[a] image \"frame" + std::to_string(first - 1) + ".png\": not found in the mod or the game's files");
  EXPECT_EQ(lines[first + 1], "[a] image \"frame" + std::to_string(first) + ".png\": " + full);
  EXPECT_EQ(lines[first + 2], "[b] image \"other.png\": " + full);

  Scripts::ReleaseImages();
  EXPECT_EQ(Scripts::memoryUsed, before);
}

// What the scripts no longer reach is not held against a new picture:
// near the limit a full collection comes first, as Lua's own allocator
// does before it gives up.
TEST_F(ScriptImagesTest, GarbageIsCollectedBeforeANameIsRefused) {
  Install("a", {{"main.lua", ""}});
  Start();
  Scripts::ClearConsole();
  lua_State* L = Scripts::state;
  ASSERT_NE(L, nullptr);
  lua_gc(L, LUA_GCSTOP);
  const std::string junk(1u << 20, 'x');
  lua_pushlstring(L, junk.data(), junk.size());
  lua_pop(L, 1);
  Scripts::memoryLimit = Scripts::memoryUsed + 8;
  Load("a", "after.png");
  EXPECT_EQ(Scripts::images.count("a|after.png"), 1u);
  EXPECT_LE(Scripts::memoryUsed, Scripts::memoryLimit);
  lua_gc(L, LUA_GCRESTART);
  Scripts::memoryLimit = Scripts::kMemoryLimit;
}

TEST_F(ScriptImagesTest, APictureAddedBeforeAReloadIsReadAfterIt) {
  Install("a", {{"main.lua", ""}});
  Start();
  Scripts::ClearConsole();
  Load("a", "late.png");
  vktest::WriteFile(ModFolder("a") + "/late.png", ImgPngOf(2, 2, 1));
  Load("a", "late.png");  // the failure is kept for the run
  {
    vktest::StderrCapture quiet;
    Scripts::Stop();
  }
  EXPECT_TRUE(Scripts::images.empty());
  Start();
  Load("a", "late.png");
  EXPECT_EQ(ErrorLines(), (std::vector<std::string>{"[a] image \"late.png\": not found in the mod or the game's files",
                                                    "[a] image \"late.png\": no graphics context to load it into"}));
}

TEST_F(ScriptImagesTest, ModFolderIsTheRecordsFolderAndEmptyOutsideTheList) {
  Install("a", {{"main.lua", ""}});
  Start();
  EXPECT_EQ(Scripts::ModFolder(IndexOf("a")), ModFolder("a"));
  EXPECT_EQ(Scripts::ModFolder(IndexOf("console")), "");
  EXPECT_EQ(Scripts::ModFolder(-1), "");
  EXPECT_EQ(Scripts::ModFolder(static_cast<int>(Scripts::mods.size())), "");
}

TEST(ReadFileBytesTest, WholeFilesEmptyFilesAndWhatCannotBeRead) {
  vktest::TempDir dir;
  std::string bytes("a\r\nb\0c\x1a" "d", 7);
  bytes += std::string(200000, 'x');
  const std::string file = dir / "file.bin";
  vktest::WriteFile(file, bytes);
  vktest::WriteFile(dir / "empty", "");
  std::vector<std::uint8_t> out = {9, 9};
  ASSERT_TRUE(Port::ReadFileBytes(file.c_str(), file.size(), out));
  EXPECT_EQ(std::string(out.begin(), out.end()), bytes);
  const std::string empty = dir / "empty";
  ASSERT_TRUE(Port::ReadFileBytes(empty.c_str(), empty.size(), out));
  EXPECT_TRUE(out.empty());

  // The length counts: the path's first part is the empty file.
  const std::string longer = empty + "-and-more";
  out = {7};
  ASSERT_TRUE(Port::ReadFileBytes(longer.c_str(), empty.size(), out));
  EXPECT_TRUE(out.empty());
  out = {7};
  const std::string missing = dir / "missing";
  EXPECT_FALSE(Port::ReadFileBytes(missing.c_str(), missing.size(), out));
  const std::string folder = dir.path();
  EXPECT_FALSE(Port::ReadFileBytes(folder.c_str(), folder.size(), out));
  const std::string withNul = empty + std::string(1, '\0') + "x";
  EXPECT_FALSE(Port::ReadFileBytes(withNul.c_str(), withNul.size(), out));
  EXPECT_EQ(out, std::vector<std::uint8_t>{7});
}

// ---- with a GL context ----

class ScriptImagesGlTest : public ScriptImagesTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ScriptImagesTest::SetUp();
    gl_ = std::make_unique<GlTestContext>(GetParam());
    ASSERT_TRUE(gl_->ok()) << gl_->error();
  }
  void TearDown() override {
    ScriptImagesTest::TearDown();  // the stop deletes the textures while the context lives
    Scripts::SetImageSideLimit(0);
    gl_.reset();
  }

  // The texture's pixels through a framebuffer, 0xRRGGBBAA, top row first.
  static std::vector<std::uint32_t> ReadTexture(unsigned texture, int width, int height) {
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    glDeleteFramebuffers(1, &fbo);
    std::vector<std::uint32_t> pixels;
    // The first uploaded row (the picture's top) is the texture's row 0.
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
      pixels.push_back(std::uint32_t(bytes[i]) << 24 | std::uint32_t(bytes[i + 1]) << 16 |
                       std::uint32_t(bytes[i + 2]) << 8 | bytes[i + 3]);
    return pixels;
  }

  std::unique_ptr<GlTestContext> gl_;
};

TEST_P(ScriptImagesGlTest, EachModGetsItsOwnFileAndTheGameFilesAnswerByBaseName) {
  auto game = ImgGameFiles(ImgPngOf(4, 4, 3));
  ASSERT_TRUE(game->initialised());
  Install("a", {{"main.lua", ""}, {"logo.png", ImgPngOf(3, 2, 1)}});
  Install("b", {{"main.lua", ""}, {"logo.png", ImgPngOf(5, 1, 2)}});
  Start();
  Scripts::ClearConsole();

  const Scripts::ScriptImage& a = Load("a", "logo.png");
  const Scripts::ScriptImage& b = Load("b", "logo.png");
  const Scripts::ScriptImage& fallback = Load("a", "icons/gamelogo.png");
  ASSERT_NE(a.texture, 0u);
  ASSERT_NE(b.texture, 0u);
  ASSERT_NE(fallback.texture, 0u);
  EXPECT_NE(a.texture, b.texture);
  EXPECT_EQ(a.width, 3);
  EXPECT_EQ(a.height, 2);
  EXPECT_EQ(b.width, 5);
  EXPECT_EQ(b.height, 1);
  EXPECT_EQ(fallback.width, 4);
  EXPECT_EQ(fallback.height, 4);
  EXPECT_EQ(ReadTexture(a.texture, 3, 2), ImgPixels(3, 2, 1));
  EXPECT_EQ(ReadTexture(b.texture, 5, 1), ImgPixels(5, 1, 2));
  EXPECT_EQ(ReadTexture(fallback.texture, 4, 4), ImgPixels(4, 4, 3));
  EXPECT_EQ(&Load("a", "logo.png"), &a);  // cached
  EXPECT_TRUE(ErrorLines().empty());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(ScriptImagesGlTest, TheUploadLeavesTheBindingAndAlignmentAndAnOddGameTextureIntact) {
  Install("a", {{"main.lua", ""}, {"logo.png", ImgPngOf(3, 3, 1)}});
  Start();
  GLuint mine = 0;
  glGenTextures(1, &mine);
  glBindTexture(GL_TEXTURE_2D, mine);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
  ASSERT_NE(Load("a", "logo.png").texture, 0u);
  GLint bound = 0, alignment = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  EXPECT_EQ(static_cast<GLuint>(bound), mine);
  EXPECT_EQ(alignment, 8);

  // A game texture of 3 x 2 24-bit pixels, its rows padded to 4 bytes as
  // the default alignment reads them, uploaded after the script's picture.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  ASSERT_NE(Load("a", "logo.png").texture, 0u);
  const std::uint8_t rows[2][12] = {{10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0},
                                    {11, 21, 31, 41, 51, 61, 71, 81, 91, 0, 0, 0}};
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 3, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, rows);
  EXPECT_EQ(ReadTexture(mine, 3, 2), (std::vector<std::uint32_t>{0x0A141EFF, 0x28323CFF, 0x46505AFF, 0x0B151FFF,
                                                                  0x29333DFF, 0x47515BFF}));
  glDeleteTextures(1, &mine);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(ScriptImagesGlTest, APictureLargerThanTheDriversTexturesIsRefused) {
  Install("a", {{"main.lua", ""}, {"wide.png", ImgPngOf(5, 2, 1)}, {"fits.png", ImgPngOf(4, 4, 1)}});
  Start();
  Scripts::ClearConsole();
  Scripts::SetImageSideLimit(4);
  const Scripts::ScriptImage& wide = Load("a", "wide.png");
  EXPECT_EQ(wide.texture, 0u);
  EXPECT_EQ(wide.width, 0);
  EXPECT_NE(Load("a", "fits.png").texture, 0u);
  EXPECT_EQ(ErrorLines(), std::vector<std::string>{"[a] image \"wide.png\": 5 x 2 pixels is larger than the graphics "
                                                   "driver's textures (at most 4)"});
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(ScriptImagesGlTest, APictureIsChargedItsPixelsAndOneTheLimitHasNoRoomForIsRefused) {
  Install("a", {{"main.lua", ""}, {"big.png", ImgPngOf(64, 64, 1)}, {"small.png", ImgPngOf(2, 2, 1)},
                {"nopicture.png", "text"}});
  Start();
  Scripts::ClearConsole();
  lua_gc(Scripts::state, LUA_GCCOLLECT);
  const std::uint64_t before = Scripts::memoryUsed;
  Load("a", "nopicture.png");
  const std::uint64_t failed = Scripts::memoryUsed - before;
  ASSERT_NE(Load("a", "small.png").texture, 0u);
  // The same length of key, and 2 x 2 pixels of four bytes.
  EXPECT_EQ(Scripts::memoryUsed - before - failed, failed - 4 + 16);

  Scripts::memoryLimit = Scripts::memoryUsed + 8192;
  Scripts::ClearConsole();
  const Scripts::ScriptImage& big = Load("a", "big.png");
  EXPECT_EQ(big.texture, 0u);
  EXPECT_EQ(big.width, 0);
  Load("a", "big.png");
  EXPECT_EQ(ErrorLines(), std::vector<std::string>{"[a] image \"big.png\": 64 x 64 pixels take more than the "
                                                   "scripts' memory limit leaves"});
  EXPECT_EQ(Scripts::images.count("a|big.png"), 1u) << "a failed entry, tried once";
  Scripts::ReleaseImages();
  EXPECT_EQ(Scripts::memoryUsed, before);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_P(ScriptImagesGlTest, DrawImageKeepsTheAspectAndHandsDearImGuiTheTexture) {
  Install("a", {{"main.lua", ""}, {"wide.png", ImgPngOf(128, 32, 1)}});
  Start();
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1280, 720);
  io.DeltaTime = 1.0f / 60;
  io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
  io.IniFilename = nullptr;
  EXPECT_EQ(In("a", "local w, h = draw.imageSize('wide.png') return w .. 'x' .. h"), "128x32");
  ImGui::NewFrame();
  EXPECT_EQ(In("a", "return draw.image('wide.png', 10, 20, 64) and draw.image('wide.png', 0, 0, 10, 50, 'red')"),
            "true");
  const ImDrawList* list = ImGui::GetBackgroundDrawList();
  ASSERT_EQ(list->VtxBuffer.Size, 8);
  EXPECT_EQ(list->VtxBuffer[0].pos.x, 10);
  EXPECT_EQ(list->VtxBuffer[0].pos.y, 20);
  EXPECT_EQ(list->VtxBuffer[2].pos.x, 74);
  EXPECT_EQ(list->VtxBuffer[2].pos.y, 36);  // 64 x 16
  EXPECT_EQ(list->VtxBuffer[0].col, IM_COL32_WHITE);
  EXPECT_EQ(list->VtxBuffer[6].pos.y, 50);
  EXPECT_EQ(list->VtxBuffer[4].col, IM_COL32(255, 64, 64, 255));
  const ImTextureID texture = Scripts::images.at("a|wide.png").texture;
  bool drawn = false;
  for (const ImDrawCmd& cmd : list->CmdBuffer) {
    drawn = drawn || (cmd.ElemCount > 0 && cmd.TexRef._TexData == nullptr && cmd.TexRef._TexID == texture);
  }
  EXPECT_TRUE(drawn);
  ImGui::EndFrame();
  ImGui::DestroyContext(context);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScriptImagesGlTest, ::testing::ValuesIn(vktest::kGlKinds), vktest::GlKindName());

}  // namespace
