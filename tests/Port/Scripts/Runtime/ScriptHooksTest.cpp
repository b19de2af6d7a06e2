// The game's hooks into the scripts: the neutral answers without a
// runtime and without handlers, the catalogue of the events' fields, the
// numbers read back from the handlers, the Escape key's chain of takers,
// the arrival watcher over a hunt's frames, the text overrides, the
// hidden game-menu buttons and the menu library's fillers.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Port/App/GameTable.h"
#include "Port/DevTools/DevWorld.h"
#include "Game/Player.h"
#include "Port/App/FrameLoop.h"
#include "Port/Bridge/BridgeSignals.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/Paths.h"
#include "Port/System/PortStrings.h"
#include "Port/Scripts/ScriptConsoleLines.h"
#include "Support/TestSupport.h"

namespace {

// A hunt with five creatures (0 to 4, alive) and the runtime started
// without mods; console lines register the handlers.
class GhHooks : public ::testing::Test {
 protected:
  // The hunt is complete before the runtime starts, and the show helper is defined last because it
  // lives in the console's environment and is lost at a stop.
  void SetUp() override {
    Scripts::ClearConsole();
    Port::LoadedMods().clear();
    Port::SetBasePathOverride(dir_ / "program");
    game_ = Game::GetInstance();
    savedStage_ = game_->currentStage;
    savedPlayer_ = game_->player;
    game_->currentStage = kGameStageGame;
    game_->player = &hunter_;
    hunter_.health = 128;
    CharactersManager* cm = nullptr;
    {
      vktest::StderrCapture quiet;  // the manager's first making
      cm = CharactersManager::GetInstance();
    }
    cm->m_charactersCount = 5;
    for (int i = 0; i < 5; ++i) {
      Character& c = cm->m_characters[i];
      // The manager is one object for the whole process, so each slot is cleared of what an
      // earlier test left before it is filled.
      c = Character{};
      c.inUse = true;
      c.health = 10;
      c.cType = 18;
    }
    Start();
    // Prints an event's name and the listed fields that it holds, floats
    // with %g, creatures by their slots.
    Run("function show(...) local keys = {...} return function(e) local t = {e.name} "
        "for _, k in ipairs(keys) do local v = rawget(e, k) if v ~= nil then "
        "if math.type(v) == 'float' then v = string.format('%g', v) end "
        "if type(v) == 'userdata' then v = v.index end t[#t + 1] = k .. '=' .. tostring(v) end end "
        "print(table.concat(t, ' ')) end end");
  }
  // The runtime stops while the game still points at this fixture's hunter. The count goes back to
  // 0 so that later tests find no creatures.
  void TearDown() override {
    Stop();
    game_->currentStage = savedStage_;
    game_->player = savedPlayer_;
    CharactersManager::GetInstance()->m_charactersCount = 0;
    Port::SetBasePathOverride("");
    Port::LoadedMods().clear();
  }

  static void Start() { scripttest::StartQuietly(); }
  static void Stop() { scripttest::StopQuietly(); }
  static std::string Run(const std::string& line) { return scripttest::RunBlock(line); }
  // What the scripts printed since the last call ("[console] " taken off).
  static std::vector<std::string> Printed() {
    // Here the error lines are left out. Clearing the console afterwards makes each call return
    // just the lines that are new since the one before.
    std::vector<std::string> out = scripttest::PrintedLines(false);
    Scripts::ClearConsole();
    return out;
  }
  static void Frame() {
    vktest::StderrCapture quiet;
    ScriptHooks::OnFrame(1 / 60.0f);
  }

