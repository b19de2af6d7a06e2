// The species tables of each game build row by row from the games' own
// rows, the names, the idle animations of the tables and of
// scripts, a content species' derived profile, and the display names in
// UTF-8.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Core/LocalizationManager.h"
#include "Game/AI/Ai.h"
#include "Port/Content/Content.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/DevTools/DevToolsWorld.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace {

// The games' fight profiles, a row each: type, model, text
// key, predator, style, walk, run, idle, roar, kill, jump, walk speed, run
// speed, reach, defends, defend distance, pursuit range, flags.
const char* const kFernmoorTable = R"(
| 7 | "mosh" | `STR_MOSCHOPS` | 0 | 0 | 1 | 0 | 3 | 3 | -1 | -1 | 0.3 | 0.6 | 0 | 0 | max | max | 0 |
| 8 | "gall" | `STR_GALLIMIMUS` | 0 | 0 | 1 | 0 | 4 | 4 | -1 | -1 | 0.36 | 0.9 | 0 | 0 | max | max | 0 |
| 9 | "dimor2" | `STR_DIMORPHODON` | 0 | 0 | 1 | 0 | -1 | -1 | -1 | -1 | 1.3 | 1.5 | 0 | 0 | max | max | 1 |
| 10 | "ptera" | `STR_PTERANODON` | 0 | 0 | 1 | 0 | -1 | -1 | -1 | -1 | 1.3 | 1.5 | 0 | 0 | max | max | 1 |
| 11 | "dimet" | `STR_DIMETRODON` | 0 | 0 | 0 | 1 | 2 | 2 | -1 | -1 | 0.3 | 0.6 | 0 | 0 | max | max | 0 |
| 12 | "brachi1" | `STR_BRACHIOSAURUS` | 0 | 0 | 0 | 0 | 2 | -1 | -1 | -1 | 0.2 | 0.2 | 0 | 0 | max | max | 2 |
| 16 | "par2" | `STR_PARASAUROLOPHUS` | 0 | 0 | 0 | 1 | 2 | 2 | -1 | -1 | 0.4 | 1.6 | 0 | 0 | max | max | 0 |
| 17 | "ankylo1" | `STR_ANKYLOSAURUS` | 0 | 2 | 1 | 0 | 2 | 2 | -1 | -1 | 0.28 | 0.75 | 0 | 0 | max | max | 0 |
| 18 | "stego" | `STR_STEGOSAURUS` | 0 | 2 | 1 | 0 | 3 | 3 | -1 | -1 | 0.36 | 0.96 | 0 | 0 | max | max | 0 |
| 19 | "allo" | `STR_ALLOSAURUS` | 1 | 0 | 1 | 0 | -1 | -1 | 6 | 4 | 0.428 | 1.2 | 0 | 0 | max | max | 0 |
| 20 | "chasmosa" | `STR_CHASMOSAURUS` | 0 | 3 | 1 | 0 | 3 | 3 | -1 | -1 | 0.3 | 1.2 | 300 | 1 | 3600 | max | 0 |
| 21 | "velo2" | `STR_VELOCIRAPTOR` | 1 | 1 | 1 | 0 | -1 | -1 | 6 | 4 | 0.428 | 1.2 | 0 | 0 | max | max | 0 |
| 22 | "spino" | `STR_SPINOSAURUS` | 1 | 0 | 1 | 0 | 3 | 3 | 7 | 5 | 0.7 | 1.6 | 0 | 0 | max | max | 0 |
| 23 | "cerato1" | `STR_CERATOSAURUS` | 1 | 0 | 0 | 1 | 2 | 4 | 7 | -1 | 0.75 | 2.2 | 0 | 0 | max | max | 0 |
| 24 | "tirex" | `STR_T_REX` | 1 | 4 | 1 | 0 | 4 | 2 | 9 | -1 | 0.76 | 2.49 | 0 | 0 | max | max | 4 |
| 25 | "pach" | `STR_PACHYCEPHALLOSAURUS` | 0 | 0 | 0 | 1 | 4 | 4 | -1 | -1 | 0.4 | 1.6 | 0 | 0 | max | max | 0 |
| 26 | "amargasaurus" | `STR_AMARGASAURUS` | 0 | 0 | 1 | 0 | 3 | 3 | -1 | -1 | 0.18 | 0.8 | 0 | 0 | max | max | 0 |
| 27 | "oviraptor" | `STR_OVIRAPTOR` | 1 | 0 | 0 | 1 | 2 | 4 | 7 | 9 | 0.16 | 1.14 | 0 | 0 | max | max | 0 |
| 28 | "troodon" | `STR_TROODON` | 1 | 1 | 0 | 1 | 2 | 4 | 7 | 9 | 0.2 | 1.12 | 0 | 0 | max | max | 0 |
| 29 | "utahraptor" | `STR_UTAHRAPTOR` | 1 | 1 | 0 | 1 | 2 | 4 | 7 | 9 | 0.25 | 1.1 | 0 | 0 | max | max | 0 |
| 30 | "carnotaurus" | `STR_CARNOTAURUS` | 1 | 0 | 0 | 1 | 2 | 4 | 7 | 9 | 0.3 | 1 | 0 | 0 | max | max | 0 |
| 31 | "gigantoraptor" | `STR_GIGANTORAPTOR` | 1 | 0 | 0 | 1 | 2 | 4 | 7 | 9 | 0.76 | 2.49 | 0 | 0 | max | max | 0 |
| 32 | "coelophysis" | `STR_COELOPHYSIS` | 1 | 1 | 0 | 1 | 2 | 4 | 7 | 9 | 0.068 | 0.5 | 0 | 0 | max | max | 0 |
| 33 | "iguanodon" | `STR_IGUANODON` | 0 | 3 | 0 | 1 | 2 | 4 | 7 | 9 | 0.08 | 0.7 | 0 | 1 | 2200 | max | 0 |
| 35 | "dilophosaurus" | none | 1 | 1 | 0 | 1 | 2 | 4 | 7 | 9 | 0.75 | 2.2 | 0 | 0 | max | max | 0 |
)";

