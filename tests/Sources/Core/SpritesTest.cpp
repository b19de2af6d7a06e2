// Sprites: the quads they queue (extents, anchors, rotation, mirroring),
// the table's operations and refusals, and the description files, from
// fixtures and from the sample packages of both games.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Core/AppCore.h"
#include "Core/Sprites.h"
#include "Core/TextureManager.h"
#include "Core/UIRenderer.h"
#include "Support/GlTestContext.h"
#include "Support/TestSupport.h"

using vktest::GlTestContext;
using vktest::SampleData;
using vktest::StderrCapture;

namespace {

// The sprite table and the quad queue are globals, so every test begins with Start, which brings
// both to a known state.
class SpritesTest : public ::testing::Test {
 protected:
  // The sample package's game, chosen before the test: the other game's
  // process skips it.
  virtual int TestsGame() const { return 0; }
  void SetUp() override { VKTEST_USE_GAME(TestsGame()); }
  // Entries in extra map a path inside the package to its text, which lets a test add its own
  // description files. Tests wrap the call in ASSERT_NO_FATAL_FAILURE because a failed ASSERT in
  // here only leaves this function.
  void Start(int game = 0, const std::map<std::string, std::string>& extra = {}) {
    // The context comes first, since textures loaded from the sample data need a current GL
    // context.
    gl_ = std::make_unique<GlTestContext>("es");
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<SampleData>(game, extra);
    ASSERT_TRUE(data_->initialised());
    Sprites_Reset();
    UIRenderer_Init();
  }
  // The four corners of the last queued quad.
  struct Quad {
    // The corners run from the bottom left to the bottom right, the top right and the top left. Y
    // grows upwards.
    float x[4], y[4], u[4], v[4];
    color::rgba<unsigned char> colour[4];
    UIBatch batch;
  };
  // At least one batch must be queued, or the index would be -1. The first quad of the last batch
  // is read, which is the last quad as long as that batch holds just one.
  static Quad Last() {
    Quad q{};
    const UIBatch& b = UIBatches[UIBatchCount - 1];
    q.batch = b;
    for (int i = 0; i < 4; ++i) {
      // Each quad takes eight floats, an x and a y for each of four corners, but only four
      // colours. Corner 2 of quad 3 thus has its x at 3 * 8 + 4 = 28.
      q.x[i] = UIQuadPositions[b.firstQuad * 8 + i * 2];
      q.y[i] = UIQuadPositions[b.firstQuad * 8 + i * 2 + 1];
      q.u[i] = UIQuadTexCoords[b.firstQuad * 8 + i * 2];
      q.v[i] = UIQuadTexCoords[b.firstQuad * 8 + i * 2 + 1];
      q.colour[i] = UIQuadColors[b.firstQuad * 4 + i];
    }
    return q;
  }
  // Members are destroyed in reverse order, so the sample data goes while the GL context still
  // exists.
  std::unique_ptr<GlTestContext> gl_;
  std::unique_ptr<SampleData> data_;
};

// photoframe.tga is 64 x 32 pixels: 32 x 16 in half-pixel units.
TEST_F(SpritesTest, AddedSpriteTakesItsRectangleInHalfPixels) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The rectangle is divided by the size in half-pixel units: 8/32 and 4/16 give the origin 0.25,
  // and 16/32 and 8/16 give the extent 0.5.
  const int a = Sprites_AddSprite("photoframe.tga", 8, 4, 16, 8);
  ASSERT_EQ(a, 0);
  EXPECT_STREQ(Sprites[a].name, "");
  EXPECT_FLOAT_EQ(Sprites[a].u, 0.25f);
  EXPECT_FLOAT_EQ(Sprites[a].v, 0.25f);
  EXPECT_FLOAT_EQ(Sprites[a].du, 0.5f);
  EXPECT_FLOAT_EQ(Sprites[a].dv, 0.5f);
  EXPECT_EQ(Sprites[a].texture, TextureManager::GetInstance()->GetTextureIndexByName("photoframe.tga"));
  // A width or height of 0 takes the texture's.
  const int whole = Sprites_AddSprite("photoframe.tga", 0, 0, 0, -1);
  Math::Vector2 size;
  Sprites_GetSpriteSize(whole, &size);
  EXPECT_EQ(size.x, 32.0f);
  EXPECT_EQ(size.y, 16.0f);
  EXPECT_FLOAT_EQ(Sprites[whole].du, 1.0f);
  EXPECT_EQ(SpritesCount, 2);
}