  vktest::TempDir dir_;
  Game* game_ = nullptr;
  GameStage savedStage_ = kGameStageMenuMain;
  Player* savedPlayer_ = nullptr;
  Player hunter_;
};

TEST_F(GhHooks, WithoutARuntimeOrAnyHandlerEveryHookAnswersTheGamesOwnValue) {
  // Events that nobody asked for must not be handled either.
  Run("events.on('frame', function() end)");
  // Every hook's answer is turned into a double, so that bools, counts and damages fit one table:
  // 1 stands for true, 0 for false or nothing.
  struct Case {
    const char* hook;
    std::function<double()> call;
    double answer;
  };
  // CreatureTint could write into these. The case expects false and the middle value still at 0.5;
  // an answer of true would give -1.
  float colour[3] = {0.25f, 0.5f, 0.75f};
  const std::vector<Case> cases = {
      {"OnKey", [] { return ScriptHooks::OnKey(SDL_SCANCODE_ESCAPE, true); }, 0},
      {"OnMouse", [] { return ScriptHooks::OnMouse("left", true, 1, 2, 0); }, 0},
      {"OnBackEvent", [] { return ScriptHooks::OnBackEvent(); }, 0},
      {"OnBack", [] { return ScriptHooks::OnBack(); }, 0},
      {"GameMenuButtonShown", [] { return ScriptHooks::GameMenuButtonShown(1); }, 1},
      {"OnEquipment", [] { return ScriptHooks::OnEquipment("map", true); }, 1},
      {"OnRequest", [] { return ScriptHooks::OnRequest("resupply"); }, 1},
      {"OnWeaponChange", [] { return ScriptHooks::OnWeaponChange(0, 1); }, 1},
      {"OnReload", [] { return ScriptHooks::OnReload(1); }, 1},
      {"OnCall", [] { return ScriptHooks::OnCall(20); }, 1},
      {"OnNoise", [] { return ScriptHooks::OnNoise(1, 2, 3, 640); }, 640},
      {"OnNotice", [] { return ScriptHooks::OnNotice(2, "sight"); }, 1},
      // Creature 4 takes half the damage (its armor factor, a script's,
      // which a start of the scripts puts back).
      {"OnHunterHit", [] { devworld::SetFactor(4, 3, 0.5f); return ScriptHooks::OnHunterHit(4, 1, 30); }, 15},
      {"OnHit", [] { return ScriptHooks::OnHit(2, 1, 30); }, 0},
      {"OnCreatureDamage", [] { return ScriptHooks::OnCreatureDamage(1, 2, 8); }, 8},
      {"OnCreatureAttack", [] { float d = 6; return ScriptHooks::OnCreatureAttack(1, -1, &d) ? d : -1; }, 6},
      {"OnPlayerDamage", [] { return ScriptHooks::OnPlayerDamage(12, "fog"); }, 12},
      {"OnPlayerDeath", [] { return ScriptHooks::OnPlayerDeath(3); }, 0},
      {"OnTrophy", [] { return ScriptHooks::OnTrophy(2, 37); }, 37},
      {"SpeedScale", [] { return ScriptHooks::SpeedScale(2); }, 1},
      {"SenseScale", [] { return ScriptHooks::SenseScale(2, 2); }, 1},
      {"CreatureTint", [&] { return ScriptHooks::CreatureTint(2, colour[0], colour[1], colour[2]) ? -1 : colour[1]; }, 0.5},
      {"CreatureAI", [] { return ScriptHooks::CreatureAI(2); }, 1},
      {"RunBrain", [] { return ScriptHooks::RunBrain(2, 18); }, 18},
      {"LookupText", [] { return ScriptHooks::LookupText("STR_PORT_QUIT") == Port::GetPortString("STR_PORT_QUIT"); }, 1},
      // Those without an answer leave the state's stack as it was.
      {"the rest", [] {
         ScriptHooks::OnShot(1);
         ScriptHooks::OnKill(2, -1);
         ScriptHooks::OnDeath(2, -1);
         ScriptHooks::OnBodyRemoved(2, "game");
         ScriptHooks::AfterCreatureAI(2);
         ScriptHooks::BeforeMenuProcess();
         // Calls that leave a value behind would raise the top above 0. Without a runtime there is
         // no stack to ask, so 0 is given directly.
         return Scripts::state ? lua_gettop(Scripts::state) : 0;
       }, 0},
  };
  // The same answers are expected twice: first with the runtime stopped, then after a fresh start
  // with no handlers. The start at the end of the first pass also gives TearDown a running
  // runtime.
  for (const bool running : {false, true}) {
    if (!running) Stop();
    for (const Case& k : cases) {
      EXPECT_EQ(k.call(), k.answer) << k.hook << (running ? " without handlers" : " without a runtime");
    }
    if (!running) Start();
  }
}

TEST_F(GhHooks, EachEventCarriesItsFieldsAndTheHitsChainIntoDamage) {
  // These two flags of the hunter show up in the events: radar in the map's "equipment", the
  // tranquilizer as tranquilized=true in a kill by the hunter, but not in a kill by a creature or
  // a script.
  hunter_.radar = 1;
  hunter_.tranquilizer = 1;
  CharactersManager* cm = CharactersManager::GetInstance();
  // Weapon slot 2 holds a weapon of type 3. The reload event takes its ammo, 7, from the slot and
  // its rounds, 5, from the magazine in the record of that type, so mixing up slot and type would
  // show.
  cm->m_weaponSlots[2].type = 3;
  cm->m_weaponSlots[2].ammo = 7;
  cm->m_characterInfos[3].magazine = 5;
  // Each event gets one printer with its list of fields. pairs visits the events in no fixed
  // order, which does no harm as each has a single handler; the fields print in the order of their
  // list. A field that the event lacks is left out of the line, so the expected lines also prove
  // absence.
  Run("for event, keys in pairs({key = {'key', 'scancode', 'down'}, mouse = {'button', 'down', 'x', 'y', 'wheel'}, "
      "back = {'menuOpen'}, equipment = {'item', 'on', 'radar'}, request = {'kind'}, "
      "weapon_change = {'from', 'to'}, reload = {'weapon', 'rounds', 'ammo'}, shot = {'weapon'}, call = {'species'}, "
      "noise = {'x', 'y', 'z', 'radius'}, notice = {'creature', 'sense'}, "
      "hit = {'creature', 'weapon', 'attacker', 'damage', 'mortal'}, creature_damage = {'creature', 'attacker', 'damage'}, "
      "damage = {'creature', 'amount', 'source', 'attacker', 'weapon'}, "
      "creature_attack = {'creature', 'target', 'hunter', 'damage'}, player_damage = {'amount', 'cause'}, "
      "player_death = {'killer', 'cause'}, kill = {'creature', 'killer', 'byHunter', 'tranquilized'}, "
      "death = {'creature', 'killer', 'byHunter', 'cause'}, spawn = {'creature'}, despawn = {'creature', 'reason'}, "
      "body_removed = {'creature', 'reason'}, trophy = {'creature', 'points'}, new_hunt = {}}) do "
      "events.on(event, show(table.unpack(keys))) end");
  struct Case {
    const char* what;
    std::function<void()> call;
    std::vector<std::string> printed;
  };
  // An attack passes its damage by pointer. With this one the event has a damage field; the attack
  // on another creature passes null and has none.
  float damage = 5;
  // A species of the game that calls: the chasmosaurus, the wolf.
  const bool rimefall = Port::GetCurrentGame() == 1;
  // The creature types are numbered differently in the two games, so the case takes a number and a
  // name that belong to the running one.
  const int caller = rimefall ? 118 : 20;
  const std::string callerName = rimefall ? "wolf" : "chasmosaurus";
  const std::vector<Case> cases = {
      {"key", [] { ScriptHooks::OnKey(SDL_SCANCODE_A, false); }, {"key key=A scancode=4 down=false"}},
      {"mouse", [] { ScriptHooks::OnMouse("wheel", false, 3, 4, -1); }, {"mouse button=wheel down=false x=3 y=4 wheel=-1"}},
      {"back", [] { ScriptHooks::OnBackEvent(); }, {"back menuOpen=false"}},
      {"the map", [] { ScriptHooks::OnEquipment("map", false); }, {"equipment item=map on=false radar=true"}},
      {"binoculars", [] { ScriptHooks::OnEquipment("binoculars", true); }, {"equipment item=binoculars on=true"}},
      {"request", [] { ScriptHooks::OnRequest("relocation"); }, {"request kind=relocation"}},
      {"weapon change", [] { ScriptHooks::OnWeaponChange(-1, 2); }, {"weapon_change from=-1 to=2"}},
      {"reload", [] { ScriptHooks::OnReload(2); }, {"reload weapon=2 rounds=5 ammo=7"}},
      {"no slot, no reload", [] { ScriptHooks::OnReload(-1); }, {}},
      {"shot", [] { ScriptHooks::OnShot(2); }, {"shot weapon=2"}},
      {"call", [caller] { ScriptHooks::OnCall(caller); }, {"call species=" + callerName}},
      {"noise", [] { ScriptHooks::OnNoise(1, 2.5f, 3, 640); }, {"noise x=1 y=2.5 z=3 radius=640"}},
      {"notice", [] { ScriptHooks::OnNotice(2, "smell"); }, {"notice creature=2 sense=smell"}},
      {"a hit", [] { ScriptHooks::OnHunterHit(3, 1, 10); },
       {"hit creature=3 weapon=1 damage=10", "damage creature=3 amount=10 source=hunter weapon=1"}},
      {"a mortal hit", [] { ScriptHooks::OnHit(3, 0, 40); },
       {"hit creature=3 weapon=0 damage=40 mortal=true", "damage creature=3 amount=40 source=hunter weapon=0"}},
      {"a harmless hit", [] { ScriptHooks::OnHunterHit(3, 1, 0); }, {"hit creature=3 weapon=1 damage=0"}},
      {"a fight", [] { ScriptHooks::OnCreatureDamage(4, 3, 6); },
       {"creature_damage creature=3 attacker=4 damage=6", "damage creature=3 amount=6 source=creature attacker=4"}},
      {"an attack", [] { ScriptHooks::OnCreatureAttack(4, 3, nullptr); },
       {"creature_attack creature=4 target=3 hunter=false"}},
      {"an attack on the hunter", [&] { ScriptHooks::OnCreatureAttack(4, -1, &damage); },
       {"creature_attack creature=4 hunter=true damage=5"}},
      {"the hunter hurt", [] { ScriptHooks::OnPlayerDamage(2, "drowning"); }, {"player_damage amount=2 cause=drowning"}},
      {"the hunter drowns", [] { ScriptHooks::OnPlayerDeath(-1); }, {"player_death cause=environment"}},
      {"the hunter killed", [] { ScriptHooks::OnPlayerDeath(4); }, {"player_death killer=4 cause=creature"}},
      {"a kill by the hunter", [] { ScriptHooks::OnKill(3, -1); }, {"kill creature=3 byHunter=true tranquilized=true"}},
      {"a kill by a creature", [] { ScriptHooks::OnKill(3, 4); },
       {"kill creature=3 killer=4 byHunter=false tranquilized=false"}},
      {"a script's kill", [] { ScriptHooks::OnKill(3, -2); }, {"kill creature=3 byHunter=false tranquilized=false"}},
      {"a death", [] { ScriptHooks::OnDeath(3, -1); }, {"death creature=3 byHunter=true cause=hunter"}},
      {"a death of other", [] { ScriptHooks::OnDeath(3, -2); }, {"death creature=3 byHunter=false cause=other"}},
      {"a death of nothing known", [] { ScriptHooks::OnDeath(3, -9); }, {"death creature=3 byHunter=false cause=unknown"}},
      {"a death in a fight", [] { ScriptHooks::OnDeath(3, 4); }, {"death creature=3 killer=4 byHunter=false cause=creature"}},
      {"a spawn", [] { ScriptHooks::OnSpawn(1); }, {"spawn creature=1"}},
      {"a removal", [] { ScriptHooks::OnBodyRemoved(1, "script"); }, {"despawn creature=1 reason=script"}},
      {"a body", [cm] {
         // With no health left the creature counts as a body, so its removal is reported as
         // body_removed and not as despawn, as it was for the living creature 1. The change stays
         // for the rest of the table, and no later case uses this slot.
         cm->m_characters[0].health = 0;
         ScriptHooks::OnBodyRemoved(0, "ship");
       }, {"body_removed creature=0 reason=ship"}},
      {"a body the drop ship carries", [cm] {
         // This creature still has its health of 10; the flags alone make it count as a body.
         cm->m_characters[2].flags = 255;
         ScriptHooks::OnBodyRemoved(2, "game");
       }, {"body_removed creature=2 reason=game"}},
      {"an empty slot", [] { ScriptHooks::OnSpawn(9); }, {"spawn"}},
      {"a trophy", [] { ScriptHooks::OnTrophy(3, 12); }, {"trophy creature=3 points=12"}},
      {"a new hunt", [] { ScriptHooks::OnNewHunt(); }, {"new_hunt"}},
  };
  for (const Case& k : cases) {
    // Drops whatever is still in the console, so the comparison sees the lines of this case alone.
    Printed();
    {
      vktest::StderrCapture quiet;
      k.call();
    }
    EXPECT_EQ(Printed(), k.printed) << k.what;
  }
}

TEST_F(GhHooks, NumbersReadBackCountOnlyWhenTheyAreFiniteNumbers) {
  // The hit and damage handlers leave their event alone while their global is nil, so either link
  // of the chain can be tested by itself. The other handlers assign the answer in any case.
  Run("events.on('hit', function(e) if hitAnswer ~= nil then e.damage = hitAnswer end end) "
      "events.on('damage', function(e) if answer ~= nil then e.amount = answer end end) "
      "events.on('trophy', function(e) e.points = answer end) "
      "events.on('noise', function(e) e.radius = answer end) "
      "events.on('player_damage', function(e) e.amount = answer end)");
  // The answer is Lua source, pasted into an assignment, so values such as 0/0 are made by Lua
  // itself.
  struct Case {
    const char* answer;
    std::function<double()> hook;
    double expected;
  };
  // Raises "hit" and then "damage"; the answer is written to the amount of the second, whose
  // starting value is the 10 given here.
  auto hunterHit = [] { return ScriptHooks::OnHunterHit(3, 0, 10); };
  auto trophy = [] { return ScriptHooks::OnTrophy(3, 12); };
  auto noise = [] { return ScriptHooks::OnNoise(0, 0, 0, 500); };
  auto hurt = [] { return ScriptHooks::OnPlayerDamage(4, "fog"); };
  const std::vector<Case> cases = {
      {"'x'", hunterHit, 10},        {"-5", hunterHit, 0},         {"2.5", hunterHit, 2.5},
      {"0/0", hunterHit, 10},        {"math.huge", hunterHit, 10}, {"-math.huge", hunterHit, 10},
      {"1e300", hunterHit, 10},      {"3e38", hunterHit, 3e38f},   {"7.9", trophy, 7},
      {"-3", trophy, 0},             {"-7.9", trophy, 0},          {"1e300", trophy, 12},
      {"3e9", trophy, INT_MAX},      {"-1e300", trophy, 12},
      {"0/0", trophy, 12},           {"'x'", trophy, 12},          {"0", noise, 0},
      {"-1", noise, 0},              {"300", noise, 300},          {"0/0", noise, 500},
      {"{}", noise, 500},            {"0", hurt, 0},               {"0/0", hurt, 4},
      {"true", hurt, 4},
  };
  // A usable number is brought into range: negative ones become 0, and trophy points lose their
  // fraction (7.9 gives 7) and stop at INT_MAX (3e9). Strings, tables, booleans, NaN, infinities
  // and numbers too large for a float, such as 1e300, count as no answer, so the game's value
  // stays; 3e38 still fits a float and is accepted.
  for (const Case& k : cases) {
    Run(std::string("answer = ") + k.answer);
    vktest::StderrCapture quiet;
    EXPECT_EQ(k.hook(), k.expected) << "answer = " << k.answer;
  }
  // The hit's damage chains into "damage": a NaN there keeps the game's.
  Run("answer = nil hitAnswer = 0/0");
  // With answer nil the "damage" handler changes nothing, so the result shows what became of the
  // NaN from "hit".
  EXPECT_EQ(ScriptHooks::OnHunterHit(3, 0, 10), 10);
  // A mortal hit whose damage a handler halves leaves half the health.
  Run("answer = nil hitAnswer = 20");
  // OnHit answers the health that is left. The blow was to take all 40, the handler lets it take
  // 20, so 40 - 20 = 20 remain; untouched it would answer 0.
  EXPECT_EQ(ScriptHooks::OnHit(3, 0, 40), 20);
  // The answer is read raw: a metatable on the event runs no code.
  Run("hitAnswer = nil answer = nil "
      "events.on('damage', function(e) e.amount = nil setmetatable(e, {__index = function() return 1 end}) end)");
  // The field is nil and the metatable would supply 1 to an ordinary read. Getting 10 shows that
  // the raw read found nothing and the game's amount was kept.
  EXPECT_EQ(ScriptHooks::OnHunterHit(3, 0, 10), 10);
  // After all these answers, refused ones included, the hooks must have left nothing on Lua's
  // stack.
  EXPECT_EQ(lua_gettop(Scripts::state), 0);
}

TEST_F(GhHooks, ANoiseWhoseRadiusAScriptTookReachesNobody) {
  CharactersManager* cm = CharactersManager::GetInstance();
  Character& c = cm->m_characters[1];
  // The noise below is made 200 units away along x, well inside its radius of 2000, so only the
  // script's 0 can keep this creature from hearing it.
  c.pos = {1000, 0, -1000};
  Math::Vector3 at{1200, 0, -1000};
  Run("events.on('noise', function(e) e.radius = 0 end)");
  cm->HearNoise(&at, 2000);
  EXPECT_EQ(c.state, 0);
  EXPECT_EQ(c.afraid, 0);
  // A restart is the way to drop the handler here; the same noise then shows that the creature
  // could have heard it all along.
  Stop();
  Start();
  cm->HearNoise(&at, 2000);
  EXPECT_EQ(c.state, 2) << "the game's own radius";
}

// The main loop's Escape: the script key, the back event, a script page,
// the game menu, and only then the back signal.
class GhEscapeCalls : public Port::FrameCalls {
 public:
  void RunTestScript(std::uint32_t, bool&) override {}
  bool TakeFpsCap(int&) override { return false; }
  void SetSwapInterval(int) override {}
  void RegisterGameSwitch() override {}
  // Nothing comes from a test script, so the loop sees just the events queued in the deque below.
  bool PollScriptEvent(SDL_Event&) override { return false; }
  // Hands the queued events out in order; answering false on an empty queue is what ends the
  // loop's polling.
  bool PollEvent(SDL_Event& event) override {
    if (events.empty()) return false;
    event = events.front();
    events.pop_front();
    return true;
  }
  bool IsScriptedRun() override { return false; }
  // The overlay takes nothing, so the key goes on to the scripts.
  bool FilterOverlayEvent(const SDL_Event&) override { return false; }
  // The loop passes the scancode alone, so the press is filled in here. This and the next two
  // calls go to the real hooks; the test is about their order and their answers.
  bool ScriptKey(SDL_Scancode scancode) override { return ScriptHooks::OnKey(scancode, true); }
  bool ScriptBackEvent() override { return ScriptHooks::OnBackEvent(); }
  bool ScriptPageBack() override { return ScriptHooks::OnBack(); }
  // No hunt was resumed, so this step does not use up the Escape and it can go on to the back
  // signal.
  bool ResumeHunt() override { return false; }
  // Counts what the loop passes on to the game's input, where an Escape must not arrive.
  void HandleInputEvent(const SDL_Event&) override { ++toInput; }
  void RunMainThreadTasks() override {}
  bool IsGameSwitchPending() override { return false; }
  void UpdateInput() override {}
  void NetPoll() override {}
  void ScriptFrame(float) override {}
  void BeginScreenEffects() override {}
  void DrawGameFrame() override {}
  void EndScreenEffects() override {}
  void NetTick() override {}
  void DrawOverlay() override {}
  void SaveShots(std::uint32_t) override {}
  bool IsRecording() override { return false; }
  void RecordVideoFrame() override {}
  void SwapWindow() override {}
  void RecordAudioFrame() override {}
  std::uint64_t NowNs() override { return 0; }
  void Delay(std::uint32_t) override {}
  void DelayNs(std::uint64_t) override {}

