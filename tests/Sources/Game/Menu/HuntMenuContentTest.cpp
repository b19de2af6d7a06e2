// The hunt set-up with content: buttons of added items and their looks,
// icons that are image files, the in-hunt icons, and the equipment pages
// with their toggles, on the menu as the game builds it, both games.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Core/DrawRecorder.h"
#include "Core/LocalizationManager.h"
#include "Core/Sprites.h"
#include "Game/Menu/Menu.h"
#include "Game/Player.h"
#include "Port/Content/Content.h"
#include "Port/Content/PageArrow.h"
#include "Port/Mods/Mods.h"
#include "Port/System/Paths.h"
#include "ScreenObjectFixture.h"
#include "Support/TestSupport.h"

namespace {

using vktest::StderrCapture;
using vktest::TempDir;

// An uncompressed 32-bit TGA of one colour, rows top first.
std::string SolidTga(int width, int height) {
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = static_cast<char>(width & 0xff);
  t[13] = static_cast<char>(width >> 8);
  t[14] = static_cast<char>(height & 0xff);
  t[15] = static_cast<char>(height >> 8);
  t[16] = 32;
  t[17] = 0x28;
  for (int i = 0; i < width * height; ++i) t += std::string("\x40\x80\xc0\xff", 4);
  return t;
}

// A picture of the sample data below a folder of its own.
constexpr const char* kBackgroundPath = "textures/ui_backgrounds_0.tga";

const std::string kLongA = "abcdefghijklmnopqrstuvwxyz012_first.tga";
const std::string kLongB = "abcdefghijklmnopqrstuvwxyz012_second.tga";

class HuntMenuContent : public vktest::ScreenObjectFixture, public ::testing::WithParamInterface<int> {
 protected:
  int GameNumber() const override { return GetParam(); }
  std::map<std::string, std::string> ExtraData() const override {
    return {{"myicon.TGA", SolidTga(8, 4)}, {kLongA, SolidTga(4, 4)}, {kLongB, SolidTga(2, 2)}};
  }
  bool Fernmoor() const { return GetParam() == 0; }
  int BuiltinSpecies() const { return Fernmoor() ? 18 : 15; }

  void SetUp() override {
    vktest::ScreenObjectFixture::SetUp();
    if (HasFatalFailure()) return;
    Port::SetBasePathOverride(dir_ / "app");
    Port::LoadedMods().clear();
    Reload();
    // The process-long caches name sprites of an earlier test's table.
    Content::HuntMenuState& state = Content::GetHuntMenuState();
    state.iconSprites.clear();
    state.reportedIcons.clear();
    state.loadedSpriteLists.clear();
    state.currentPage = {0, 0, 0};
    game->player = &hunter;
    game->currentStage = kGameStageMenuHunt;
    menu->renderableObjects.clear();
    menu->LoadHuntPrices();
    menu->ResetHuntSelection();
    menu->InitHuntMenu();
    g_frameTime = 0.05f;
  }
  void TearDown() override {
    for (RenderableObject* object : menu->renderableObjects) delete object;
    menu->renderableObjects.clear();
    Content::GetHuntMenuState().pageArrows = {};
    for (auto* cells : {&menu->areaCells, &menu->speciesCells, &menu->weaponCells}) cells->clear();
    menu->currentAreaCell = nullptr;
    game->player = nullptr;
    game->currentStage = kGameStageMenuMain;
    Content::EquipmentCustomised() = false;
    Reload();
    Port::SetBasePathOverride("");
    vktest::ScreenObjectFixture::TearDown();
  }
  void Reload() {
    StderrCapture quiet;
    Port::ScanMods();
    if (Content::GetRegistry().loaded) {
      Content::Reset();
    } else {
      Content::EnsureLoaded();
    }
  }
  Content::SpeciesDef& AddSpecies(const std::string& id, const std::string& icon, const std::string& ai = "") {
    Content::Registry& r = Content::GetRegistry();
    auto s = std::make_unique<Content::SpeciesDef>();
    s->id = id;
    s->hunt = true;
    s->icon = icon;
    s->ai = ai;
    s->type = 500 + r.speciesButtons;
    s->menuIndex = r.speciesButtons++;
    r.species.push_back(std::move(s));
    Content::BumpRevision();
    return *r.species.back();
  }
  Content::EquipmentDef& AddEquipment(const std::string& id, int price) {
    auto e = std::make_unique<Content::EquipmentDef>();
    e->id = id;
    e->price = price;
    e->icon = "icon_radar";
    Content::GetRegistry().equipment.push_back(std::move(e));
    Content::EquipmentCustomised() = true;
    Content::BumpRevision();
    return *Content::GetRegistry().equipment.back();
  }
  // The set-up entered from the main screen, its fade run out.
  void Enter() {
    menu->EnterHuntMenu();
    int kind = 0;
    for (int i = 0; i < 3; ++i) controls->Update(kind, 0.1f);
  }
  // The slide straight at the step of the kind, its cells placed.
  void ShowStep(int step) {
    menu->slidePosition = menu->slideTarget = static_cast<float>(step);
    menu->stepMask = 2 << step;
    menu->RenderHuntMenu();
  }
  // The set-up's frame with a tap on the control first.
  void Click(int control) {
    controls->SetActiveGroup(1, menu->stepMask);
    Tap(control);
    menu->ProcessHuntMenu();
  }

