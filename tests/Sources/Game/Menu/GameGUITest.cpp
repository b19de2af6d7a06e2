// The in-hunt interface on the first game's sample sprites: the controls'
// layout for both screen shapes, phone and tablet, the left-handed layout
// with insets, and the frame's handling of holds, clicks, keys and taps at a
// fixed step.
#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/AppCore.h"
#include "Core/Font.h"
#include "Core/SettingsManager.h"
#include "Core/SoundManager.h"
#include "Core/Sprites.h"
#include "Game/CharactersManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"
#include "Support/SampleData.h"
#include "Support/ScriptHandlers.h"
#include "ContextObjects.h"

namespace {

// Drives the in-hunt interface against the shared game singletons, with a private player and a
// fixed step of a sixtieth of a second. A test sets the state word and the weapon slots, injects
// touches or request flags, runs Process for a number of frames and then reads back the state, the
// slots, the controls or the counters of script events. Touches go to the control manager and take
// effect in a later Process call, so a release needs one more frame before its result can be
// checked. Since the singletons outlive a test, the fixture saves or resets what it changes.
constexpr float kGuiStep = 1.0f / 60;

class GameGUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(0);
    gl_ = std::make_unique<vktest::GlTestContext>("es");
    ASSERT_TRUE(gl_->ok()) << gl_->error();
    data_ = std::make_unique<vktest::SampleData>(0);
    ASSERT_TRUE(data_->initialised());
    SoundManager* sound = SoundManager::GetInstance();
    // The sound manager is shared by the tests of the process, so it is initialised only when no
    // earlier test has done so.
    if (sound->getSystem() == nullptr) sound->initialize();
    // These globals are saved before Build overwrites them, and TearDown writes them back.
    savedScreen_ = VirtualScreenSize;
    savedScale_ = VirtualScreenScale;
    savedTablet_ = DeviceIsTablet;
    savedFrame_ = g_frameTime;
    savedStep_ = g_gameTimeStep;
    VirtualScreenScale = {1, 1};  // a touch point is an interface unit
    g_frameTime = g_gameTimeStep = kGuiStep;
    for (const char* font : {"lith18", "ofs15"}) FontManager::GetInstance()->AddFont(font);
    SettingsManager::GetInstance().SetInt("firing_method", 1);
    SettingsManager::GetInstance().SetBool("lefty_mode", false);
    // Needs the GL context, the sample data and the fonts from above, and must come before a test
    // reads a control's index.
    Build(480, 320, false);
    player_.health = 128;
    Game* game = Game::GetInstance();
    game->player = &player_;
    game->currentStage = kGameStageGame;
    game->guiState = 0;
    game->hitFlash = 0;
    g_gamePaused = false;
    g_survivalMode = false;
    // -1 stands for no weapon in hand and none waiting to follow it; 0 would be a real slot.
    cm_->m_currentWeapon = -1;
    cm_->m_nextWeapon = -1;
    ClearSlots();
    cm_->m_playerWeaponsCount = 0;
    cm_->m_licensedSpeciesCount = 0;
    cm_->m_callTimer = 0;
    // The weapons tell the scripts of every shot and call.
    scripts_ = std::make_unique<vktest::ScriptHandlers>();
    // The handlers capture this fixture and only count, so a test compares the counter with a
    // value noted before its action.
    scripts_->On("shot", [this](lua_State*) { ++shots_; });
    scripts_->On("call", [this](lua_State*) { ++calls_; });
  }

  void TearDown() override {
    // The handlers hold a pointer to the fixture and go first, before the state they report on is
    // taken apart.
    scripts_.reset();
    // The interface gives up what it holds before it is overwritten with a fresh object, and while
    // the context is still current.
    gui_->Release();
    *gui_ = GameGUI();
    GUIControlManager::GetInstance()->Init();
    // SetUp may have stopped at a failed assertion, leaving no usable context to release objects
    // from.
    if (gl_ != nullptr && gl_->ok()) vktest::ReleaseContextObjects();
    Game* game = Game::GetInstance();
    game->player = nullptr;
    game->currentStage = kGameStageMenuMain;
    g_gamePaused = false;
    g_survivalMode = false;
    cm_->m_currentWeapon = -1;
    ClearSlots();
    cm_->m_playerWeaponsCount = 0;
    cm_->m_licensedSpeciesCount = 0;
    VirtualScreenSize = savedScreen_;
    // The centre is worked out again from the restored size, as Build sets it, so it needs no
    // saved copy.
    VirtualScreenCenterX = savedScreen_.x / 2;
    VirtualScreenCenterY = savedScreen_.y / 2;
    VirtualScreenScale = savedScale_;
    DeviceIsTablet = savedTablet_;
    g_frameTime = savedFrame_;
    g_gameTimeStep = savedStep_;
    SettingsManager& settings = SettingsManager::GetInstance();
    settings.SetInt("firing_method", 1);
    settings.SetBool("lefty_mode", false);
  }

  // A fresh interface on a virtual screen of w x h.
  void Build(float w, float h, bool tablet) {
    // A photo source of 0 or more is taken as the sign that an earlier Init still holds resources.
    // They are released first, because the assignment below would lose their handles. On a fresh
    // object the call is skipped.
    if (gui_->m_photoSource >= 0) gui_->Release();
    *gui_ = GameGUI();
    // Screen size, centre and tablet flag must be in place before gui_->Init, which lays the
    // controls out from them.
    VirtualScreenSize = {w, h};
    VirtualScreenCenterX = w / 2;
    VirtualScreenCenterY = h / 2;
    DeviceIsTablet = tablet;
    // Dropping the old sprites first keeps repeated builds within one test from adding the same
    // files on top of each other.
    Sprites_Reset();
    for (const char* file : {"sprites_backgrounds.cfg", "sprites_buttons.cfg", "sprites_game_gui.cfg"})
      Sprites_AddSpritesFromFile(file);
    // The manager is emptied before the interface adds its controls. The interface keeps their
    // indices, so indices read before a Build must not be used after it.
    GUIControlManager::GetInstance()->Init();
    gui_->Init();
  }

  const GUIControl& Control(int index) const { return GUIControlManager::GetInstance()->controls.at(index); }

  void Frames(float seconds) {
    // Rounding guards against a quotient just below a whole number: 0.3 s gives 18 frames even if
    // the division yields 17.99.
    for (int n = static_cast<int>(std::lround(seconds / kGuiStep)); n > 0; --n) gui_->Process();
  }

  // A finger down or up; the touch meets the controls of the state word.
  void Touch(Math::Vector2 p, bool down) {
    GUIControlManager* controls = GUIControlManager::GetInstance();
    // Set again at every touch, because Process may have changed the state word between finger
    // down and finger up.
    controls->SetActiveGroup(8, gui_->m_event);
    if (down) {
      controls->OnTouchesBegan({p});
    } else {
      controls->OnTouchesEnded({p});
    }
  }
  // A finger on the control's place: down for the frames, then up.
  void Press(int index, int frames) {
    const GUIControl& c = Control(index);
    // The place is copied before any frame runs, so the finger lifts where it went down even if
    // Process moves the control meanwhile.
    Math::Vector2 p = c.position;
    // With this alignment the position is a corner, so half the scaled size is added to reach the
    // middle: a 200 x 50 control at (140, 280) with scale 1 is pressed at (240, 305). Otherwise
    // the position itself is pressed.
    if (c.alignment == AlignLeft) p = {p.x + c.size.x * c.scale / 2, p.y + c.size.y * c.scale / 2};
    Touch(p, true);
    for (int i = 0; i < frames; ++i) gui_->Process();
    // No frame follows the release here. The click is handled by the next Process, which the
    // caller runs itself.
    Touch(p, false);
  }

  // A weapon slot that is out (state 1) or away (0).
  void InHand(int slot, int state) {
    cm_->m_currentWeapon = slot;
    WeaponSlot& s = cm_->m_weaponSlots[slot];
    s.state = state;
    // -1 means that no action is asked for, so a 4 (take out) or 5 (put away) seen later comes
    // from the step under test.
    s.action = -1;
    // With rounds loaded and no cooldown, a weapon in state 1 is ready to fire at once.
    s.ammo = 10;
    s.loaded = 5;
    s.cooldown = 0;
  }
  void ClearSlots() {
    for (WeaponSlot& s : cm_->m_weaponSlots) s = WeaponSlot{};
  }
  std::unique_ptr<vktest::ScriptHandlers> scripts_;
  int shots_ = 0;  // shots fired
  int calls_ = 0;  // animal calls made

  std::unique_ptr<vktest::GlTestContext> gl_;
  std::unique_ptr<vktest::SampleData> data_;
  // Both pointers lead to singletons that keep their state from test to test, which is why SetUp
  // clears them by hand.
  GameGUI* gui_ = GameGUI::GetInstance();
  CharactersManager* cm_ = CharactersManager::GetInstance();
  Player player_;
  Math::Vector2 savedScreen_, savedScale_;
  bool savedTablet_ = true;
  float savedFrame_ = 0, savedStep_ = 0;
};

