// The SpeciesHandle in a hunt on the flat world, both games: its
// properties and flag bits, field writes through the species overlay (and
// none into a type that holds no species), the animation speeds and sounds
// with their bounds, the rescale of the living creatures and the undo by
// reset and by the stop; the weapon definitions, which share the overlay.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Core/Application.h"
#include "Game/CharactersManager.h"
#include "Game/Menu/GameGUI.h"
#include "Game/ProfileManager.h"
#include "Port/Content/Content.h"
#include "Port/Content/Definitions.h"
#include "Port/Data/Data.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptConsoleLines.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/System/Paths.h"
#include "Port/World/World3.h"
#include "Port/DevTools/DevToolsWorld.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Support/TestSupport.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int SpeciesArgument(lua_State* L) {
  Scripts::PushSpeciesHandle(L, Scripts::CheckSpecies(L));
  return 1;
}
int WeaponArgument(lua_State* L) {
  Scripts::PushWeaponDef(L, static_cast<int>(luaL_checkinteger(L, 1)));
  return 1;
}

class SpeciesHandles : public scripttest::ScriptConsoleWorld {
 protected:
  void BeforeScripts() override { Content::BuildBuiltins(); }
  void SetUp() override {
    ScriptConsoleWorld::SetUp();
    if (HasFatalFailure()) return;
    MakeHandleFunctions();
  }
  // species(x) and weapon(type) in the console: handles as the libraries
  // hand them out.
  static void MakeHandleFunctions() {
    lua_State* L = Scripts::state;
    lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
    lua_pushcfunction(L, SpeciesArgument);
    lua_setfield(L, -2, "species");
    lua_pushcfunction(L, WeaponArgument);
    lua_setfield(L, -2, "weapon");
    lua_pop(L, 1);
  }

  // The stop with the program running, so that the undo writes back; the
  // scripts start again for the tear-down.
  static void StopAndUndo() {
    Application::Create();
    scripttest::StopQuietly();
    Application::Destroy();
    scripttest::StartQuietly();
    MakeHandleFunctions();
  }
  CharacterInfo& Info(int type) { return cm().m_characterInfos[type]; }
};

TEST_P(SpeciesHandles, PropertiesFlagBitsAndRefusedWrites) {
  const std::string prey = std::to_string(species.prey);
  CharacterInfo& info = Info(species.prey);
  info.flags = kSpeciesHuntable | kSpeciesDangerous;
  info.health0 = 40;
  Lua("s = species(" + prey + ")");
  EXPECT_EQ(Lua("return s.type, s.loaded, s.huntable, s.dangerous, s.flyer, s.health, s.nosuch"),
            prey + "\ttrue\ttrue\ttrue\tfalse\t40.0\tnil");
  EXPECT_EQ(Lua("return s.predator"), world3::IsPredatorSpecies(species.prey) ? "true" : "false");
  EXPECT_EQ(Lua("return s.id == tostring(s):match('Species (%S+)'), s.name ~= '', s:get('health')"),
            "true\ttrue\t40.0");
  EXPECT_EQ(Lua("return species(" + std::to_string(species.predator) + ").predator"), "true");

  // The flag bits: booleans only; false clears that bit alone.
  EXPECT_TRUE(Has(Lua("s.huntable = 1"), "boolean expected, got number"));
  EXPECT_EQ(Lua("s.huntable = false return s.huntable, s.dangerous, s.flags"), "false\ttrue\t2");
  EXPECT_EQ(Lua("s.flyer = true return s.flags"), "6");
  EXPECT_EQ(Lua("s.nosuch = 1"), "species.nosuch cannot be set (species:fields() lists the fields)");
  EXPECT_TRUE(Has(Lua("s.health = 0"), "species.health"));
  EXPECT_EQ(Lua("s:set('health', 80) s.mass = 3 return s.health, s.mass"), "80.0\t3.0");
  EXPECT_TRUE(Has(Lua("s:set('nosuch', 1)"), "species:set: no field \"nosuch\" (fields() lists them)"));

  // A type that holds no species (a weapon's) reads, but takes no write.
  CharacterInfo& weapon = Info(2);
  weapon.health0 = 7;
  EXPECT_EQ(Lua("return species(2).health"), "7.0");
  EXPECT_EQ(Lua("species(2).health = 50"), "species.health: type 2 holds no species");
  EXPECT_EQ(Lua("species(2).huntable = true"), "species.flags: type 2 holds no species");
  EXPECT_EQ(weapon.health0, 7);
  EXPECT_EQ(weapon.flags, 0);

  // A species without a model: no animations to read or change.
  CharacterInfo& idle = Info(species.ambient);
  idle.modelIndex = -1;
  idle.aniCount = 0;
  Lua("u = species(" + std::to_string(species.ambient) + ")");
  EXPECT_EQ(Lua("return u.loaded, #u:anims()"), "false\t0");
  EXPECT_EQ(Lua("u:animFps(0)"),
            "species:animFps: its model is not loaded (in a hunt where it lives, or after world.spawn)");
  EXPECT_EQ(Lua("u:animSound(0)"),
            "species:animSound: its model is not loaded (in a hunt where it lives, or after world.spawn)");
}

