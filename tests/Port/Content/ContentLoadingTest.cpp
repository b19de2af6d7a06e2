// Loading the content: the summary of the sample package without mods, a
// mods folder's content files in load order with each mod's per-game files
// merged over its common ones, the files left out, two mods on one id, the
// listing of what they added, and the reset with what it keeps, what it
// frees and when it waits.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Application.h"
#include "Core/LocalizationManager.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/Content/ContentFixture.h"
#include "Port/Content/Internal.h"
#include "Port/Data/Data.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/System/Paths.h"
#include "SamplePack.h"
#include "Support/GameChoice.h"
#include "Support/SampleData.h"
#include "Support/TestSupport.h"

namespace {

// Checks what a content load leaves behind, by the lines it logs and by the definitions then found
// in the registry. Most tests write a small mods folder, call Reload, compare the returned log and
// look definitions up by id. ContentMods prepares the shared Alpha, Beta, Off and Plain mods in
// SetUp, and its tests add files and rewrite modlist.txt before loading again. A reload frees the
// definitions, so a pointer taken before it must be looked up anew. The suites with a parameter
// run once for each entry of kGames, and expected values branch on the game.
class ContentSample : public ::testing::TestWithParam<int> {};

TEST_P(ContentSample, WithoutModsTheGameSOwnContentIsSummed) {
  VKTEST_USE_GAME(GetParam());
  vktest::TempDir dir;
  // A base path inside a new temporary folder has no mods in it, which is what the zeros in the
  // expected summary rest on.
  Port::SetBasePathOverride(dir / "app");
  vktest::SampleData data(GetParam());
  ASSERT_TRUE(data.initialised());
  LocalizationManager::GetInstance().SetLanguage("en");
  BalanceManager_Init();
  vktest::StderrCapture capture;
  Content::Reset();  // an earlier test of the process may have loaded the content
  const std::string log = capture.Take();
  Port::SetBasePathOverride("");
  // LinesWith hands back the matching lines without the prefix. Comparing the whole list also
  // proves that the load logged no other content line.
  EXPECT_EQ(vktest::LinesWith(log, "content: "),
            std::vector<std::string>{GetParam() == 0
                                         ? "25 species (0 added), 8 weapons (0 added), 7 maps (0 added)"
                                         : "17 species (0 added), 8 weapons (0 added), 5 maps (0 added)"})
      << log;
  // The built-in species carry the game's own values and texts.
  const Content::SpeciesDef* first = Content::SpeciesByType(GetParam() == 0 ? 16 : 116);
  ASSERT_NE(first, nullptr);
  EXPECT_GT(first->health, 0);
  EXPECT_FALSE(first->name.Get().empty());
  // Text equal to its key would mean that the name was not resolved in the language chosen above.
  EXPECT_NE(first->name.Get(), first->name.key);
}

INSTANTIATE_TEST_SUITE_P(Games, ContentSample, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

// A mod's lines are held until its load ends, then written in the order
// they were made, a batch inside it adding to it and a line longer than the
// formatter's own buffer whole.
TEST(ContentReport, AModsLinesAreWrittenTogetherInTheirOrderWhenItsLoadEnds) {
  const std::string longName(700, 'x');
  std::string during, after;
  vktest::StderrCapture first;
  // Optional because it has to start inside the batch's scope, after the first capture was taken,
  // and still be there when the batch ends and writes.
  std::optional<vktest::StderrCapture> second;
  {
    const Content::ReportBatch batch;
    {
      const Content::ReportBatch inner;
      // The inner batch ends right after this line. Nothing may come out then, as the outer batch
      // is still open; the empty during checks that.
      Content::Report("content: inner %d\n", 1);
    }
    Content::Line line;
    (line << "content: line " << 2).Write();
    Content::Report("content: long %s\n", longName.c_str());
    during = first.Take();
    // Must start before the closing brace, since the held lines are written as batch is destroyed
    // there.
    second.emplace();
  }
  after = second->Take();
  EXPECT_EQ(during, "");
  EXPECT_EQ(after, "content: inner 1\ncontent: line 2\ncontent: long " + longName + "\n");
  // Without a batch a line is written at once.
  vktest::StderrCapture alone;
  Content::Report("content: at once\n");
  EXPECT_EQ(alone.Take(), "content: at once\n");
}

using ContentSampleMod = vktest::ContentGame;

TEST_P(ContentSampleMod, TheSampleContentModLoadsInBothGames) {
  std::string error;
  ASSERT_TRUE(samplepack::WriteContentMod(Mods() + "/Content Sampler", &error)) << error;
  const std::string log = Reload();
  const bool fc = Fernmoor();
  // The expected order is part of the check: species, weapons, maps, equipment, rules, then the
  // summary. The totals are the game's own numbers plus one, so 25 species become 26 in one game
  // and 17 become 18 in the other.
  EXPECT_EQ(ContentLines(log),
            (std::vector<std::string>{
                fc ? "Content Sampler: species t-rex (type 24) changed" : "Content Sampler: species mammoth (type 123) changed",
                fc ? "Content Sampler: species raptor (type 21) changed"
                   : "Content Sampler: species sabertooth (type 122) changed",
                fc ? "Content Sampler: new species swift (type 36, ai velociraptor, file velo2.cat)"
                   : "Content Sampler: new species swift (type 36, ai wolf, file wolf.cat)",
                "Content Sampler: new weapon long_rifle (type 255, slot 4 of rifle, file rifle.cat)",
                fc ? "Content Sampler: new map misty_vale (terrain area2, button 7)"
                   : "Content Sampler: new map misty_vale (terrain area2, button 5)",
                "Content Sampler: new equipment night_vision (price 20, bonus 10%, sight x0.90, smell x1.00)",
                "Content Sampler: rules (0 balance values, score x1.10, prices x1.00/1.00/1.00, ammo x0.90)",
                fc ? "26 species (1 added), 9 weapons (1 added), 8 maps (1 added)"
                   : "18 species (1 added), 9 weapons (1 added), 6 maps (1 added)",
            }))
      << log;
  const Content::SpeciesDef* swift = Content::FindSpecies("swift");
  ASSERT_NE(swift, nullptr);
  EXPECT_EQ(swift->price, 60);
  EXPECT_EQ(swift->groupMax, 4);
  EXPECT_EQ(swift->maps.size(), fc ? 2u : 1u);
  EXPECT_EQ(swift->icon, "myicon.TGA");
  // The icon is named without a folder in the definition, and the file itself lies at the top of
  // the mod's folder.
  EXPECT_TRUE(Port::IsFile(Mods() + "/Content Sampler/myicon.TGA"));
  // A changed price of one of the game's own species has to reach the balance table as well as the
  // definition.
  EXPECT_EQ(BalanceManager_GetValue(fc ? "DINO_T_REX_PRICE" : "DINO_MAMMOTH_PRICE"), fc ? 1400 : 900);
  EXPECT_EQ(Content::FindWeapon("long_rifle")->price, 420);
  const Content::MapDef* vale = Content::FindMap("misty_vale");
  ASSERT_NE(vale, nullptr);
  EXPECT_EQ(vale->times, (std::vector<int>{0, 2}));
  EXPECT_EQ(vale->hunt.dinoCount, (std::pair<float, float>{10, 14}));
  EXPECT_EQ(Content::FindEquipment("night_vision")->menuCode, -100);
}

INSTANTIATE_TEST_SUITE_P(Games, ContentSampleMod, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

// Mods Alpha and Beta with content, Off switched off, Plain without any.
class ContentMods : public vktest::ContentGame {
 protected:
  // Writes the files but loads nothing: a test calls Reload, or scans a folder itself, once it has
  // added its own files.
  void SetUp() override {
    vktest::ContentGame::SetUp();
    // A skip in the base class returns from the base SetUp only, so without this check the rest
    // would still run for a skipped game.
    if (IsSkipped()) return;
    const std::string both = R"({"games": ["fernmoor", "rimefall"]})";
    const std::string copy = std::string(R"("copy": ")") + Template() + "\"";
    const std::string game = Port::CurrentGameId();
    for (const char* mod : {"Alpha", "Beta", "Off", "Plain"}) ModFile(std::string(mod) + "/mod.json", both);
    // Merged with the file of the same name below fernmoor, which holds nothing but an order. The
    // result has order 20 in that game and 10 in the other, with id, copy and price from here.
    ModFile("Alpha/content/species/x.json", R"({"id": "raptor2", )" + copy + R"(, "order": 10, "price": 70})");
    ModFile("Alpha/content/fernmoor/species/x.json", R"({"order": 20})");
    // The second definition of the array has no id. It must fail alone, leaving pairone loaded.
    ModFile("Alpha/content/species/pair.json", "[{\"id\": \"pairone\", " + copy + "}, {" + copy + "}]");
    ModFile("Alpha/content/species/broken.json", "{\n  \"id\": \"lonely\",\n  " + copy + "\n");
    // A sound file under the same name in the game's folder: the species lonely must load from it
    // although the common file is dropped.
    ModFile("Alpha/content/" + game + "/species/broken.json", "{\"id\": \"lonely\", " + copy + "}");
    ModFile("Alpha/content/species/readme.txt", "not read");
    // The extension is matched with its case, so this file is passed over, as are the text file
    // above and the one in the deeper folder below.
    ModFile("Alpha/content/species/notes.JSON", R"({"id": "notes", )" + copy + "}");
    ModFile("Alpha/content/species/deeper/y.json", R"({"id": "deeper", )" + copy + "}");
    // Byte order puts capitals first; no two names differ only in case, as
    // Windows keeps one file of such a pair.
    ModFile("Alpha/content/weapons/B.json", R"({"id": "pistol", "order": 1})");
    ModFile("Alpha/content/weapons/C.json", R"({"id": "shotgun", "order": 1})");
    ModFile("Alpha/content/weapons/a.json", R"({"id": "rifle", "order": 1})");
    // Changes a species that Alpha adds, so it depends on Alpha being loaded first. Without a
    // copy, ai or file key it would fail if raptor2 did not exist yet.
    ModFile("Beta/content/species/raptor2.json", R"({"id": "raptor2", "health": 55})");
    // The id is normalised on reading: Long Rifle is found afterwards as long_rifle.
    ModFile("Beta/content/weapons/longrifle.json", R"({"id": "Long Rifle", "copy": "rifle", "price": 300})");
    ModFile("Off/content/species/z.json", R"({"id": "offspecies", )" + copy + "}");
    // The order of the lines is the load order, and a leading minus switches a mod off.
    ModFile("modlist.txt", "Alpha\nBeta\n-Off\nPlain\n");
  }
  // An id that exists in the game under test, so one set of files serves both games; the new
  // species take their ai and model file from it.
  const char* Template() const { return Fernmoor() ? "velociraptor" : "wolf"; }
};

TEST_P(ContentMods, ScanningAKindFolder) {
  // Filled by hand, as the test calls the scan directly and not through a load; the folder gives
  // the name that starts the logged line.
  Port::ModRecord alpha;
  alpha.folder = "Alpha";
  vktest::StderrCapture capture;
  std::vector<Content::ContentFile> files = Content::ScanContentFolder(Mods() + "/Alpha/content", "species", alpha, nullptr);
  const std::string log = capture.Take();
  std::vector<std::string> labels;
  for (const Content::ContentFile& f : files) labels.push_back(f.label);
  const std::string game = Port::CurrentGameId();
  // The label lists the paths that went into the value, joined with a plus where two were merged.
  // For broken.json it names the game's file alone, since the common one was ignored.
  EXPECT_EQ(labels, (std::vector<std::string>{game + "/species/broken.json", "species/pair.json",
                                               Fernmoor() ? "species/x.json + fernmoor/species/x.json" : "species/x.json"}));
  EXPECT_EQ(vktest::LinesWith(log, "content: "),
            std::vector<std::string>{"Alpha: species/broken.json: JSON syntax error on line 4, column 1: missing a comma or '}' after an object member, "
                "file ignored"});
  int order = 0;
  // Index 2 is x.json. The order shows that the game's file wins over the common one, and the id
  // read next shows that keys it does not mention survive the merge.
  ASSERT_TRUE(files[2].value.GetInt("order", order));
  EXPECT_EQ(order, Fernmoor() ? 20 : 10);
  std::string id;
  EXPECT_TRUE(files[2].value.GetString("id", id));

  // File names in byte order; only rules.json where one name is asked for.
  files = Content::ScanContentFolder(Mods() + "/Alpha/content", "weapons", alpha, nullptr);
  labels.clear();
  for (const Content::ContentFile& f : files) labels.push_back(f.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"weapons/B.json", "weapons/C.json", "weapons/a.json"}));
  // With the game's file below it, this shows both merge rules: objects are merged key by key, so
  // combo turns from 1 to 3 while flyer keeps its 2, and an array is replaced whole, so sprites
  // ends as b alone.
  ModFile("Alpha/content/rules.json", R"({"score": {"combo": 1, "flyer": 2}, "sprites": ["a"]})");
  ModFile("Alpha/content/" + game + "/rules.json", R"({"score": {"combo": 3}, "sprites": ["b"]})");
  ModFile("Alpha/content/other.json", "{}");
  // An empty kind scans the content folder itself, and the last argument limits it to one file
  // name, so other.json is not returned.
  files = Content::ScanContentFolder(Mods() + "/Alpha/content", "", alpha, "rules.json");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].label, "rules.json + " + game + "/rules.json");
  std::ostringstream merged;
  Content::WriteJson(merged, files[0].value, 0);
  EXPECT_EQ(merged.str(), "{\n  \"score\": {\n    \"combo\": 3,\n    \"flyer\": 2\n  },\n  \"sprites\": [\"b\"]\n}");
  // Alpha has no maps folder, which yields an empty list and not a failure.
  EXPECT_TRUE(Content::ScanContentFolder(Mods() + "/Alpha/content", "maps", alpha, nullptr).empty());
}