// Reads the sprite files loaded at the time of the call, so it is of use only after Build.
Math::Vector2 SpriteSize(const char* name) {
  Math::Vector2 size;
  Sprites_GetSpriteSize(name, &size);
  return size;
}

// Builds the interface for two screen shapes, each as phone and as tablet, and compares every row
// of the table with the control it names. Positions are functions of width and height, so one row
// serves all four layouts.
TEST_F(GameGUITest, EveryControlTakesItsPlaceAndSizeOnBothScreensPhoneAndTablet) {
  struct Row {
    const char* name;
    // A pointer to the member rather than its value: each Build assigns the indices anew, and the
    // loop reads the current one through gui_.
    int GameGUI::*member;
    int mask, alignment, drawOrder;
    // Position from (W, H) on a phone and on a tablet.
    std::function<Math::Vector2(float, float)> phone, tablet;
    const char* sprite;  // the size is the sprite's when set
    // Used only where sprite is null.
    Math::Vector2 phoneSize, tabletSize;
    bool thumb;  // scaled to 0.75 on tablets
  };
  using V = Math::Vector2;
  const std::vector<Row> rows = {
      {"joystick", &GameGUI::m_joystick, 0x4025, 12, 1000, [](float, float) { return V{72, 65}; },
       [](float, float h) { return V{50, h / 2 - 47}; }, "movement_controller", {}, {}, true},
      {"menu tab", &GameGUI::m_menuTab, 0x4825, 1, 1000, [](float w, float h) { return V{w / 2 - 100, h - 40}; },
       [](float w, float h) { return V{w / 2 - 100, h - 40}; }, nullptr, {200, 50}, {200, 50}, false},
      {"fire", &GameGUI::m_fireButton, 0x801, 4, 1000, [](float w, float) { return V{w / 2, 0}; },
       [](float w, float) { return V{w / 2, 0}; }, "game_fire", {}, {}, false},
      {"alternative fire", &GameGUI::m_altFireButton, 0x801, 12, 1000, [](float, float h) { return V{31, h - 106}; },
       [](float, float h) { return V{44, h / 2 + 19}; }, nullptr, {80, 80}, {80, 80}, true},
      {"map", &GameGUI::m_mapButton, 0x1, 12, 1000, [](float, float h) { return V{44, h - 38}; },
       [](float, float h) { return V{32, h / 2 + 68}; }, nullptr, {96, 76}, {80, 57}, false},
      {"binoculars", &GameGUI::m_binocularsButton, 0x5, 12, 1000, [](float, float h) { return V{31, h - 106}; },
       [](float, float h) { return V{22, h / 2 + 25}; }, "game_binoculars", {}, {}, true},
      {"call", &GameGUI::m_callButton, 0x1, 12, 1000, [](float w, float h) { return V{w - 42, h - 40}; },
       [](float w, float h) { return V{w - 30, h / 2 + 68}; }, "game_call", {}, {}, true},
      {"shutter", &GameGUI::m_photoShot, 0x4000, 12, 1000, [](float, float h) { return V{32, h - 108}; },
       [](float, float h) { return V{22, h / 2 + 19}; }, "game_photomode_shot", {}, {}, true},
      {"zoom in", &GameGUI::m_photoZoomIn, 0x4000, 12, 1000, [](float w, float h) { return V{w - 42, h - 40}; },
       [](float w, float h) { return V{w - 30, h / 2 + 68}; }, "game_photomode_zoom_in", {}, {}, true},
      {"zoom out", &GameGUI::m_photoZoomOut, 0x4000, 12, 1000, [](float, float h) { return V{42, h - 40}; },
       [](float, float h) { return V{30, h / 2 + 34}; }, "game_photomode_zoom_out", {}, {}, true},
      {"camera roll", &GameGUI::m_cameraRollButton, 0x20, 12, 1000, [](float w, float) { return V{w / 2, -8}; },
       [](float w, float) { return V{w / 2, -8}; }, "trophy_info_window", {}, {}, false},
      {"gallery", &GameGUI::m_galleryButton, 0x20, 12, 1020, [](float w, float) { return V{w / 2 - 55, 17}; },
       [](float w, float) { return V{w / 2 - 55, 17}; }, "game_show_gallery", {}, {}, false},
      {"gallery background", &GameGUI::m_galleryBackground, 0x8000, 12, -1000,
       [](float w, float h) { return V{w / 2, h / 2}; }, [](float w, float h) { return V{w / 2, h / 2}; }, nullptr,
       {96, 76}, {80, 57}, false},
      {"weapon", &GameGUI::m_weaponButton, 0x4001, 12, 1000, [](float w, float h) { return V{w - 32, h - 108}; },
       [](float w, float h) { return V{w - 22, h / 2 + 19}; }, "game_weapon_button_1", {}, {}, true},
      {"escape", &GameGUI::m_menuEscape, 0x42, 12, 1000, [](float w, float h) { return V{w / 2, h - 47}; },
       [](float w, float h) { return V{w / 2, h - 47}; }, nullptr, {54, 57}, {54, 57}, false},
      {"restart", &GameGUI::m_menuRestart, 0x42, 12, 1000, [](float w, float h) { return V{w / 2 - 55, h - 16}; },
       [](float w, float h) { return V{w / 2 - 55, h - 16}; }, nullptr, {54, 57}, {54, 57}, false},
      {"options", &GameGUI::m_menuOptions, 0x42, 12, 1000, [](float w, float h) { return V{w / 2 + 55, h - 16}; },
       [](float w, float h) { return V{w / 2 + 55, h - 16}; }, nullptr, {54, 57}, {54, 57}, false},
      {"spare", &GameGUI::m_menuSpare, 0x42, 12, 1000, [](float w, float h) { return V{w / 2 + 165, h - 16}; },
       [](float w, float h) { return V{w / 2 + 165, h - 16}; }, nullptr, {54, 57}, {54, 57}, false},
      {"delete yes", &GameGUI::m_deleteTrophyYes, 0x1000, 4, 2010, [](float w, float h) { return V{w / 2 - 64, h / 2 - 76}; },
       [](float w, float h) { return V{w / 2 - 64, h / 2 - 76}; }, "button_small_01", {}, {}, false},
      {"delete no", &GameGUI::m_deleteTrophyNo, 0x1000, 4, 2010, [](float w, float h) { return V{w / 2 + 64, h / 2 - 76}; },
       [](float w, float h) { return V{w / 2 + 64, h / 2 - 76}; }, "button_small_02", {}, {}, false},
      {"restart yes", &GameGUI::m_restartYes, 0x400, 4, 2010, [](float w, float h) { return V{w / 2 - 64, h / 2 - 96}; },
       [](float w, float h) { return V{w / 2 - 64, h / 2 - 96}; }, "button_small_01", {}, {}, false},
      {"restart no", &GameGUI::m_restartNo, 0x400, 4, 2010, [](float w, float h) { return V{w / 2 + 64, h / 2 - 96}; },
       [](float w, float h) { return V{w / 2 + 64, h / 2 - 96}; }, "button_small_02", {}, {}, false},
      {"continue", &GameGUI::m_statsContinue, 0x200, 4, 2010, [](float w, float h) { return V{w / 2 - 68, h / 2 - 96}; },
       [](float w, float h) { return V{w / 2 - 68, h / 2 - 96}; }, "button_small_01", {}, {}, false},
      {"play again", &GameGUI::m_statsPlayAgain, 0x200, 4, 2010, [](float w, float h) { return V{w / 2 + 68, h / 2 - 96}; },
       [](float w, float h) { return V{w / 2 + 68, h / 2 - 96}; }, "button_small_02", {}, {}, false},
      {"continue only", &GameGUI::m_statsContinueOnly, 0x200, 4, 2010, [](float w, float h) { return V{w / 2, h / 2 - 96}; },
       [](float w, float h) { return V{w / 2, h / 2 - 96}; }, "button_small_01", {}, {}, false},
      {"trophy lock", &GameGUI::m_trophyLockButton, 0x20, 12, 1000, [](float w, float h) { return V{w - 31, h - 31}; },
       [](float w, float h) { return V{w - 31, h - 31}; }, "button_game_trophy_unlock", {}, {}, true},
      {"delete trophy", &GameGUI::m_deleteTrophyButton, 0x20, 12, 1000, [](float w, float h) { return V{w - 31, h - 90}; },
       [](float w, float h) { return V{w - 31, h - 90}; }, "button_game_delete_trophy", {}, {}, true},
  };
  struct Screen {
    float w, h;
    bool tablet;
  };
  // 480 x 360 is 4:3 and 568.9 x 320 is close to 16:9. Running each shape with both device kinds
  // shows that the tablet layout follows the flag, not the shape.
  for (const Screen& s : {Screen{480, 360, false}, Screen{480, 360, true}, Screen{568.9f, 320, false},
                          Screen{568.9f, 320, true}}) {
    Build(s.w, s.h, s.tablet);
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.name) + " on " + std::to_string(s.w) + (s.tablet ? " tablet" : " phone"));
      const GUIControl& c = Control(gui_->*r.member);
      const V p = s.tablet ? r.tablet(s.w, s.h) : r.phone(s.w, s.h);
      EXPECT_FLOAT_EQ(c.position.x, p.x);
      EXPECT_FLOAT_EQ(c.position.y, p.y);
      const V size = r.sprite ? SpriteSize(r.sprite) : s.tablet ? r.tabletSize : r.phoneSize;
      // Without this, a sprite with no size and a control with no size would agree at zero and
      // pass.
      EXPECT_GT(size.x, 0);
      EXPECT_FLOAT_EQ(c.size.x, size.x);
      EXPECT_FLOAT_EQ(c.size.y, size.y);
      EXPECT_EQ(c.group, 8);
      EXPECT_EQ(c.mask, r.mask);
      EXPECT_EQ(c.alignment, r.alignment);
      EXPECT_EQ(c.drawOrder, r.drawOrder);
      if (r.thumb) { EXPECT_FLOAT_EQ(c.scale, s.tablet ? 0.75f : 1.0f); }
    }
    EXPECT_FLOAT_EQ(Control(gui_->m_galleryButton).scale, 0.6f) << "on phones as well";
    // The larger ratio makes an area of 512 x 384 cover the whole screen: 568.9 x 320 gives
    // max(0.833, 1.111) = 1.111, while the smaller one would leave the sides bare.
    EXPECT_FLOAT_EQ(Control(gui_->m_galleryBackground).scale, std::fmax(s.h / 384, s.w / 512));
    const GUIControl& outside = Control(gui_->m_menuOutside);
    EXPECT_FLOAT_EQ(outside.size.x, s.w);
    EXPECT_FLOAT_EQ(outside.size.y, s.h - 80);
    // No weapon is up after Build, so neither fire button may be seen or touched yet.
    for (int index : {gui_->m_fireButton, gui_->m_altFireButton}) {
      EXPECT_FALSE(Control(index).visible);
      EXPECT_FALSE(Control(index).enabled);
    }
    // The honeycomb around the centre; touch areas 10 units above the cells.
    const float cells[10][2] = {{42, 46},  {81, -22}, {1, -22},  {-38, 46},  {42, -90},
                                {-38, -90}, {-79, -22}, {122, 46}, {122, -90}, {-159, -22}};
    for (int i = 0; i < 10; ++i) {
      // The first cell on 480 x 360 lies at x = 240 + 42 = 282 and y = 180 + 46 + 10 = 236.
      const float x = s.w / 2 + cells[i][0], y = s.h / 2 + cells[i][1] + 10;
      const GUIControl& call = Control(gui_->m_callCells[i]);
      EXPECT_FLOAT_EQ(call.position.x, x) << i;
      EXPECT_FLOAT_EQ(call.position.y, y) << i;
      EXPECT_EQ(call.mask, 0x10);
      EXPECT_FLOAT_EQ(call.size.x, 77);
      // Eight weapon cells share the first eight places with the call cells; the last two places
      // belong to calls alone.
      if (i < 8) {
        EXPECT_FLOAT_EQ(Control(gui_->m_weaponCells[i]).position.x, x) << i;
        EXPECT_EQ(Control(gui_->m_weaponCells[i]).mask, 0x8);
      }
    }
  }
}