TEST_F(SpritesTest, ExtentsAndAnchorsOfTheQueuedQuad) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const int i = Sprites_AddSprite("white.tga", 0, 0, 64, 32);
  const color::rgba<unsigned char> tint{10, 20, 30, 40};
  struct Case {
    U32 flags;
    float scaleX, scaleY;
    float left, right, bottom, top;
  };
  // The sprite is 64 by 32, so unanchored it reaches 32 and 16 to each side of (100, 50). Flag 1
  // puts the left edge at x, 2 the right edge, 4 the top at y and 8 the bottom. With both of a
  // pair set, 1 wins over 2 and 8 over 4. Scaling comes before anchoring: half of 64 with flag 2
  // gives 68 to 100.
  const Case cases[] = {
      {0, 1, 1, 68, 132, 34, 66},      {1 | 8, 1, 1, 100, 164, 50, 82}, {3, 1, 1, 100, 164, 34, 66},
      {12, 1, 1, 68, 132, 50, 82},     {2, 1, 1, 36, 100, 34, 66},      {4, 1, 1, 68, 132, 18, 50},
      {0, 2, 0.5f, 36, 164, 42, 58},   {2 | 4, 0.5f, 1, 68, 100, 18, 50},
  };
  for (const Case& c : cases) {
    Sprites_DrawSpriteEx(i, 100, 50, c.scaleX, c.scaleY, 0, tint, c.flags, 7);
    const Quad q = Last();
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(q.x[0], c.left);
    EXPECT_EQ(q.x[1], c.right);
    EXPECT_EQ(q.x[2], c.right);
    EXPECT_EQ(q.x[3], c.left);
    EXPECT_EQ(q.y[0], c.bottom);
    EXPECT_EQ(q.y[1], c.bottom);
    EXPECT_EQ(q.y[2], c.top);
    EXPECT_EQ(q.y[3], c.top);
    EXPECT_EQ(q.batch.layer, 7);
    EXPECT_EQ(q.batch.quadCount, 1);
    EXPECT_EQ(q.batch.texture, Sprites[i].texture);
    // The four channels are packed into one number, so a swapped or lost channel shows up in a
    // single comparison.
    for (const auto& colour : q.colour) EXPECT_EQ(colour.r + colour.g * 256 + colour.b * 65536 + colour.a * 16777216u, 10 + 20 * 256 + 30 * 65536 + 40 * 16777216u);
  }
}

