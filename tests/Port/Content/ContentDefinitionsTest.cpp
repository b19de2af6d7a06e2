// The species and weapon readers: new definitions from templates with free
// character types, changed built-in ones, the bits of what they set, the
// refused file names, the prices that reach the game's balance table and
// the copy of a definition into the game's character information.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/AI/AiFrame.h"
#include "Game/BalanceManager.h"
#include "Game/CharactersManager.h"
#include "Port/Content/Content.h"
#include "Port/Content/ContentFixture.h"
#include "Support/TestSupport.h"

namespace {

using ContentSpecies = vktest::ContentGame;
using ContentWeapons = vktest::ContentGame;
using ContentPrices = vktest::ContentGame;

// The reference points into the manager's own array, so one kept by a test shows values written by
// later definitions. The type is used as an index without a check here and must be one the array
// holds.
const CharacterInfo& CdInfo(int type) { return CharactersManager::GetInstance()->m_characterInfos[type]; }

// The game's own species of the tests: a huntable one and the template of
// new species.
const char* CdHuntable(bool fernmoor) { return fernmoor ? "trex" : "bear"; }
// The id is spelled as the readers log it, since tests below build their expected log lines from
// this string.
const char* CdTemplate(bool fernmoor) { return fernmoor ? "velociraptor" : "wolf"; }

// The definition names a species the game already has, so the reader has to change it in place.
// Pointer, mass and revision are taken first, because nothing could be compared once the
// definition has run.
TEST_P(ContentSpecies, ChangingABuiltInSpeciesKeepsWhatItDoesNotGive) {
  const bool fc = Fernmoor();
  Content::SpeciesDef* s = Content::FindSpecies(CdHuntable(fc));
  ASSERT_NE(s, nullptr);
  const float mass = s->mass;
  const int revision = Content::Revision();
  std::string log;
  // The id is deliberately written unlike the lookup name: "T Rex" is logged as t_rex and still
  // reaches the species that "trex" finds, and "BEAR" is logged as bear.
  ASSERT_TRUE(Define(Content::kSpecies, fc ? R"({"id": "T Rex", "health": 900})" : R"({"id": "BEAR", "health": 900})",
                     nullptr, &log));
  EXPECT_EQ(ContentLines(log), std::vector<std::string>{fc ? "script: species t_rex (type 24) changed"
                                                          : "script: species bear (type 124) changed"});
  // The address has to be the same one, as callers keep pointers from FindSpecies across
  // definitions.
  EXPECT_EQ(Content::FindSpecies(CdHuntable(fc)), s);
  EXPECT_EQ(s->health, 900.0f);
  EXPECT_EQ(s->mass, mass);
  // Compared for equality, not by mask, so a bit set for a key the JSON did not give fails too.
  EXPECT_EQ(s->changed, Content::kSpeciesHealth);
  EXPECT_EQ(Content::Revision(), revision + 1);
  // The game's character information of the type took the health alone.
  EXPECT_EQ(CdInfo(s->type).health0, 900.0f);
  EXPECT_EQ(CdInfo(s->type).mass, mass);
  // "script" is the source name that the fixture's Define passes on with its text.
  EXPECT_EQ(s->sources, std::vector<std::string>{"script"});

  // A key of the wrong form is no key.
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": ")") + CdHuntable(fc) + R"(", "health": "10", "mass": [1]})"));
  // Health came as a string and mass as a list. Define still returns true: the bad values are
  // passed over, and the 900 from the first definition stays.
  EXPECT_EQ(s->health, 900.0f);
  EXPECT_EQ(s->mass, mass);
  EXPECT_EQ(s->changed, Content::kSpeciesHealth);
}