// The same 18 columns in the same order as the table above, in 17 rows. The test compares by row
// index, so the rows must keep the order of the build's own table. The raw string opens with a
// line break, so the first line Rows reads from it is empty and gets skipped.
const char* const kRimefallTable = R"(
| 107 | "pig1" | `STR_PIG` | 0 | 0 | 0 | 1 | 2 | 2 | -1 | -1 | 0.2 | 0.6 | 0 | 0 | max | max | 0 |
| 108 | "archeo" | `STR_ARCHAEOPTERYX` | 0 | 0 | 1 | 0 | -1 | -1 | -1 | -1 | 1.3 | 1.5 | 0 | 0 | max | max | 1 |
| 116 | "bronto" | `STR_ANIMAL1` | 0 | 3 | 0 | 1 | 2 | 2 | 7 | -1 | 0.336 | 1.536 | 300 | 1 | max | max | 0 |
| 117 | "hog" | `STR_ANIMAL2` | 0 | 3 | 0 | 1 | 2 | 2 | 7 | -1 | 0.224 | 1.152 | 300 | 1 | max | max | 0 |
| 118 | "wolf" | `STR_ANIMAL3` | 1 | 1 | 0 | 1 | 2 | 2 | 8 | -1 | 0.32 | 2.048 | 300 | 1 | max | 11152 | 0 |
| 119 | "rhino" | `STR_ANIMAL4` | 0 | 3 | 0 | 1 | 2 | 2 | 7 | -1 | 0.336 | 1.152 | 300 | 1 | max | max | 0 |
| 120 | "diatr" | `STR_ANIMAL5` | 1 | 0 | 0 | 1 | 2 | 2 | 8 | 4 | 0.448 | 0.6 | 108 | 1 | max | max | 0 |
| 121 | "deer" | `STR_ANIMAL6` | 0 | 3 | 0 | 1 | 2 | 2 | 6 | -1 | 0.32 | 1.536 | 108 | 1 | max | 4608 | 0 |
| 122 | "smilo" | `STR_ANIMAL7` | 1 | 0 | 0 | 1 | 2 | 2 | 8 | -1 | 0.64 | 2.048 | 300 | 1 | max | 4608 | 0 |
| 123 | "mamm" | `STR_ANIMAL8` | 0 | 3 | 0 | 1 | 2 | 2 | 6 | -1 | 0.64 | 1.28 | 300 | 1 | max | max | 0 |
| 124 | "bear" | `STR_ANIMAL9` | 1 | 4 | 0 | 1 | 2 | 2 | 7 | -1 | 0.48 | 1.792 | 300 | 1 | max | max | 0 |
| 125 | "indricothere" | `STR_ANIMAL10` | 0 | 0 | 0 | 1 | 2 | 2 | 7 | 11 | 0.3 | 1.3 | 300 | 1 | max | max | 0 |
| 126 | "hyaenodon" | `STR_ANIMAL11` | 1 | 1 | 0 | 1 | 2 | 2 | 6 | -1 | 0.2 | 1.6 | 300 | 1 | max | max | 0 |
| 127 | "bigfoot" | `STR_ANIMAL12` | 1 | 0 | 0 | 1 | 3 | 3 | 7 | -1 | 0.56 | 1.92 | 300 | 1 | max | max | 0 |
| 128 | "doedicurus" | `STR_ANIMAL13` | 0 | 2 | 0 | 1 | 2 | 2 | 10 | -1 | 0.18 | 0.432 | 300 | 1 | max | max | 0 |
| 129 | "andrewsarchus" | `STR_ANIMAL14` | 1 | 0 | 0 | 1 | 2 | 2 | 6 | 10 | 0.27 | 1.6 | 300 | 1 | max | max | 0 |
| 130 | "titanis" | `STR_ANIMAL15` | 1 | 0 | 0 | 1 | 2 | 2 | 6 | 10 | 0.18 | 1.6 | 108 | 1 | max | max | 0 |
)";