TEST_F(SpritesTest, RotationTurnsClockwiseAndMirroringOnlySwapsCoordinates) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const int i = Sprites_AddSprite("photoframe.tga", 8, 4, 16, 8);
  // Only the drawn size changes here. The texture rectangle stays at 0.25 to 0.75, so positions
  // and coordinates can be told apart.
  Sprites[i].width = 64;
  Sprites[i].height = 32;
  const color::rgba<unsigned char> white{255, 255, 255, 255};
  Sprites_DrawSprite(i, 100, 50, 1, 90, white, 0, 0);
  Quad q = Last();
  // A 32 x 64 footprint; the former top edge (corners 2 and 3) faces right.
  const float x[4] = {84, 84, 116, 116}, y[4] = {82, 18, 18, 82};
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(q.x[c], x[c], 1e-4) << c;
    EXPECT_NEAR(q.y[c], y[c], 1e-4) << c;
  }
  EXPECT_GT(q.x[2], 100);
  EXPECT_GT(q.x[3], 100);

  struct Case {
    U32 flags;
    float uLeft, uRight, vBottom, vTop;
  };
  // Flag 16 swaps left and right and 32 swaps top and bottom. The unmirrored bottom has the larger
  // v, because v grows downwards in the texture while y grows upwards on screen. The last case
  // adds an anchor to show that the two do not disturb each other.
  const Case cases[] = {{0, 0.25f, 0.75f, 0.75f, 0.25f},
                        {16, 0.75f, 0.25f, 0.75f, 0.25f},
                        {32, 0.25f, 0.75f, 0.25f, 0.75f},
                        {48 | 1, 0.75f, 0.25f, 0.25f, 0.75f}};
  for (const Case& c : cases) {
    Sprites_DrawSpriteEx(i, 100, 50, 1, 1, 0, white, c.flags, 0);
    q = Last();
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(q.u[0], c.uLeft);
    EXPECT_EQ(q.u[3], c.uLeft);
    EXPECT_EQ(q.u[1], c.uRight);
    EXPECT_EQ(q.u[2], c.uRight);
    EXPECT_EQ(q.v[0], c.vBottom);
    EXPECT_EQ(q.v[1], c.vBottom);
    EXPECT_EQ(q.v[2], c.vTop);
    EXPECT_EQ(q.v[3], c.vTop);
    EXPECT_EQ(q.x[0], (c.flags & 1) ? 100.0f : 68.0f);  // positions as without mirroring
    EXPECT_EQ(q.y[2], 66.0f);
  }
}

TEST_F(SpritesTest, TableOperationsAndTheirRefusals) {
  ASSERT_NO_FATAL_FAILURE(Start());
  for (int i = 0; i < 10; ++i) {
    // Each width is the index plus one, which identifies an entry after others have moved: s6 is
    // the one that is 7 wide.
    const int index = Sprites_AddSprite("white.tga", 0, 0, static_cast<float>(i + 1), 1);
    std::snprintf(Sprites[index].name, sizeof Sprites[index].name, "s%d", i);
  }
  EXPECT_EQ(Sprites_GetSpriteIndex("s6"), 6);
  // Removing an entry closes the gap, so the later sprites move down by one and indexes kept from
  // before are no longer valid.
  Sprites_RemoveSprite(5, false);
  EXPECT_EQ(SpritesCount, 9);
  EXPECT_EQ(Sprites_GetSpriteIndex("s6"), 5);
  EXPECT_EQ(Sprites[5].width, 7.0f);
  EXPECT_EQ(Sprites_GetSpriteIndex("s5"), -1);
  EXPECT_EQ(Sprites_GetSpriteIndex(nullptr), -1);

  StderrCapture log;
  Sprites_RemoveSprite(9, false);
  EXPECT_EQ(SpritesCount, 9);
  // The -5 shows that a refused query leaves the caller's value as it was.
  Math::Vector2 size{-5, -5};
  Sprites_GetSpriteSize("nothing", &size);
  Sprites_GetSpriteSize(9, &size);
  EXPECT_EQ(size.x, -5.0f);
  const int batches = UIBatchCount;
  Sprites_DrawSprite("nothing", 0, 0, 1, 0, {}, 0, 0);
  Sprites_DrawSpriteEx(static_cast<const char*>(nullptr), 0, 0, 1, 1, 0, {}, 0, 0);
  Sprites_DrawSprite(9, 0, 0, 1, 0, {}, 0, 0);
  EXPECT_EQ(UIBatchCount, batches);
  EXPECT_FALSE(Sprites_UpdateSprite(1024, "white.tga", 0, 0, 1, 1));
  EXPECT_FALSE(Sprites_UpdateSprite(-1, "white.tga", 0, 0, 1, 1));
  EXPECT_FALSE(Sprites_UpdateSprite(3, nullptr, 0, 0, 1, 1));
  EXPECT_EQ(Sprites_AddSprite(nullptr, 0, 0, 1, 1), -1);
  EXPECT_EQ(SpritesCount, 9);
  const std::string text = log.Take();
  // The removal and the draw with index 9 give these two lines, and the size query words its own
  // differently. For -1 the three lines come from the two draws by name and the update. An unknown
  // or null name becomes index -1 before it is refused.
  EXPECT_EQ(vktest::CountOf(text, "Sprite with idx 9 not found!"), 2) << text;
  EXPECT_EQ(vktest::CountOf(text, "Sprite wit idx -1 not found!"), 1) << text;
  EXPECT_EQ(vktest::CountOf(text, "Sprite wit idx 9 not found!"), 1) << text;
  EXPECT_EQ(vktest::CountOf(text, "Sprite with idx -1 not found!"), 3) << text;
  EXPECT_EQ(vktest::CountOf(text, "Sprite with idx 1024 not found!"), 1) << text;
  EXPECT_EQ(vktest::CountOf(text, "Null texture name!"), 2) << text;

  // An index below 1024 but past the count may be updated; it is no sprite.
  EXPECT_TRUE(Sprites_UpdateSprite(500, "white.tga", 0, 0, 3, 3));
  EXPECT_EQ(SpritesCount, 9);

  // The 1025th sprite is refused.
  while (SpritesCount < kMaxSprites) ASSERT_GE(Sprites_AddSprite("white.tga", 0, 0, 1, 1), 0);
  StderrCapture full;
  EXPECT_EQ(Sprites_AddSprite("white.tga", 0, 0, 1, 1), -1);
  EXPECT_EQ(vktest::CountOf(full.Take(), "Too many sprites (1024)"), 1);
  EXPECT_EQ(SpritesCount, 1024);

  Sprites_RemoveAll();
  EXPECT_EQ(SpritesCount, 0);
  // Removing all sprites also lets go of their textures, so the name is no longer found.
  EXPECT_EQ(TextureManager::GetInstance()->GetTextureIndexByName("white.tga"), -1);
}