TEST_P(ContentSpecies, ANewSpeciesCopiesItsTemplateAndTakesTheLowestFreeType) {
  const bool fc = Fernmoor();
  const Content::SpeciesDef* base = Content::FindSpecies(CdTemplate(fc));
  std::string log;
  // Neither "copy" nor "ai" is given. "file" alone is enough to make a new species, and the
  // template is then the default one, velociraptor or wolf.
  ASSERT_TRUE(Define(Content::kSpecies, R"({"id": "Swift Runner", "file": "swift.cat"})", nullptr, &log));
  const Content::SpeciesDef* s = Content::FindSpecies("swift_runner");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(ContentLines(log),
            std::vector<std::string>{std::string("script: new species swift_runner (type 36, ai ") + CdTemplate(fc) +
                                     ", file swift.cat)"});
  EXPECT_FALSE(s->builtin);
  EXPECT_EQ(s->type, 36);
  // The extension is cut off when the name is stored, and the log line above puts .cat back on.
  EXPECT_EQ(s->file, "swift");
  EXPECT_TRUE(s->hunt);
  // Menu places count from 0, so the newest species has index 18 where there are 19 buttons, or 15
  // where there are 16.
  EXPECT_EQ(s->menuIndex, fc ? 18 : 15);
  EXPECT_EQ(Content::GetRegistry().speciesButtons, fc ? 19 : 16);
  EXPECT_EQ(s->ai, base->id);
  EXPECT_EQ(s->aiType, base->type);
  EXPECT_EQ(s->price, base->price);
  EXPECT_EQ(s->name.key, base->name.key);
  // Values copied from the template set no bits; the bits stand for keys that the definition
  // itself gave.
  EXPECT_EQ(s->changed, Content::kSpeciesFile);
  EXPECT_EQ(s->source, "script");
  // The table holds the brain's type plus one, not the type itself.
  EXPECT_EQ(BrainRemapTable()[36], base->type + 1);
  // An added species gives the game all of its values.
  EXPECT_EQ(CdInfo(36).health0, base->health);
  EXPECT_EQ(CdInfo(36).scale0, base->scaleMin);
  const Content::Registry& r = Content::GetRegistry();
  // back() is swift_runner's entry only until another species is added, so these two checks have
  // to come before the loop below.
  EXPECT_TRUE(r.speciesRuntime.back().ownInfo);
  // An empty name means the species has no entry in the balance table, so its price lives in the
  // definition alone.
  EXPECT_EQ(r.speciesRuntime.back().balanceName, "");

  // The next free numbers: 41 is the game's, in Rimefall 40 too.
  for (const char* id : {"n37", "n38", "n39"}) {
    ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": ")") + id + R"(", "copy": "swift_runner"})"));
  }
  ASSERT_TRUE(Define(Content::kSpecies, R"({"id": "n40", "copy": "swift_runner"})"));
  // With 36 to 39 used up, Fernmoor gives 40. Rimefall has to step over both 40 and 41 and gives
  // 42.
  EXPECT_EQ(Content::FindSpecies("n40")->type, fc ? 40 : 42);
  ASSERT_TRUE(Define(Content::kSpecies, R"({"id": "n42", "copy": "swift_runner"})"));
  // Fernmoor now steps over 41 to reach 42, while Rimefall simply goes on from 42 to 43.
  EXPECT_EQ(Content::FindSpecies("n42")->type, fc ? 42 : 43);
}

