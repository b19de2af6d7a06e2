// The HUD of a hunt frame on the first game's sample sprites and fonts, read
// from the sprite and font layers' draw log: the cells and their fades, the
// health bar, the binocular readouts in both units, the trophy notice's note,
// the map's coordinates and marks, the desktop's key hints and the hidden
// thumb buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/AppCore.h"
#include "Core/DrawRecorder.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/SettingsManager.h"
#include "Core/SoundManager.h"
#include "Core/Sprites.h"
#include "Core/UIRenderer.h"
#include "Game/CharactersManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Game/ProfileManager.h"
#include "Port/Hud/HudElements.h"
#include "Port/Input/KeyBindings.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"
#include "ContextObjects.h"

namespace {

// Each Frame() call advances the fades by this much, because SetUp puts it in both g_frameTime and
// g_gameTimeStep. The expected alphas below are worked out from it, so another step length means
// new tables.
constexpr float kHudStep = 1.0f / 60;
constexpr int kSpecies = 20;  // a species type of the first game
// Index into m_characterInfos. The trophy test reaches it through a weapon slot's type, and SetUp
// names the entry "Crossbow".
constexpr int kWeaponType = 3;

// The GUI, the managers and the settings are singletons that outlive a test, while googletest
// builds a new fixture for each one. SetUp therefore puts the shared state at a known start, and
// TearDown puts it back and clears the pointers into the fixture.
class HudTest : public ::testing::Test {
 protected:
  // A failed ASSERT here leaves SetUp at once and skips the test body, but googletest still runs
  // TearDown. TearDown must therefore cope with a context that was not created.
  void SetUp() override {
    VKTEST_USE_GAME(0);
    gl_ = std::make_unique<vktest::GlTestContext>("es");
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<vktest::SampleData>(0);
    ASSERT_TRUE(data_->initialised());
    SoundManager* sound = SoundManager::GetInstance();
    if (sound->getSystem() == nullptr) sound->initialize();
    savedScreen_ = VirtualScreenSize;
    savedTablet_ = DeviceIsTablet;
    savedFrame_ = g_frameTime;
    // Both entries are saved whole because their names, and the species' mass and size, are
    // overwritten below in a table shared with other tests.
    savedSpecies_ = cm_->m_characterInfos[kSpecies];
    savedWeapon_ = cm_->m_characterInfos[kWeaponType];
    g_frameTime = g_gameTimeStep = kHudStep;
    for (const char* font : {"ccra14", "ofs15"}) FontManager::GetInstance()->AddFont(font);
    SettingsManager& settings = SettingsManager::GetInstance();
    settings.SetBool("lefty_mode", false);
    settings.SetInt("measurement", 0);
    // The positions expected in the tests are in these 480 x 320 units. The centre is held in
    // separate globals, so it has to be changed together with the size.
    VirtualScreenSize = {480, 320};
    VirtualScreenCenterX = 240;
    VirtualScreenCenterY = 160;
    DeviceIsTablet = false;
    Sprites_Reset();
    for (const char* file : {"sprites_backgrounds.cfg", "sprites_buttons.cfg", "sprites_game_gui.cfg"})
      Sprites_AddSpritesFromFile(file);
    GUIControlManager::GetInstance()->Init();
    *gui_ = GameGUI();
    gui_->Init();
    gui_->m_event = GameGUIState_Hunt;
    // Above 100 the health bar is not drawn, so 128 keeps it out of the tests that are not about
    // it.
    hunter_.health = 128;
    hunter_.light[0] = hunter_.light[1] = hunter_.light[2] = hunter_.light[3] = 1;
    Game* game = Game::GetInstance();
    // The game now points into this fixture. TearDown has to clear the pointer before hunter_ is
    // destroyed.
    game->player = &hunter_;
    game->currentStage = kGameStageGame;
    game->trophyCount = 0;
    game->trophyNotice = 0;
    game->credits = 0;
    game->relocateTargetSet = false;
    g_survivalMode = false;
    // -1 stands for no weapon and no call in hand. With the counts at 0 as well, a test gets only
    // the cells and marks it sets up itself.
    cm_->m_currentWeapon = -1;
    cm_->m_currentCall = -1;
    cm_->m_playerWeaponsCount = 0;
    cm_->m_licensedSpeciesCount = 0;
    cm_->m_charactersCount = 0;
    cm_->m_supplyBagAvailable = -1;
    CharacterInfo& species = cm_->m_characterInfos[kSpecies];
    std::snprintf(species.name, sizeof species.name, "Testodon");
    // Mass and size are the bases of the readouts: at scale 1.5 they give 2 x 1.5 x 1.5 = 4.50 t
    // and 6 x 1.5 = 9.00 m.
    species.mass = 2;
    species.size = 6;
    std::snprintf(cm_->m_characterInfos[kWeaponType].name, sizeof species.name, "Crossbow");
    // Attached last, so that nothing done while loading and initialising lands in the log.
    g_drawRecorder = &draws_;
  }