  Menu* menu = Menu::GetInstance();
  Game* game = Game::GetInstance();
  Player hunter;
  TempDir dir_;
};

TEST_P(HuntMenuContent, AddedSpeciesGetButtonsOffScreenWithTheirLooks) {
  const int builtin = BuiltinSpecies();
  ASSERT_EQ(static_cast<int>(menu->speciesCells.size()), builtin);
  menu->EnterHuntMenu();  // the buttons are prepared
  for (int i = 0; i < 10; ++i) AddSpecies("added" + std::to_string(i), "button_dino_active_3");
  Content::SpeciesDef& tinted = *Content::SpeciesAtButton(builtin + 9);
  tinted.iconColor = {10, 20, 30, 40};
  menu->ProcessHuntMenu();
  ASSERT_EQ(static_cast<int>(menu->speciesCells.size()), builtin + 10);
  const SelectButton* first = menu->speciesCells[static_cast<std::size_t>(builtin)];
  EXPECT_EQ(first->position.x, -10000);
  EXPECT_EQ(first->activePicture, "button_dino_active_3");
  EXPECT_EQ(first->inactivePicture, "button_dino_active_3");
  EXPECT_FALSE(first->selectorOnTop);
  EXPECT_EQ(first->mask, 4);
  EXPECT_EQ(first->listener, menu);
  EXPECT_EQ(first->index, 128 + builtin);
  const color::rgba<unsigned char> tint = menu->speciesCells.back()->tint;
  EXPECT_EQ(std::vector<int>({tint.r, tint.g, tint.b, tint.a}), std::vector<int>({10, 20, 30, 40}));
  // The game's own buttons keep their own sprites.
  EXPECT_EQ(menu->speciesCells[0]->activePicture, "button_dino_active_1");
  EXPECT_EQ(Content::MenuItemCount(1), builtin + 10);
  ASSERT_EQ(Content::GetHuntMenuState().pages[1].size(), 2u);
  EXPECT_EQ(Content::GetHuntMenuState().menuRevision, Content::Revision());

  // Nothing changed: no new buttons; a reload keeps the buttons but not
  // their use.
  menu->ProcessHuntMenu();
  EXPECT_EQ(static_cast<int>(menu->speciesCells.size()), builtin + 10);
  Reload();
  menu->ProcessHuntMenu();
  EXPECT_EQ(static_cast<int>(menu->speciesCells.size()), builtin + 10);
  EXPECT_EQ(Content::MenuItemCount(1), builtin);
  EXPECT_EQ(Content::GetHuntMenuState().pages[1].size(), 1u);
}

TEST_P(HuntMenuContent, TwoHundredSpeciesMakePagesWithEveryCell) {
  const int builtin = BuiltinSpecies();
  for (int i = 0; i < 200; ++i) AddSpecies("many" + std::to_string(i), "button_dino_active_1");
  menu->ProcessHuntMenu();
  ASSERT_EQ(static_cast<int>(menu->speciesCells.size()), builtin + 200);
  const auto& pages = Content::GetHuntMenuState().pages[1];
  const std::size_t size = Content::GetMenuLayout(1).cells.size();
  ASSERT_EQ(pages.size(), 1 + (200 + size - 1) / size);
  std::vector<int> shown;
  for (std::size_t p = 1; p < pages.size(); ++p) {
    for (int b : pages[p]) {
      if (b >= 0) shown.push_back(b);
    }
  }
  ASSERT_EQ(shown.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(shown[static_cast<std::size_t>(i)], builtin + i);
}

TEST_P(HuntMenuContent, ImageIconsBecomeSpritesOfACellsSize) {
  StderrCapture capture;
  EXPECT_EQ(Content::IconSprite("myicon.TGA"), "c_myicon.TGA");
  EXPECT_EQ(Content::IconSprite("myicon.TGA"), "c_myicon.TGA");
  const std::string log = capture.Take();
  const int index = Sprites_GetSpriteIndex("c_myicon.TGA");
  ASSERT_GE(index, 0);
  EXPECT_GE(Sprites[index].texture, 0);  // the upper-case extension is a TGA file too
  EXPECT_EQ(vktest::LinesWith(log, "content: icon "),
            std::vector<std::string>{"myicon.TGA -> sprite c_myicon.TGA (" + std::to_string(index) + ")"});
  Math::Vector2 cell{0, 0}, icon{0, 0};
  Sprites_GetSpriteSize("menu_hunt_cell_button", &cell);
  Sprites_GetSpriteSize(index, &icon);
  EXPECT_EQ(icon.x, cell.x);
  EXPECT_EQ(icon.y, cell.y);
  // A sprite name is used as it is.
  EXPECT_EQ(Content::IconSprite("button_dino_active_3"), "button_dino_active_3");
}

TEST_P(HuntMenuContent, LongImageNamesAgreeingInTheirStartGetSpritesOfTheirOwn) {
  StderrCapture quiet;
  const std::string a = Content::IconSprite(kLongA);
  const std::string b = Content::IconSprite(kLongB);
  EXPECT_NE(a, b);
  EXPECT_LE(a.size(), 31u);
  EXPECT_LE(b.size(), 31u);
  const int ia = Sprites_GetSpriteIndex(a.c_str());
  const int ib = Sprites_GetSpriteIndex(b.c_str());
  ASSERT_GE(ia, 0);
  ASSERT_GE(ib, 0);
  EXPECT_NE(Sprites[ia].texture, Sprites[ib].texture);
  EXPECT_EQ(Content::GetHuntMenuState().iconSprites.at(kLongB), b);  // the full name kept beside it
}

TEST_P(HuntMenuContent, IconsThatAreNoSpriteFallBackOnceSaid) {
  AddSpecies("ghost", "no_such_sprite", Fernmoor() ? "parasaurolophus" : "deer");
  const int button = Content::GetRegistry().speciesButtons - 1;
  const Content::SpeciesDef* ai = Content::FindSpecies(Content::SpeciesAtButton(button)->ai.c_str());
  ASSERT_NE(ai, nullptr);
  ASSERT_FALSE(ai->icon.empty());
  StderrCapture capture;
  const Content::ButtonLook look = Content::GetButtonLook(1, button);
  Content::GetButtonLook(1, button);
  EXPECT_EQ(look.icon, ai->icon);
  EXPECT_EQ(vktest::LinesWith(capture.Take(), "content: error: icon").size(), 1u);
}

TEST_P(HuntMenuContent, IconsAndSpriteListsMustBePlainFileNames) {
  // A path is no file name: it never reaches the texture loader, though
  // the data has a picture there.
  StderrCapture capture;
  const std::string name = Content::IconSprite(kBackgroundPath);
  EXPECT_LT(Sprites_GetSpriteIndex(name.c_str()), 0);
  EXPECT_EQ(Content::CheckIcon(name, "button_area_active_1"), "button_area_active_1");
  // A sprite list of the rules likewise; a plain one is loaded once.
  Content::GetRegistry().sprites = {"../data/sprites_menu.cfg", "sprites_menu.cfg"};
  Content::LoadRuleSprites();
  Content::LoadRuleSprites();
  const std::string log = capture.Take();
  EXPECT_EQ(vktest::LinesWith(log, "content: error: sprite list '../data/sprites_menu.cfg' is not a plain file name")
                .size(),
            1u)
      << log;
  EXPECT_EQ(Content::GetHuntMenuState().loadedSpriteLists.size(), 2u);
}

TEST_P(HuntMenuContent, InHuntIconsOnlyForWhatAModShows) {
  Content::WeaponDef* builtin = Content::WeaponInSlot(1);
  ASSERT_NE(builtin, nullptr);
  builtin->changed |= Content::kWeaponPrice;
  EXPECT_EQ(Content::WeaponIcon(1), nullptr);
  builtin->changed |= Content::kWeaponShown;
  ASSERT_NE(Content::WeaponIcon(1), nullptr);
  EXPECT_EQ(std::string(Content::WeaponIcon(1)), builtin->icon);
  Content::SpeciesDef& added = AddSpecies("shown", "myicon.TGA");
  StderrCapture quiet;
  ASSERT_NE(Content::SpeciesIcon(added.type), nullptr);
  EXPECT_STREQ(Content::SpeciesIcon(added.type), "c_myicon.TGA");
  EXPECT_EQ(Content::SpeciesIcon(-5), nullptr);
}

TEST_P(HuntMenuContent, FourAddedItemsGiveASecondEquipmentPageWithToggles) {
  for (int i = 0; i < 4; ++i) AddEquipment("gear" + std::to_string(i), 150);
  Enter();
  menu->slidePosition = menu->slideTarget = 2;
  menu->stepMask = 8;
  menu->ProcessHuntMenu();
  const Content::HuntMenuState& state = Content::GetHuntMenuState();
  ASSERT_EQ(state.equipmentPages.size(), 2u);
  ASSERT_EQ(state.toggleControls.size(), 4u);
  EXPECT_TRUE(Content::VisibleEquipmentToggles().empty());
  EXPECT_TRUE(controls->IsVisible(menu->camouflageToggle));
  EXPECT_FALSE(controls->IsVisible(state.toggleControls[0].first));

  StderrCapture capture;
  Click(state.equipmentArrowButtons[1]);
  EXPECT_EQ(state.equipmentPage, 1);
  menu->ProcessHuntMenu();  // the menu's own toggles go the frame after
  EXPECT_FALSE(controls->IsVisible(menu->camouflageToggle));
  const auto toggles = Content::VisibleEquipmentToggles();
  ASSERT_EQ(toggles.size(), 4u);
  EXPECT_EQ(toggles[0].second->id, "gear0");
  const int before = Content::EquipmentPrice();
  Click(toggles[0].first);
  const std::vector<std::string> lines = vktest::LinesWith(capture.Take(), "content: ");
  EXPECT_EQ(lines, (std::vector<std::string>{"equipment page 2 of 2", "equipment gear0 on"}));
  EXPECT_TRUE(toggles[0].second->on);
  EXPECT_EQ(Content::EquipmentPrice(), before + 150);
  // Two dots, the second lit.
  const GUIControl& lit = controls->controls[static_cast<std::size_t>(state.equipmentDots[1])];
  EXPECT_TRUE(lit.enabled);
  EXPECT_EQ(lit.sprite, Sprites_GetSpriteIndex("port_page_dot_on"));
  EXPECT_FALSE(controls->controls[static_cast<std::size_t>(state.equipmentDots[2])].enabled);
}

// Added equipment from a mod's file: each page's toggles, their pictures
// and dots as the control registry draws them, page 0 the menu's own.
TEST_P(HuntMenuContent, EquipmentPagesDrawOnlyTheirItemsAndADotAPage) {
  const std::string mod = dir_ / "app/mods/Gear";
  vktest::WriteFile(mod + "/mod.json", R"({"games": ["fernmoor", "rimefall"]})");
  for (const int items : {1, 4, 5}) {
    SCOPED_TRACE(std::to_string(items) + " items");
    std::string gear = "[";
    for (int i = 0; i < items; ++i) {
      gear += std::string(i > 0 ? ", " : "") + "{\"id\": \"gear" + std::to_string(i) + "\", \"icon\": \"icon_radar\"}";
    }
    vktest::WriteFile(mod + "/content/equipment/gear.json", gear + "]");
    Reload();
    Enter();
    ShowStep(2);
    menu->ProcessHuntMenu();
    const Content::HuntMenuState& state = Content::GetHuntMenuState();
    const int pages = items > 4 ? 3 : 2;
    ASSERT_EQ(static_cast<int>(state.equipmentPages.size()), pages);
    for (int page = 0; page < pages; ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      menu->ProcessHuntMenu();  // the menu's own toggles follow a frame later
      std::vector<DrawRecord> drawn;
      g_drawRecorder = &drawn;
      controls->Render();
      g_drawRecorder = nullptr;
      auto count = [&drawn](const char* name) {
        int n = 0;
        for (const DrawRecord& d : drawn) n += d.name == name ? 1 : 0;
        return n;
      };
      EXPECT_EQ(count("port_page_dot_on"), 1);
      EXPECT_EQ(count("port_page_dot_off"), pages - 1);
      EXPECT_EQ(count("port_page_arrow_left"), 1);
      EXPECT_EQ(count("port_page_arrow_right"), 1);
      // Page 0 shows the menu's four toggles with their own pictures; a
      // later page the toggles of its items only.
      const int shown = page == 0 ? 4 : std::min(4, items - 4 * (page - 1));
      const std::vector<std::string> pictures = {"icon_camouflage", "icon_cover_scent", "icon_tranquilizer",
                                                 "icon_radar"};
      int all = 0;
      for (const std::string& picture : pictures) all += count(picture.c_str());
      EXPECT_EQ(all, shown);
      if (page == 0) {
        EXPECT_EQ(count("icon_camouflage"), 1);
      } else {
        EXPECT_EQ(count("icon_radar"), shown);
      }
      Click(state.equipmentArrowButtons[1]);
    }
    EXPECT_EQ(state.equipmentPage, 0);  // round to the first
  }
  std::filesystem::remove_all(mod);
}

// A reload that takes a mod's species away while the set-up shows them
// on their page: none of their buttons stays in the grid.
TEST_P(HuntMenuContent, AReloadWithTheSetUpOpenParksTheButtonsOfRemovedSpecies) {
  const std::string mod = dir_ / "app/mods/Gone";
  vktest::WriteFile(mod + "/mod.json", R"({"games": ["fernmoor", "rimefall"]})");
  std::string species = "[";
  for (int i = 0; i < 3; ++i) {
    species += std::string(i > 0 ? ", " : "") + "{\"id\": \"gone" + std::to_string(i) + "\", \"copy\": \"" +
               (Fernmoor() ? "velociraptor" : "wolf") + "\", \"hunt\": true, \"icon\": \"button_area_active_1\"}";
  }
  vktest::WriteFile(mod + "/content/species/gone.json", species + "]");
  Reload();
  Enter();
  menu->ProcessHuntMenu();
  ShowStep(1);
  Content::PageArrow* right = Content::GetHuntMenuState().pageArrows[1][1];
  right->Render();
  Tap(right->control);
  right->OnUpdate(0.016f);
  ShowStep(1);
  const std::size_t first = static_cast<std::size_t>(BuiltinSpecies());
  ASSERT_EQ(menu->speciesCells.size(), first + 3);
  ASSERT_NE(menu->speciesCells[first]->position.x, -10000);

  std::filesystem::remove_all(mod);
  Reload();
  menu->ProcessHuntMenu();
  ShowStep(1);
  for (std::size_t i = first; i < first + 3; ++i) EXPECT_EQ(menu->speciesCells[i]->position.x, -10000) << i;
  EXPECT_NE(menu->speciesCells[0]->position.x, -10000);  // the game's own grid again
  std::vector<DrawRecord> drawn;
  g_drawRecorder = &drawn;
  for (RenderableObject* object : menu->renderableObjects) object->Render();
  g_drawRecorder = nullptr;
  int icons = 0, own = 0;
  for (const DrawRecord& d : drawn) {
    icons += d.name == "button_area_active_1" ? 1 : 0;
    own += d.name.compare(0, 12, "button_dino_") == 0 ? 1 : 0;
  }
  EXPECT_EQ(icons, 0);
  EXPECT_EQ(own, BuiltinSpecies());
}

TEST_P(HuntMenuContent, TheSpeciesStepSaysThatAModHidEverySpecies) {
  const std::string mod = dir_ / "app/mods/Hider";
  vktest::WriteFile(mod + "/mod.json", R"({"games": ["fernmoor", "rimefall"]})");
  std::string hide = "[";
  for (const auto& species : Content::GetRegistry().species) {
    hide += (hide.size() > 1 ? ", " : "") + std::string("{\"id\": \"") + species->id + "\", \"hidden\": true}";
  }
  vktest::WriteFile(mod + "/content/species/all.json", hide + "]");
  Reload();
  Enter();
  menu->ProcessHuntMenu();
  std::vector<DrawRecord> drawn;
  g_drawRecorder = &drawn;
  ShowStep(1);
  g_drawRecorder = nullptr;
  std::vector<std::string> texts;
  for (const DrawRecord& d : drawn) {
    if (d.text) texts.push_back(d.name);
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), Content::NoSpeciesHeading()), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), Content::NoSpeciesText()), texts.end());
  std::filesystem::remove_all(mod);
}