  std::deque<SDL_Event> events;
  int toInput = 0;
};

TEST_F(GhHooks, EscapeGoesBackOnlyWhenNoScriptTookItAsAKeyOrABackEvent) {
  const std::string none;
  FernChaseAndroid::ApplicationDidFinishLaunchingData data{none, none, none, none, true, false};
  // The signals are a single shared object that has to exist before a listener can connect. It is
  // destroyed at the end of the test, because the listener refers to a local counter.
  AppLifecycleSignals::Create(data);
  int backs = 0;
  AppLifecycleSignals::Get()->back.connect([&backs] {
    ++backs;
    return true;
  });
  // The handlers read keyTakes and backTakes when they are called, so each case can change the
  // outcome without registering them anew.
  Run("events.on('key', function(e) print('key ' .. e.key .. ' ' .. tostring(e.down)) "
      "  e.cancelled = keyTakes end) "
      "events.on('back', function(e) print('back ' .. tostring(e.menuOpen)) e.cancelled = backTakes end)");
  struct Case {
    const char* setting;
    std::vector<std::string> printed;
    int backs;
  };
  // The first case lets both pass and the signal fires once. In the second the key handler takes
  // the press, so the back event is not even raised. In the third the back event is raised and
  // taken, and the signal stays silent.
  for (const Case& k : {Case{"keyTakes = false backTakes = false", {"key Escape true", "back false"}, 1},
                        Case{"keyTakes = true backTakes = false", {"key Escape true"}, 0},
                        Case{"keyTakes = false backTakes = true", {"key Escape true", "back false"}, 0}}) {
    Run(k.setting);
    Printed();
    backs = 0;
    // New calls and a new loop state for each case, so that neither a leftover event nor a count
    // carries over.
    GhEscapeCalls calls;
    SDL_Event escape{};
    escape.type = SDL_EVENT_KEY_DOWN;
    escape.key.scancode = SDL_SCANCODE_ESCAPE;
    escape.key.down = true;
    calls.events.push_back(escape);
    Port::LoopState loop;
    {
      vktest::StderrCapture quiet;
      Port::HandleFrameEvents(loop, calls);
    }
    EXPECT_EQ(Printed(), k.printed) << k.setting;
    EXPECT_EQ(backs, k.backs) << k.setting;
    EXPECT_EQ(calls.toInput, 0) << "Escape is the loop's own";
  }
  AppLifecycleSignals::Destroy();
}

TEST_F(GhHooks, ArrivalsFollowTheBagAndTheExitsButNotAHuntsFirstFrame) {
  CharactersManager* cm = CharactersManager::GetInstance();
  Run("events.on('arrive', function(e) print(e.kind) end)");
  // A step changes the game's state and then one frame runs. The steps build on each other, so
  // their order matters.
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> arrivals;
  };
  const std::vector<Step> timeline = {
      {"a new hunt whose bag is down", [&] {
         // A new hunt makes the next frame a starting point: the bag already lies there, but the
         // watcher must not take that for a landing.
         ScriptHooks::OnNewHunt();
         cm->m_supplyBagAvailable = 1;
       }, {}},
      {"the bag taken", [&] { cm->m_supplyBagAvailable = -1; }, {"pickup"}},
      {"a bag falls", [&] { cm->m_supplyBagAvailable = 0; }, {}},
      {"and lands", [&] { cm->m_supplyBagAvailable = 1; }, {"resupply"}},
      {"a creature in the last slot, the bag taken", [&] {
         // The spawn in this far slot must not disturb what the watcher remembers of the bag, so
         // the pickup is still noticed.
         ScriptHooks::OnSpawn(1023);
         cm->m_supplyBagAvailable = -1;
       }, {"pickup"}},
      {"an evacuation under way", [&] {
         // The evacuation has begun, but its timer still runs. The arrival comes when the timer
         // reaches 0 with the state at 1, and the empty step after it shows that it is not
         // repeated.
         hunter_.exitState = 1;
         hunter_.exitTimer = 2;
       }, {}},
      {"its end", [&] { hunter_.exitTimer = 0; }, {"evacuation"}},
      {"once", [] {}, {}},
      {"a relocation", [&] { hunter_.exitState = 2; }, {}},
      {"over", [&] { hunter_.exitState = 0; }, {"relocation"}},
      {"a bag falls again", [&] { cm->m_supplyBagAvailable = 0; }, {}},
      {"both at once", [&] {
         // The timer is still 0 from the earlier evacuation, so this one is over as soon as it
         // starts. Both arrivals fall in one frame, and the bag's is raised first.
         hunter_.exitState = 1;
         cm->m_supplyBagAvailable = 1;
       }, {"resupply", "evacuation"}},
      {"a dead hunter's relocation", [&] { hunter_.exitState = 2; }, {}},
      {"ends without a word", [&] {
         // The state goes from 2 to 0 as in a finished relocation, but a hunter without health has
         // not arrived anywhere.
         hunter_.health = 0;
         hunter_.exitState = 0;
       }, {}},
      {"the next hunt's first frame", [&] {
         // From 1 to -1 would be a pickup within one hunt. OnNewHunt makes it a new starting point
         // instead.
         hunter_.health = 128;
         ScriptHooks::OnNewHunt();
         cm->m_supplyBagAvailable = -1;
       }, {}},
  };
  // Gives the watcher its first state to compare with; whatever it prints is dropped.
  Frame();
  Printed();
  for (const Step& step : timeline) {
    step.change();
    Frame();
    EXPECT_EQ(Printed(), step.arrivals) << step.what;
  }
  // Outside the hunt nothing is watched.
  game_->currentStage = kGameStageMenuMain;
  // A bag that falls and then lands over two frames would bring "resupply" in a hunt, but the
  // stage is a menu here.
  cm->m_supplyBagAvailable = 0;
  Frame();
  cm->m_supplyBagAvailable = 1;
  Frame();
  EXPECT_TRUE(Printed().empty());
}