  void TearDown() override {
    // The recorder points at draws_, a member of this fixture, so it is detached before anything
    // else and long before the vector goes away.
    g_drawRecorder = nullptr;
    // Drops the offsets, scales and hidden flags that tests set on HUD elements, which would
    // otherwise carry over into the next test.
    Port::HudReset();
    gui_->Release();
    *gui_ = GameGUI();
    GUIControlManager::GetInstance()->Init();
    // The context is a member and dies only after TearDown, so it still exists here. The test for
    // null covers a SetUp that stopped before creating it.
    if (gl_ != nullptr && gl_->ok()) vktest::ReleaseContextObjects();
    UIRenderer_Init();
    Game* game = Game::GetInstance();
    game->player = nullptr;
    game->currentStage = kGameStageMenuMain;
    game->trophyCount = 0;
    game->trophyNotice = 0;
    cm_->m_characterInfos[kSpecies] = savedSpecies_;
    cm_->m_characterInfos[kWeaponType] = savedWeapon_;
    cm_->m_currentWeapon = -1;
    cm_->m_playerWeaponsCount = 0;
    cm_->m_licensedSpeciesCount = 0;
    cm_->m_charactersCount = 0;
    cm_->m_characters[0] = Character{};
    cm_->m_characters[1] = Character{};
    // Tests write ammo into slot 0 and a type into slot 2; clearing the whole array spares
    // tracking which.
    for (WeaponSlot& s : cm_->m_weaponSlots) s = WeaponSlot{};
    SettingsManager& settings = SettingsManager::GetInstance();
    settings.SetBool("lefty_mode", false);
    settings.SetInt("measurement", 0);
    VirtualScreenSize = savedScreen_;
    // Only the size was saved; the centre is half of it.
    VirtualScreenCenterX = savedScreen_.x / 2;
    VirtualScreenCenterY = savedScreen_.y / 2;
    DeviceIsTablet = savedTablet_;
    g_frameTime = savedFrame_;
  }

  // One HUD frame: what it drew.
  const std::vector<DrawRecord>& Frame() {
    // Clearing first makes the log hold one frame alone. The GUI itself is not reset, so fades
    // build up from call to call. The returned reference is to draws_, whose contents the next
    // call replaces.
    draws_.clear();
    UIRenderer_Init();
    gui_->Render();
    return draws_;
  }
  // Sprites with exactly this name, in the order drawn. They are copies, so a test can keep the
  // result of one frame and compare it with a later one. Texts are left out even if they read the
  // same.
  std::vector<DrawRecord> Drawn(const std::string& name) const {
    std::vector<DrawRecord> out;
    for (const DrawRecord& r : draws_)
      if (!r.text && r.name == name) out.push_back(r);
    return out;
  }
  // Texts of one layer in drawing order. The tests rely on 1010 holding the trophy notice, 1020
  // the key numbers, ammo count and key hints, and 1110 the binocular readouts.
  std::vector<DrawRecord> TextsOnLayer(int layer) const {
    std::vector<DrawRecord> out;
    for (const DrawRecord& r : draws_)
      if (r.text && r.layer == layer) out.push_back(r);
    return out;
  }
  // Looks through all layers for the whole string; a text that merely contains it does not count.
  bool HasText(const std::string& text) const {
    for (const DrawRecord& r : draws_)
      if (r.text && r.name == text) return true;
    return false;
  }
  // Returns std::string so that expected lines can be joined with +. Looking the captions up by
  // key keeps the tests free of any one language's wording.
  static std::string Text(const char* key) { return LocalizationManager::GetInstance().get(key); }