TEST_F(GameGUITest, ThumbControlsFollowTheInsetsAndTheLeftHandedMirror) {
  struct Screen {
    float w, h;
    bool tablet;
  };
  // The left and right insets differ, so a layout that mixed them up would fail.
  const float l = 10, r = 20;
  for (const Screen& s : {Screen{480, 360, false}, Screen{568.9f, 320, false}, Screen{480, 360, true}}) {
    Build(s.w, s.h, s.tablet);
    const float w = s.w, h = s.h;
    SCOPED_TRACE(std::to_string(w) + (s.tablet ? " tablet" : " phone"));
    // leftyX is the mirrored place, where a control takes the inset of the side it moves to: on a
    // 480-wide phone the joystick goes from 10 + 72 = 82 to 480 - 72 - 20 = 388. Heights do not
    // change with the hand.
    struct Expect {
      int index;
      float x, y, leftyX;
    };
    const std::vector<Expect> phone = {
        {gui_->m_joystick, l + 72, h / 2 - 65, w - 92},       {gui_->m_callButton, w - 42 - r, h - 40, 52},
        {gui_->m_weaponButton, w - 32 - r, h - 108, l + 32},  {gui_->m_mapButton, l + 44, h - 38, w - 44 - r},
        {gui_->m_photoShot, l + 32, h - 108, w - 32 - r},     {gui_->m_photoZoomIn, w - 42 - r, h - 40, l + 42},
        {gui_->m_photoZoomOut, l + 42, h - 40, w - 42 - r},
    };
    const std::vector<Expect> tablet = {
        {gui_->m_joystick, l + 50, h / 2 - 65, w - 50 - r},      {gui_->m_callButton, w - 30 - r, h / 2 + 68, l + 30},
        {gui_->m_weaponButton, w - 22 - r, h / 2 + 19, l + 22},  {gui_->m_mapButton, l + 32, h / 2 + 68, w - 32 - r},
        {gui_->m_photoShot, l + 22, h / 2 + 19, w - 22 - r},     {gui_->m_photoZoomIn, w - 30 - r, h / 2 + 68, l + 30},
        {gui_->m_photoZoomOut, l + 30, h / 2 + 68, w - 30 - r},
    };
    // Both layouts are applied to the same interface in turn, so the second must not build on
    // positions the first has left.
    for (bool lefty : {false, true}) {
      gui_->PlaceThumbControls(l, r, lefty);
      for (const Expect& e : s.tablet ? tablet : phone) {
        EXPECT_FLOAT_EQ(Control(e.index).position.x, lefty ? e.leftyX : e.x) << e.index << " lefty " << lefty;
        EXPECT_FLOAT_EQ(Control(e.index).position.y, e.y) << e.index;
      }
      const Math::Vector2 cell = gui_->m_cellPositions[3];
      // A cell is placed by its left edge, so mirroring also takes off its width of 77. With
      // cell.x at 202 on a width of 480, the right-handed place is 202 - 20 = 182 and the
      // left-handed one 480 - 202 + 10 - 77 = 211.
      EXPECT_FLOAT_EQ(Control(gui_->m_callCells[3]).position.x, lefty ? w - cell.x + l - 77 : cell.x - r);
      EXPECT_FLOAT_EQ(Control(gui_->m_weaponCells[3]).position.y, cell.y + 10);
    }
  }
}