TEST_P(ContentMods, EveryEnabledModInLoadOrder) {
  const std::string log = Reload();
  const std::string t = Template();
  const std::string file = Fernmoor() ? "velo2" : "wolf";
  // One mod is read completely, all its kinds, before the next begins. New species are numbered
  // upwards from 36 in the order they are read, so lonely, pairone and raptor2 get 36, 37 and 38,
  // and the failed definition uses up no number.
  EXPECT_EQ(ContentLines(log),
            (std::vector<std::string>{
                "Alpha: species/broken.json: JSON syntax error on line 4, column 1: missing a comma or '}' after an object member, "
                "file ignored",
                "Alpha: new species lonely (type 36, ai " + t + ", file " + file + ".cat)",
                "Alpha: new species pairone (type 37, ai " + t + ", file " + file + ".cat)",
                "Alpha: species/pair.json: species without \"id\"",
                "Alpha: new species raptor2 (type 38, ai " + t + ", file " + file + ".cat)",
                "Alpha: changed weapon pistol (type 0, slot 0 of pistol, file pistol.cat)",
                "Alpha: changed weapon shotgun (type 1, slot 1 of shotgun, file shotgun.cat)",
                "Alpha: changed weapon rifle (type 4, slot 4 of rifle, file rifle.cat)",
                "Beta: species raptor2 (type 38) changed",
                "Beta: new weapon long_rifle (type 255, slot 4 of rifle, file rifle.cat)",
                Fernmoor() ? "28 species (3 added), 9 weapons (1 added), 7 maps (0 added)"
                           : "20 species (3 added), 9 weapons (1 added), 5 maps (0 added)",
            }))
      << log;
  const Content::SpeciesDef* raptor = Content::FindSpecies("raptor2");
  ASSERT_NE(raptor, nullptr);
  EXPECT_EQ(raptor->order, Fernmoor() ? 20 : 10);
  EXPECT_EQ(raptor->health, 55.0f);
  // sources gathers the mods that touched the definition, in load order, while source stays with
  // the one that added it.
  EXPECT_EQ(raptor->sources, (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(raptor->source, "Alpha");
  EXPECT_EQ(Content::FindSpecies("offspecies"), nullptr);

  const std::string listing = Content::DumpListing();
  char row[512];
  std::snprintf(row, sizeof row, "species raptor2              type  38 ai %-16s file %-14s button %3d price    70 added by Alpha, Beta\n",
                t.c_str(), file.c_str(), Fernmoor() ? 20 : 17);
  EXPECT_NE(listing.find(row), std::string::npos) << listing;
  // Beta's definition gives a price but no ammo price, so the expected ammo figure is the one of
  // the rifle it copies.
  std::snprintf(row, sizeof row, "weapon  long_rifle           type 255 slot 4 (rifle) button  8 price   300 ammo %4d added\n",
                Content::FindWeapon("rifle")->ammoPrice);
  EXPECT_NE(listing.find(row), std::string::npos) << listing;

  // Switched on and loaded again, the third mod adds its species.
  ModFile("modlist.txt", "Alpha\nBeta\nOff\nPlain\n");
  Reload();
  ASSERT_NE(Content::FindSpecies("offspecies"), nullptr);
  // Alpha's three species hold 36 to 38 again after the reload, so the species of the third mod
  // gets the next number.
  EXPECT_EQ(Content::FindSpecies("offspecies")->type, 39);
}

TEST_P(ContentMods, EveryFailingDefinitionAndEveryKeyPassedOverIsSaid) {
  const std::string copy = std::string(R"("copy": ")") + Template() + "\"";
  ModFile("Gamma/mod.json", R"({"games": ["fernmoor", "rimefall"]})");
  // Four definitions in one array: the first and last fail for want of anything to build on, the
  // second loads with some keys passed over, and the third has neither an id nor a known key. The
  // failures must not stop the definitions after them.
  ModFile("Gamma/content/species/three.json",
          "[{\"id\": \"fails1\"}, {\"id\": \"good\", " + copy +
              R"(, "helth": 40, "health": "55", "price": 20, "hunt": true, "card": {"weight": "2 t", "lenght": "2 m", "diet": 5}},)"
              R"( {"hiden": true}, {"id": "fails2"}])");
  ModFile("Gamma/content/weapons/w.json", R"({"id": "pistol", "pricee": 5, "ammo": [3]})");
  // The rules and the objects within them, to the hunt's bonus.
  ModFile("Gamma/content/rules.json",
          R"({"startCredits": 1234, "maxSpecies": 3, "scroe": {}, "score": {"multiplier": "2", "bonuss": 1},)"
          R"( "hunt": {"nearPlayer": true, "bonus": {"count": 2, "pooll": []}}, "sprites": 7})");
  ModFile("modlist.txt", "Gamma\n");
  const std::string log = Reload();
  const std::string no = ": no such species to change (new ones need \"ai\", \"copy\" or \"file\")";
  // A definition without an id is named by its place in the array counted from one, hence
  // definition 3. Its unknown key is reported before the missing id, and problems inside an object
  // carry the dotted path, as in card.lenght.
  EXPECT_EQ(vktest::LinesWith(log, "content: Gamma: species/three.json: "),
            (std::vector<std::string>{
                "species fails1" + no,
                "species good: unknown key \"helth\", passed over",
                "species good: key \"health\" is a string, not a number; passed over",
                "species good: unknown key \"card.lenght\", passed over",
                "species good: key \"card.diet\" is a number, not a text (a string or an object of languages); "
                "passed over",
                "species definition 3: unknown key \"hiden\", passed over",
                "species without \"id\"",
                "species fails2" + no,
            }))
      << log;
  EXPECT_EQ(vktest::LinesWith(log, "content: Gamma: weapons/w.json: "),
            (std::vector<std::string>{"weapon pistol: unknown key \"pricee\", passed over",
                                      "weapon pistol: key \"ammo\" is an array, not a number; passed over"}))
      << log;
  EXPECT_EQ(vktest::LinesWith(log, "content: Gamma: rules.json: rules: "),
            (std::vector<std::string>{
                "unknown key \"scroe\", passed over",
                "key \"score.multiplier\" is a string, not a number; passed over",
                "unknown key \"score.bonuss\", passed over",
                "unknown key \"hunt.bonus.pooll\", passed over",
                "key \"sprites\" is a number, not a string or an array of strings; passed over",
            }))
      << log;
  EXPECT_EQ(Content::GetBalance("DEFAULT_CREDITS"), 1234) << "the rest of the rules load";
  EXPECT_EQ(Content::HuntRules().maxSpecies, 3);
  EXPECT_EQ(Content::HuntRules().hunt.bonus.count, 2);
  EXPECT_TRUE(Content::HuntRules().hunt.nearPlayer);
  // What the definitions hold besides loads.
  const Content::SpeciesDef* good = Content::FindSpecies("good");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->price, 20);
  // The health given as a string is not converted to a number, so the value copied from the
  // template stays.
  EXPECT_EQ(good->health, Content::FindSpecies(Template())->health);
  EXPECT_EQ(good->weight.Get(), "2 t");
}

TEST_P(ContentMods, AModThatHidesEverySpeciesIsSaidOnce) {
  // Fills the registry with the species of Alpha and Beta, so that the list built below hides
  // those as well as the game's own.
  Reload();  // the mods' own species too
  std::string hide = "[";
  for (const auto& species : Content::GetRegistry().species) {
    // Only the opening bracket is there before the first entry, so a length above one means that a
    // separator is due.
    hide += (hide.size() > 1 ? ", " : "") + std::string("{\"id\": \"") + species->id + "\", \"hidden\": true}";
  }
  ModFile("Hider/mod.json", R"({"games": ["fernmoor", "rimefall"]})");
  ModFile("Hider/content/species/all.json", hide + "]");
  // Hider stands last, as it can only change species that the mods before it have already added.
  ModFile("modlist.txt", "Alpha\nBeta\n-Off\nPlain\nHider\n");
  std::string log = Reload();
  // Serves the failure message alone: it names the species that are still huntable and not hidden.
  std::string shown;
  for (const auto& species : Content::GetRegistry().species) {
    if (species->hunt && !species->hidden) shown += species->id + " ";
  }
  EXPECT_TRUE(Content::NoSpeciesLeft()) << shown;
  // The searched prefix is cut off, so the expected text starts with a space. A list of one
  // element proves that the message came once and not once per species.
  EXPECT_EQ(vktest::LinesWith(log, "content: every species"),
            std::vector<std::string>{" of the hunt menu is hidden by Hider: the species step is empty and no hunt can "
                                     "start"})
      << log;
  // One species left is enough.
  ModFile("modlist.txt", "Alpha\nBeta\n-Off\nPlain\n-Hider\n");
  log = Reload();
  EXPECT_FALSE(Content::NoSpeciesLeft());
  EXPECT_EQ(log.find("content: every species"), std::string::npos) << log;
}

TEST_P(ContentMods, DefinitionsGivenAsText) {
  const std::size_t species = Content::GetRegistry().species.size();
  std::string error;
  std::string log;
  EXPECT_FALSE(Define(Content::kSpecies, "{\"id\": \"x\",\n \"copy\" \"wolf\"}", &error, &log));
  EXPECT_EQ(error, "JSON syntax error on line 2, column 9: missing a colon after a name of object member");
  EXPECT_EQ(log, "");
  EXPECT_EQ(Content::GetRegistry().species.size(), species);
  // An array reads every definition, and says the last failure.
  EXPECT_FALSE(Define(Content::kWeapon, R"([{"id": "w1", "copy": "pistol"}, {"id": "w2"}, [{"id": "w3", "copy": "xbow"}]])",
                      &error));
  EXPECT_EQ(error, "weapon w2: no such weapon to change (new ones need \"base\", \"copy\" or \"file\")");
  EXPECT_NE(Content::FindWeapon("w1"), nullptr);
  EXPECT_NE(Content::FindWeapon("w3"), nullptr);
  // No kind of definition has the number 7, so this must fail whatever the text says.
  EXPECT_FALSE(Define(7, "{}", &error));
}

// A later mod's definition meets an earlier one's as the game's tables left
// it right after that one was read, so the call variants follow the calls
// the earlier mod gave, and an added type keeps the name it had before an
// empty one.
TEST_P(ContentMods, ALaterModMeetsWhatTheGameMadeOfAnEarlierOne) {
  const std::string t = Template();
  const std::string other = Fernmoor() ? "t-rex" : "mammoth";
  ModFile("Alpha/content/species/later.json", "[{\"id\": \"" + t + "\", \"calls\": [\"a\", \"b\"]}, {\"id\": \"" + other +
                                                  "\", \"calls\": [\"a\", \"b\"]}, {\"id\": \"newbie\", \"copy\": \"" + t +
                                                  "\", \"name\": \"Newbie\"}]");
  // Read after Alpha's file. The species copied starts from a template that already has two calls,
  // and other gets an empty list after having two. The empty list clears calls, but both keep a
  // variant count of 2.
  ModFile("Beta/content/species/later.json", "[{\"id\": \"copied\", \"copy\": \"" + t + "\", \"calls\": []}, {\"id\": \"" +
                                                 other + "\", \"calls\": []}, {\"id\": \"newbie\", \"name\": \"\"}]");
  CharactersManager* cm = CharactersManager::GetInstance();
  // Puts a wrong name into the slots from 36 up, where added species go. If the load left such a
  // slot alone, the last check would find this text instead of Newbie.
  for (int type = 36; type < 48; ++type) std::snprintf(cm->m_characterInfos[type].name, 32, "stale");
  const std::string log = Reload();
  for (const char* id : {"copied", other.c_str()}) {
    const Content::SpeciesDef* s = Content::FindSpecies(id);
    ASSERT_NE(s, nullptr) << id << "\n" << log;
    EXPECT_TRUE(s->calls.empty()) << id;
    EXPECT_EQ(s->callVariants, 2) << id;
    // The count has to agree in the definition and in the game's own table, which is filled from
    // it.
    EXPECT_EQ(cm->m_characterInfos[s->type].callVariants, 2) << id;
  }
  const Content::SpeciesDef* newbie = Content::FindSpecies("newbie");
  ASSERT_NE(newbie, nullptr);
  EXPECT_STREQ(cm->m_characterInfos[newbie->type].name, "Newbie");
}

// A reset forgets what was defined, keeps the hunt's slots and map, and
// leaves nothing pointing into what it freed.
TEST_P(ContentMods, ResetLoadsEverythingAgain) {
  Reload();
  // Defined by call and not by a mod's file, so nothing brings it back after the reset.
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": "scripted_one", "copy": ")") + Template() + "\"}"));
  Content::SpeciesDef* raptor = Content::FindSpecies("raptor2");
  ASSERT_NE(raptor, nullptr);
  Content::Registry& r = Content::GetRegistry();
  // The map and the slot are set directly in the registry, outside any definition; the reset must
  // leave both as they are.
  r.currentMap = "area2";
  r.weaponSlots[3] = 255;
  const int revision = Content::Revision();

  // A script's change of a definition, journalled: the reset undoes it
  // and forgets it before the definition goes.
  Application::Create();
  Scripts::currentMod = -1;
  // This entry and the next point into the definition that the reload frees. Were they still in
  // the journal afterwards, undoing them would write to freed memory.
  Data::JournalValue("content raptor2 health", &raptor->health, 1.0f, false);
  Data::JournalValue("content raptor2 order", &raptor->order, 5, false);
  // A value outside the content: its entry must survive the reset and still be undoable, from 3
  // back to 2.
  float elsewhere = 2;
  Data::JournalValue("something else", &elsewhere, 3.0f, false);
  ASSERT_EQ(Data::JournalEntries().size(), 3u);

  const std::string log = Reload();
  EXPECT_EQ(Data::JournalEntries().size(), 1u);
  EXPECT_EQ(Data::JournalEntries()[0].what, "something else");
  {
    vktest::StderrCapture quiet;
    Data::UndoAll();
  }
  EXPECT_EQ(elsewhere, 2.0f);
  Application::Destroy();

  EXPECT_GE(Content::Revision(), revision + 3);
  EXPECT_EQ(r.currentMap, "area2");
  EXPECT_EQ(r.weaponSlots[3], 255);
  EXPECT_EQ(Content::FindSpecies("scripted_one"), nullptr);
  // Looked up again, as the pointer raptor went stale with the reload.
  ASSERT_NE(Content::FindSpecies("raptor2"), nullptr);
  // 55 is the value from Beta's file, not the 1 journalled above.
  EXPECT_EQ(Content::FindSpecies("raptor2")->health, 55.0f);
  // Three added, where a surviving scripted_one would have made it four.
  EXPECT_EQ(vktest::CountOf(log, "content: " + std::string(Fernmoor() ? "28" : "20") + " species (3 added)"), 1);
}