  CharactersManager* cm_ = CharactersManager::GetInstance();
  GameGUI* gui_ = GameGUI::GetInstance();
  Player hunter_;
  std::vector<DrawRecord> draws_;

 private:
  // Members are destroyed in reverse order, so data_ goes before gl_ and the sample data never
  // outlives the context.
  std::unique_ptr<vktest::GlTestContext> gl_;
  std::unique_ptr<vktest::SampleData> data_;
  Math::Vector2 savedScreen_;
  bool savedTablet_ = false;
  float savedFrame_ = 0;
  CharacterInfo savedSpecies_;
  CharacterInfo savedWeapon_;
};

TEST_F(HudTest, WeaponCellsFadeInOverAnEighthOfASecondAndCloseTheCallCellsAtOnce) {
  cm_->m_playerWeaponsCount = 1;
  cm_->m_playerWeapons[0] = 0;
  cm_->m_licensedSpeciesCount = 1;
  cm_->m_licensedSpecies[0] = kSpecies;
  // Starts fully open, so that 0 after a single frame shows a cut and not a fade.
  gui_->m_callCellsFade = 1;
  gui_->m_event = GameGUIState_Hunt | GameGUIState_Flag8;
  // Frame by frame at 1/60 s: the cell's alpha is trunc(128 * fade).
  const int alphas[] = {17, 34, 51, 68, 85, 102, 119, 128, 128};
  // The fade gains 8/60 a frame: the first gives 128 x 0.133 = 17.07, so 17, and the seventh
  // 119.47, so 119. The eighth would pass 1 and is held there, which gives 128.
  for (int frame = 0; frame < 9; ++frame) {
    SCOPED_TRACE(frame);
    Frame();
    EXPECT_EQ(gui_->m_callCellsFade, 0);
    const std::vector<DrawRecord> cells = Drawn("game_cell");
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].colour.a, alphas[frame]);
    EXPECT_TRUE(Drawn("button_dino_active_5").empty());
  }
  // Closed: out over the same time, then nothing.
  gui_->m_event = GameGUIState_Hunt;
  // From 1, seven frames leave 1 - 56/60 = 0.067, which still draws the cell. The eighth reaches
  // 0.
  for (int frame = 0; frame < 7; ++frame) {
    Frame();
    EXPECT_EQ(Drawn("game_cell").size(), 1u) << frame;
  }
  Frame();
  EXPECT_EQ(gui_->m_weaponCellsFade, 0);
  EXPECT_TRUE(Drawn("game_cell").empty());
  // The call cells opened with the weapon cells: only they show.
  gui_->m_weaponCellsFade = 1;
  gui_->m_event = GameGUIState_Hunt | GameGUIState_Flag8 | GameGUIState_SecondSlotTarget;
  Frame();
  EXPECT_EQ(gui_->m_weaponCellsFade, 0);
  // One step from 0 is 8/60, about 0.133, the same rate as the weapon cells.
  EXPECT_NEAR(gui_->m_callCellsFade, 8 * kHudStep, 1e-6);
  EXPECT_EQ(Drawn("button_dino_active_5").size(), 1u);
}

