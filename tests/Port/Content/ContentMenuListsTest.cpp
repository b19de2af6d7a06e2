// The hunt menu's lists from the content: pages of the three steps on the
// menu's own button lists, lookups and prices by button, equipment pages
// and one weapon a hunter slot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Game/Menu/Menu.h"
#include "Port/Content/Content.h"
#include "Port/Content/ContentFixture.h"
#include "Support/TestSupport.h"

namespace {

// Checks how the content registry becomes the hunt menu's pages, lookups, prices and selections,
// once for each game in kGames. A test changes definitions in the registry, gives the menu buttons
// where the case needs them, calls the builder or lookup under test, and reads the result from the
// shared HuntMenuState or the menu itself. Definitions come before buttons, since adding one
// raises the counter that MakeCells is asked to reach, and both come before the build.
class MenuLists : public vktest::ContentGame {
 protected:
  void SetUp() override {
    vktest::ContentGame::SetUp();
    // A skip in the base SetUp returns from that function only, so it has to be asked for here.
    // menu_ then stays null, which TearDown checks before clearing.
    if (IsSkipped()) return;
    menu_ = Menu::GetInstance();
    Clear();
    Content::GetHuntMenuState().currentPage = {0, 0, 0};
  }
  void TearDown() override {
    if (menu_ != nullptr) Clear();
    vktest::ContentGame::TearDown();
  }
  void Clear() {
    // The menu's lists hold plain pointers to buttons that cells_ owns, so they are emptied before
    // cells_ destroys the buttons.
    menu_->areaCells.clear();
    menu_->speciesCells.clear();
    menu_->weaponCells.clear();
    cells_.clear();
  }
  int BuiltinSpecies() const { return Fernmoor() ? 18 : 15; }
  // The menu's buttons of the kind, as many as the registry has.
  void MakeCells(std::vector<SelectButton*>& list, int count, int mask) {
    // Only the missing buttons are added, so a second call with a higher count keeps the earlier
    // buttons and their indices.
    while (static_cast<int>(list.size()) < count) {
      cells_.push_back(std::make_unique<SelectButton>("a", "b", 1, mask));
      list.push_back(cells_.back().get());
    }
  }
  Content::SpeciesDef& AddSpecies(const std::string& id, int order) {
    Content::Registry& r = Content::GetRegistry();
    auto s = std::make_unique<Content::SpeciesDef>();
    s->id = id;
    s->hunt = true;
    s->order = order;
    // Read before the next line raises the counter: with speciesButtons at 18 the type is 518, the
    // menuIndex 18 and the counter ends at 19.
    s->type = 500 + r.speciesButtons;
    s->menuIndex = r.speciesButtons++;
    r.species.push_back(std::move(s));
    // The definition lives on the heap, so this reference survives later push_backs that move the
    // vector's pointers.
    return *r.species.back();
  }
  Content::EquipmentDef& AddEquipment(const std::string& id, int order) {
    auto e = std::make_unique<Content::EquipmentDef>();
    e->id = id;
    e->order = order;
    Content::GetRegistry().equipment.push_back(std::move(e));
    return *Content::GetRegistry().equipment.back();
  }
  Menu* menu_ = nullptr;
  std::vector<std::unique_ptr<SelectButton>> cells_;
};

TEST_P(MenuLists, NoModsGivesTheGamesOwnPageOnly) {
  Content::BuildMenuPages();
  const Content::HuntMenuState& state = Content::GetHuntMenuState();
  EXPECT_FALSE(state.pagingActive);
  for (int k = 0; k < 3; ++k) {
    ASSERT_EQ(state.pages[k].size(), 1u) << k;
    EXPECT_EQ(state.pages[k][0], Content::GetMenuLayout(k).firstPage) << k;
  }
  EXPECT_EQ(Content::GetMenuLayout(1).cells.size(), static_cast<std::size_t>(BuiltinSpecies()));
  EXPECT_EQ(state.pagesRevision, Content::Revision());
}

TEST_P(MenuLists, AddedSpeciesOnASecondPageByOrder) {
  // Orders 5, 5, 1, ... : the two of order 5 stay in reading order.
  std::vector<int> orders = {5, 5, 1, 9, 0, 0, 3, 7, 2, 8};
  std::vector<int> buttons;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    buttons.push_back(AddSpecies("added" + std::to_string(i), orders[i]).menuIndex);
  }
  // Without the menu's buttons for them the added species are not usable.
  Content::BuildMenuPages();
  EXPECT_EQ(Content::GetHuntMenuState().pages[1].size(), 1u);