TEST_P(SpeciesHandles, AnimationSpeedsAndSoundsWithTheirBounds) {
  CharacterInfo& info = Info(species.prey);
  info.animations[1].kps = 10;
  info.animations[1].frameCount = 11;
  info.soundCount = 3;
  Lua("s = species(" + std::to_string(species.prey) + ")");
  EXPECT_EQ(Lua("local a = s:anims()[2] return #s:anims(), a.index, a.fps, a.frames, a.sound"), "12\t1\t10\t11\t-1");
  const std::string cases[][2] = {
      {"s:animFps(1, 1000)", "1000"},
      {"s:animFps(1, 2.5)", "3"},
      {"s:animFps(1, 1.49)", "1"},
      {"s:animFps(1)", "1"},
      {"s:animFps(1, 1000.5)", "species:animFps: 1000.5 is not 1-1000"},
      {"s:animFps(1, 0.5)", "species:animFps: 0.5 is not 1-1000"},
      {"s:animFps(1, 0/0)", "species:animFps: nan is not 1-1000"},
      {"s:animFps(1, nil)", "number expected, got nil"},
      {"s:animFps(12, 5)", "species:animFps: 12 is not an animation of this species (0-11)"},
      {"s:animFps(4294967297, 5)", "species:animFps: 4294967297 is not an animation of this species (0-11)"},
      {"s:animSound(1, 2)", "2"},
      {"s:animSound(1, -1)", "-1"},
      {"s:animSound(1, 3)", "species:animSound: 3 is not -1 or a sound of this species (0-2)"},
      {"s:animSound(1, -2)", "species:animSound: -2 is not -1 or a sound of this species (0-2)"},
      {"s:animSound(1, 4294967296)", "species:animSound: 4294967296 is not -1 or a sound of this species (0-2)"},
      {"s:animSound(-1)", "species:animSound: -1 is not an animation of this species (0-11)"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Has(Lua("return " + c[0]), c[1])) << c[0] << ": " << Lua("return " + c[0]);
  }
  // The length follows the speed: 10 frames apart at 4 a second.
  Lua("s:animFps(1, 4)");
  EXPECT_FLOAT_EQ(info.animations[1].length, 2.5f);
  EXPECT_EQ(info.animSound[1], -1);
  StopAndUndo();
  EXPECT_EQ(info.animations[1].kps, 10);
}

TEST_P(SpeciesHandles, LivingCreaturesRescaleOnceAndTheChangesUndo) {
  CharacterInfo& info = Info(species.prey);
  info.health0 = 40;
  info.scale0 = 0.8f;
  info.scaleA = 0.4f;
  Character& a = Living(species.prey, Ahead(2000));
  Character& b = Living(species.prey, Ahead(2300));
  Character& dead = Living(species.prey, Ahead(2600));
  a.health = 30;
  dead.health = 0;
  const float scaleA = a.scale;
  const float healthB = b.health;
  Lua("s = species(" + std::to_string(species.prey) + ")");
  EXPECT_EQ(Lua("s.health = 80 s.scaleMin = 1.6 s.scaleRange = 0.8 return s:applyToLiving()"), "2");
  EXPECT_FLOAT_EQ(a.health, 60);
  EXPECT_FLOAT_EQ(b.health, healthB * 2);
  EXPECT_FLOAT_EQ(a.scale, scaleA * 2);
  EXPECT_EQ(dead.health, 0);
  // No change in between: the same count, nothing moves.
  EXPECT_EQ(Lua("return s:applyToLiving()"), "2");
  EXPECT_FLOAT_EQ(a.health, 60);
  EXPECT_FLOAT_EQ(a.scale, scaleA * 2);

  // reset takes back every change of the species; the creatures keep theirs.
  EXPECT_EQ(Lua("s.flyer = true s:reset() return s.health, s.flyer"), "40.0\tfalse");
  EXPECT_EQ(info.scale0, 0.8f);
  EXPECT_FLOAT_EQ(a.health, 60);
  // The stop undoes what is left.
  Lua("s.health = 120");
  StopAndUndo();
  EXPECT_EQ(info.health0, 40);
}