TEST_F(HudTest, SixWeaponsDrawSixCellsWithTheirIconsAndKeyNumbersMirroredWhenLeftHanded) {
  cm_->m_playerWeaponsCount = 6;
  // The last entry skips 5 and 6 on purpose. Its icon must be number 8, from the weapon, while its
  // key number must be 6, from the cell; the check for icon 7 at the end catches a mix-up.
  const int weapons[6] = {0, 1, 2, 3, 4, 7};
  for (int i = 0; i < 6; ++i) cm_->m_playerWeapons[i] = weapons[i];
  cm_->m_currentWeapon = 3;
  // Starting at full fade gives the cells at once, without running the opening frames.
  gui_->m_weaponCellsFade = 1;
  gui_->m_event = GameGUIState_Hunt | GameGUIState_Flag8;
  for (bool lefty : {false, true}) {
    SCOPED_TRACE(lefty);
    SettingsManager::GetInstance().SetBool("lefty_mode", lefty);
    Frame();
    const std::vector<DrawRecord> cells = Drawn("game_cell");
    ASSERT_EQ(cells.size(), 6u);
    for (int i = 0; i < 6; ++i) {
      const Math::Vector2 p = gui_->m_cellPositions[i];
      // Left-handed, the cell is measured from the right edge: a p.x of 100 becomes 480 - 100 - 77
      // = 303. Its y does not change.
      const float x = lefty ? 480 - p.x - 77 : p.x;
      EXPECT_FLOAT_EQ(cells[i].x, x) << i;
      EXPECT_FLOAT_EQ(cells[i].y, p.y) << i;
      EXPECT_EQ(cells[i].flags, 9u);
      const std::vector<DrawRecord> icon = Drawn("button_weapon_active_" + std::to_string(weapons[i] + 1));
      ASSERT_EQ(icon.size(), 1u) << i;
      EXPECT_FLOAT_EQ(icon[0].x, x);
      EXPECT_FLOAT_EQ(icon[0].scaleX, 0.86f);
      // The digit must stand at its own cell's place, so text and position are matched together.
      // The text alone would also accept a number drawn beside the wrong cell.
      bool number = false;
      for (const DrawRecord& t : TextsOnLayer(1020))
        number |= t.name == std::to_string(i + 1) && t.x == x - 25 && t.y == p.y + 17;
      EXPECT_TRUE(number) << i;
    }
    const std::vector<DrawRecord> active = Drawn("game_active_cell");
    ASSERT_EQ(active.size(), 1u);
    EXPECT_FLOAT_EQ(active[0].x, cells[3].x);
    EXPECT_TRUE(Drawn("button_weapon_active_7").empty());
  }
}

TEST_F(HudTest, CallCellsNumberOneToTenWithTheSpeciesIcons) {
  cm_->m_licensedSpeciesCount = 10;
  // Species 16 to 25 have icons 1 to 10, hence icon 5 for species 20 in the fade test.
  for (int i = 0; i < 10; ++i) cm_->m_licensedSpecies[i] = 16 + i;
  cm_->m_currentCall = 4;
  gui_->m_callCellsFade = 1;
  gui_->m_event = GameGUIState_Hunt | GameGUIState_SecondSlotTarget;
  Frame();
  EXPECT_EQ(Drawn("game_cell").size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Drawn("button_dino_active_" + std::to_string(i + 1)).size(), 1u) << i;
  // The tenth cell is labelled 10, not 0.
  EXPECT_TRUE(HasText("10"));
  const std::vector<DrawRecord> active = Drawn("game_active_cell");
  ASSERT_EQ(active.size(), 1u);
  // The current call is an index into the licensed list, so 4 marks the fifth cell.
  EXPECT_FLOAT_EQ(active[0].x, gui_->m_cellPositions[4].x);
}

// Blue falls and alpha rises as health drops: at 50 both are 127.5, cut to 127. At exactly 100 the
// bar is already in the log, though with alpha 0, which is why that case counts as drawn.
TEST_F(HudTest, HealthBarFadesInBelowAHundredAndItsColourStaysInRange) {
  struct Case {
    float health;
    bool drawn;
    int blue, alpha;
  };
  // Below 0 the colour is that of 0, not a wrapped byte.
  const Case cases[] = {{128, false, 0, 0}, {101, false, 0, 0}, {100, true, 255, 0}, {50, true, 127, 127},
                        {0, true, 0, 255},  {-10, true, 0, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.health);
    hunter_.health = c.health;
    Frame();
    const std::vector<DrawRecord> bar = Drawn("game_health_bar_progress");
    ASSERT_EQ(bar.size(), c.drawn ? 1u : 0u);
    if (!c.drawn) continue;
    EXPECT_EQ(bar[0].colour.r, 255);
    EXPECT_EQ(bar[0].colour.g, 0);
    EXPECT_EQ(bar[0].colour.b, c.blue);
    EXPECT_EQ(bar[0].colour.a, c.alpha);
    // y grows upwards, so this is 32 units below the top edge.
    EXPECT_FLOAT_EQ(bar[0].y, 320 - 32);
  }
  // Not outside the hunt state.
  hunter_.health = 50;
  gui_->m_event = GameGUIState_TrophyRoom;
  Frame();
  EXPECT_TRUE(Drawn("game_health_bar_progress").empty());
}