// Spelled exactly as the test joins them: type, space, name, then a comma and a space before the
// next entry. Adjacent literals are glued together, so the separator at the end of a source line
// has to stay inside the quotes.
const char* const kFernmoorNames =
    "7 moschops, 8 gallimimus, 9 dimorphodon, 10 pteranodon, 11 dimetrodon, 12 brachiosaurus, 16 parasaurolophus, "
    "17 ankylosaurus, 18 stegosaurus, 19 allosaurus, 20 chasmosaurus, 21 velociraptor, 22 spinosaurus, "
    "23 ceratosaurus, 24 trex, 25 pachycephalosaurus, 26 amargasaurus, 27 oviraptor, 28 troodon, 29 utahraptor, "
    "30 carnotaurus, 31 gigantoraptor, 32 coelophysis, 33 iguanodon, 35 dilophosaurus";
const char* const kRimefallNames =
    "107 pig, 108 archaeopteryx, 116 brontoteriy, 117 wildboar, 118 wolf, 119 rhinoceros, 120 diatryma, 121 deer, "
    "122 smilodon, 123 mammoth, 124 bear, 125 indricothere, 126 hyaenodon, 127 bigfoot, 128 doedicurus, "
    "129 andrewsarchus, 130 titanis";
// An entry is a type, a colon and its idle animations in table order. Species without an idle row
// are left out: 9, 10, 19 and 21 have a profile but no entry here, so 25 profiles go with 21 idle
// rows.
const char* const kFernmoorIdles =
    "7: 3, 4; 8: 4, 5; 11: 2, 3; 12: 1, 2, 3; 16: 2, 3; 17: 2, 3; 18: 3, 4; 20: 2, 3, 4; 22: 3, 4; 23: 2, 3, 4; "
    "24: 4, 6; 25: 4, 5; 26: 3, 4, 5; 27: 2, 3; 28: 2, 3; 29: 2, 3; 30: 2, 3; 31: 2, 3; 32: 2, 3; 33: 2, 3; 35: 2, 3";