TEST_P(ContentSpecies, FailedDefinitionsSayWhyAndAddNothing) {
  // Both counts are taken before the failing cases and compared before the numbers are filled up
  // below, which changes them.
  const std::size_t count = Content::GetRegistry().species.size();
  const int revision = Content::Revision();
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"health": 1})", "species without \"id\""},
      {R"({"id": ""})", "species without \"id\""},
      {R"(42)", "species without \"id\""},
      {R"("raptor")", "species without \"id\""},
      {R"({"id": "nobody", "health": 1})",
       "species nobody: no such species to change (new ones need \"ai\", \"copy\" or \"file\")"},
      {R"({"id": "Ghost", "ai": "Scripted"})", "species ghost: unknown \"copy\" / \"ai\" 'Scripted'"},
      {R"({"id": "ghost", "copy": "nobody", "ai": "trex"})", "species ghost: unknown \"copy\" / \"ai\" 'nobody'"},
  };
  // JSON that is no object, such as 42 or "raptor", fails like an object without an id. "Scripted"
  // names no template by itself, so it cannot make a species. When "copy" and "ai" are both given,
  // the message is about "copy".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // A fresh string for each case, so a failure that wrote no message cannot pass with the one
    // before.
    std::string error;
    EXPECT_FALSE(Define(Content::kSpecies, c.json, &error));
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(Content::GetRegistry().species.size(), count);
  EXPECT_EQ(Content::Revision(), revision);

  // Every number from 36 to 255 taken, by species and weapons alike.
  int made = 0;
  // 36 to 255 are 220 numbers, and 110 rounds of one species and one weapon make 220 attempts,
  // enough to use up every free one. Define's bool is added up, so made counts the successes.
  for (int k = 0; k < 110; ++k) {
    made += Define(Content::kSpecies, R"({"id": "s)" + std::to_string(k) + R"(", "copy": ")" + CdTemplate(Fernmoor()) + "\"}");
    made += Define(Content::kWeapon, R"({"id": "w)" + std::to_string(k) + R"(", "copy": "pistol"})");
  }
  // Rimefall's own species hold 17 of the numbers, and 40 is the game's.
  EXPECT_EQ(made, Fernmoor() ? 219 : 201);
  for (int t = 36; t <= 255; ++t) EXPECT_TRUE(Content::IsTypeTaken(t)) << t;
  std::string error;
  // Species and weapons draw on one pool, so both kinds must now fail, each with its own message.
  EXPECT_FALSE(Define(Content::kSpecies, R"({"id": "one_more", "file": "x"})", &error));
  EXPECT_EQ(error, "species one_more: no free character slot");
  EXPECT_FALSE(Define(Content::kWeapon, R"({"id": "one_more", "file": "x"})", &error));
  EXPECT_EQ(error, "weapon one_more: no free character slot");
  EXPECT_EQ(Content::FindSpecies("one_more"), nullptr);
}

TEST_P(ContentSpecies, BrainsAndScriptedSpecies) {
  const bool fc = Fernmoor();
  const char* predator = fc ? "trex" : "smilodon";
  const Content::SpeciesDef* other = Content::FindSpecies(CdTemplate(fc));
  // A species that runs another's brain points the game's table there.
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": ")") + predator + R"(", "ai": ")" + CdTemplate(fc) + "\"}"));
  // This pointer is used again after puppet has been added, so adding a species must not move
  // those already there.
  const Content::SpeciesDef* p = Content::FindSpecies(predator);
  EXPECT_EQ(p->ai, CdTemplate(fc));
  EXPECT_EQ(p->aiType, other->type);
  // Only the brain was given, so no other value counts as changed.
  EXPECT_EQ(p->changed, Content::kSpeciesAi);
  EXPECT_EQ(BrainRemapTable()[p->type], other->type + 1);

  // An unknown brain keeps the one it has, with a line.
  std::string log;
  // For a species that exists, an unknown brain is no failure: Define returns true and the rest of
  // the definition counts. The same name makes a new species fail, as the ghost cases show.
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": ")") + predator + R"(", "ai": "Nobody"})", nullptr, &log));
  EXPECT_NE(log.find(std::string("content: species ") + predator + ": unknown ai 'Nobody' (kept " + CdTemplate(fc) + ")\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(p->aiType, other->type);

  // "Scripted" with a template: the template's brain, run by a script.
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": "puppet", "ai": "Scripted", "copy": ")") + predator + "\"}"));
  const Content::SpeciesDef* puppet = Content::FindSpecies("puppet");
  EXPECT_TRUE(puppet->scripted);
  // The predator was pointed at another brain above, and the copy takes that one: puppet gets the
  // velociraptor's or wolf's type, not the predator's own.
  EXPECT_EQ(puppet->aiType, p->aiType);
  // A brain taken from an added species is that species' own brain.
  ASSERT_TRUE(Define(Content::kSpecies, R"({"id": "follower", "copy": "puppet", "ai": "puppet"})"));
  // The chain is resolved when it is read: follower names puppet, puppet runs the template's
  // brain, and so the template's id is what follower stores.
  EXPECT_EQ(Content::FindSpecies("follower")->ai, CdTemplate(fc));
}