TEST_F(HudTest, ScriptsHideMoveAndScaleTheAmmoCount) {
  cm_->m_currentWeapon = 0;
  // With no weapon or call cells in this test there are no key numbers, so a "7" on layer 1020 can
  // only be the ammo count.
  cm_->m_weaponSlots[0].ammo = 7;
  // Reads the latest frame at each call. It finds the count by its text, so moving or scaling it
  // does not lose it.
  auto ammo = [this] {
    std::vector<DrawRecord> out;
    for (const DrawRecord& r : TextsOnLayer(1020))
      if (r.name == "7") out.push_back(r);
    return out;
  };
  Frame();
  const std::vector<DrawRecord> plain = ammo();
  ASSERT_EQ(plain.size(), 1u);
  // Without the overlay's display an offset pixel is one unit, y down.
  const int element = Port::HudFind("ammo");
  // Offset and scale stay set over later frames, until HudReset. Both are applied before one
  // frame, so the checks also show that scaling does not shift the text's position.
  Port::HudSetOffset(element, 10, 20);
  Port::HudSetScale(element, 2);
  Frame();
  const std::vector<DrawRecord> moved = ammo();
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_FLOAT_EQ(moved[0].x, plain[0].x + 10);
  EXPECT_FLOAT_EQ(moved[0].y, plain[0].y - 20);
  EXPECT_FLOAT_EQ(moved[0].scaleX, 2 * plain[0].scaleX);
  Port::HudSetShown(element, false);
  Frame();
  EXPECT_TRUE(ammo().empty());
}

TEST_F(HudTest, BinocularsShowWeightAndDistanceInMetricAndImperialUnits) {
  hunter_.binoculars = 1;
  // An index into m_characters, so it selects the character filled in next.
  hunter_.scanned = 1;
  Character& c = cm_->m_characters[1];
  c.cType = kSpecies;
  c.scale = 1;
  // 128 world units make a metre: 1280 / 128 = 10.
  c.cameraDistance = 1280;  // 10 m
  SettingsManager& settings = SettingsManager::GetInstance();
  struct Case {
    const char* setting;  // "measurement"
    // The setting can be stored as an int, a bool or a float, and each case writes it through the
    // matching setter to show that all three are read.
    std::function<void()> set;
    const char* weight;
    const char* distance;
  };
  // Mass 2 at scale 1: 2 t, or 2.205 short tons; 10 m or 33 ft. A number
  // counts by its whole part.
  const Case cases[] = {
      {"int 0", [&] { settings.SetInt("measurement", 0); }, "2.00 t ", "10 m "},
      {"true", [&] { settings.SetBool("measurement", true); }, "2.21 T ", "33 ft "},
      {"float 0.5", [&] { settings.SetFloat("measurement", 0.5f); }, "2.00 t ", "10 m "},
      {"float -1.5", [&] { settings.SetFloat("measurement", -1.5f); }, "2.21 T ", "33 ft "},
  };
  // 0.5 has whole part 0 and stays metric; -1.5 has whole part -1, and like true anything but 0
  // here selects imperial.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.setting);
    k.set();
    Frame();
    const std::vector<DrawRecord> lines = TextsOnLayer(1110);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].name, "Testodon");
    EXPECT_EQ(lines[1].name, Text("STR_BINOCULARS_WEIGHT") + k.weight);
    EXPECT_EQ(lines[2].name, Text("STR_BINOCULARS_DISTANCE") + k.distance);
    // The screen's centre, 8 units to the right and 48 down: 240 + 8 and 160 - 48 = 112.
    EXPECT_FLOAT_EQ(lines[2].x, 248);
    EXPECT_FLOAT_EQ(lines[2].y, 160 - 48);
  }
  EXPECT_EQ(Drawn("binoculars_sight").size(), 2u);
  // A script that hides the binoculars hides the sight and its readouts.
  Port::HudSetShown(Port::HudIndex("binoculars"), false);
  Frame();
  EXPECT_TRUE(Drawn("binoculars_sight").empty());
  EXPECT_TRUE(TextsOnLayer(1110).empty());
}