TEST_P(HuntMenuContent, RebuildsKeepTheControlCountAndNoStaleControlTakesATouch) {
  for (int i = 0; i < 4; ++i) AddEquipment("gear" + std::to_string(i), 0);
  auto rebuild = [this] {
    for (RenderableObject* object : menu->renderableObjects) delete object;
    menu->renderableObjects.clear();
    controls->Init();
    menu->InitHuntMenu();
    Enter();
    menu->stepMask = 8;
    menu->slidePosition = menu->slideTarget = 2;
    menu->ProcessHuntMenu();
  };
  rebuild();
  const int count = controls->GetControlCount();
  for (int i = 0; i < 10; ++i) rebuild();
  EXPECT_EQ(controls->GetControlCount(), count);
  // The menu built again without a new control registry reuses the page's
  // controls.
  const auto arrows = Content::GetHuntMenuState().equipmentArrowButtons;
  for (int i = 0; i < 3; ++i) menu->ProcessHuntMenu();
  EXPECT_EQ(Content::GetHuntMenuState().equipmentArrowButtons, arrows);
  // The arrow of this build pages; nothing of an earlier build is left.
  StderrCapture capture;
  Click(arrows[1]);
  EXPECT_EQ(vktest::LinesWith(capture.Take(), "content: equipment page"),
            std::vector<std::string>{" 2 of 2"});
}