TEST_P(ContentSpecies, KeysAndTheirForms) {
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": "k", "copy": ")") + CdTemplate(Fernmoor()) +
                                            R"(", "calls": ["roar", "hiss"], "maps": ["Area 1"], "icon": "my_icon"})"));
  Content::SpeciesDef* k = Content::FindSpecies("k");
  ASSERT_NE(k, nullptr);
  // Map ids are normalised like species ids: "Area 1" becomes area_1.
  EXPECT_EQ(k->maps, std::vector<std::string>{"area_1"});
  EXPECT_EQ(k->iconLocked, "my_icon");  // a new species' locked icon follows its icon
  struct Case {
    const char* json;
    void (*check)(const Content::SpeciesDef&);
  } cases[] = {
      {R"("group": [0, 0])", [](const Content::SpeciesDef& s) { EXPECT_EQ(s.groupMin, 1); EXPECT_EQ(s.groupMax, 1); }},
      {R"("group": [5, 2])", [](const Content::SpeciesDef& s) { EXPECT_EQ(s.groupMin, 2); EXPECT_EQ(s.groupMax, 5); }},
      {R"("group": 3.7)", [](const Content::SpeciesDef& s) { EXPECT_EQ(s.groupMin, 3); EXPECT_EQ(s.groupMax, 3); }},
      {R"("scale": [0.8, 1.2])",
       [](const Content::SpeciesDef& s) { EXPECT_EQ(s.scaleMin, 0.8f); EXPECT_EQ(s.scaleRange, 1.2f - 0.8f); }},
      {R"("scale": [0.8, 1.2], "scaleMin": 2)", [](const Content::SpeciesDef& s) { EXPECT_EQ(s.scaleMin, 2.0f); }},
      {R"("flags": 1, "huntable": false)", [](const Content::SpeciesDef& s) { EXPECT_EQ(s.flags, 0); }},
      {R"("flags": 0, "dangerous": true, "flying": 1)", [](const Content::SpeciesDef& s) { EXPECT_EQ(s.flags, 6); }},
      {R"("file": "Big.CAT")", [](const Content::SpeciesDef& s) { EXPECT_EQ(s.file, "Big.CAT"); }},
      {R"("file": ".cat")", [](const Content::SpeciesDef& s) { EXPECT_EQ(s.file, ".cat"); }},
      {R"("info": "old", "card": {"length": "4 m"})", [](const Content::SpeciesDef& s) {
         EXPECT_EQ(s.info.Get(), "old");
         EXPECT_EQ(s.length.Get(), "4 m");
       }},
      {R"("card": {"diet": "meat"})", [](const Content::SpeciesDef& s) {
         // The case before set the info to "old". A card given without "info" empties it, so the
         // order of these two cases matters.
         EXPECT_TRUE(s.info.byLanguage.empty() && s.info.key.empty());
         EXPECT_EQ(s.diet.Get(), "meat");
       }},
      // Lists of the wrong kind leave what the species had.
      {R"("calls": 5, "maps": {"a": 1})", [](const Content::SpeciesDef& s) {
         EXPECT_EQ(s.calls, (std::vector<std::string>{"roar", "hiss"}));
         EXPECT_EQ(s.maps, std::vector<std::string>{"area_1"});
       }},
      {R"("trophyPriority": 3.5, "hunt": 0, "order": -2)", [](const Content::SpeciesDef& s) {
         // Here 3.5 is rounded up to 4, while the group's 3.7 above is cut down to 3: the two keys
         // turn fractions into whole numbers differently.
         EXPECT_EQ(s.trophyPriority, 4);
         EXPECT_FALSE(s.hunt);
         EXPECT_EQ(s.order, -2);
       }},
  };
  // The cases run in order on one species and what they set adds up. A group is sorted and kept at
  // 1 or more, so [5, 2] gives 2 to 5 and [0, 0] gives 1 to 1. Single keys win over the combined
  // one: "huntable": false takes 1 out of "flags", and "scaleMin" beats "scale".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // The case's text is spliced in after the id, which is why the cases hold bare keys without
    // braces.
    ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": "k", )") + c.json + "}"));
    c.check(*k);
  }
  // A copy of a species takes its lists; a list of the wrong kind keeps
  // them and sets no bit.
  ASSERT_TRUE(Define(Content::kSpecies, R"({"id": "k2", "copy": "k", "calls": 5, "maps": 1})"));
  EXPECT_EQ(Content::FindSpecies("k2")->calls, (std::vector<std::string>{"roar", "hiss"}));
  EXPECT_EQ(Content::FindSpecies("k2")->maps, std::vector<std::string>{"area_1"});
  // By now k carries bits from the cases above. Zero shows that a copy takes the values but not
  // the bits.
  EXPECT_EQ(Content::FindSpecies("k2")->changed, 0u);
  EXPECT_EQ(Content::FindSpecies("k2")->menuIndex, k->menuIndex + 1);
}