TEST_F(GameGUITest, FireControlsSwapWithTheBinocularsAsTheWeaponComesUp) {
  gui_->m_event = GameGUIState_Hunt;
  InHand(1, 1);
  const float h = VirtualScreenSize.y;
  // Firing method 1: the alternative fire button slides in over 0.25 s.
  gui_->Process();
  // One frame is enough for the button to show, although its slide has only begun.
  EXPECT_TRUE(Control(gui_->m_altFireButton).visible);
  EXPECT_FALSE(Control(gui_->m_fireButton).visible);
  // Twice the length of the slide, so the end positions are settled.
  Frames(0.5f);
  EXPECT_FLOAT_EQ(Game::GetInstance()->guiState, 1);
  EXPECT_FLOAT_EQ(Control(gui_->m_altFireButton).position.x, 31);
  // The binoculars have moved 124 units left from their rest at 31, off the screen, and the fire
  // button now has their place.
  EXPECT_FLOAT_EQ(Control(gui_->m_binocularsButton).position.x, -93);
  EXPECT_FLOAT_EQ(Control(gui_->m_altFireButton).position.y, h - 106);
  // Firing method 2: the large button instead, the binoculars at rest.
  SettingsManager::GetInstance().SetInt("firing_method", 2);
  gui_->Process();
  EXPECT_FALSE(Control(gui_->m_altFireButton).visible);
  EXPECT_TRUE(Control(gui_->m_fireButton).visible);
  EXPECT_EQ(Control(gui_->m_fireButton).spriteColor.a, 127);
  // Back at rest after a single frame, without a slide.
  EXPECT_FLOAT_EQ(Control(gui_->m_binocularsButton).position.x, 31);
  // A setting of another type reads as firing method 1, even at 0.
  SettingsManager::GetInstance().SetFloat("firing_method", 0);
  gui_->Process();
  EXPECT_TRUE(Control(gui_->m_altFireButton).visible);
  EXPECT_FALSE(Control(gui_->m_fireButton).visible);
}