TEST_P(HuntMenuContent, WithoutModsTheGamesOwnGridIsLeftAlone) {
  menu->ProcessHuntMenu();
  for (int cell = 0; cell < 120; ++cell) EXPECT_FALSE(Content::DrawHuntMenuCell(cell, 0, 0, 1)) << cell;
  std::vector<DrawRecord> drawn;
  g_drawRecorder = &drawn;
  for (const auto& arrows : Content::GetHuntMenuState().pageArrows) {
    for (Content::PageArrow* arrow : arrows) {
      ASSERT_NE(arrow, nullptr);
      arrow->Render();
    }
  }
  g_drawRecorder = nullptr;
  EXPECT_TRUE(drawn.empty());
}

TEST_P(HuntMenuContent, TenAddedSpeciesOnTheirSecondPageWithArrowsAndDots) {
  const int builtin = BuiltinSpecies();
  for (int i = 0; i < 10; ++i) AddSpecies("added" + std::to_string(i), "button_dino_active_2");
  menu->ProcessHuntMenu();
  ShowStep(1);
  EXPECT_NE(menu->speciesCells[0]->position.x, -10000);
  EXPECT_EQ(menu->speciesCells[static_cast<std::size_t>(builtin)]->position.x, -10000);

  Content::GetHuntMenuState().currentPage[1] = 1;
  std::vector<DrawRecord> drawn;
  g_drawRecorder = &drawn;
  ShowStep(1);
  Content::PageArrow* left = Content::GetHuntMenuState().pageArrows[1][0];
  Content::PageArrow* right = Content::GetHuntMenuState().pageArrows[1][1];
  left->Render();
  right->Render();
  g_drawRecorder = nullptr;
  for (int i = 0; i < builtin; ++i) EXPECT_EQ(menu->speciesCells[static_cast<std::size_t>(i)]->position.x, -10000);
  for (int i = builtin; i < builtin + 10; ++i) {
    EXPECT_NE(menu->speciesCells[static_cast<std::size_t>(i)]->position.x, -10000) << i;
  }
  auto named = [&drawn](const std::string& name) {
    std::vector<DrawRecord> found;
    for (const DrawRecord& d : drawn) {
      if (d.name == name) found.push_back(d);
    }
    return found;
  };
  EXPECT_EQ(named("port_page_arrow_left").size(), 1u);
  EXPECT_EQ(named("port_page_arrow_right").size(), 1u);
  const auto off = named("port_page_dot_off");
  const auto on = named("port_page_dot_on");
  ASSERT_EQ(off.size(), 1u);
  ASSERT_EQ(on.size(), 1u);
  EXPECT_GT(on[0].x, off[0].x);  // the second lit
  EXPECT_FLOAT_EQ(on[0].x - off[0].x, 10.5f * right->baseScale);
  // The arrows of another step draw nothing here.
  drawn.clear();
  g_drawRecorder = &drawn;
  Content::GetHuntMenuState().pageArrows[0][1]->Render();
  g_drawRecorder = nullptr;
  EXPECT_TRUE(drawn.empty());

  StderrCapture capture;
  Tap(right->control);
  right->OnUpdate(0.016f);
  left->OnUpdate(0.016f);
  EXPECT_EQ(vktest::LinesWith(capture.Take(), "content: "), std::vector<std::string>{"species page 1 of 2"});
  EXPECT_EQ(Content::GetHuntMenuState().currentPage[1], 0);
}