TEST_P(ContentSpecies, FileAndCallNamesArePlainNames) {
  std::string log;
  // In a raw string the backslashes reach the JSON parser as they stand, so the last two calls
  // become e\f and "ok" followed by a control character.
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": "k", "copy": ")") + CdTemplate(Fernmoor()) +
                                            R"(", "file": "../../x", "calls": ["roar", "a/b", "c:d", "..", "e\\f", "ok\u0001"]})",
                     nullptr, &log));
  const Content::SpeciesDef* k = Content::FindSpecies("k");
  ASSERT_NE(k, nullptr);
  // A refused file leaves the one copied from the template, and the definition as a whole still
  // succeeds.
  EXPECT_EQ(k->file, Content::FindSpecies(CdTemplate(Fernmoor()))->file);
  EXPECT_EQ(k->calls, std::vector<std::string>{"roar"});
  EXPECT_EQ(k->changed & Content::kSpeciesFile, 0u);
  // Six refusals: the file, and five of the six calls. Only "roar" gets through.
  EXPECT_EQ(vktest::CountOf(log, " refused: a file name holds no"), 6) << log;
  EXPECT_NE(log.find("content: script: species k: the file '../../x' refused"), std::string::npos) << log;
  // The control character is written to the log as a question mark.
  EXPECT_NE(log.find("content: script: species k: the call 'ok?' refused"), std::string::npos) << log;

  ASSERT_TRUE(Define(Content::kWeapon, R"({"id": "pistol", "file": "C:\\pistol"})", nullptr, &log));
  EXPECT_EQ(Content::FindWeapon("pistol")->file, "pistol");
  EXPECT_NE(log.find("content: script: weapon pistol: the file 'C:\\pistol' refused"), std::string::npos) << log;
  // A dot inside a name, a space and letters beyond ASCII are all allowed, although ".." as a
  // whole name is refused above.
  for (const char* plain : {"raptor2", "my model", "x.y", "Ünïcode"}) EXPECT_TRUE(Content::IsPlainFileName(plain)) << plain;
}

TEST_P(ContentSpecies, SourcesOfEveryModThatChangedASpecies) {
  const std::string raptor = CdTemplate(Fernmoor());
  Content::JsonValue change = Content::ParseJson(R"({"id": ")" + raptor + R"(", "order": 1})");
  // Swallows what the readers write to the error stream, as this test checks no log.
  vktest::StderrCapture quiet;
  // ReadSpecies is called directly because the fixture's Define passes "script" as the source
  // every time.
  ASSERT_NE(Content::ReadSpecies(change, "First Mod", nullptr), nullptr);
  ASSERT_NE(Content::ReadSpecies(change, "First Mod", nullptr), nullptr);
  ASSERT_NE(Content::ReadSpecies(change, "Second Mod", nullptr), nullptr);
  // A change without a source name is listed as an empty string, and the repeated "First Mod" is
  // listed once.
  ASSERT_NE(Content::ReadSpecies(change, nullptr, nullptr), nullptr);
  EXPECT_EQ(Content::FindSpecies(raptor.c_str())->sources,
            (std::vector<std::string>{"First Mod", "Second Mod", ""}));
}