TEST_P(ContentMods, ResetInAHuntWaitsForItsEnd) {
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": "scripted_one", "copy": ")") + Template() + "\"}"));
  const Content::SpeciesDef* held = Content::FindSpecies("scripted_one");
  Game& game = *Game::GetInstance();
  // From here a hunt counts as running, and what it uses must not be freed under it.
  game.StartLoading("area1", 1);
  const int revision = Content::Revision();
  vktest::StderrCapture capture;
  Content::Reset();
  // The second request joins the one already waiting: the log has a single line, and a single
  // reload follows.
  Content::Reset();
  std::string log = capture.Take();
  EXPECT_EQ(vktest::LinesWith(log, "content: "),
            std::vector<std::string>{"a hunt is running: the content is reloaded when it ends"});
  // An unchanged revision shows that nothing was reloaded yet, so the pointer held may still be
  // read.
  EXPECT_EQ(Content::Revision(), revision);
  EXPECT_EQ(held->id, "scripted_one");  // still alive
  EXPECT_EQ(Content::FindSpecies("scripted_one"), held);

  vktest::StderrCapture atExit;
  // Leaving the hunt carries out the waiting reset. After this line held points to a freed
  // definition and must not be used.
  game.Exit();
  log = atExit.Take();
  EXPECT_NE(log.find("content: the hunt has ended: reloading the content\n"), std::string::npos) << log;
  EXPECT_GE(Content::Revision(), revision + 3);
  EXPECT_EQ(Content::FindSpecies("scripted_one"), nullptr);
  // Once: the next hunt's end has nothing waiting.
  game.StartLoading("area1", 1);
  vktest::StderrCapture second;
  game.Exit();
  EXPECT_EQ(second.Take().find("content: "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Games, ContentMods, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