// A survival wave sets its creatures up again in the slots of dead ones: a
// creature in the slot of a dead creature of another species rescales by
// what its own species was when it was set up.
TEST_P(SpeciesHandles, ACreatureSetUpInADeadOnesSlotRescalesByItsOwnSpecies) {
  CharacterInfo& other = Info(species.predator);
  other.health0 = 400;
  other.scale0 = 3;
  other.scaleA = 0;
  CharacterInfo& info = Info(species.prey);
  info.health0 = 40;
  info.scale0 = 0.8f;
  info.scaleA = 0.4f;
  int slot = -1;
  Math::Vector3 at = Ahead(2000);
  cm().Character_Add(&slot, species.predator, &at);
  ASSERT_GE(slot, 0);
  cm().m_characters[slot].health = 0;
  cm().InitCharacter(slot, species.prey, &at);
  const Character& c = cm().m_characters[slot];
  ASSERT_FLOAT_EQ(c.health, 40);
  const float scale = c.scale;
  Lua("s = species(" + std::to_string(species.prey) + ")");
  EXPECT_EQ(Lua("s.health = 80 s.scaleMin = 1.6 s.scaleRange = 0.8 return s:applyToLiving()"), "1");
  EXPECT_FLOAT_EQ(c.health, 80);
  EXPECT_FLOAT_EQ(c.scale, scale * 2);
}

// Weapon definitions share the overlay: their text, own names, the fields
// and their undo.
TEST_P(SpeciesHandles, WeaponDefinitionsReadWriteAndReset) {
  const Content::WeaponDef* rifle = Content::FindWeapon("rifle");
  ASSERT_NE(rifle, nullptr);
  const std::string type = std::to_string(rifle->type);
  CharacterInfo& info = Info(rifle->type);
  info.rate = 2;
  Lua("w = weapon(" + type + ")");
  EXPECT_EQ(Lua("return tostring(w), w.id, w.slot, w.rate, w == weapon(" + type + ")"),
            "Weapon rifle (type " + type + ")\trifle\t" + std::to_string(rifle->slot) + "\t2.0\ttrue");
  EXPECT_EQ(Lua("w.rate = 5 return w.rate, w:get('rate')"), "5.0\t5.0");
  EXPECT_EQ(Lua("w:set('rate', 6) w:reset() return w.rate"), "2.0");
  for (const char* key : {"name", "id", "slot", "loaded", "nosuch"}) {
    EXPECT_EQ(Lua(std::string("w.") + key + " = 1"),
              std::string("weapon.") + key + " cannot be set (weapon:fields() lists the fields)");
  }
  EXPECT_TRUE(Has(Lua("w:get('nosuch')"), "weapon:get: no field \"nosuch\" (fields() lists them)"));
  // The list names each field as scripts do, the game's member after it,
  // and get takes either.
  EXPECT_EQ(Lua("for _, f in ipairs(w:fields()) do if f.alias == 'm_unk1664' then "
                "return f.name, w:get(f.name) == w:get(f.alias) end end"),
            "power\ttrue");
  EXPECT_EQ(Lua("local named = 0 for _, f in ipairs(w:fields()) do "
                "if f.name:find('^m_') then return f.name end named = named + 1 end return named > 9"),
            "true");
  Lua("w.rate = 9");
  StopAndUndo();
  EXPECT_EQ(info.rate, 2);

  // No content definition: "type" and the number, the record's name in UTF-8.
  const int bare = 250;
  ASSERT_EQ(Content::WeaponByType(bare), nullptr);
  std::snprintf(Info(bare).name, sizeof Info(bare).name, "Fl\xE9" "che");
  Lua("b = weapon(" + std::to_string(bare) + ")");
  EXPECT_EQ(Lua("return b.id, b.slot, b.name, b.name:byte(3, 4)"), "type250\t-1\tFl\xC3\xA9" "che\t195\t169");
}