TEST_P(HuntMenuContent, ThreePagesWrapAndTwelveShowEightDotsAroundTheCurrent) {
  const std::size_t size = Content::GetMenuLayout(1).cells.size();
  for (std::size_t i = 0; i < 2 * size; ++i) AddSpecies("third" + std::to_string(i), "button_dino_active_2");
  menu->ProcessHuntMenu();
  ShowStep(1);
  Content::PageArrow* right = Content::GetHuntMenuState().pageArrows[1][1];
  Content::GetHuntMenuState().currentPage[1] = 1;
  StderrCapture capture;
  for (int i = 0; i < 2; ++i) {
    right->Render();
    Tap(right->control);
    right->OnUpdate(0.016f);
  }
  EXPECT_EQ(vktest::LinesWith(capture.Take(), "content: "),
            (std::vector<std::string>{"species page 3 of 3", "species page 1 of 3"}));

  for (std::size_t i = 0; i < 9 * size; ++i) AddSpecies("many" + std::to_string(i), "button_dino_active_2");
  menu->ProcessHuntMenu();
  ASSERT_EQ(Content::GetHuntMenuState().pages[1].size(), 12u);
  Content::GetHuntMenuState().currentPage[1] = 9;
  std::vector<DrawRecord> drawn;
  g_drawRecorder = &drawn;
  right->DrawPageDots(0, 0, 1);
  g_drawRecorder = nullptr;
  ASSERT_EQ(drawn.size(), 8u);
  // Pages 4 ... 11 shown: the current (9) is the sixth dot.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(drawn[i].name, i == 5 ? "port_page_dot_on" : "port_page_dot_off") << i;
}

