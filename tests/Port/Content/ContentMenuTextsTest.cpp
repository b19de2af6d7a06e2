// The hunt menu's texts of content items: the species card, the sense
// bars, equipment bodies, the menu's tables and captions, and the buttons
// a chosen area does not allow.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Game/Menu/Menu.h"
#include "Game/ProfileManager.h"
#include "Port/Content/Content.h"
#include "Port/Content/ContentFixture.h"
#include "Support/TestSupport.h"

namespace {

// Files the string as the one entry under the empty language key. An empty string still leaves an
// entry, which is how ComposedCard gives a species a blank diet.
Content::Text Plain(const std::string& text) {
  Content::Text t;
  t.byLanguage[""] = text;
  return t;
}

// A bar has four cells of a quarter each: = is full, { is partly filled and ^ is empty. So 0.65 is
// 2.6 cells and gives two full, one part and one empty. Values below 0 or above 1 show as an empty
// or a full bar.
TEST(ContentMenuTexts, SenseBars) {
  const struct {
    float value;
    const char* bar;
  } cases[] = {{1.0f, "===="}, {0.5f, "==^^"}, {0.4f, "={^^"}, {0.65f, "=={^"},
               {0.0f, "^^^^"}, {-1.0f, "^^^^"}, {3.0f, "===="},  {0.0625f, "{^^^"}};
  for (const auto& c : cases) EXPECT_EQ(Content::SenseBar(c.value), c.bar) << c.value;
}

TEST(ContentMenuTexts, ComposedCard) {
  Content::SpeciesDef s;
  // With flags 2 the card says Dangerous!, with 0 further down Not dangerous. The score is rounded
  // with halves going away from zero, so 12.5 prints as 13 and -2.5 as -3.
  s.flags = 2;
  s.score = 12.5f;
  s.sight = 1.0f;
  s.smell = 0.5f;
  s.hearing = 0;
  EXPECT_EQ(Content::SpeciesCard(s),
            "Length: \n Weight: \nDiet: meat\nScore: 13\n\nDangerous!\n\nSight: ====\nScent: ==^^\nHearing: ^^^^");
  s.flags = 0;
  s.score = -2.5f;
  s.diet = Plain("");  // an entry, even if empty, is the diet
  s.length = Plain("4 m");
  EXPECT_EQ(Content::SpeciesCard(s),
            "Length: 4 m\n Weight: \nDiet: \nScore: -3\n\nNot dangerous.\n\nSight: ====\nScent: ==^^\nHearing: ^^^^");
}

TEST(ContentMenuTexts, InfoTextTakesTheRoundedScore) {
  Content::SpeciesDef s;
  s.score = 12.5f;
  // An info text replaces the whole composed card. Each %d takes the score, while any other
  // percent sign must come through untouched, so the text can't be handed to a printf-style call
  // as it stands.
  s.info = Plain("Worth %d, 10%d; 5% off %x %");
  EXPECT_EQ(Content::SpeciesCard(s), "Worth 13, 1013; 5% off %x %");
  s.score = -2.5f;
  EXPECT_EQ(Content::SpeciesCard(s), "Worth -3, 10-3; 5% off %x %");
}

class MenuTexts : public vktest::ContentGame {
 protected:
  void SetUp() override {
    vktest::ContentGame::SetUp();
    // A skip in the base set-up only returns from that function, so it has to be asked for here.
    // menu_ then stays null, which TearDown checks.
    if (IsSkipped()) return;
    menu_ = Menu::GetInstance();
    menu_->areaTexts.clear();
    menu_->speciesTexts.clear();
    menu_->weaponTexts.clear();
  }
  void TearDown() override {
    if (menu_ != nullptr) {
      // The cells are raw pointers to buttons owned by a test's local vector, which is gone by
      // now. The menu outlives the test and must not keep them.
      menu_->speciesCells.clear();
      g_selectedArea = 0;
    }
    vktest::ContentGame::TearDown();
  }
  // An added species with the next button.
  Content::SpeciesDef& AddSpecies(const std::string& id) {
    Content::Registry& r = Content::GetRegistry();
    auto s = std::make_unique<Content::SpeciesDef>();
    s->id = id;
    s->hunt = true;
    // Taking the index and raising the count in one step keeps each menuIndex below speciesButtons
    // and unique. The returned reference survives later additions, since the registry's vector
    // holds pointers and not the definitions themselves.
    s->menuIndex = r.speciesButtons++;
    s->name = Plain(id);
    r.species.push_back(std::move(s));
    return *r.species.back();
  }
  Content::MapDef* MapAt(int index) {
    for (auto& m : Content::GetRegistry().maps) {
      if (m->menuIndex == index) return m.get();
    }
    return nullptr;
  }
  Menu* menu_ = nullptr;
};

TEST_P(MenuTexts, TablesOfAddedItems) {
  Content::SpeciesDef& added = AddSpecies("Marsh Runner");
  added.score = 7;
  added.info = Plain("Scores %d.");
  // The index is used up but no species carries it. The table must still get a blank record there,
  // or the at() calls below would throw.
  const int empty = Content::GetRegistry().speciesButtons++;  // a button without a species
  Content::Registry& r = Content::GetRegistry();
  auto item = std::make_unique<Content::EquipmentDef>();
  item->id = "flare";
  item->menuCode = -100;
  item->name = Plain("flare");
  item->info = Plain("+%d% score");
  // The bonus is shown without its sign and with the fraction cut off, not rounded: -12.7 gives
  // 12.
  item->scoreBonus = -12.7f;
  item->price = 150;
  r.equipment.push_back(std::move(item));
  menu_->weaponTexts.insert_or_assign(0, MenuTextRecord("Rifle", "the game's own"));

  // This one call fills the equipment's records as well as the species'; the weapon table is read
  // below without another call.
  Content::SpeciesCardText();

  const MenuTextRecord& card = menu_->speciesTexts.at(added.menuIndex);
  EXPECT_EQ(card.name, "Marsh Runner");
  EXPECT_EQ(card.heading, "MARSH RUNNER");
  EXPECT_EQ(card.description, "Scores 7.");
  EXPECT_EQ(menu_->speciesTexts.at(empty).name, "");
  EXPECT_EQ(menu_->speciesTexts.at(empty).description, "");
  const MenuTextRecord& flare = menu_->weaponTexts.at(-100);
  EXPECT_EQ(flare.heading, "FLARE");
  EXPECT_EQ(flare.description, "+12% score\n\nPrice: 150 credits per hunt");
  // The game's own weapon keeps its text; its key never meets an item's.
  EXPECT_EQ(menu_->weaponTexts.at(0).description, "the game's own");

  // A price of 0 drops the whole price paragraph, including the blank line before it.
  r.equipment.back()->price = 0;
  Content::EquipmentInfoTexts();
  EXPECT_EQ(menu_->weaponTexts.at(-100).description, "+12% score");
}

TEST_P(MenuTexts, AreaTexts) {
  Content::MapDef* map = MapAt(1);
  ASSERT_NE(map, nullptr);
  map->changed |= 0x01;  // the price alone keeps the game's description
  menu_->areaTexts.insert_or_assign(1, MenuTextRecord("Own", "own text"));
  Content::SpeciesCardText();
  EXPECT_EQ(menu_->areaTexts.at(1).description, "own text");

  // With this bit set the map's own info replaces the description. A difficulty text, once there
  // is one, follows after a blank line.
  map->changed |= 0x10;
  map->name = Plain("Fen");
  map->info = Plain("Wet.");
  Content::SpeciesCardText();
  EXPECT_EQ(menu_->areaTexts.at(1).description, "Wet.");
  map->difficulty = Plain("Hard");
  Content::SpeciesCardText();
  EXPECT_EQ(menu_->areaTexts.at(1).description, "Wet.\n\nHard");
}

TEST_P(MenuTexts, ChosenAreaGreysWhatItsListExcludes) {
  Content::SpeciesDef& kept = AddSpecies("kept");
  Content::SpeciesDef& barred = AddSpecies("barred");
  Content::MapDef* map = MapAt(0);
  ASSERT_NE(map, nullptr);
  map->huntable = {"kept"};
  std::vector<std::unique_ptr<SelectButton>> cells;
  // One cell for each button, in index order, so a species' menuIndex is also the index of its
  // cell.
  for (int i = 0; i < Content::GetRegistry().speciesButtons; ++i) {
    cells.push_back(std::make_unique<SelectButton>("a", "b", 1, 4));
    cells.back()->look = SelectButtonLook_Active;
    cells.back()->selected = true;
    menu_->speciesCells.push_back(cells.back().get());
  }
  // The barred species has the focus, so the restriction must also take that back to -1 and not
  // only clear the selection.
  menu_->focusSpecies = barred.menuIndex;

  g_selectedArea = -1;  // no area: the lists are not consulted
  Content::RestrictToChosenArea();
  EXPECT_TRUE(cells[static_cast<std::size_t>(barred.menuIndex)]->selected);

  g_selectedArea = 0;
  Content::RestrictToChosenArea();
  const SelectButton& b = *cells[static_cast<std::size_t>(barred.menuIndex)];
  EXPECT_FALSE(b.selected);
  EXPECT_NE(b.look, SelectButtonLook_Active);
  EXPECT_EQ(menu_->focusSpecies, -1);
  EXPECT_TRUE(cells[static_cast<std::size_t>(kept.menuIndex)]->selected);
}

TEST_P(MenuTexts, TrophyLabelsStayUntilTheNextReset) {
  Content::Registry& r = Content::GetRegistry();
  ASSERT_TRUE(r.loaded);
  TrophyItem* trophies = ProfileManager::GetInstance()->playerProfile.trophies;
  // The profile is shared by the whole test program, so the two slots used here are copied and put
  // back at the end.
  const TrophyItem kept[2] = {trophies[0], trophies[1]};
  const char* names[2] = {"Marsh Bow", "Fen Sling"};
  for (int i = 0; i < 2; ++i) {
    auto w = std::make_unique<Content::WeaponDef>();
    w->id = i == 0 ? "marsh_bow" : "fen_sling";
    w->type = 900 + i;
    w->name = Plain(names[i]);
    r.weapons.push_back(std::move(w));
    r.weaponSlots[static_cast<std::size_t>(i)] = 900 + i;
    trophies[i] = TrophyItem{Fernmoor() ? 16 : 116, i, 0, 100 + i, 1.5f, 10};
    Content::NoteTrophyWeapon(trophies[i]);
  }
  Content::SaveText();  // takes the noted weapons for the slots
  // Both pointers are held before either is compared; a single buffer shared by the calls would
  // show the second name twice.
  const char* first = Content::TrophyLabel(0);
  const char* second = Content::TrophyLabel(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(first, "Marsh Bow");  // not overwritten by the second call
  EXPECT_STREQ(second, "Fen Sling");
  trophies[1].score = 7;  // a new trophy in the slot
  EXPECT_EQ(Content::TrophyLabel(1), nullptr);
  EXPECT_EQ(Content::TrophyLabel(24), nullptr);
  trophies[0] = kept[0];
  trophies[1] = kept[1];
  Content::ResetWeaponSlots();
}

INSTANTIATE_TEST_SUITE_P(Games, MenuTexts, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