// The order inside a row is part of the comparison: 127 reads 3, 2, 4, and sorting it would fail
// the test. Type 108 has a profile but no idles, which leaves 16 rows for 17 species.
const char* const kRimefallIdles =
    "107: 2, 3, 4; 116: 2, 3, 4; 117: 2, 3, 4; 118: 2, 3, 4; 119: 2, 3, 4; 120: 2, 3; 121: 2, 3; 122: 2, 3, 4; "
    "123: 2, 3; 124: 2, 3, 4; 125: 2, 3, 4, 8, 10; 126: 2, 3; 127: 3, 2, 4; 128: 2, 3, 7, 9; 129: 2, 3, 7, 9; "
    "130: 2, 3, 7, 9";

// Cuts spaces, double quotes and backticks off both ends, so model names and text keys come out
// bare. For a cell holding a space, "mosh" in quotes and a space, first is 2 and last is 5, and
// substr(2, 4) gives mosh.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \"`");
  const auto last = s.find_last_not_of(" \"`");
  // A cell made up of nothing but those characters has no first position. It must become an empty
  // text here, because substr with npos as its start would throw.
  return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

// One printed row as the text of each cell.
std::vector<std::vector<std::string>> Rows(const char* table) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(table);
  std::string line;
  while (std::getline(in, line)) {
    // Skips the blank line after the opening of the raw string. It also guarantees that substr(1)
    // below has a character to drop.
    if (line.empty()) continue;
    std::vector<std::string> cells;
    // The leading bar is dropped before splitting. Otherwise each row would start with an empty
    // cell and the column numbers used by the test would be off by one.
    std::istringstream cellsIn(line.substr(1));
    std::string cell;
    while (std::getline(cellsIn, cell, '|')) cells.push_back(Trim(cell));
    while (!cells.empty() && cells.back().empty()) cells.pop_back();
    rows.push_back(cells);
  }
  return rows;
}

// Reads a cell as a float, the type in which a speed or distance is compared. The word max stands
// for FLT_MAX, the same value that Printed turns back into max.
float Number(const std::string& cell) { return cell == "max" ? FLT_MAX : std::strtof(cell.c_str(), nullptr); }

// The profile as the table prints it.
std::vector<std::string> Printed(const devworld::FightProfile& p) {
  // Ints and floats both pass through double without loss, so one lambda serves the whole row. A
  // default stream prints six significant digits, which hides the float's rounding: 0.428f is not
  // exactly 0.428 but prints as 0.428. FLT_MAX survives the widening unchanged, so the equality
  // test is exact.
  auto n = [](double v) {
    if (v == FLT_MAX) return std::string("max");
    std::ostringstream s;
    s << v;
    return s.str();
  };
  // The order of this list must match the columns of the tables, since the two are compared as
  // whole vectors. A null text key prints as none, as in the row of type 35.
  return {std::to_string(p.type), p.model, p.textKey ? p.textKey : "none", n(p.predator), n(p.attackStyle),
          n(p.walk), n(p.run), n(p.idle), n(p.roar), n(p.kill), n(p.jump), n(p.walkSpeed), n(p.runSpeed),
          n(p.reach), n(p.defends), n(p.defendDistance), n(p.pursuitRange), n(p.flags)};
}

class DevProfiles : public vktest::DevToolsWorld {};