TEST_P(ContentSpecies, TheCharacterInformationOfASpecies) {
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": "k", "copy": ")") + CdTemplate(Fernmoor()) +
                                            R"(", "name": {"en": "Swift Räuber"}, "health": 77, "flags": 5,
                                               "calls": ["a", "b", "c", "d", "e"], "scale": [1, 1.5]})"));
  const Content::SpeciesDef* k = Content::FindSpecies("k");
  const CharacterInfo& info = CdInfo(k->type);
  // The definition holds UTF-8, the game's name one byte per letter: the two bytes of the umlaut
  // become the single byte E4. The escape ends there because u is no hex digit.
  EXPECT_STREQ(info.name, "Swift R\xE4uber");
  EXPECT_EQ(info.health0, 77.0f);
  EXPECT_EQ(info.flags, 5);
  EXPECT_EQ(info.callVariants, 3);  // five calls, three played
  EXPECT_EQ(k->callVariants, 3);    // read back at the refresh
  // scaleA is the width of the range, not its upper end: 1.5 - 1 = 0.5.
  EXPECT_EQ(info.scaleA, 0.5f);
  // A built-in species gives only what its definitions set.
  const Content::SpeciesDef* builtin = Content::FindSpecies(CdHuntable(Fernmoor()));
  CharacterInfo& own = CharactersManager::GetInstance()->m_characterInfos[builtin->type];
  // A mark no definition has set. It survives ApplySpeciesInfo because the species' mass bit is
  // not set; once a definition gives a mass, 3 replaces it.
  own.mass = -1;
  Content::ApplySpeciesInfo(builtin->type);
  EXPECT_EQ(own.mass, -1.0f);
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": ")") + builtin->id + R"(", "mass": 3, "name": "Big"})"));
  EXPECT_EQ(own.mass, 3.0f);
  EXPECT_STREQ(own.name, "Big");
  const std::string longName(40, 'x');
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": ")") + builtin->id + R"(", "name": ")" + longName + "\"}"));
  // Of the 40 letters 31 arrive. Reading the field as a C string also needs the cut name to end in
  // a zero.
  EXPECT_EQ(std::string(own.name), std::string(31, 'x'));
  // The nearest numbers outside 0 to 255. Nothing is compared afterwards; the calls just have to
  // return.
  Content::ApplySpeciesInfo(-1);
  Content::ApplySpeciesInfo(256);
}

TEST_P(ContentWeapons, NewWeaponsTakeTheirSlotFromTheirBase) {
  std::string log;
  // With "file" alone the base is the pistol. Weapon numbers are handed out downwards from 255,
  // species numbers upwards from 36.
  ASSERT_TRUE(Define(Content::kWeapon, R"({"id": "Hand Cannon", "file": "cannon"})", nullptr, &log));
  const Content::WeaponDef* pistol = Content::FindWeapon("pistol");
  const Content::WeaponDef* cannon = Content::FindWeapon("hand_cannon");
  ASSERT_NE(cannon, nullptr);
  EXPECT_EQ(ContentLines(log),
            std::vector<std::string>{"script: new weapon hand_cannon (type 255, slot 0 of pistol, file cannon.cat)"});
  EXPECT_EQ(cannon->slot, 0);
  EXPECT_EQ(cannon->base, "pistol");
  EXPECT_EQ(cannon->menuIndex, 8);
  EXPECT_EQ(cannon->power, pistol->power);
  EXPECT_EQ(cannon->price, pistol->price);
  EXPECT_EQ(Content::WeaponBalanceName(cannon), "");

  // "copy" makes the copy, "base" then moves it to the base's slot.
  ASSERT_TRUE(Define(Content::kWeapon, R"({"id": "longbow", "copy": "sniper", "base": "Crossbow"})"));
  const Content::WeaponDef* longbow = Content::FindWeapon("longbow");
  EXPECT_EQ(longbow->type, 254);
  EXPECT_EQ(longbow->slot, 3);
  EXPECT_EQ(longbow->base, "xbow");
  // "base" moved the slot but left the values: precision is still the sniper's.
  EXPECT_EQ(longbow->precision, Content::FindWeapon("sniper")->precision);
  // A base that is itself added gives its own slot and base.
  ASSERT_TRUE(Define(Content::kWeapon, R"({"id": "shortbow", "base": "longbow"})"));
  EXPECT_EQ(Content::FindWeapon("shortbow")->slot, 3);
  // The base stored is the built-in weapon at the end of the chain, xbow, not the added longbow
  // that was named.
  EXPECT_EQ(Content::FindWeapon("shortbow")->base, "xbow");
  EXPECT_EQ(Content::FindWeapon("shortbow")->type, 253);
  // No base moves a built-in weapon.
  ASSERT_TRUE(Define(Content::kWeapon, R"({"id": "rifle", "base": "pistol", "pellets": 2.6, "rate": "fast"})", nullptr, &log));
  const Content::WeaponDef* rifle = Content::FindWeapon("rifle");
  EXPECT_EQ(rifle->slot, 4);
  // 2.6 is rounded to 3. "rate" has the wrong form and is passed over, so only the pellets bit is
  // set below.
  EXPECT_EQ(rifle->pellets, 3);
  EXPECT_EQ(rifle->changed, Content::kWeaponPellets);
  EXPECT_EQ(ContentLines(log), std::vector<std::string>{"script: changed weapon rifle (type 4, slot 4 of rifle, file rifle.cat)"});
  EXPECT_EQ(CdInfo(4).pellets, 3);

  struct Case {
    const char* json;
    const char* error;
  } failures[] = {
      {R"({"id": 1})", "weapon without \"id\""},
      {R"({"id": "laser"})", "weapon laser: no such weapon to change (new ones need \"base\", \"copy\" or \"file\")"},
      {R"({"id": "laser", "base": "Phaser"})", "weapon laser: unknown \"base\" / \"copy\" 'Phaser'"},
  };
  for (const Case& c : failures) {
    std::string error;
    // An id that is a number counts as no id at all.
    EXPECT_FALSE(Define(Content::kWeapon, c.json, &error)) << c.json;
    EXPECT_EQ(error, c.error);
  }
}

