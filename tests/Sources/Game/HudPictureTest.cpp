// The HUD over a sample hunt on the first map, as the frame renderer draws
// it: the hunting map in its frame with the hunter's red mark, and the
// resupply key's hint above the slid-in resupply button, compared with the
// same frame with the map closed and the button away: the offer of the
// resupply comes and goes with the rounds left in the weapon in hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Core/DrawRecorder.h"
#include "Core/Font.h"
#include "Core/LocalizationManager.h"
#include "Core/Sprites.h"
#include "Core/UIRenderer.h"
#include "Game/CharactersManager.h"
#include "Game/GUIControls.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Menu/Menu.h"
#include "Sources/Game/HuntScene.h"
#include "Support/GameChoice.h"
#include "Support/OwnProcess.h"
#include "Support/Screenshots.h"
#include "Support/TestSupport.h"

namespace {

constexpr int kHudWidth = 480, kHudHeight = 320;

int Changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (vktest::ColourDistance(vktest::PixelAt(a, kHudWidth, kHudHeight, x, y), vktest::PixelAt(b, kHudWidth, kHudHeight, x, y)) >
          24)
        ++n;
  return n;
}

// A hunt scene of the first game with the hunt's interface sprites and font,
// the first of its process (each test's body runs in a process of its own):
// the renderer's programs and targets, made at its first frame, belong to
// the first GL context.
bool OpenHudScene(vktest::HuntScene& scene, std::string* why) {
  if (!scene.Open(0, "es", kHudWidth, kHudHeight, why)) return false;
  UIRenderer_Init();
  for (const char* file : {"sprites_backgrounds.cfg", "sprites_buttons.cfg", "sprites_game_gui.cfg"})
    Sprites_AddSpritesFromFile(file);
  FontManager::GetInstance()->AddFont("ccra14");
  return true;
}

TEST(HudPicture, TheMapWithTheHuntersMarkAndTheResupplyKeyHint) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    vktest::HuntScene scene;
    std::string why;
    ASSERT_TRUE(OpenHudScene(scene, &why)) << why;
    GUIControlManager* controls = GUIControlManager::GetInstance();
    controls->Init();
    GameGUI* gui = GameGUI::GetInstance();
    *gui = GameGUI();
    gui->Init();
    gui->m_event = GameGUIState_Hunt;
    gui->m_resupplies = 2;
    // A pistol in hand, 12 rounds a hunt: the resupply is offered with 8 rounds
    // left (below two thirds), not with 9.
    CharactersManager* cm = CharactersManager::GetInstance();
    WeaponSlot& slot = cm->m_weaponSlots[0];
    slot = WeaponSlot{};
    slot.type = 1;
    slot.state = 1;
    cm->m_characterInfos[slot.type].ammo = 12;
    cm->m_currentWeapon = 0;
    cm->m_supplyBagAvailable = -1;
    cm->m_ship2.state = -1;
    cm->m_supplyInProgress = 0;
    const float keptFrameTime = g_frameTime;
    g_frameTime = vktest::HuntScene::kFrameTime;

    scene.hunter.health = 128;
    const Math::Camera camera = scene.CameraAt(static_cast<float>(scene.map.lakeI + 40),
                                               static_cast<float>(scene.map.lakeJ), 1.0f, -0.2f);
    scene.hunter.x = camera.position.x;
    scene.hunter.z = camera.position.z;
    scene.hunter.yaw = 45;
    // Half a second of the resupply step slides the button fully in or out.
    auto frame = [&](bool open) {
      scene.hunter.mapOpen = open ? 1 : 0;
      slot.ammo = open ? 8 : 9;
      for (int f = 0; f < 30; ++f) gui->ProcessResupply();
      EXPECT_FLOAT_EQ(gui->m_resupplySlide, open ? 1.0f : 0.0f);
      EXPECT_EQ(controls->controls[static_cast<std::size_t>(gui->m_resupplyButton)].enabled, open);
      float x = 0, y = 0;
      controls->GetPosition(gui->m_resupplyButton, x, y);
      EXPECT_FLOAT_EQ(x, kHudWidth / 2.0f);
      EXPECT_NEAR(y, open ? 0.0f : -64.0f, 1e-3f);
      scene.Frame(camera);
      return scene.Read();
    };
    const std::vector<std::uint8_t> closed = frame(false);
    const std::vector<std::uint8_t> open = frame(true);
    if (const char* dir = std::getenv("VELDRAKKEN_TEST_PICTURES"))
      vktest::SaveFramePicture(std::string(dir) + "/hud-map.ppm", open, kHudWidth, kHudHeight);

    // The map square from (W/2 - 128, H/2 - 124), 256 units on a side: its
    // frame along the top edge, from the top of the picture.
    const int left = kHudWidth / 2 - 128, top = kHudHeight - (kHudHeight / 2 - 124 + 256);
    EXPECT_GT(Changed(closed, open, left, top - 12, left + 256, top + 4), 500) << "the frame's upper border";
    // The hunter's mark: red (the sample sprite is a dark one) at his map point.
    const Math::Vector2 me = GameGUI::MapPoint(scene.hunter.x, scene.hunter.z);
    const vktest::Rgb mark = vktest::PixelAt(open, kHudWidth, kHudHeight, static_cast<int>(me.x), kHudHeight - static_cast<int>(me.y));
    EXPECT_GT(mark.r, mark.g + 60);
    EXPECT_GT(mark.r, mark.b + 60);
    // The hint, 22 above the button's place, centred.
    EXPECT_GT(Changed(closed, open, kHudWidth / 2 - 80, kHudHeight - 40, kHudWidth / 2 + 80, kHudHeight - 16), 40)
        << "the resupply key's hint";
    // Away from the map and the hint nothing changes.
    EXPECT_EQ(Changed(closed, open, 0, 0, 40, 40), 0);

    gui->Release();
    *gui = GameGUI();
    controls->Init();
    FontManager::GetInstance()->RemoveAllFonts();
    slot = WeaponSlot{};
    cm->m_currentWeapon = -1;
    g_frameTime = keptFrameTime;
  });
}