TEST_F(HudTest, TrophyNoticeNotesComboAndMissingLicence) {
  Game* game = Game::GetInstance();
  game->trophyNotice = 5;
  struct Case {
    bool licensed;
    int trophies;
    const char* note;
  };
  const Case cases[] = {{true, 1, ""}, {false, 1, "(-license)"}, {true, 2, "(combo)"}, {false, 2, "(combo -license)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    cm_->m_licensedSpeciesCount = 1;
    // The list always has one entry, so the unlicensed case is a licence for another species, 21,
    // and not an empty list.
    cm_->m_licensedSpecies[0] = c.licensed ? kSpecies : kSpecies + 1;
    game->trophyCount = c.trophies;
    // The trophy below names weapon slot 2, and the slot's type leads to the "Crossbow" entry.
    cm_->m_weaponSlots[2].type = kWeaponType;
    // The notice describes the latest trophy, so the entry goes at count - 1. A count of 2 is what
    // brings the combo note.
    game->huntTrophies[c.trophies - 1] = {kSpecies, 2, 0, 75, 1.5f, 1920};
    Frame();
    const std::vector<DrawRecord> lines = TextsOnLayer(1010);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].name, "#1" + Text("STR_TROPHY_NAME") + "#2Testodon");
    // The digits run together: "#275$ " is the mark "#2" followed by "75$ ". Likewise "#215.0 m "
    // below is "#2" and 15.0 m, from 1920 / 128. Without a note the line still ends in a space.
    EXPECT_EQ(lines[1].name, "#1" + Text("STR_TROPHY_SCORE") + "#275$ " + c.note);
    // 2 t x 1.5 squared, 6 m x 1.5, 15 m.
    EXPECT_EQ(lines[2].name, "#1" + Text("STR_TROPHY_WEIGHT") + "#24.50 t ");
    EXPECT_EQ(lines[3].name, "#1" + Text("STR_TROPHY_LENGTH") + "#29.00 m ");
    EXPECT_EQ(lines[4].name, "#1" + Text("STR_TROPHY_WEAPON") + "#2Crossbow");
    EXPECT_EQ(lines[5].name, "#1" + Text("STR_TROPHY_RANGE") + "#215.0 m ");
    // The window's place worked out in units: x is 321 for the first line, and y is 10 for the
    // last.
    EXPECT_FLOAT_EQ(lines[0].x, 480 - 171 + 12);
    EXPECT_FLOAT_EQ(lines[5].y, 160 - 157 + 67 - 60);
  }
  // Not over the map.
  hunter_.mapOpen = 1;
  Frame();
  EXPECT_TRUE(Drawn("trophy_info_window").empty());
}

// 262144 world units span 256 on the map, so 1024 make one. A falling z moves down the screen. In
// the last case y0 is 360/2 - 124 = 56, and half the map more gives 56 + 128 = 184.
TEST_F(HudTest, MapPointsOfTheCornersAndHalvesRoundAwayFromZero) {
  struct Case {
    float w, h;
    float x, z;
    float mapX, mapY;
  };
  // x0 = W/2 - 128, y0 = H/2 - 124.
  const Case cases[] = {
      {480, 320, 0, 0, 112, 292},                // the upper-left corner
      {480, 320, 262144, -262144, 368, 36},      // the lower-right corner
      {480, 320, 512, 0, 112, 292},              // y 291.5 goes to 292
      {480, 320, 1536, -512, 113, 291},          // x 112.5 to 113, y 290.5 to 291
      {480, 360, 131072, -131072, 240, 184},     // the middle on a taller screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.z << " on " << c.w << " x " << c.h);
    // MapPoint is given only the world position, so the screen's size and centre reach it through
    // these globals and must agree.
    VirtualScreenSize = {c.w, c.h};
    VirtualScreenCenterX = c.w / 2;
    VirtualScreenCenterY = c.h / 2;
    // The results are whole numbers after rounding, so they are compared exactly.
    const Math::Vector2 p = GameGUI::MapPoint(c.x, c.z);
    EXPECT_EQ(p.x, c.mapX);
    EXPECT_EQ(p.y, c.mapY);
  }
}