TEST_F(GhHooks, TextsHiddenButtonsAndTheMenusFillers) {
  Scripts::textOverrides["STR_PORT_QUIT"] = "leave";
  Scripts::textOverrides["MY_KEY"] = "mine";
  EXPECT_STREQ(ScriptHooks::LookupText("STR_PORT_QUIT"), "leave");
  EXPECT_STREQ(ScriptHooks::LookupText("MY_KEY"), "mine");
  // This compares the pointers, not the letters: without an override the port's own string is
  // passed through, not a copy.
  EXPECT_EQ(ScriptHooks::LookupText("STR_PORT_CONTROLS"), Port::GetPortString("STR_PORT_CONTROLS"));
  EXPECT_EQ(ScriptHooks::LookupText("OTHER_KEY"), nullptr);

  Scripts::hiddenGameButtons[2] = 1;
  EXPECT_TRUE(ScriptHooks::GameMenuButtonShown(0));
  EXPECT_FALSE(ScriptHooks::GameMenuButtonShown(2));
  EXPECT_TRUE(ScriptHooks::GameMenuButtonShown(3));
  // An index before the first button must be answered as shown and not looked up in the array of
  // hidden ones.
  EXPECT_TRUE(ScriptHooks::GameMenuButtonShown(-1));
  // The array is global and is not reset by a stop, so the entry is cleared by hand.
  Scripts::hiddenGameButtons[2] = 0;

  // show builds the printer and is called at once with the event. Only the button "restart" is
  // cancelled, which gives both answers of EmitMenuEvent below.
  Run("events.on('menu_select', show('menu', 'kind', 'id', 'index', 'selected')) "
      "events.on('menu_action', function(e) show('menu', 'button')(e) e.cancelled = e.button == 'restart' end) "
      "function item(index, id, value) print(index, id, value) end");
  vktest::StderrCapture quiet;
  // The index counts from 0 here and from 1 in Lua, so 2 is printed as index=3. The answer tells
  // whether a handler cancelled the event.
  EXPECT_FALSE(Scripts::EmitMenuEvent("menu_select", Scripts::SetupItemFields("hunt", "species", "trex", 2, true)));
  EXPECT_FALSE(Scripts::EmitMenuEvent("menu_action", Scripts::WeaponButtonFields("rifle")));
  EXPECT_TRUE(Scripts::EmitMenuEvent("menu_action", Scripts::MenuButtonFields("game", "restart")));
  lua_State* L = Scripts::state;
  lua_pushliteral(L, "kept");
  // luaL_ref pops the string and keeps it in the registry; the number stands for it in the
  // argument list below.
  const int value = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_rawgeti(L, LUA_REGISTRYINDEX, Scripts::ModAt(Scripts::consoleMod).envRef);
  lua_getfield(L, -1, "item");
  // Takes the function off the stack, so the pop after it removes the environment table that
  // remained below.
  const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_pop(L, 1);
  EXPECT_TRUE(Scripts::CallWithArguments(fn, Scripts::ListItemArguments(0, "first", value), -1, "a list"));
  // -2 is Lua's LUA_NOREF, a reference to nothing. The function is still called and gets nil,
  // hence the line of three nils.
  EXPECT_TRUE(Scripts::CallWithArguments(fn, Scripts::RefArgument(-2), -1, "a page"));
  EXPECT_EQ(Printed(), (std::vector<std::string>{"menu_select menu=hunt kind=species id=trex index=3 selected=true",
                                                 "menu_action menu=hunt_weapon button=rifle",
                                                 "menu_action menu=game button=restart", "1    first    kept",
                                                 "nil    nil    nil"}));

  // The stop forgets the texts; the hidden buttons outlive a reload.
  Scripts::hiddenGameButtons[0] = 1;
  Stop();
  EXPECT_EQ(ScriptHooks::LookupText("MY_KEY"), nullptr);
  // With the override gone, the game's own text is found again, and a key that only a script had
  // defined gives null.
  EXPECT_STREQ(ScriptHooks::LookupText("STR_PORT_QUIT"), Port::GetPortString("STR_PORT_QUIT"));
  EXPECT_FALSE(ScriptHooks::GameMenuButtonShown(0));
  Scripts::hiddenGameButtons[0] = 0;
}

}  // namespace