TEST_P(DevProfiles, TheBuildsTablesAreThoseOfTheSpecification) {
  // Parameter 1 picks the second game's expectations and any other value the first's; the tests
  // below choose the same way.
  const bool second = GetParam() == 1;
  const auto expected = Rows(second ? kRimefallTable : kFernmoorTable);
  const auto& profiles = devworld::FightProfiles();
  ASSERT_EQ(profiles.size(), second ? 17u : 25u);
  // Has to be an ASSERT: the loop indexes expected with the profiles' index and would read past
  // its end if the table had fewer rows.
  ASSERT_EQ(expected.size(), profiles.size());
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    std::vector<std::string> want = expected[i];
    // Numbers compared as the floats they become.
    for (std::size_t k = 11; k < want.size(); ++k) {
      std::ostringstream s;
      const float v = Number(want[k]);
      if (v == FLT_MAX)
        s << "max";
      else
        s << static_cast<double>(v);
      want[k] = s.str();
    }
    EXPECT_EQ(Printed(profiles[i]), want) << "row " << i;
  }

  // Joining the whole table into one text checks types, spelling, order and count in a single
  // comparison, and a failure shows both lists complete.
  std::string names;
  for (const devworld::SpeciesName& n : devworld::SpeciesNames())
    names += (names.empty() ? "" : ", ") + std::to_string(n.type) + " " + n.name;
  EXPECT_EQ(names, second ? kRimefallNames : kFernmoorNames);

  std::string idles;
  for (const devworld::IdleRow& row : devworld::IdleTable()) {
    idles += (idles.empty() ? "" : "; ") + std::to_string(row[0]) + ":";
    // A row holds its type first, then animations up to the first negative entry or the end of the
    // row, whichever comes first. The bound on k is needed for a row that is completely filled and
    // so has no negative entry. A row of 7, 3, 4, -1 becomes "7: 3, 4".
    for (std::size_t k = 1; k < row.size() && row[k] >= 0; ++k) idles += (k == 1 ? " " : ", ") + std::to_string(row[k]);
  }
  EXPECT_EQ(idles, second ? kRimefallIdles : kFernmoorIdles);
  EXPECT_EQ(devworld::IdleTable().size(), second ? 16u : 21u);
}

TEST_P(DevProfiles, NamesTypesAndTheSpeciesList) {
  const bool second = GetParam() == 1;
  // A type without a species name yields an empty string and not a null pointer; EXPECT_STREQ
  // tells the two apart.
  EXPECT_STREQ(devworld::SpeciesNameByType(13), "") << "the drop ship";
  EXPECT_STREQ(devworld::SpeciesNameByType(second ? 124 : 24), second ? "bear" : "trex");
  EXPECT_EQ(devworld::SpeciesTypeByName(second ? "wolf" : "trex"), second ? 118 : 24);
  // An unknown name and a null pointer both give -1, so a caller can pass on a missing name
  // without testing it first.
  EXPECT_EQ(devworld::SpeciesTypeByName("dodo"), -1);
  EXPECT_EQ(devworld::SpeciesTypeByName(nullptr), -1);
  EXPECT_EQ(devworld::GetSpeciesDisplayName(6), "Hunter");
  // Type 6 is the hunter in either game, while type 40 is one in the second game alone.
  EXPECT_EQ(devworld::GetSpeciesDisplayName(40), second ? "Hunter" : "");
  EXPECT_EQ(devworld::GetSpeciesDisplayName(13), "");

  const int last = second ? 130 : 35;
  // Taking the model away must not take the species off the list: the entry stays last and only
  // its loaded mark drops. Ready then brings the mark back.
  cm().m_characterInfos[last].modelIndex = -1;
  std::vector<devworld::SpeciesEntry> list = devworld::ListSpecies();
  ASSERT_EQ(list.size(), second ? 17u : 25u);
  EXPECT_EQ(list.back().type, last);
  // Type 35 has no text key in its profile, so its display name comes from the plain species name
  // with a capital first letter.
  EXPECT_EQ(list.back().name, second ? devworld::DescribeSpecies(130) : "Dilophosaurus");
  EXPECT_TRUE(list.back().predator);
  EXPECT_FALSE(list.back().loaded);
  EXPECT_TRUE(list.front().loaded);
  Ready(last, -1);
  EXPECT_TRUE(devworld::ListSpecies().back().loaded);

  devworld::FightProfileInfo info;
  EXPECT_FALSE(devworld::GetFightProfile(13, &info));
  // ASSERT, because the checks that follow read info, which holds this species' data only after a
  // successful call.
  ASSERT_TRUE(devworld::GetFightProfile(species.predator, &info));
  EXPECT_TRUE(info.predator && info.attacks);
  EXPECT_EQ(info.deathAnim, second ? 11 : 3) << "the kill style of the species' brain";
  ASSERT_TRUE(devworld::GetFightProfile(species.flyer, &info));
  EXPECT_TRUE(info.flyer);
  EXPECT_FALSE(info.attacks);
}