TEST_F(HudTest, MapMarksTheHunterAndOnlyWithRadarTheLivingLicensedCreatures) {
  hunter_.mapOpen = 1;
  // The lower-right corner of the map, far from the creatures at the origin, so the marks cannot
  // be confused.
  hunter_.x = 262144;
  hunter_.z = -262144;
  hunter_.yaw = 30;
  cm_->m_licensedSpeciesCount = 1;
  cm_->m_licensedSpecies[0] = kSpecies;
  cm_->m_charactersCount = 2;
  cm_->m_characters[0].cType = kSpecies;
  cm_->m_characters[0].inUse = true;
  cm_->m_characters[0].health = 10;
  cm_->m_characters[0].pos = {0, 0, 0};
  // The copy shares species, place and use flag and differs only in health. A single creature mark
  // later therefore shows that the body was passed over.
  cm_->m_characters[1] = cm_->m_characters[0];
  cm_->m_characters[1].health = 0;  // a body
  std::snprintf(Menu::GetInstance()->huntAreaTitle, sizeof Menu::GetInstance()->huntAreaTitle, "Fernhollow");

  Frame();
  const std::vector<DrawRecord> marks = Drawn("player_on_map");
  ASSERT_EQ(marks.size(), 1u);  // no supply bag
  EXPECT_EQ(marks[0].x, 368);
  EXPECT_EQ(marks[0].y, 36);
  EXPECT_EQ(marks[0].colour.g, 0);
  const std::vector<DrawRecord> view = Drawn("player_view_on_map");
  ASSERT_EQ(view.size(), 1u);
  // Yaw 30 is drawn at 120, a quarter turn further on.
  EXPECT_FLOAT_EQ(view[0].rotation, 120);
  EXPECT_TRUE(Drawn("character_on_map").empty());
  EXPECT_TRUE(HasText(Text("STR_AREA_MAP")));
  EXPECT_TRUE(HasText("Fernhollow"));
  EXPECT_EQ(Drawn("map_upper_border2").size(), 2u);

  // Nothing about the creatures changes between the two frames, so their mark appears because of
  // the radar alone.
  hunter_.radar = 1;
  cm_->m_supplyBagAvailable = 1;
  cm_->m_supplyBagPos = {131072, 0, -131072};
  Frame();
  const std::vector<DrawRecord> creatures = Drawn("character_on_map");
  ASSERT_EQ(creatures.size(), 1u);
  EXPECT_EQ(creatures[0].x, 112);
  EXPECT_EQ(creatures[0].y, 292);
  // The supply bag is drawn with the hunter's sprite, so one more mark of that name is the bag.
  EXPECT_EQ(Drawn("player_on_map").size(), 2u);

  // A picked relocation target: its circles, and the call for a destination
  // in place of the captions.
  Game::GetInstance()->relocateTargetSet = true;
  Frame();
  EXPECT_EQ(Drawn("game_call_circle").size(), 2u);
  EXPECT_TRUE(HasText(Text("STR_SPECIFY_DESTINATION")));
  EXPECT_FALSE(HasText("Fernhollow"));
  EXPECT_EQ(Drawn("player_view_on_map").size(), 1u);
}

TEST_F(HudTest, TouchButtonsAreHiddenWhileTheControlsDrawAndVisibleAfter) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  int list[GameGUI::kTouchButtonCount];
  ASSERT_EQ(gui_->GetTouchButtonList(list), 14);
  EXPECT_EQ(list[0], gui_->m_joystick);
  EXPECT_EQ(list[13], gui_->m_deleteTrophyButton);
  // Made visible first, so that their absence from the log can come only from the frame hiding
  // them, not from having been off already.
  controls->SetVisible(gui_->m_fireButton, true);
  controls->SetVisible(gui_->m_joystick, true);
  // A control of the hunt that is no touch button.
  int other = -1;
  const Math::Vector2 place{100, 100};
  // This control uses the same state and stays in the log, which shows that the frame hides the
  // listed buttons and not every control. The map is closed, so its circles of the same name do
  // not add to the count.
  controls->AddControl(other, 8, GameGUIState_Hunt, GUIControlKind_Image, &place, nullptr, 0, "game_call_circle",
                       nullptr, nullptr, nullptr, nullptr, 1000);
  std::vector<bool> before;
  // The flags are noted one by one because the frame has to give each button back its own value,
  // not simply switch them all on.
  for (int index : list) before.push_back(controls->IsVisible(index));
  Frame();
  EXPECT_TRUE(Drawn("game_fire").empty()) << "the fire button is not drawn";
  EXPECT_TRUE(Drawn("movement_controller").empty());
  EXPECT_EQ(Drawn("game_call_circle").size(), 1u);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(controls->IsVisible(list[i]), before[static_cast<std::size_t>(i)]) << i;
  // Outside the hunt stage nothing is drawn and nothing is hidden.
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  Frame();
  EXPECT_TRUE(draws_.empty());
}