  MakeCells(menu_->speciesCells, Content::GetRegistry().speciesButtons, 4);
  // Set before the rebuild, which must keep a chosen page that exists.
  Content::GetHuntMenuState().currentPage[1] = 1;
  Content::BuildMenuPages();
  const Content::HuntMenuState& state = Content::GetHuntMenuState();
  EXPECT_TRUE(state.pagingActive);
  ASSERT_EQ(state.pages[1].size(), 2u);
  // By index in orders: 4 and 5 (order 0), 2 (1), 8 (2), 6 (3), 0 and 1 (5), 7 (7), 9 (8), 3 (9).
  std::vector<int> expected = {buttons[4], buttons[5], buttons[2], buttons[8], buttons[6],
                               buttons[0], buttons[1], buttons[7], buttons[9], buttons[3]};
  // A page is as long as the game's own species list; the cells after the ten added species hold
  // -1, eight of them with 18 species, five with 15.
  expected.resize(static_cast<std::size_t>(BuiltinSpecies()), -1);
  EXPECT_EQ(state.pages[1][1], expected);
  EXPECT_EQ(state.currentPage[1], 1);
  EXPECT_EQ(Content::SpeciesTypeAtButton(buttons[0]), 500 + buttons[0]);

  // A reload drops the added species: the counts and the page go back.
  Reload();
  Clear();
  Content::BuildMenuPages();
  EXPECT_EQ(Content::MenuItemCount(1), BuiltinSpecies());
  EXPECT_EQ(state.pages[1].size(), 1u);
  // Page 1 no longer exists after the rebuild, so the choice made above falls back to 0.
  EXPECT_EQ(state.currentPage[1], 0);
}

TEST_P(MenuLists, HiddenAreaLeavesItsCellEmpty) {
  Content::MapAtButton(3)->hidden = true;
  Content::BuildMenuPages();
  const Content::HuntMenuState& state = Content::GetHuntMenuState();
  // One hidden area is enough to turn paging on, even with a single page.
  EXPECT_TRUE(state.pagingActive);
  ASSERT_EQ(state.pages[0].size(), 1u);
  EXPECT_EQ(state.pages[0][0][3], -1);
  EXPECT_TRUE(Content::HiddenAtButton(0, 3));
  // An index that is no button counts as hidden.
  EXPECT_TRUE(Content::HiddenAtButton(0, -1));
}

TEST_P(MenuLists, LookupsAndPrices) {
  Content::SpeciesDef& added = AddSpecies(std::string(40, 'x'), 0);
  added.price = 125;
  Content::HuntRules().priceScale.species = 1.5f;
  // 125 * 1.5 is 187.5, which rounds up to 188.
  EXPECT_EQ(Content::ButtonPrice(1, added.menuIndex), 188);
  EXPECT_EQ(Content::ButtonPrice(3, added.menuIndex), 0);
  EXPECT_EQ(Content::ButtonPrice(1, -1), 0);
  char id[32] = "untouched";
  EXPECT_FALSE(Content::AddedItemAtButton(1, BuiltinSpecies() - 1, id));
  EXPECT_STREQ(id, "untouched");
  ASSERT_TRUE(Content::AddedItemAtButton(1, added.menuIndex, id));
  // The 40-character id is cut to 31, leaving the last of the 32 bytes for the terminator.
  EXPECT_EQ(std::string(id), std::string(31, 'x'));
  // Not huntable: invisible to every lookup.
  added.hunt = false;
  EXPECT_EQ(Content::SpeciesAtButton(added.menuIndex), nullptr);
  EXPECT_EQ(Content::SpeciesTypeAtButton(added.menuIndex), -1);
  EXPECT_TRUE(Content::HiddenAtButton(1, added.menuIndex));
  EXPECT_EQ(Content::ButtonPrice(1, added.menuIndex), 0);
}