TEST_P(DevProfiles, IdlesCountTheLeadingAnimationsOfTheSpecies) {
  const std::int32_t* idles = nullptr;
  const int type = species.predator;
  // The table's row.
  const int own = devworld::LookUpIdles(type, &idles);
  // LookUpIdles returns the count and points idles at the list. The count is kept in own, the
  // figure to which the species must return once the script's list is cleared.
  ASSERT_GT(own, 0);
  EXPECT_EQ(idles[0], GetParam() == 1 ? 2 : 4);
  // A script's list counts up to the first entry that is no animation.
  ASSERT_TRUE(devworld::SetIdles(type, {4, 99, 6}));
  // 99 is no animation of this species, so counting stops there and the valid 6 behind it is not
  // reached: the answer is 1, not 2.
  EXPECT_EQ(devworld::LookUpIdles(type, &idles), 1);
  EXPECT_EQ(idles[0], 4);
  // An empty list is still a list of its own. It gives the species no idles at all instead of
  // falling back to the table, which takes ClearIdles.
  ASSERT_TRUE(devworld::SetIdles(type, {}));
  EXPECT_EQ(devworld::LookUpIdles(type, &idles), 0);
  devworld::ClearIdles(type);
  EXPECT_EQ(devworld::GetIdleAnimations(type, &idles), own);
  // A borrowing species reads the list of the species it borrows from.
  BrainRemapTable()[200] = type + 1;
  // The remap entry written above is one-based: it holds the lending type plus one. Type 200 has
  // no row or list of its own here, so the count it reports can only come from that type.
  Ready(200, -1);
  EXPECT_EQ(devworld::LookUpIdles(200, &idles), own);

  // Bounded: more than 16 entries and types outside 0..255 are refused.
  vktest::StderrCapture err;
  EXPECT_FALSE(devworld::SetIdles(type, std::vector<std::int32_t>(17, 1)));
  // Sixteen is the last size accepted. This call also leaves the one stored list that the final
  // check counts.
  EXPECT_TRUE(devworld::SetIdles(type, std::vector<std::int32_t>(16, 1)));
  EXPECT_FALSE(devworld::SetIdles(256, {1}));
  EXPECT_FALSE(devworld::SetIdles(-1, {1}));
  // Just the oversized list is reported. The two refusals for types 256 and -1 return false
  // without a line, or the captured text would be longer.
  EXPECT_EQ(vktest::Said(err), "devworld: idles of " + std::to_string(type) + ": 17 entries, at most 16\n");
  // A lookup outside the range still sets the pointer, to a list whose first entry is -1, so code
  // that walks to the first negative entry can read it.
  EXPECT_EQ(devworld::LookUpIdles(256, &idles), 0);
  EXPECT_EQ(idles[0], -1);
  // Refused calls must leave no entry behind, and type 200 reads the borrowed list without storing
  // a copy, so one list remains.
  EXPECT_EQ(devworld::globals.idleLists.size(), 1u);
}