TEST_F(HudTest, KeyHintsShowTheResupplyKeyAndTheTrophyRoomKeys) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  // The resupply step's button, as it stands at half its slide.
  const Math::Vector2 place{240, -20};
  controls->AddControl(gui_->m_resupplyButton, 8, GameGUIState_Hunt | GameGUIState_Survival, GUIControlKind_Button,
                       &place, nullptr, AlignCenterX | AlignCenterY, "game_resuply_button", nullptr, nullptr, nullptr,
                       nullptr, 1000);
  // The hint below must take this colour but not its alpha: green 224 is expected with alpha 255,
  // not 176.
  controls->SetColor(gui_->m_resupplyButton, {255, 224, 32, 176});
  gui_->m_resupplySlide = 0.5f;
  gui_->m_resupplies = 3;
  // Built from the current binding, so the test holds whichever key is assigned. The number in
  // brackets is m_resupplies.
  const std::string resupply =
      Port::GetBindingTextUpper(Port::kActionResupply) + " - " + Text("STR_GAME_RESUPPLY") + " (3)";
  Frame();
  bool shown = false;
  for (const DrawRecord& r : TextsOnLayer(1020)) shown |= r.name == resupply && r.x == 240 && r.y == 2 && r.colour.g == 224 && r.colour.a == 255;
  EXPECT_TRUE(shown) << resupply;
  // Hidden by a script: no hints, and the buttons are still not drawn.
  Port::HudSetShown(Port::HudIndex("keyhints"), false);
  Frame();
  EXPECT_FALSE(HasText(resupply));
  // Brings the hints back for the trophy room half, which uses the same element.
  Port::HudReset();

  // The trophy room: the lock hint follows the looked-at slot's lock flag.
  gui_->m_event = GameGUIState_TrophyRoom;
  hunter_.trophyRoom = 1;
  controls->SetVisible(gui_->m_trophyLockButton, true);
  controls->SetVisible(gui_->m_deleteTrophyButton, true);
  // A reference into the shared profile. The copy is put back at the end of the test, since
  // TearDown does not touch the profile.
  TrophyRoomItem& item = ProfileManager::GetInstance()->trophyProfile.items[4];
  const TrophyRoomItem saved = item;
  const std::string lockKey = Port::GetBindingTextUpper(Port::kActionTrophyLock) + " - ";
  struct Case {
    int lookedAt, locked;
    std::string hint;  // empty: no lock hint
  };
  // The hint names what the key will do, so a locked trophy offers unlocking. In the last case the
  // flag is still 1 but no slot is looked at, and the lock hint must go.
  const Case cases[] = {{4, 1, lockKey + Localize_TextOr("STR_PORT_UNLOCK_TROPHY", "UNLOCK TROPHY")},
                        {4, 0, lockKey + Localize_TextOr("STR_PORT_LOCK_TROPHY", "LOCK TROPHY")},
                        {-1, 1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    hunter_.trophyLookedAt = c.lookedAt;
    item.isLocked = c.locked;
    Frame();
    std::vector<std::string> right;
    // Right alignment picks out the lock and delete hints from the other texts on the layer, such
    // as the camera roll hint checked below.
    for (const DrawRecord& r : TextsOnLayer(1020))
      if (r.flags == kTextAlignRight) right.push_back(r.name);
    const std::string del = Port::GetBindingTextUpper(Port::kActionTrophyDelete) + " - " +
                            Localize_TextOr("STR_PORT_DELETE_TROPHY", "DELETE TROPHY");
    std::vector<std::string> expected;
    if (!c.hint.empty()) expected.push_back(c.hint);
    expected.push_back(del);
    // Comparing whole lists checks order and number too: lock above delete in the log, and delete
    // alone when no slot is looked at.
    EXPECT_EQ(right, expected);
    EXPECT_TRUE(HasText(Port::GetBindingTextUpper(Port::kActionCameraRoll) + " - " + Text("STR_PHOTOMODE_CAMERA_ROLL")));
  }
  item = saved;
  hunter_.trophyRoom = 0;
}

}  // namespace