// Quotes are optional, and commas, tabs and line breaks all separate. The word without a value has
// to be skipped. The last entry lacks its closing brace, which is what makes it cut.
const char* const kFixture =
    "// two entries of btn, a tablet rectangle, and odd spacing\n"
    "sprite = btn { texture = \"white\" tc_x = 0 tc_y = 0 tc_width = 10 tc_height = 4 }\n"
    "sprite=\"wide\",{\ttexture=white,tc_width=20,tablet_tc_width=128,tc_height=6,unknown, tablet_tc_height = 12 }\n"
    "sprite = btn\n{\n\ttexture = photoframe\n\ttc_x = 8\n\ttc_width = 16\n\ttc_height = 8\n}\n"
    "{ tc_x = 4 }\n"
    "sprite = longtex { texture = abcdefghijklmnopqrstuvwxyz0123 tc_width = 1 tc_height = 1 }\n"
    "sprite = cut { texture = white tc_width = 2\n";

TEST_F(SpritesTest, DescriptionFileOnATablet) {
  ASSERT_NO_FATAL_FAILURE(Start(0, {{"sprites/sprites_fixture.cfg", kFixture}}));
  // This is set before the file is read, because the choice between plain and tablet values is
  // made while loading.
  DeviceIsTablet = true;
  StderrCapture log;
  Sprites_AddSpritesFromFile("sprites_fixture.cfg");
  const std::string text = log.Take();
  // btn, wide, longtex: the second btn updates the first, the block without
  // its own "sprite" updates btn again, the cut entry is dropped.
  EXPECT_EQ(SpritesCount, 3);
  const int btn = Sprites_GetSpriteIndex("btn");
  ASSERT_EQ(btn, 0);
  EXPECT_EQ(vktest::CountOf(text, "Sprite 'btn' updated"), 2) << text;
  // The last block gives only tc_x, so the width of 16 and the texture from the block before it
  // must remain in force.
  EXPECT_EQ(Sprites[btn].width, 16.0f);
  EXPECT_FLOAT_EQ(Sprites[btn].u, 4.0f / 32.0f);  // the last block set tc_x = 4
  EXPECT_EQ(Sprites[btn].texture, TextureManager::GetInstance()->GetTextureIndexByName("photoframe.tga"));
  const int wide = Sprites_GetSpriteIndex("wide");
  ASSERT_EQ(wide, 1);
  EXPECT_EQ(Sprites[wide].width, 64.0f);  // tablet_tc_width 128 halved
  EXPECT_EQ(Sprites[wide].height, 6.0f);   // tc_height, then the tablet value 12 halved
  // The name is cut to 27 characters. With ".tga" that makes 31, and the terminating zero brings
  // it to 32.
  EXPECT_NE(text.find("Texture 'abcdefghijklmnopqrstuvwxyz0.tga' not found!"), std::string::npos) << text;
  const int longtex = Sprites_GetSpriteIndex("longtex");
  ASSERT_EQ(longtex, 2);
  // A missing texture does not drop the entry. It keeps its place in the table with the texture
  // -1.
  EXPECT_EQ(Sprites[longtex].texture, -1);
  EXPECT_EQ(Sprites_GetSpriteIndex("cut"), -1);
}