TEST_F(GameGUITest, WeaponButtonClickTogglesAndAHoldOpensTheCellsForFiveSeconds) {
  gui_->m_event = GameGUIState_Hunt;
  // The list holds slot numbers: its first entry grants slot 1, the slot InHand fills next.
  cm_->m_playerWeapons[0] = 1;
  cm_->m_playerWeaponsCount = 1;
  InHand(1, 0);
  // A short press: the weapon comes out, no cells.
  Press(gui_->m_weaponButton, 3);
  gui_->Process();
  EXPECT_EQ(cm_->m_weaponSlots[1].action, 4);
  EXPECT_EQ(gui_->m_event, GameGUIState_Hunt);
  // With the weapon out a click puts it away; while it goes away a click
  // asks nothing more.
  struct Case {
    int state, action;
  };
  // In state 1 the request asks for action 5. In state 5 the weapon is already on its way, so the
  // action stays at -1, yet the request is used up in both cases.
  for (const Case& k : {Case{1, 5}, Case{5, -1}}) {
    InHand(1, k.state);
    gui_->m_weaponRequest = true;
    gui_->Process();
    EXPECT_EQ(cm_->m_weaponSlots[1].action, k.action) << k.state;
    EXPECT_FALSE(gui_->m_weaponRequest);
  }
  // Held past 0.33 s the cells open and the release is no click.
  InHand(1, 1);
  const Math::Vector2 p = Control(gui_->m_weaponButton).position;
  Touch(p, true);
  // 18 frames, just short of the limit; the 6 frames that follow make 0.4 s.
  Frames(0.3f);
  EXPECT_EQ(gui_->m_event, GameGUIState_Hunt) << "not yet";
  Frames(0.1f);
  EXPECT_EQ(gui_->m_event, GameGUIState_Hunt | GameGUIState_Flag8);
  // The limit is passed on the 20th frame, at 0.333 s, and the countdown starts within that same
  // frame. Frames 20 to 24 therefore take five steps off, leaving 5 - 5/60 = 4.917 s.
  EXPECT_NEAR(gui_->m_menuTimer, 5.0f - 5 * kGuiStep, 1e-4);
  Touch(p, false);
  gui_->Process();
  EXPECT_EQ(cm_->m_weaponSlots[1].action, -1) << "the hold's release toggles nothing";
  // The timer stands at 4.9 s after the frame above, so 4.7 s leave about 0.2 s, and the next 0.3
  // s run it out.
  Frames(4.7f);
  EXPECT_TRUE(gui_->m_event & GameGUIState_Flag8);
  Frames(0.3f);
  EXPECT_EQ(gui_->m_event, GameGUIState_Hunt) << "closed without a choice";
  // Opened again, a click on the button closes them at once.
  gui_->m_event |= GameGUIState_Flag8;
  gui_->m_menuTimer = 5;
  gui_->m_weaponRequest = true;
  gui_->Process();
  EXPECT_EQ(gui_->m_event, GameGUIState_Hunt);
  EXPECT_EQ(cm_->m_weaponSlots[1].action, -1);
}