TEST_P(HuntMenuContent, TheSamplePackageHoldsWhatTheHuntMenuDraws) {
  std::vector<std::string> sprites = {"menu_hunt_cell_button", "menu_hunt_cell_button_inactive",
                                      "menu_hunt_cell_empty",  "button_small_04",
                                      "button_small_05",       "icon_camouflage",
                                      "icon_cover_scent",      "icon_tranquilizer",
                                      "icon_radar"};
  const int counts[3] = {Fernmoor() ? 7 : 5, BuiltinSpecies(), 8};
  const char* kinds[3] = {"area", "dino", "weapon"};
  for (int k = 0; k < 3; ++k) {
    for (int n = 1; n <= counts[k]; ++n) {
      for (const char* look : {"active", "inactive"}) {
        sprites.push_back(std::string("button_") + kinds[k] + "_" + look + "_" + std::to_string(n));
      }
    }
  }
  for (const std::string& name : sprites) EXPECT_GE(Sprites_GetSpriteIndex(name.c_str()), 0) << name;
  std::vector<std::string> texts = {"STR_MAX_DINOS_RESTRICT", "STR_TROPHY_WEAPON", "STR_DAWN_INFO", "STR_RADAR_INFO",
                                    "STR_WEAPON1_INFO", "STR_AREA1_INFO"};
  LocalizationManager::GetInstance().SetLanguage("en");
  for (const std::string& key : texts) {
    EXPECT_NE(std::string(LocalizationManager::GetInstance().get(key.c_str())), key) << key;
  }
}

TEST_P(HuntMenuContent, AHiddenBuiltInItemLeavesItsToggleOffPageZero) {
  for (auto& e : Content::GetRegistry().equipment) {
    if (e->builtin && e->builtinIndex == 3) e->hidden = true;
  }
  Content::BumpRevision();
  Enter();
  menu->slidePosition = menu->slideTarget = 2;
  menu->stepMask = 8;
  menu->ProcessHuntMenu();
  ASSERT_EQ(Content::GetHuntMenuState().equipmentPages.size(), 1u);
  EXPECT_FALSE(controls->IsVisible(menu->radarToggle));
  EXPECT_TRUE(controls->IsVisible(menu->camouflageToggle));
  EXPECT_TRUE(Content::GetHuntMenuState().toggleControls.empty());  // one page: no page controls
}

INSTANTIATE_TEST_SUITE_P(Games, HuntMenuContent, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