TEST_F(SpritesTest, DescriptionFileOnAPhoneAndMissingFiles) {
  ASSERT_NO_FATAL_FAILURE(Start(0, {{"sprites/sprites_fixture.cfg", kFixture}, {"sprites/empty.cfg", " \n"}}));
  DeviceIsTablet = false;
  StderrCapture log;
  Sprites_AddSpritesFromFile("sprites_fixture.cfg");
  Sprites_AddSpritesFromFile("empty.cfg");
  Sprites_AddSpritesFromFile("sprites_missing.cfg");
  const std::string text = log.Take();
  const int wide = Sprites_GetSpriteIndex("wide");
  ASSERT_GE(wide, 0);
  // On a phone the tablet keys are read past, so the plain width of 20 stands, not 64.
  EXPECT_EQ(Sprites[wide].width, 20.0f);
  EXPECT_EQ(Sprites[wide].height, 6.0f);
  EXPECT_EQ(SpritesCount, 3);
  EXPECT_EQ(vktest::CountOf(text, "Sprites file 'sprites_missing.cfg' not found!"), 1) << text;
  // A file with nothing but white space counts as found and adds nothing, so only the missing one
  // is reported.
  EXPECT_EQ(vktest::CountOf(text, "Sprites file 'empty.cfg' not found!"), 0) << text;
  // The flag is global and outlives the test, so it is put back to the value the other tests
  // leave.
  DeviceIsTablet = true;
}

// The sprites hold each texture once; one that an updated entry no longer
// draws with goes when no other sprite does, else it would outlive them all.
TEST_F(SpritesTest, AnUpdatedSpriteLetsGoOfATextureNoSpriteDrawsWithAnyMore) {
  // Both sprites start on the same texture. The second file moves a away from it and the third
  // moves b, so the texture may go only at the third step.
  ASSERT_NO_FATAL_FAILURE(
      Start(0, {{"sprites/first.cfg", "sprite = a { texture = photoframe }\nsprite = b { texture = photoframe }\n"},
                {"sprites/second.cfg", "sprite = a { texture = white }\n"},
                {"sprites/third.cfg", "sprite = b { texture = missing }\n"}}));
  TextureManager* textures = TextureManager::GetInstance();
  Sprites_AddSpritesFromFile("first.cfg");
  Sprites_AddSpritesFromFile("second.cfg");
  EXPECT_EQ(Sprites[1].texture, textures->GetTextureIndexByName("photoframe.tga"));  // b still draws with it
  // Without this the line above would also hold if the texture were already gone, since both sides
  // would be -1.
  EXPECT_GE(Sprites[1].texture, 0);
  Sprites_AddSpritesFromFile("third.cfg");
  EXPECT_EQ(textures->GetTextureIndexByName("photoframe.tga"), -1);
  EXPECT_EQ(Sprites[1].texture, -1);
  Sprites_RemoveAll();
  EXPECT_EQ(textures->GetTextureIndexByName("white.tga"), -1);
}

// The menus' files of each game, in the order the menus load them.
const char* const kMenuFiles[2][6] = {
    {"sprites_backgrounds.cfg", "sprites_buttons.cfg", "sprites_game_gui.cfg", "sprites_menu.cfg",
     "sprites_free_to_play_shop.cfg", "sprites_menu_fernchase.cfg"},
    {"sprites_backgrounds.cfg", "sprites_buttons.cfg", "sprites_game_gui.cfg", "sprites_menu.cfg",
     "sprites_menu_rimefall.cfg", "sprites_free_version.cfg"},
};