TEST_F(GameGUITest, SlotKeysAndCellsChooseTheWeapon) {
  gui_->m_event = GameGUIState_Hunt | GameGUIState_Flag8;
  // Keys and cells count entries of this list, while the slot is the entry's value: key 1 chooses
  // slot 3, not slot 1.
  cm_->m_playerWeapons[0] = 1;
  cm_->m_playerWeapons[1] = 3;
  cm_->m_playerWeaponsCount = 2;
  struct Case {
    const char* what;
    int inHand, state;  // the slot in hand (-1 none) and its state
    int key, cell;      // slot key or cell tapped (-1 none)
    int current, next, handAction, chosenAction;
  };
  // In the last row slot 1 is out and cell 1 means slot 3. Slot 1 stays current with action 5,
  // slot 3 is only noted as next, and it gets no action until the hands are free.
  const Case cases[] = {
      {"key, nothing in hand", -1, 0, 1, -1, 3, -1, -1, 4},
      {"key for the slot in hand puts it away", 1, 1, 0, -1, 1, -1, 5, 5},
      {"tap on the cell of the slot in hand leaves it out", 1, 1, -1, 0, 1, -1, -1, -1},
      {"key for the hidden slot in hand takes it out", 1, 0, 0, -1, 1, -1, 4, 4},
      {"other slot while one is hidden", 1, 0, 1, -1, 3, -1, -1, 4},
      {"other slot while one is out: away first", 1, 1, -1, 1, 1, 3, 5, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ClearSlots();
    cm_->m_currentWeapon = k.inHand;
    cm_->m_nextWeapon = -1;
    if (k.inHand >= 0) cm_->m_weaponSlots[k.inHand].state = k.state;
    gui_->m_event = GameGUIState_Hunt | GameGUIState_Flag8;
    gui_->m_menuTimer = 5;
    // A key is requested through the field, while a cell goes the whole way through a touch. Both
    // are settled by the Process call below.
    if (k.key >= 0) gui_->m_slotRequest = k.key;
    if (k.cell >= 0) Press(gui_->m_weaponCells[k.cell], 1);
    gui_->Process();
    EXPECT_EQ(cm_->m_currentWeapon, k.current);
    EXPECT_EQ(cm_->m_nextWeapon, k.next);
    if (k.inHand >= 0) { EXPECT_EQ(cm_->m_weaponSlots[k.inHand].action, k.handAction); }
    const int chosen = cm_->m_playerWeapons[k.key >= 0 ? k.key : k.cell];
    // When the chosen slot is the one in hand, its action has been checked just above.
    if (chosen != k.inHand) { EXPECT_EQ(cm_->m_weaponSlots[chosen].action, k.chosenAction); }
    EXPECT_EQ(gui_->m_event, GameGUIState_Hunt) << "a choice closes the cells";
    EXPECT_EQ(gui_->m_slotRequest, -1);
  }
  // A key beyond the hunt's weapons chooses nothing.
  ClearSlots();
  cm_->m_currentWeapon = -1;
  // Only entries 0 and 1 are in use, so 5 lies past the count.
  gui_->m_slotRequest = 5;
  gui_->Process();
  EXPECT_EQ(cm_->m_currentWeapon, -1);
}

TEST_F(GameGUITest, CallButtonAndKeyCallOrOpenTheCellsButSurviveIgnoresThem) {
  cm_->m_licensedSpecies[0] = 17;
  cm_->m_licensedSpecies[1] = 20;
  cm_->m_licensedSpeciesCount = 2;
  // A normal hunt: a released key calls.
  gui_->m_event = GameGUIState_Hunt;
  // Noted before the request, so the checks below do not depend on calls made earlier.
  const int calls = calls_;
  gui_->m_callRequest = true;
  gui_->Process();
  EXPECT_EQ(calls_, calls + 1);
  // A held key opens the call cells once; the slot key then picks a species.
  gui_->m_callKeyHeld = true;
  // 21 frames, just past the hold limit.
  Frames(0.35f);
  EXPECT_EQ(gui_->m_event, GameGUIState_Hunt | GameGUIState_SecondSlotTarget);
  EXPECT_TRUE(gui_->m_callHoldUsed) << "the release must not call";
  gui_->m_callKeyHeld = false;
  gui_->m_callSlotRequest = 1;
  gui_->Process();
  // Entry 1 of the licensed list is species 20, and the call number is the species less 16, here
  // 4.
  EXPECT_EQ(cm_->m_currentCall, 20 - 16);
  EXPECT_EQ(gui_->m_event, GameGUIState_Hunt);
  // Picking a species only selects it; no call sounds until the next request.
  EXPECT_EQ(calls_, calls + 1);
  // Survive: neither the hold nor the click does anything.
  g_survivalMode = true;
  gui_->m_event = GameGUIState_Survival;
  // Cleared by hand because the earlier hold set it. Left set, it could itself keep the new hold
  // from working, and the check would prove nothing about survival.
  gui_->m_callHoldUsed = false;
  gui_->m_callKeyHeld = true;
  Frames(1);
  EXPECT_EQ(gui_->m_event, GameGUIState_Survival);
  gui_->m_callKeyHeld = false;
  // The same again with a finger on the button, since the touch and the key are separate ways in.
  const Math::Vector2 p = Control(gui_->m_callButton).position;
  Touch(p, true);
  Frames(1);
  Touch(p, false);
  gui_->m_callRequest = true;
  gui_->Process();
  EXPECT_EQ(gui_->m_event, GameGUIState_Survival);
  EXPECT_EQ(calls_, calls + 1);
}

TEST_F(GameGUITest, TapOnFreeScreenFiresOnlyWithFiringMethodZeroAndAReadyWeapon) {
  gui_->m_event = GameGUIState_Hunt;
  // The point must lie clear of the active controls, or the tap would belong to one of them.
  const Math::Vector2 free{300, 150};
  struct Case {
    int method, weaponState;
    bool fires, jumps;
  };
  // Only method 0 with the weapon out turns a tap into a shot. With the weapon away, or with
  // methods 1 and 2, the same tap makes the hunter jump.
  for (const Case& k : {Case{0, 1, true, false}, Case{0, 0, false, true}, Case{1, 1, false, true},
                        Case{2, 1, false, true}}) {
    SCOPED_TRACE("method " + std::to_string(k.method) + " state " + std::to_string(k.weaponState));
    SettingsManager::GetInstance().SetInt("firing_method", k.method);
    InHand(1, k.weaponState);
    player_.jumpKey = 0;
    Touch(free, true);
    gui_->Process();
    Touch(free, false);
    // Noted after the finger lifts but before the frame that handles it, so exactly that frame's
    // shot is counted.
    const int shots = shots_;
    gui_->Process();
    EXPECT_EQ(shots_, shots + (k.fires ? 1 : 0));
    EXPECT_EQ(player_.jumpKey != 0, k.jumps);
    gui_->Process();
    EXPECT_EQ(player_.jumpKey, 0) << "the jump lasts one frame";
  }
  // The fire key fires whatever the method.
  const int shots = shots_;
  // The loop ended on method 2, under which a tap does not fire, so the shot can only come from
  // the key.
  gui_->m_fireRequest = true;
  gui_->Process();
  EXPECT_EQ(shots_, shots + 1);
  EXPECT_FALSE(gui_->m_fireRequest);
}

TEST_F(GameGUITest, PhotoZoomStopsAtTwentyAndEightyWithoutASound) {
  gui_->m_event = GameGUIState_PhotoCamera;
  player_.viewfinder = 1;
  InHand(kPhotoCameraSlot, 1);
  gui_->m_cameraRaised = true;
  // A reference into the shared weapon table: the interface changes this very value, and the test
  // reads it back without fetching it again.
  float& fov = cm_->m_characterInfos[34].aimFov;
  fov = 40;
  SoundManager* sound = SoundManager::GetInstance();
  // If the sound were not loaded, silence at the ends of the range would say nothing.
  ASSERT_TRUE(sound->getSlot(gui_->m_photoSounds[2]).loaded) << "cam_zoom.wav";
  const FMOD::Channel* last = sound->getSource(gui_->m_photoSource).channel;
  auto played = [&] {
    const FMOD::Channel* now = sound->getSource(gui_->m_photoSource).channel;
    // A new play puts another channel handle on the source. Remembering the latest one makes each
    // call answer for the time since the previous call.
    const bool changed = now != last;
    last = now;
    return changed;
  };
  struct Step {
    int wheel;  // +1 zoom in, -1 out
    float fov;
    bool sound;
  };
  // A step is 20 units. From 40 one step in reaches 20, and the next changes nothing and stays
  // silent; then 40, 60 and 80 sound, and a further step out is silent again.
  for (const Step& s : {Step{1, 20, true}, Step{1, 20, false}, Step{-1, 40, true}, Step{-1, 60, true},
                        Step{-1, 80, true}, Step{-1, 80, false}}) {
    gui_->m_wheelSteps = s.wheel;
    gui_->Process();
    EXPECT_FLOAT_EQ(fov, s.fov) << s.wheel;
    EXPECT_EQ(played(), s.sound) << s.fov;
    EXPECT_EQ(gui_->m_wheelSteps, 0);
  }
  // The zoom buttons step the same way.
  Press(gui_->m_photoZoomIn, 1);
  gui_->Process();
  EXPECT_FLOAT_EQ(fov, 60);
  EXPECT_TRUE(played());
  // The low 16 bits of the channel handle hold the voice number counted from 1, so a low part of 3
  // means voices[2].
  const FMOD::System::Voice& voice =
      sound->getSystem()->voices[(reinterpret_cast<std::uintptr_t>(last) & 0xFFFF) - 1];
  EXPECT_EQ(voice.sound, sound->getSlot(gui_->m_photoSounds[2]).sound);
  EXPECT_FLOAT_EQ(voice.volume, 0.25f);
  // The table outlives this test, so the zoomed value is not left in it.
  fov = 70;
}

TEST_F(GameGUITest, PauseOpensTheMenuOnlyFromPlayWithTheHunterAliveAndStaying) {
  struct Case {
    int state;
    float health;
    int exitState;
    bool trophyRoom;
    int after;
  };
  const Case cases[] = {
      {GameGUIState_Hunt, 128, 0, false, GameGUIState_GameMenu},
      {GameGUIState_TrophyRoom, 128, 0, true, GameGUIState_TrophyRoomMenu},
      {GameGUIState_Statistics, 128, 0, false, GameGUIState_Statistics},
      {GameGUIState_RestartQuestion, 128, 0, false, GameGUIState_RestartQuestion},
      {GameGUIState_DeleteQuestion, 128, 0, true, GameGUIState_DeleteQuestion},
      {GameGUIState_Gallery, 128, 0, true, GameGUIState_Gallery},
      {GameGUIState_Hunt, 0, 0, false, GameGUIState_Hunt},
      {GameGUIState_Hunt, 128, 1, false, GameGUIState_Hunt},
  };
  for (const Case& k : cases) {
    // Cleared for each case, because a menu opened by the previous one leaves the game paused.
    g_gamePaused = false;
    gui_->m_event = k.state;
    player_.health = k.health;
    player_.exitState = k.exitState;
    player_.trophyRoom = k.trophyRoom;
    gui_->OnPause();
    EXPECT_EQ(gui_->m_event, k.after) << k.state << " " << k.health << " " << k.exitState;
    // The game pauses exactly when the state has changed; a refused pause must not freeze play
    // without a menu.
    EXPECT_EQ(g_gamePaused, k.after != k.state);
  }
  player_.trophyRoom = 0;
  player_.exitState = 0;
}

TEST_F(GameGUITest, BinocularsAndMapFollowTheirRequestsAndTheScripts) {
  gui_->m_event = GameGUIState_Hunt | GameGUIState_SecondSlotTarget;
  gui_->m_menuTimer = 5;
  // A script cancels taking the binoculars up.
  const int refusal = scripts_->On("equipment", "if e.item == 'binoculars' then e.cancelled = true end");
  gui_->m_binocularsRequest = true;
  gui_->Process();
  EXPECT_EQ(player_.binoculars, 0);
  EXPECT_EQ(gui_->m_event, GameGUIState_Hunt) << "the cells close all the same";
  // Removed before the next try, which has to succeed.
  Scripts::RemoveHandler(refusal);
  const int used = Game::GetInstance()->m_statistics.m_binocularsUsed;
  gui_->m_binocularsRequest = true;
  gui_->Process();
  EXPECT_EQ(player_.binoculars, 1);
  EXPECT_EQ(gui_->m_event, GameGUIState_HuntOther);
  EXPECT_EQ(Game::GetInstance()->m_statistics.m_binocularsUsed, used + 1);
  // The same request works as a toggle and now takes them down, returning the state to the hunt.
  gui_->m_binocularsRequest = true;
  gui_->Process();
  EXPECT_EQ(player_.binoculars, 0);
  EXPECT_EQ(gui_->m_event, GameGUIState_Hunt);
  // Under water they stay down.
  player_.underwater = 1;
  gui_->m_binocularsRequest = true;
  gui_->Process();
  EXPECT_EQ(player_.binoculars, 0);
  player_.underwater = 0;
  // The map opens, puts the weapon away and clears the relocation target.
  InHand(1, 1);
  // Set beforehand so that the check below can tell that opening the map clears it.
  Game::GetInstance()->relocateTargetSet = true;
  gui_->m_mapRequest = true;
  gui_->Process();
  EXPECT_EQ(player_.mapOpen, 1);
  EXPECT_FALSE(Game::GetInstance()->relocateTargetSet);
  // Opening the map asks for the weapon to be put away (5); the slot itself still has to carry
  // this out.
  EXPECT_EQ(cm_->m_weaponSlots[1].action, 5);
  // A script that cancels every change of equipment cannot keep it open.
  const int all = scripts_->On("equipment", "e.cancelled = true");
  gui_->m_mapRequest = true;
  gui_->Process();
  EXPECT_EQ(player_.mapOpen, 0);
  // With the handler gone, the scope alone accounts for the refusal that follows.
  Scripts::RemoveHandler(all);
  // Not through the scope.
  player_.scoped = 1;
  gui_->m_mapRequest = true;
  gui_->Process();
  EXPECT_EQ(player_.mapOpen, 0);
  // A refused request is used up too. If it stayed set, the map would open by itself once the
  // scope came down.
  EXPECT_FALSE(gui_->m_mapRequest);
  player_.scoped = 0;
}

}  // namespace