TEST_P(ContentWeapons, TheCharacterInformationOfAnAddedWeapon) {
  ASSERT_TRUE(Define(Content::kWeapon, R"({"id": "odd", "copy": "shotgun", "pellets": 0, "magazine": -4, "power": 9})"));
  const Content::WeaponDef* odd = Content::FindWeapon("odd");
  const CharacterInfo& info = CdInfo(odd->type);
  // The game's information gets at least one pellet and one round, so 0 and -4 both arrive as 1.
  EXPECT_EQ(info.pellets, 1);
  EXPECT_EQ(info.magazine, 1);
  EXPECT_EQ(info.power, 9.0f);
  EXPECT_EQ(info.precision, Content::FindWeapon("shotgun")->precision);
  EXPECT_EQ(Content::BaseWeaponType(odd->type), 1);
}

TEST_P(ContentPrices, PricesSetByDefinitionsReachTheGame) {
  const bool fc = Fernmoor();
  const Content::SpeciesDef* s = Content::FindSpecies(CdHuntable(fc));
  const std::string key = fc ? "DINO_T_REX_PRICE" : "DINO_BEAR_PRICE";
  // Before any definition gives a price, the definition's price and the balance value agree.
  EXPECT_EQ(s->price, static_cast<int>(BalanceManager_GetValue(key.c_str())));
  // A price a definition did not set follows the game's balance value.
  BalanceManager_SetValue(key.c_str(), 123);
  Content::SyncWithGame();
  EXPECT_EQ(s->price, 123);
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": ")") + s->id + R"(", "price": 900})"));
  EXPECT_EQ(BalanceManager_GetValue(key.c_str()), 900);
  // Now that a definition has set the price, the direction turns round: the sync writes 900 over
  // the game's 5 instead of reading the 5.
  BalanceManager_SetValue(key.c_str(), 5);
  Content::SyncWithGame();
  EXPECT_EQ(s->price, 900);
  EXPECT_EQ(BalanceManager_GetValue(key.c_str()), 900);

  // An added species' price stays in its definition.
  const int rows = BalanceManager_GetTable().count;
  ASSERT_TRUE(Define(Content::kSpecies, std::string(R"({"id": "k", "copy": ")") + CdTemplate(fc) + R"(", "price": 4321})"));
  EXPECT_EQ(BalanceManager_GetTable().count, rows);
  EXPECT_EQ(Content::FindSpecies("k")->price, 4321);

  // Only the ammunition price of a weapon that set only that.
  BalanceManager_SetValue("WEAPON_PISTOL_PRICE", 77);
  ASSERT_TRUE(Define(Content::kWeapon, R"({"id": "pistol", "ammoPrice": 9})"));
  EXPECT_EQ(BalanceManager_GetValue("WEAPON_PISTOL_AMMO_COST"), 9);
  EXPECT_EQ(BalanceManager_GetValue("WEAPON_PISTOL_PRICE"), 77);
  // No sync was called after 77 was written: defining the ammunition price also brought the unset
  // price up to date.
  EXPECT_EQ(Content::FindWeapon("pistol")->price, 77);
  ASSERT_TRUE(Define(Content::kWeapon, R"({"id": "pistol", "price": 600})"));
  // Bits gather over several definitions; the second did not clear the first one's.
  EXPECT_EQ(Content::FindWeapon("pistol")->changed, Content::kWeaponAmmoPrice | Content::kWeaponPrice);
  EXPECT_EQ(BalanceManager_GetValue("WEAPON_PISTOL_PRICE"), 600);

  // A balance value the table lacks leaves the price alone.
  BalanceTable& table = BalanceManager_GetTable();
  for (int i = 0; i < table.count; ++i) {
    if (std::string(table.entries[i].name) == "WEAPON_RIFLE_PRICE") table.entries[i].name[0] = 'X';
  }
  const int rifle = Content::FindWeapon("rifle")->price;
  Content::SyncWithGame();
  EXPECT_EQ(Content::FindWeapon("rifle")->price, rifle);
}

