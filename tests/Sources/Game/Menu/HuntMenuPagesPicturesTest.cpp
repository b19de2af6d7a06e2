// The hunt set-up with a mod of many areas, species or weapons, as a
// player sees it (1,000 species held to the free character types): the
// frames drawn from the menu's own processing through the render
// pipeline, the interface's draw list never full, and the page arrows, the
// page dots, the credit bar and the last page's items in the picture.
// VKTEST_MENU_PICTURES names a folder to keep the pictures in.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Core/LocalizationManager.h"
#include "Game/CharactersManager.h"
#include "Game/Menu/Menu.h"
#include "MenuFixture.h"
#include "Port/Content/Content.h"
#include "Port/Content/PageArrow.h"
#include "Port/Mods/Mods.h"
#include "Port/System/Paths.h"
#include "Support/OwnProcess.h"
#include "Support/Screenshots.h"

namespace {

using vktest::DrawChoice;
using vktest::Frame;
using vktest::Region;

// One test a game, its body in a process of its own over a set-up of its
// own: the game's first frame builds the menus and loads their textures
// once a process, for the GL context of the first test that gets there; a
// later harness's context would draw black frames through them.
class HuntMenuPagesPictures : public vktest::MenuHarness, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    Port::SetBasePathOverride(dir_ / "app");
    Open(GetParam(), "en");
    frames_ = std::make_unique<vktest::PipelineFrames>(480, 320);
    ASSERT_TRUE(frames_->ok());
  }
  void TearDown() override {
    frames_.reset();
    {
      vktest::StderrCapture quiet;
      std::filesystem::remove_all(dir_ / "app/mods");
      Port::ScanMods();
      Content::Reset();
      Port::SetBasePathOverride("");
    }
    SetStage(kGameStageMenuMain);
    vktest::MenuHarness::TearDown();
  }
  // A mod of count areas (kind 0), species (kind 1) or weapons (kind 2),
  // each with the icon; as many species load as there are character
  // types. Answers what the load said.
  std::string WriteMod(int kind, int count) {
    const std::string mod = dir_ / "app/mods/Many";
    std::filesystem::remove_all(mod);
    vktest::WriteFile(mod + "/mod.json", R"({"name": "Many", "games": ["fernmoor", "rimefall"]})");
    const bool species = kind == 1;
    const std::string from = kind == 0 ? "\"terrain\": \"area1\"" : std::string("\"copy\": \"") +
                             (kind == 2 ? "rifle" : GetParam() == 0 ? "velociraptor" : "wolf") + "\"";
    std::string list = "[";
    for (int i = 0; i < count; ++i) {
      list += std::string(i > 0 ? ", " : "") + "{\"id\": \"many" + std::to_string(i) + "\", " + from + ", " +
              (species ? "\"hunt\": true, " : "") + "\"icon\": \"" + Icon(kind) + "\"}";
    }
    static const char* const kFolders[] = {"/content/maps/many.json", "/content/species/many.json",
                                           "/content/weapons/many.json"};
    vktest::WriteFile(mod + kFolders[kind], list + "]");
    vktest::StderrCapture said;
    Port::ScanMods();
    Content::Reset();
    Content::EnsureLoaded();
    return said.Take();
  }
  Region Find(const Frame& full, const DrawChoice& choice) { return frames_->Find(full, choice); }
  // The sprite of every added item; the game's own items never show on
  // the pages after the first.
  static std::string Icon(int kind) {
    return kind == 0 ? "button_area_active_3" : kind == 1 ? "button_dino_active_3" : "button_weapon_active_3";
  }

  // The step of the kind on its last page for 60 frames: no overflow of
  // the interface's draw list, and the pictures of the page.
  void ExpectTheLastPageDrawn(int kind, int count);

  vktest::TempDir dir_;
  std::unique_ptr<vktest::PipelineFrames> frames_;
};

