// The content library in a hunt on the flat world, both games: the
// definition records and lists, kinds, prices, licences (a nil third
// argument grants), balance values, definitions from script tables,
// equipment switches that leave the menu to its next frame, the listing,
// and the reload that a running hunt holds back; the species drives that
// take a species from the stock AI, one per species (the last mod's),
// given back by nil, dropped after twenty failing frames in a row, and drives
// that remove their creature or their own entry while they run.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/Content/Content.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/ScriptWorld.h"
#include "Port/Scripts/World/Creatures.h"

namespace {

class ContentTables : public scripttest::ScriptConsoleWorld {
 protected:
  // The build's first huntable species and its id.
  int Huntable() const { return GetParam() == 0 ? 16 : 116; }
  std::string HuntableId() const { return Content::SpeciesByType(Huntable())->id; }
  std::string Template() const { return GetParam() == 0 ? "velociraptor" : "wolf"; }
  // The first result of the code run in the console's environment as text,
  // and what it wrote to the error stream.
  static std::string Logged(const std::string& code, std::string& log) {
    lua_State* L = Scripts::state;
    vktest::StderrCapture capture;
    std::string shown;
    if (luaL_loadbufferx(L, code.data(), code.size(), "=test", "t") != LUA_OK) {
      shown = lua_tostring(L, -1);
      lua_pop(L, 1);
    } else {
      lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
      lua_setupvalue(L, -2, 1);
      if (Scripts::ProtectedCall(L, 0, 1, Scripts::consoleMod, "the test")) {
        shown = luaL_tolstring(L, -1, nullptr);
        lua_pop(L, 2);
      } else {
        shown = Scripts::lastError;
      }
    }
    log = capture.Take();
    return shown;
  }
};

TEST_P(ContentTables, RecordsListsAndKinds) {
  const std::string count = std::to_string(Content::SpeciesList().size());
  EXPECT_EQ(Lua("return #content.species(), #content.species(nil)"), count + "\t" + count);
  EXPECT_EQ(Lua("return content.species(250), content.species(2^32 + " + std::to_string(Huntable()) +
                "), content.species('nobody')"),
            "nil\tnil\tnil");
  const std::string id = HuntableId();
  EXPECT_EQ(Lua("local s = content.species(" + std::to_string(Huntable()) +
                ") return s.id, math.type(s.type), s.builtin, s.hunt, s.huntable, s.iconColor, "
                "s.price == content.price('species', s.id), s.unlocked == content.unlocked('species', s.id)"),
            id + "\tinteger\ttrue\ttrue\ttrue\t#ffffffff\ttrue\ttrue");
  EXPECT_EQ(Lua("return content.species('" + id + "').type"), std::to_string(Huntable()));

  EXPECT_EQ(Lua("local w = content.weapons('rifle') return w.slot, w.base, math.type(w.ammo), "
                "w.ammoPrice == content.ammoPrice('rifle'), #content.weapons() == " +
                std::to_string(Content::WeaponList().size())),
            "4\trifle\tinteger\ttrue\ttrue");
  EXPECT_EQ(Lua("return content.weaponInSlot(4), content.weaponInSlot(8), content.weaponInSlot(-1), "
                "content.weaponInSlot(2^32 + 4)"),
            "rifle\tnil\tnil\tnil");
  EXPECT_EQ(Lua("local m = content.maps('area1') return m.terrain, m.builtin, #m.times, #content.maps()"),
            "area1\ttrue\t0\t" + std::to_string(Content::MapList().size()));
  EXPECT_EQ(Lua("local e = content.equipment('radar') return e.radar, e.builtin, e.equipped, #content.equipment()"),
            "true\ttrue\tfalse\t" + std::to_string(Content::EquipmentList().size()));
  EXPECT_EQ(Lua("return content.weapons('nothing'), content.maps('nothing'), content.equipment('nothing')"),
            "nil\tnil\tnil");

  // Kinds: the plural forms, and equipment refused by the price functions.
  EXPECT_EQ(Lua("return content.price('weapons', 'rifle') == content.price('weapon', 'rifle'), "
                "content.price('maps', 'area1') == content.price('map', 'area1'), content.price('species', 'x')"),
            "true\ttrue\t-1");
  const std::string kinds = " is not a content kind (\"species\", \"weapon\", \"map\", \"equipment\" or \"rules\")";
  EXPECT_EQ(Lua("return content.price('equipment', 'radar')"), "\"equipment\"" + kinds);
  EXPECT_EQ(Lua("return content.unlocked('Species', 'x')"), "\"Species\"" + kinds);
  EXPECT_EQ(Lua("return content.define('bogus', {})"), "\"bogus\"" + kinds);

  EXPECT_EQ(Lua("return content.aiNames()[1], #content.aiNames()"),
            Content::AiNames()[0] + "\t" + std::to_string(Content::AiNames().size()));
  EXPECT_EQ(Lua("return content.report()"), Content::DumpListing());
  EXPECT_EQ(Lua("local r = content.rules() return r.maxSpecies, math.type(r.flyerCredits), r.scoreMultiplier, "
                "r.ammoScale"),
            "9\tinteger\t1.0\t1.0");
}

TEST_P(ContentTables, PricesLicencesAndBalance) {
  const std::string id = HuntableId();
  const int before = Content::Revision();
  EXPECT_EQ(Lua("return content.setPrice('species', '" + id + "', 1234), content.price('species', '" + id +
                "'), content.setPrice('species', 'nobody', 1)"),
            "true\t1234\tfalse");
  EXPECT_GT(Content::Revision(), before);
  // A negative price would pay the player for buying; whole 64-bit values
  // are checked before they are narrowed.
  EXPECT_EQ(Lua("return content.setPrice('maps', 'area1', -5)"), "content.setPrice: -5 is outside 0..999999999");
  EXPECT_EQ(Lua("return content.setPrice('species', '" + id + "', 2^32 + 1)"),
            "content.setPrice: 4294967297 is outside 0..999999999");
  EXPECT_EQ(Lua("return content.setAmmoPrice('rifle', 2^40)"),
            "content.setAmmoPrice: 1099511627776 is outside 0..999999999");
  EXPECT_EQ(Lua("return content.setPrice('maps', 'area1', 0), content.price('map', 'area1')"), "true\t0");
  EXPECT_EQ(Lua("return content.price('species', '" + id + "')"), "1234");
  EXPECT_EQ(Lua("return content.setAmmoPrice('rifle', 7), content.ammoPrice('rifle'), content.setAmmoPrice('x', 1), "
                "content.ammoPrice('x')"),
            "true\t7\tfalse\t-1");

  // Licences of an added species: two arguments grant, false takes away,
  // and nil grants too (an unset variable must not take a bought licence).
  ASSERT_EQ(Lua("return content.define('species', {id = 'swift', copy = '" + Template() + "'})"), "swift");
  EXPECT_EQ(Lua("content.unlock('species', 'swift') local a = content.unlocked('species', 'swift') "
                "content.unlock('species', 'swift', false) local b = content.unlocked('species', 'swift') "
                "content.unlock('species', 'swift', nil) local c = content.unlocked('species', 'swift') "
                "content.unlock('species', 'nobody') return a, b, c, content.unlocked('species', 'nobody')"),
            "true\tfalse\ttrue\tfalse");

  EXPECT_EQ(Lua("return content.setBalance('', 1), content.setBalance('VK_TEST_VALUE', 2.5), "
                "content.balance('VK_TEST_VALUE'), content.balance('VK_NO_SUCH_VALUE')"),
            "false\ttrue\t2.5\t-1.0");
  EXPECT_EQ(Lua("return content.setBalance('VK_TEST_VALUE', 0/0)"),
            "content.setBalance: nan is not a usable number");
}

TEST_P(ContentTables, DefinitionsFromScriptTables) {
  std::string log;
  EXPECT_EQ(Logged("return content.define('species', {id = 'Swift Runner', copy = '" + Template() +
                   "', iconColor = {10, 20, 30}, maps = {'area1'}})",
                   log),
            "swift_runner");
  EXPECT_NE(log.find("content: script:console: new species swift_runner"), std::string::npos) << log;
  EXPECT_EQ(Lua("local s = content.species('swift_runner') return s.mod, s.builtin, s.iconColor, s.maps[1], "
                "s.type >= 36"),
            "script:console\tfalse\t#0a141eff\tarea1\ttrue");
  EXPECT_EQ(Lua("return content.define('species', {health = 5})"), "nil\tspecies without \"id\"");
  EXPECT_EQ(Lua("return content.define('species', {id = 'ghost'})"),
            "nil\tspecies ghost: no such species to change (new ones need \"ai\", \"copy\" or \"file\")");
  EXPECT_EQ(Lua("return content.define('weapons', {id = 'long_rifle', base = 'rifle'})"), "long_rifle");
  EXPECT_EQ(Lua("return content.define('maps', {id = 'area1', times = {0, 2}}), "
                "table.concat(content.maps('area1').times, ' ')"),
            "area1\tdawn night");
  EXPECT_EQ(Lua("return content.define('equipment', {id = 'flare', price = 5}), content.equipment('flare').price"),
            "flare\t5");
  EXPECT_EQ(Lua("return content.define('rules', {maxSpecies = 4}), content.rules().maxSpecies"), "rules\t4");
  EXPECT_EQ(Lua("return content.define('rules', {1, 2})"), "nil\trules: not an object");
  // What JSON cannot hold never reaches a reader.
  EXPECT_EQ(Lua("local t = {id = 'loop'} t.t = t return content.define('species', t)"),
            "json: nested too deeply (a cycle?)");
  EXPECT_EQ(Lua("local t = {id = 'deep'} local at = t for i = 1, 70 do at.x = {} at = at.x end "
                "return content.define('species', t)"),
            "json: nested too deeply (a cycle?)");
  EXPECT_EQ(Lua("return content.define('species', {id = 'f', health = function() end})"),
            "json: a function cannot be written");
  EXPECT_EQ(Lua("return content.define('species', 5)").find("bad argument #2 to 'define'"), 0u);
}

TEST_P(ContentTables, EquipmentSwitchesWaitForTheMenusNextFrame) {
  ASSERT_EQ(Lua("return content.define('equipment', {id = 'radar', hidden = true})"), "radar");
  EXPECT_EQ(Lua("return content.setEquipment('radar', true), content.equipment('radar').on"), "false\tfalse");
  EXPECT_EQ(Lua("return content.setEquipment('radar', false), content.setEquipment('nothing', true)"),
            "true\tfalse");

  // The switch moves the revision and the menu's cells stay as they are
  // until the menu's next frame (a "menu_select" handler's switch in the
  // program: ContentMenuProgram).
  const Content::HuntMenuState& menu = Content::GetHuntMenuState();
  const int cells = menu.menuRevision;
  const int before = Content::Revision();
  EXPECT_EQ(Lua("return content.setEquipment('camouflage', true), content.equipment('camouflage').on"), "true\ttrue");
  EXPECT_GT(Content::Revision(), before);
  EXPECT_EQ(menu.menuRevision, cells);
  // The menu's next frame refreshes them.
  {
    vktest::StderrCapture quiet;
    Content::RefreshHuntMenu();
  }
  EXPECT_EQ(menu.menuRevision, Content::Revision());
}

TEST_P(ContentTables, AReloadInAHuntWaitsForItsEnd) {
  ASSERT_EQ(Lua("return content.define('species', {id = 'swift', copy = '" + Template() + "'})"), "swift");
  const Content::SpeciesDef* swift = Content::FindSpecies("swift");
  const int type = swift->type;
  Content::BeginHunt();
  std::string log;
  // A change of a species of the running hunt is made in place.
  EXPECT_EQ(Logged("content.define('species', {id = 'swift', health = 7}) content.reload() "
                   "return content.species('swift').health",
                   log),
            "7.0");
  EXPECT_NE(log.find("content: a hunt is running: the content is reloaded when it ends"), std::string::npos) << log;
  EXPECT_EQ(Content::FindSpecies("swift"), swift);
  EXPECT_EQ(Content::SpeciesByType(type), swift);
  {
    vktest::StderrCapture capture;
    Content::EndHunt();
    log = capture.Take();
  }
  EXPECT_NE(log.find("content: the hunt has ended: reloading the content"), std::string::npos) << log;
  EXPECT_EQ(Lua("return content.species('swift')"), "nil");
}

// A collector step may come inside any allocation of a listing, and it runs
// script finalizers: ones that reload the content, give a map other
// residents or list the content again wait until the listing is made.
TEST_P(ContentTables, FinalizersWaitUntilAListingIsMade) {
  lua_State* L = Scripts::state;
  // Cycle after cycle, a step at nearly every allocation (a pause of 0
  // would keep the one there was).
  lua_gc(L, LUA_GCINC, 4, 400, 1);
  // Each finalizer makes the next one, so that every cycle runs some.
  EXPECT_EQ(Lua("reloads, ran, made, armed = 0, 0, 0, true local whole = true "
                "local function residents(n) local l = {} "
                "  for i = 1, n do l[i] = 'a_resident_with_a_long_name_' .. i end return l end "
                "local actions = { "
                "  function() if reloads < 8 then reloads = reloads + 1 content.reload() end end, "
                "  function() content.define('map', {id = 'area1', species = residents(ran % 2 * 7 + 1)}) end, "
                "  function() content.species() content.maps() content.aiNames() end} "
                "local function arm() made = made + 1 "
                "  setmetatable({}, {__gc = function() ran = ran + 1 actions[ran % 3 + 1]() "
                "    if armed then arm() end end}) end "
                "for i = 1, 3 do arm() end "
                "for round = 1, 12 do "
                "  for _, list in ipairs({content.species(), content.weapons(), content.maps(), content.equipment(), "
                "                        {content.maps('area1')}}) do "
                "    for _, r in ipairs(list) do whole = whole and type(r.id) == 'string' and r.id ~= '' end "
                "  end "
                "  for _, name in ipairs(content.aiNames()) do whole = whole and name ~= '' end "
                "end armed = false return whole, ran > 12, reloads > 0"),
            "true\ttrue\ttrue");
  lua_gc(L, LUA_GCINC, 200, 100, 13);
  lua_gc(L, LUA_GCCOLLECT);
  EXPECT_EQ(Lua("return ran == made"), "true") << "every finalizer ran";
  EXPECT_EQ(scripttest::ErrorLinesWith("__gc"), 0);
}

// ---- drives ----

class ContentDrives : public scripttest::ScriptWorld {
 protected:
  // The result of the code run as a chunk of the mod, or its error.
  static std::string In(int mod, const std::string& code) {
    lua_State* L = Scripts::state;
    if (luaL_loadbufferx(L, code.data(), code.size(), "=drive", "t") != LUA_OK) {
      const std::string text = lua_tostring(L, -1);
      lua_pop(L, 1);
      return text;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(mod).envRef);
    lua_setupvalue(L, -2, 1);
    vktest::StderrCapture quiet;
    if (!Scripts::ProtectedCall(L, 0, 1, mod, "the test")) return Scripts::lastError;
    std::string shown = luaL_tolstring(L, -1, nullptr);
    lua_pop(L, 2);
    return shown;
  }
  // Whether the stock AI step of the creature runs this frame.
  static bool StockRuns(int creature) {
    vktest::StderrCapture quiet;
    return ScriptHooks::CreatureAI(creature);
  }
  std::string Type() const { return std::to_string(species.prey); }
};

TEST_P(ContentDrives, ADriveTakesItsSpeciesFromTheStockAI) {
  const int a = Add(species.prey);
  const int other = Add(species.predator, 2500);
  ASSERT_EQ(Lua("events.on('creature_ai', function(e) stock = (stock or 0) + 1 end) "
                "content.drive(" + Type() + ", function(e) n = (n or 0) + 1 who = e.creature.index dt = e.dt end)"),
            "");
  EXPECT_FALSE(StockRuns(a));
  EXPECT_TRUE(StockRuns(other));
  EXPECT_EQ(Lua("return n, who, dt > 0, stock"), "1\t" + std::to_string(a) + "\ttrue\t1");
  // nil gives the species back at its next step.
  EXPECT_EQ(Lua("content.drive(" + Type() + ", nil)"), "");
  EXPECT_TRUE(Scripts::speciesDrives.empty());
  EXPECT_TRUE(StockRuns(a));
  EXPECT_EQ(Lua("return n, stock"), "1\t2");

  // By id; a fraction, a type outside 0..255 and an unknown id raise, as
  // does a value that is no function (the old drive is gone by then).
  const std::string id = Content::SpeciesByType(species.prey)->id;
  EXPECT_EQ(Lua("content.drive('" + id + "', function() end) return 1"), "1");
  EXPECT_EQ(Scripts::speciesDrives.count(species.prey), 1u);
  EXPECT_EQ(Lua("content.drive(12.5, function() end)"),
            "bad argument #1 to 'drive' (number has no integer representation)");
  EXPECT_EQ(Lua("content.drive(300, function() end)"), "content.drive: unknown species \"300\"");
  EXPECT_EQ(Lua("content.drive(-1, function() end)"), "content.drive: unknown species \"-1\"");
  EXPECT_EQ(Lua("content.drive('nobody', function() end)"), "content.drive: unknown species \"nobody\"");
  EXPECT_EQ(Lua("content.drive('" + id + "', 5)").find("bad argument #2 to 'drive'"), 0u);
  EXPECT_TRUE(Scripts::speciesDrives.empty());
}

TEST_P(ContentDrives, TheLastModsDriveWins) {
  scripttest::StopQuietly();
  for (const char* id : {"first", "second"}) {
    Port::ModRecord record;
    record.folder = record.name = id;
    record.path = dir_ / std::string(id);
    record.enabled = true;
    Port::LoadedMods().push_back(record);
  }
  scripttest::StartQuietly();
  ASSERT_EQ(Scripts::mods.size(), 3u);
  const int a = Add(species.prey);
  EXPECT_EQ(In(0, "content.drive(" + Type() + ", function() print('first') end) return 1"), "1");
  EXPECT_EQ(In(1, "content.drive(" + Type() + ", function() print('second') end) return 1"), "1");
  EXPECT_EQ(Scripts::speciesDrives[species.prey].mod, 1);
  Scripts::ClearConsole();
  EXPECT_FALSE(StockRuns(a));
  bool second = false, first = false;
  for (const Scripts::ConsoleLine& line : Scripts::ConsoleLines()) {
    second = second || line.text == "[second] second";
    first = first || line.text == "[first] first";
  }
  EXPECT_TRUE(second);
  EXPECT_FALSE(first);
}

TEST_P(ContentDrives, AFailingDriveIsDroppedAfterTwentyFailingFramesInARow) {
  // Three creatures of the species: the drive runs three times a frame.
  const int a = Add(species.prey);
  const int b = Add(species.prey, 2500);
  const int c = Add(species.prey, 3000);
  Bind("b", b);
  // One AI pass over the three and the frame's tick; whether a's stock AI ran.
  const auto frame = [&] {
    const bool stock = StockRuns(a);
    StockRuns(b);
    StockRuns(c);
    vktest::StderrCapture quiet;
    Scripts::Tick(1 / 60.0f);
    return stock;
  };
  const auto failingFrames = [&] { return Scripts::speciesDrives[species.prey].failures; };
  ASSERT_EQ(Lua("fail = 'all' content.drive(" + Type() +
                ", function(e) if fail == 'all' or (fail == 'others' and e.creature ~= b) then error('broken') end end)"),
            "");
  // 57 failed calls in 19 frames: counted as 19.
  for (int i = 0; i < 19; ++i) EXPECT_FALSE(frame());
  ASSERT_EQ(Scripts::speciesDrives.count(species.prey), 1u);
  EXPECT_EQ(failingFrames(), 19);
  // A frame without a failure ends the row.
  ASSERT_EQ(Lua("fail = 'none'"), "");
  EXPECT_FALSE(frame());
  // b's call succeeds every frame, the others fail: each frame is a failing one.
  ASSERT_EQ(Lua("fail = 'others'"), "");
  for (int i = 0; i < 19; ++i) EXPECT_FALSE(frame());
  ASSERT_EQ(Scripts::speciesDrives.count(species.prey), 1u);
  EXPECT_EQ(failingFrames(), 19);
  // So does a frame in which the drive did not run.
  {
    vktest::StderrCapture quiet;
    Scripts::Tick(1 / 60.0f);
  }
  for (int i = 0; i < 19; ++i) EXPECT_FALSE(frame());
  ASSERT_EQ(Scripts::speciesDrives.count(species.prey), 1u);
  EXPECT_EQ(failingFrames(), 19);
  EXPECT_EQ(scripttest::ErrorLinesWith("error in content.drive"), 57 + 38 + 38);
  EXPECT_EQ(scripttest::ErrorLinesWith("species drive failed"), 0);
  // The twentieth: a's failure drops it, b and c run the stock AI.
  EXPECT_FALSE(StockRuns(a));
  EXPECT_TRUE(Scripts::speciesDrives.empty());
  EXPECT_TRUE(StockRuns(b));
  EXPECT_TRUE(StockRuns(c));
  EXPECT_EQ(scripttest::ErrorLinesWith("a species drive failed in 20 frames in a row and was removed"), 1);
  EXPECT_EQ(scripttest::ErrorLinesWith("error in content.drive"), 57 + 38 + 38 + 1);
  EXPECT_TRUE(frame());
}

TEST_P(ContentDrives, DrivesThatRemoveTheirCreatureOrTheirOwnEntry) {
  const int a = Add(species.prey);
  const int b = Add(species.prey, 2500);
  Bind("c", a);
  // The removal waits for the tick: the AI pass's slots stay as they are.
  ASSERT_EQ(Lua("content.drive(" + Type() + ", function(e) if e.creature == c then e.creature:remove() end end)"),
            "");
  {
    vktest::StderrCapture quiet;
    for (int frame = 0; frame < 3; ++frame) UpdateAI();
  }
  EXPECT_TRUE(cm().m_characters[a].inUse);
  {
    vktest::StderrCapture quiet;
    Scripts::Tick(1 / 60.0f);
  }
  EXPECT_FALSE(cm().m_characters[a].inUse);
  EXPECT_TRUE(cm().m_characters[b].inUse);

  // A drive that removes itself and fails: nothing is counted on it.
  ASSERT_EQ(Lua("content.drive(" + Type() + ", function() content.drive(" + Type() + ", nil) error('gone') end)"), "");
  EXPECT_FALSE(StockRuns(b));
  EXPECT_TRUE(Scripts::speciesDrives.empty());
  // One that puts another in its place and fails: the new one keeps a
  // clean count, whatever reference it was given.
  ASSERT_EQ(Lua("content.drive(" + Type() + ", function() content.drive(" + Type() +
                ", function() end) error('replaced') end)"),
            "");
  EXPECT_FALSE(StockRuns(b));
  ASSERT_EQ(Scripts::speciesDrives.count(species.prey), 1u);
  EXPECT_EQ(Scripts::speciesDrives[species.prey].failures, 0);
  EXPECT_FALSE(StockRuns(b));
  EXPECT_EQ(scripttest::ErrorLinesWith("error in content.drive"), 2);

  // The stop empties the drives.
  scripttest::StopQuietly();
  EXPECT_TRUE(Scripts::speciesDrives.empty());
  scripttest::StartQuietly();
}

INSTANTIATE_TEST_SUITE_P(Games, ContentTables, ::testing::ValuesIn(vktest::kGames), vktest::GameName());
INSTANTIATE_TEST_SUITE_P(Games, ContentDrives, ::testing::ValuesIn(vktest::kGames), vktest::GameName());

}  // namespace