class SampleSpritesTest : public SpritesTest, public ::testing::WithParamInterface<int> {
 protected:
  // The base class asks this in SetUp, so the game of each parameter is chosen before the test
  // body runs.
  int TestsGame() const override { return GetParam(); }
};

TEST_P(SampleSpritesTest, TheMenusFilesGiveEveryDrawnSpriteATexture) {
  const int game = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(game));
  Math::Vector2 tablet[kMaxSprites];
  // The tablet pass comes first because it records the sizes that the phone pass is compared with.
  for (bool isTablet : {true, false}) {
    DeviceIsTablet = isTablet;
    // The table is emptied between the passes, otherwise every entry of the second would count as
    // an update and the check for a single one would fail.
    Sprites_Reset();
    StderrCapture log;
    // The order has an effect: an entry whose name is already in the table updates the earlier
    // one, as happens to the main logo.
    for (const char* file : kMenuFiles[game]) Sprites_AddSpritesFromFile(file);
    const std::string text = log.Take();
    // Error lines in the log begin with "E/", so this one search covers every missing file or
    // texture.
    EXPECT_EQ(text.find("E/"), std::string::npos) << text;
    EXPECT_EQ(vktest::CountOf(text, "updated"), 1) << text;  // the game's own logo
    EXPECT_EQ(vktest::CountOf(text, "Sprite 'menu_main_logo' updated"), 1) << text;
    for (const char* name :
         {"game_health_bar_progress", "game_health_bar_overlay", "button_small_01", "button_med_03", "button_close",
          "menu_hunt_cell_button", "menu_main_logo", "notification_bar", "game_stats_window_2", "optic_sight",
          "button_weapon_inactive_8", "game_weapon_button_8", "icon_cloud_save", "slider_controller",
          "map_lower_border2", "service_google_analytics", "menu_shop_plus_icon"}) {
      const int i = Sprites_GetSpriteIndex(name);
      // This has to end the test, because the checks after it would otherwise read the table at
      // -1.
      ASSERT_GE(i, 0) << name;
      EXPECT_GE(Sprites[i].texture, 0) << name;
      EXPECT_GT(Sprites[i].du, 0) << name;
      // Origin plus extent must stay within 1, or the sprite would draw from beyond the edge of
      // its texture.
      EXPECT_LE(Sprites[i].u + Sprites[i].du, 1.0f) << name;
      EXPECT_LE(Sprites[i].v + Sprites[i].dv, 1.0f) << name;
    }
    // The counts differ by game: 7 areas and 18 species for the first, 5 and 15 for the second.
    // For areas the next number must be absent, which would reveal files of the other game.
    const int areas = game == 0 ? 7 : 5, species = game == 0 ? 18 : 15;
    EXPECT_GE(Sprites_GetSpriteIndex(("button_area_active_" + std::to_string(areas)).c_str()), 0);
    EXPECT_EQ(Sprites_GetSpriteIndex(("button_area_active_" + std::to_string(areas + 1)).c_str()), -1);
    EXPECT_GE(Sprites_GetSpriteIndex(("button_dino_inactive_" + std::to_string(species)).c_str()), 0);
    // The sample's tablet rectangles describe the same places.
    for (int i = 0; i < SpritesCount; ++i) {
      if (isTablet) {
        Sprites_GetSpriteSize(i, &tablet[i]);
      } else {
        Math::Vector2 phone;
        Sprites_GetSpriteSize(i, &phone);
        // The match by index works because both passes load the same files in the same order. Only
        // widths are compared.
        EXPECT_EQ(phone.x, tablet[i].x) << Sprites[i].name;
      }
    }
  }
  EXPECT_EQ(Sprites[Sprites_GetSpriteIndex("game_health_bar_progress")].width, 1.0f);
  DeviceIsTablet = true;
}

INSTANTIATE_TEST_SUITE_P(Games, SampleSpritesTest, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