void HuntMenuPagesPictures::ExpectTheLastPageDrawn(int kind, int count) {
  static const char* const kKinds[] = {" areas", " species", " weapons"};
  SCOPED_TRACE(std::to_string(count) + kKinds[kind]);
  const bool fc = GetParam() == 0;
  const std::string loaded = WriteMod(kind, count);
  // On to the hunt set-up's step of the kind, as from the main screen.
  SetStage(kGameStageMenuMain);
  Menu::StartTransition(4);
  Settle();
  SetStage(kGameStageMenuHunt);
  menu->stepMask = 2 << kind;
  menu->slidePosition = menu->slideTarget = static_cast<float>(kind);
  g_frameTime = kSixtieth;
  menu->Process();
  const Content::Registry& r = Content::GetRegistry();
  const int builtin = kind == 0 ? (fc ? 7 : 5) : kind == 1 ? (fc ? 18 : 15) : 8;
  const int added = (kind == 0 ? r.mapButtons : kind == 1 ? r.speciesButtons : r.weaponButtons) - builtin;
  EXPECT_GE(added, 200);
  if (kind == 1 && count > added) {
    // Past the last free character type each species is refused with its
    // line, and those before it all load.
    EXPECT_LT(added, kMaxCharacterTypes);
    const std::string first = "species many" + std::to_string(added) + ": no free character slot\n";
    EXPECT_NE(loaded.find(first), std::string::npos) << loaded.substr(0, 2000);
    EXPECT_EQ(vktest::CountOf(loaded, ": no free character slot\n"), count - added);
    int typed = 0;
    for (int i = 0; i < added; ++i) {
      const Content::SpeciesDef* s = Content::FindSpecies(("many" + std::to_string(i)).c_str());
      typed += s != nullptr && s->type >= 0 && s->type < kMaxCharacterTypes;
    }
    EXPECT_EQ(typed, added);
  } else {
    EXPECT_EQ(added, count);
  }
  ASSERT_EQ(Content::MenuItemCount(kind), builtin + added);
  // The left arrow goes round to the last page.
  Content::PageArrow* left = Content::GetHuntMenuState().pageArrows[static_cast<std::size_t>(kind)][0];
  ASSERT_NE(left, nullptr);
  const int pages = static_cast<int>(Content::GetHuntMenuState().pages[static_cast<std::size_t>(kind)].size());
  ASSERT_GT(pages, 8);
  frames_->Draw("");  // the arrow's touch area placed
  const int& current = Content::GetHuntMenuState().currentPage[static_cast<std::size_t>(kind)];
  for (int i = 0; i < pages && current != pages - 1; ++i) {
    Tap(left->control);
    left->OnUpdate(kSixtieth);
  }
  ASSERT_EQ(current, pages - 1);

  vktest::StderrCapture capture;
  Frame frame;
  static const char* const kNames[] = {"areas_", "species_", "weapons_"};
  const std::string name = std::string("pages_") + (fc ? "fernmoor_" : "rimefall_") + kNames[kind] +
                           std::to_string(count);
  for (int i = 0; i < 60; ++i) {
    menu->Process();
    frame = frames_->Draw(i == 59 ? name : "");
  }
  const std::string log = capture.Take();
  EXPECT_EQ(log.find("Too many elements in UI"), std::string::npos) << log.substr(0, 2000);
  EXPECT_EQ(log.find("Too many quads in UI"), std::string::npos);

  // The arrows, eight dots with the last lit, and the credits.
  EXPECT_GT(Find(frame, vktest::SpriteNamed("port_page_arrow_left")).count, 20);
  EXPECT_GT(Find(frame, vktest::SpriteNamed("port_page_arrow_right")).count, 20);
  const Region lit = Find(frame, vktest::SpriteNamed("port_page_dot_on"));
  const Region dark = Find(frame, vktest::SpriteNamed("port_page_dot_off"));
  EXPECT_GT(lit.count, 4);
  EXPECT_GT(dark.count, 7 * lit.count / 2);
  EXPECT_GT(lit.left, dark.right);  // the last page's dot is the rightmost
  const Region credits = fc ? Find(frame, vktest::SpriteNamed("menu_profile_info_points"))
                            : Find(frame, vktest::TextContaining(Localize_Text("STR_YOUR_ACCOUNT")));
  EXPECT_GT(credits.count, 20);
  // The last page's items, each in its cell.
  const int size = static_cast<int>(Content::GetMenuLayout(kind).cells.size());
  const int last = added - (pages - 2) * size;
  const Region cells = Find(frame, vktest::SpriteNamed(Icon(kind)));
  EXPECT_GT(cells.count, 100 * last) << last;
}

TEST_P(HuntMenuPagesPictures, TheLastPageOfManyItemsDrawsItsArrowsDotsCreditsAndCells) {
  vktest::InAProcessOfItsOwn([&] {
    ExpectTheLastPageDrawn(0, 10000);
    ExpectTheLastPageDrawn(1, 200);
    ExpectTheLastPageDrawn(1, 1000);
    ExpectTheLastPageDrawn(2, 200);
  });
}

INSTANTIATE_TEST_SUITE_P(Games, HuntMenuPagesPictures, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