TEST_P(ContentPrices, ANegativePriceReachesTheGameAsZero) {
  const bool fc = Fernmoor();
  const std::string key = fc ? "DINO_T_REX_PRICE" : "DINO_BEAR_PRICE";
  const std::string species = CdHuntable(fc);
  const double price = BalanceManager_GetValue(key.c_str());
  // A definition's negative price is refused where it is read, with its
  // line, and the price before it stays.
  std::string log;
  ASSERT_TRUE(Define(Content::kSpecies, R"({"id": ")" + species + R"(", "price": -500})", nullptr, &log));
  EXPECT_EQ(BalanceManager_GetValue(key.c_str()), price);
  EXPECT_EQ(vktest::CountOf(log, "content: script: species " + species + ": price -500 is outside 0..999999999, not taken\n"),
            1)
      << log;
  // 3e9 is above the upper limit, and the message writes it out in plain digits.
  ASSERT_TRUE(Define(Content::kWeapon, R"({"id": "xbow", "ammoPrice": 3e9})", nullptr, &log));
  EXPECT_EQ(vktest::CountOf(log, "content: script: weapon xbow: ammoPrice 3000000000 is outside 0..999999999, not taken\n"), 1)
      << log;
  // One set otherwise reaches the game as 0, said once, however often the
  // prices are published again.
  log.clear();
  {
    vktest::StderrCapture capture;
    // The setters do not apply the reader's range check, so -500 gets as far as publishing and is
    // raised to 0 there.
    ASSERT_TRUE(Content::SetPrice(Content::kSpecies, species.c_str(), -500));
    ASSERT_TRUE(Content::SetAmmoPrice("xbow", -1));
    log = capture.Take();
  }
  EXPECT_EQ(BalanceManager_GetValue(key.c_str()), 0);
  EXPECT_EQ(vktest::CountOf(log, "content: species " + species + ": the price -500 is below 0, " + key + " = 0 for the game\n"),
            1)
      << log;
  EXPECT_EQ(BalanceManager_GetValue("WEAPON_XBOW_AMMO_COST"), 0);
  // Two lines in all: one for the species' price and one for the crossbow's ammunition.
  EXPECT_EQ(vktest::CountOf(log, "below 0"), 2) << log;
  // Started after the inner capture has ended with its block, so it holds the output of the second
  // sync alone.
  vktest::StderrCapture capture;
  Content::SyncWithGame();
  EXPECT_EQ(capture.Take().find("below 0"), std::string::npos);
}

// The three suite names are aliases of one fixture, but GoogleTest registers parameters by suite
// name, so each needs its own instantiation or its tests would not run.
INSTANTIATE_TEST_SUITE_P(Games, ContentSpecies, ::testing::ValuesIn(vktest::kGames), vktest::GameName());
INSTANTIATE_TEST_SUITE_P(Games, ContentWeapons, ::testing::ValuesIn(vktest::kGames), vktest::GameName());
INSTANTIATE_TEST_SUITE_P(Games, ContentPrices, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