// The map's frame as a player sees it over the hunt: bars around the map
// square on all four sides that stop short of the screen's edges, and the
// captions in the upper bar.
TEST(HudPicture, TheMapsFrameSurroundsItsSquareAndHoldsItsCaptions) {
  VKTEST_USE_GAME(0);
  vktest::InAProcessOfItsOwn([&] {
    vktest::HuntScene scene;
    std::string why;
    ASSERT_TRUE(OpenHudScene(scene, &why)) << why;
    LocalizationManager::GetInstance().SetLanguage("en");
    GUIControlManager* controls = GUIControlManager::GetInstance();
    controls->Init();
    GameGUI* gui = GameGUI::GetInstance();
    *gui = GameGUI();
    gui->Init();
    gui->m_event = GameGUIState_Hunt;
    std::snprintf(Menu::GetInstance()->huntAreaTitle, sizeof Menu::GetInstance()->huntAreaTitle, "%s", "MIST LAKE");
    const Math::Camera camera = scene.CameraAt(static_cast<float>(scene.map.lakeI + 40),
                                               static_cast<float>(scene.map.lakeJ), 1.0f, -0.2f);
    scene.hunter.health = 128;
    scene.hunter.x = camera.position.x;
    scene.hunter.z = camera.position.z;
    scene.hunter.mapOpen = 1;
    scene.Frame(camera);
    auto draw = [&](const std::string& name) {
      scene.Draw();
      vktest::Frame frame{kHudWidth, kHudHeight, scene.Read()};
      vktest::KeepFrame(frame, name);
      return frame;
    };
    auto find = [&](const vktest::Frame& full, const vktest::DrawChoice& choice) {
      vktest::LeaveOut out(choice);
      return vktest::Changed(full, draw(""));
    };
    const vktest::Frame full = draw("hud_map");
    const vktest::Region frame = find(full, [](const DrawRecord& r) {
      return !r.text && r.name.compare(0, 4, "map_") == 0 && r.name.find("border") != std::string::npos;
    });
    const vktest::Region upper = find(full, vktest::SpriteNamed("map_upper_border"));
    const int x0 = kHudWidth / 2 - 128, y0 = kHudHeight / 2 - 124;
    const vktest::Region captions = find(full, [y0](const DrawRecord& r) { return r.text && r.y == y0 + 255; });
    const vktest::Region picture = find(full, vktest::SpriteNamed("area1_day_map.tga"));
    auto box = [](const vktest::Region& r) {
      return std::to_string(r.left) + ".." + std::to_string(r.right) + " x " + std::to_string(r.bottom) + ".." +
             std::to_string(r.top);
    };
    // Around the square, by less than the frame's width.
    EXPECT_GE(frame.left, x0 - 24) << box(frame);
    EXPECT_LE(frame.right, x0 + 256 + 24) << box(frame);
    EXPECT_GE(frame.bottom, y0 - 30) << box(frame);
    EXPECT_LE(frame.top, y0 + 256 + 24) << box(frame);
    // Each side's bar runs along most of its side.
    const vktest::Region left = frame.Part(x0 - 24, y0, x0 - 1, y0 + 255), right = frame.Part(x0 + 256, y0, x0 + 280, y0 + 255);
    const vktest::Region bottom = frame.Part(x0, y0 - 30, x0 + 255, y0 - 1), top = frame.Part(x0, y0 + 256, x0 + 255, y0 + 280);
    EXPECT_GT(left.top - left.bottom, 200) << box(left);
    EXPECT_GT(right.top - right.bottom, 200) << box(right);
    EXPECT_GT(bottom.right - bottom.left, 200) << box(bottom);
    EXPECT_GT(top.right - top.left, 200) << box(top);
    // The area's picture fills the square.
    EXPECT_EQ(picture.left, x0) << box(picture);
    EXPECT_EQ(picture.right, x0 + 255) << box(picture);
    EXPECT_EQ(picture.bottom, y0) << box(picture);
    EXPECT_EQ(picture.top, y0 + 255) << box(picture);
    EXPECT_GT(captions.count, 50);
    EXPECT_TRUE(captions.Within(upper)) << "the captions " << box(captions) << " off the upper bar " << box(upper);

    gui->Release();
    *gui = GameGUI();
    controls->Init();
    FontManager::GetInstance()->RemoveAllFonts();
  });
}

}  // namespace