TEST_P(MenuLists, EquipmentPages) {
  // item0 gets order 9 and the rest 0, so the first one added must come last.
  for (int i = 0; i < 4; ++i) AddEquipment("item" + std::to_string(i), i == 0 ? 9 : 0);
  AddEquipment("gone", 0).hidden = true;
  Content::BuildEquipmentPages();
  const Content::HuntMenuState& state = Content::GetHuntMenuState();
  // Four added items fill the second page; were the hidden one counted, a fifth would need a third
  // page.
  ASSERT_EQ(state.equipmentPages.size(), 2u);
  for (const Content::EquipmentDef* item : state.equipmentPages[0]) {
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->builtin);
  }
  std::vector<std::string> second;
  for (const Content::EquipmentDef* item : state.equipmentPages[1]) second.push_back(item->id);
  EXPECT_EQ(second, (std::vector<std::string>{"item1", "item2", "item3", "item0"}));
}

TEST_P(MenuLists, ResetGoesBackToPageZeroWithTheModsSwitches) {
  for (int i = 0; i < 4; ++i) AddEquipment("item" + std::to_string(i), 0);
  Content::GetHuntMenuState().equipmentPage = 1;
  Content::EquipmentDef* radar = nullptr;
  Content::EquipmentDef* scent = nullptr;
  for (auto& e : Content::GetRegistry().equipment) {
    if (e->builtinIndex == 3) radar = e.get();
    if (e->builtinIndex == 1) scent = e.get();
  }
  ASSERT_NE(radar, nullptr);
  ASSERT_NE(scent, nullptr);
  radar->hidden = true;
  // On by default but also hidden: the reset must still switch the radar off.
  radar->isDefault = true;
  radar->changed |= 0x080 | 0x100;
  scent->isDefault = false;
  scent->changed |= 0x100;
  // Both start on, so that the reset has something to switch off.
  menu_->radar = true;
  menu_->coverScent = true;
  menu_->camouflage = true;  // no mod setting: left as it is
  Content::ResetEquipmentPage();
  const Content::HuntMenuState& state = Content::GetHuntMenuState();
  EXPECT_TRUE(state.equipmentReady);
  EXPECT_EQ(state.equipmentPage, 0);
  ASSERT_EQ(state.equipmentPages.size(), 2u);
  EXPECT_EQ(state.equipmentPages[0][3], nullptr);  // hidden: its slot stays empty
  EXPECT_FALSE(menu_->radar);
  EXPECT_FALSE(menu_->coverScent);
  EXPECT_TRUE(menu_->camouflage);
  // Clear empties only the button lists, so the switches are put back here.
  menu_->radar = menu_->coverScent = true;
}

TEST_P(MenuLists, OneWeaponAHunterSlot) {
  Content::Registry& r = Content::GetRegistry();
  MakeCells(menu_->weaponCells, 8, 8);
  auto w = std::make_unique<Content::WeaponDef>();
  w->id = "long_rifle";
  w->menuIndex = r.weaponButtons++;
  // Sharing the slot of button 1's weapon makes the two rivals; button 2's weapon must keep its
  // selection.
  w->slot = Content::WeaponAtButton(1)->slot;
  r.weapons.push_back(std::move(w));
  // Tops the list up to the raised counter, so that index added has a button.
  MakeCells(menu_->weaponCells, r.weaponButtons, 8);
  const int added = r.weaponButtons - 1;
  menu_->weaponCells[1]->selected = true;
  menu_->weaponCells[2]->selected = true;
  menu_->weaponCells[static_cast<std::size_t>(added)]->selected = true;
  Content::SelectWeaponButton(added);
  EXPECT_FALSE(menu_->weaponCells[1]->selected);
  EXPECT_TRUE(menu_->weaponCells[2]->selected);
  EXPECT_TRUE(menu_->weaponCells[static_cast<std::size_t>(added)]->selected);
}

INSTANTIATE_TEST_SUITE_P(Games, MenuLists, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