// An added species borrows the pack hunter's brain: the pack hunter's
// profile, its own file, name and danger flag, rebuilt at a new revision.
TEST_P(DevProfiles, AContentSpeciesBorrowsTheProfileOfItsBrain) {
  constexpr int kType = 200;
  const int base = species.pack;
  // Entries of this table are one-based: the stored value minus one is the type whose brain is
  // used.
  BrainRemapTable()[kType] = base + 1;
  AddPackSpecies(kType, "bluefang", "Blue Fang");
  // Must be set before the first lookup below, because the derived profile is cached with the
  // predator value it had when it was built.
  cm().m_characterInfos[kType].flags = kSpeciesDangerous;
  const devworld::FightProfile* p = devworld::FindFightProfile(kType);
  const devworld::FightProfile* raptor = devworld::FindFightProfile(base);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, kType);
  EXPECT_STREQ(p->model, "bluefang");
  // Without a text key there is nothing to localize, and the display name checked below is the one
  // the content gave, Blue Fang.
  EXPECT_EQ(p->textKey, nullptr);
  EXPECT_EQ(p->attackStyle, 1);
  EXPECT_EQ(p->predator, 1);
  EXPECT_EQ((std::vector<int>{p->walk, p->run, p->idle, p->roar, p->kill, p->jump}),
            (std::vector<int>{raptor->walk, raptor->run, raptor->idle, raptor->roar, raptor->kill, raptor->jump}));
  EXPECT_EQ(p->runSpeed, raptor->runSpeed);
  EXPECT_EQ(p->flags, raptor->flags);
  EXPECT_EQ(devworld::GetSpeciesDisplayName(kType), "Blue Fang");
  EXPECT_TRUE(devworld::ListSpecies().back().type != kType) << "content species are not listed";

  // The flag changes; the cache holds until the content changes.
  cm().m_characterInfos[kType].flags = 0;
  // The flag is already 0 here, yet the cached profile still answers 1. Code that changes a
  // content species' flags has to bump the revision before the profile follows.
  EXPECT_EQ(devworld::FindFightProfile(kType)->predator, 1);
  Content::BumpRevision();
  EXPECT_EQ(devworld::FindFightProfile(kType)->predator, 0);

  // A brain entry pointing at the type itself is no base: no profile, no
  // spawn.
  BrainRemapTable()[201] = 202;
  AddPackSpecies(201, "selfish", "Selfish");
  EXPECT_EQ(devworld::FindFightProfile(201), nullptr);
  vktest::StderrCapture err;
  // With no profile to be found the spawn fails with -1 and writes the line checked next; type 201
  // having content of its own is not enough.
  EXPECT_EQ(devworld::SpawnCreature(201, Ahead(2000), 0), -1);
  EXPECT_EQ(vktest::Said(err), "devworld: spawn: 201 is not a creature species\n");
  // Types outside 0..255 never reach the tables.
  EXPECT_EQ(devworld::GetContentFightProfile(256), nullptr);
  EXPECT_EQ(devworld::GetContentFightProfile(-5), nullptr);
}


// The localized names come out in UTF-8: the Latin-1 texts of the sample
// package's French and German columns.
TEST_P(DevProfiles, LocalizedNamesComeOutInUtf8) {
  const bool second = GetParam() == 1;
  vktest::SampleData data(GetParam());
  ASSERT_TRUE(data.initialised());
  // SetLanguage answers with a negative number when it fails. Stopping here keeps a missing
  // language from showing up as a wrong name below.
  ASSERT_GE(LocalizationManager::GetInstance().SetLanguage(second ? "de" : "fr"), 0);
  // Latin-1 D6 becomes the two bytes C3 96, C4 becomes C3 84 and C9 becomes C3 89. A hex escape
  // runs on as long as hex digits follow, so these literals work because the next letters are H, R
  // and L; a letter from A to F there would need a split literal.
  const std::string name = second ? "H\xC3\x96HLENB\xC3\x84R" : "V\xC3\x89LOCIRAPTOR";
  EXPECT_EQ(devworld::GetSpeciesDisplayName(second ? 124 : 21), name);
  EXPECT_EQ(devworld::DescribeSpecies(second ? 124 : 21), name);
}

// Runs each test of the suite once for every entry of kGames, with the game's name in the test's
// name.
INSTANTIATE_TEST_SUITE_P(Games, DevProfiles, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