TEST_P(SpeciesHandles, WeaponsLibraryFindsDefinitionsAndScalesEveryShot) {
  const Content::WeaponDef* rifle = Content::FindWeapon("rifle");
  ASSERT_NE(rifle, nullptr);
  const std::string type = std::to_string(rifle->type);
  int listed = 0;
  for (const Content::WeaponDef* def : Content::WeaponList()) listed += def->type >= 0 ? 1 : 0;
  const std::string cases[][2] = {
      {"tostring(weapons.get('rifle'))", "Weapon rifle (type " + type + ")"},
      {"weapons.get(" + type + ") == weapons.get('RIFLE')", "true"},
      {"#weapons.list()", std::to_string(listed)},
      {"weapons.get(4294967296 + " + type + ")",
       "weapons.get: " + std::to_string(4294967296LL + rifle->type) + " is not a weapon type (weapons.list() lists them)"},
      {"weapons.get(9999)", "weapons.get: 9999 is not a weapon type (weapons.list() lists them)"},
      {"weapons.get(1.5)", "number has no integer representation"},
      {"weapons.get('nosuch')", "weapons.get: unknown weapon \"nosuch\" (weapons.list() lists them)"},
      {"weapons.rangeScale(0)", "weapons.rangeScale: 0 is outside 0.01..10"},
      {"weapons.spreadScale(101)", "weapons.spreadScale: 101 is outside 0..100"},
      {"weapons.recoilScale(0/0)", "weapons.recoilScale: nan is not a usable number"},
      {"weapons.rangeScale(2), weapons.rangeScale(), weapons.rangeScale(nil)", "2.0\t2.0\t1.0"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Has(Lua("return " + c[0]), c[1])) << c[0] << ": " << Lua("return " + c[0]);
  }
  Lua("weapons.spreadScale(0) weapons.recoilScale(3)");
  EXPECT_EQ(Data::GetOverrides().spreadScale, 0);
  StopAndUndo();
  EXPECT_EQ(Data::GetOverrides().spreadScale, 1);
  EXPECT_EQ(Data::GetOverrides().recoilScale, 1);
}

// The profile's counts: one log line a change, none for the same value,
// every number checked whole before it is narrowed.
TEST_P(SpeciesHandles, ProfileCountsLogEachChange) {
  PlayerProfile& p = ProfileManager::GetInstance()->playerProfile;
  const PlayerProfile saved = p;
  p.score = 100;
  p.relocates = 2;
  Scripts::ClearConsole();
  const std::string cases[][2] = {
      {"profile.credits(5)", "5"},
      {"profile.credits(5)", "5"},
      {"profile.credits()", "5"},
      {"profile.credits(-1)", "profile.credits: -1 is outside 0..999999999"},
      {"profile.credits(4294967297)", "profile.credits: 4294967297 is outside 0..999999999"},
      {"profile.relocations(1000000)", "profile.relocations: 1000000 is outside 0..999999"},
      {"profile.credits(2.5)", "profile.credits: 2.5 is not a whole number"},
      {"profile.set('credits', 7), profile.get('credits'), profile.credits()", "\t7\t7"},
      {"profile.set('nosuch', 7)", "profile.set: no field \"nosuch\" (fields() lists them)"},
      {"profile.get('nosuch')", "profile.get: no field \"nosuch\" (fields() lists them)"},
      {"profile.relocations(3)", "3"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Has(Lua("return " + c[0]), c[1])) << c[0] << ": " << Lua("return " + c[0]);
  }
  EXPECT_EQ(p.score, 7);
  // The cases ran twice each: a change logs its first time only.
  EXPECT_EQ(scripttest::PrintedLines(false),
            (std::vector<std::string>{"profile.credits: 100 -> 5", "profile.credits: 5 -> 7",
                                      "profile.relocations: 2 -> 3"}));
  EXPECT_EQ(Lua("local s = profile.stats() return math.type(s.shots), math.type(s.timePlayed), math.type(s.surviveWaves)"),
            "integer\tfloat\tinteger");

  // In a hunt (the fixture's stage) the first game's interface follows a
  // resupplies write; the second game's keeps its count.
  const int savedLeft = GameGUI::GetInstance()->m_resupplies;
  GameGUI::GetInstance()->m_resupplies = 1;
  EXPECT_EQ(Lua("return profile.resupplies(4)"), "4");
  EXPECT_EQ(GameGUI::GetInstance()->m_resupplies, GetParam() == 0 ? 4 : 1);
  GameGUI::GetInstance()->m_resupplies = savedLeft;
  Scripts::ClearConsole();

  // The trophies: only filled slots, by their slot number.
  for (TrophyItem& t : p.trophies) t.ctype = -1;
  EXPECT_EQ(Lua("return #profile.trophies()"), "0");
  p.trophies[5] = TrophyItem{species.prey, 2, 1, 300, 1.5f, 40};
  ProfileManager::GetInstance()->trophyProfile.items[5].isLocked = 1;
  EXPECT_EQ(Lua("local t = profile.trophies() local a = t[1] "
                "return #t, a.slot, a.species == species(" + std::to_string(species.prey) + ").id, a.weapon, a.time, "
                "a.points, a.scale, a.range, a.locked"),
            "1\t5\ttrue\t2\t1\t300\t1.5\t40.0\ttrue");
  ProfileManager::GetInstance()->trophyProfile.items[5].isLocked = 0;
  p = saved;
}

INSTANTIATE_TEST_SUITE_P(Games, SpeciesHandles, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
