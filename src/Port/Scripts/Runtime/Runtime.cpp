// The script runtime's life: one Lua state for all script mods of the
// running game, made by Start (records, state, libraries, prelude,
// environments, the mods' main scripts in the order of their
// dependencies) and closed by Stop, which first gives the game back
// everything the scripts changed. A reload is a stop, a new scan of the
// mods folder and a start, carried out between frames.
#include "Port/Scripts/Runtime/Runtime.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Core/JsonText.h"
#include "Port/Content/KeySet.h"
#include "Core/Random.h"
#include "Port/Data/Data.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Hud/HudElements.h"
#include "Port/Mods/Mods.h"
#include "Port/Render/Shaders.h"
#include "Port/Scripts/World/Creatures.h"
#include "Port/Scripts/Ui/Draw.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Runtime/ModFiles.h"
#include "Port/Scripts/Runtime/ModSettings.h"
#include "Port/Scripts/Runtime/NetConsent.h"
#include "Port/Scripts/Ui/Ui.h"
#include "Port/System/Paths.h"

namespace Scripts {

lua_State* state = nullptr;
std::vector<ModState> mods;
int consoleMod = -1;
bool reloadRequested = false;
std::uint64_t memoryUsed = 0;
std::uint64_t memoryLimit = kMemoryLimit;
std::vector<ConsentRequest> consentQueue;

namespace {

// Every block of the state begins with the index of the record it is
// charged to (-1: none), in a header that keeps the block's alignment.
struct alignas(16) BlockHeader {
  std::int32_t owner;
};
static_assert(sizeof(BlockHeader) == 16);

// What each record holds, and how many records are scripted (a mod's share
// is half the cap while another runs).
std::vector<std::uint64_t> g_modMemory;
int g_scriptedMods = 0;

// Bytes allocated since the clock was last read, and the allocation the
// limit refused (Lua asks again after its emergency collection).
constexpr std::uint64_t kAllocatedPerClockRead = 16u << 20;
std::uint64_t g_allocated = 0;
struct Refusal {
  bool pending = false;
  std::size_t oldSize = 0;
  std::size_t newSize = 0;
};
Refusal g_refused;

// Whether a mod asked for the waiting reload, when the last reload of this
// chain of reloads was carried out, and whether a mod's request that came
// sooner has said that it waits.
bool g_modAskedReload = false;
std::uint64_t g_lastReload = 0;
bool g_reloadedOnce = false;
bool g_waitLogged = false;

void Charge(int mod, std::uint64_t bytes) {
  memoryUsed += bytes;
  if (mod >= 0 && mod < static_cast<int>(g_modMemory.size())) g_modMemory[mod] += bytes;
}

void Uncharge(int mod, std::uint64_t bytes) {
  memoryUsed = bytes > memoryUsed ? 0 : memoryUsed - bytes;
  if (mod >= 0 && mod < static_cast<int>(g_modMemory.size())) {
    std::uint64_t& held = g_modMemory[mod];
    held = bytes > held ? 0 : held - bytes;
  }
}

// What the mod may still take by its share (no record: no share of its
// own).
std::uint64_t ShareLeft(int mod) {
  if (mod < 0 || mod >= static_cast<int>(g_modMemory.size())) return UINT64_MAX;
  const int others = g_scriptedMods - (mods[mod].scripted ? 1 : 0);
  if (others <= 0) return UINT64_MAX;
  const std::uint64_t half = memoryLimit / 2;
  return g_modMemory[mod] < half ? half - g_modMemory[mod] : 0;
}

ModState& Fallback() {
  static ModState fallback;
  fallback = ModState{};
  fallback.id = "scripts";
  return fallback;
}

const rapidjson::Value* FirstMember(const rapidjson::Value& object, const char* name) {
  for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
    if (it->name.IsString() && std::strcmp(it->name.GetString(), name) == 0 &&
        it->name.GetStringLength() == std::strlen(name)) {
      return &it->value;
    }
  }
  return nullptr;
}

void AppendStrings(const rapidjson::Value* value, std::vector<std::string>& out) {
  if (!value || !value->IsArray()) return;
  for (const rapidjson::Value& item : value->GetArray()) {
    if (item.IsString()) out.emplace_back(item.GetString(), item.GetStringLength());
  }
}

constexpr Content::KeySet kScriptKeys{"main", "api", "requires", "optional"};

// main, api, requires and optional of the mod's mod.json; a missing or
// broken file leaves the defaults (the mod scan reports it).
void ReadScriptKeys(ModState& record) {
  std::string text;
  if (!ReadFile(record.folder + "/mod.json", text)) return;
  rapidjson::Document document;
  const JsonText::Outcome outcome =
      JsonText::Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(document, text.data(),
                                                                                          text.size());
  if (!outcome.ok || !document.IsObject()) return;
  if (const rapidjson::Value* main = FirstMember(document, kScriptKeys("main")); main && main->IsString()) {
    record.main.assign(main->GetString(), main->GetStringLength());
  }
  if (const rapidjson::Value* api = FirstMember(document, kScriptKeys("api")); api && api->IsInt()) record.api = api->GetInt();
  AppendStrings(FirstMember(document, kScriptKeys("requires")), record.required);
  AppendStrings(FirstMember(document, kScriptKeys("optional")), record.optional);
}

// Everything that may raise runs protected; should anything not, the line
// says so before Lua ends the program.
int Panic(lua_State* L) {
  const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(no message)";
  std::fprintf(stderr, "lua: an error outside any protected call: %s\n", text);
  return 0;
}

int ModsReload(lua_State*) {
  reloadRequested = true;
  // A mod's own request waits for its second; the console's is the
  // player's.
  if (CurrentMod() != consoleMod) g_modAskedReload = true;
  return 0;
}

// Everything of the start that runs Lua before the mods do: libraries,
// veld.api, the prelude's load. Raises on a memory error, so it runs
// protected.
int OpenRuntime(lua_State* L) {
  static const luaL_Reg kLibraries[] = {{LUA_GNAME, luaopen_base},         {LUA_STRLIBNAME, luaopen_string},
                                        {LUA_TABLIBNAME, luaopen_table},   {LUA_MATHLIBNAME, luaopen_math},
                                        {LUA_UTF8LIBNAME, luaopen_utf8},   {LUA_COLIBNAME, luaopen_coroutine},
                                        {LUA_OSLIBNAME, luaopen_os},       {LUA_DBLIBNAME, luaopen_debug}};
  for (const luaL_Reg& library : kLibraries) {
    luaL_requiref(L, library.name, library.func, 1);
    lua_pop(L, 1);
  }
  lua_settop(L, 0);
  InstallPatternFunctions(L);
  InstallBoundedFunctions(L);

  // Compiled functions never leave the state (nothing loads them anyway),
  // and the strings' metatable stays out of reach: its __index is the
  // state's own string table, shared by every mod.
  lua_getglobal(L, LUA_STRLIBNAME);
  lua_pushnil(L);
  lua_setfield(L, -2, "dump");
  lua_pop(L, 1);
  lua_pushliteral(L, "");
  if (lua_getmetatable(L, -1)) {
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  InstallGuardedCalls(L);

  // The mods' random numbers follow the program's seedable source.
  lua_getglobal(L, LUA_MATHLIBNAME);
  lua_getfield(L, -1, "randomseed");
  lua_pushinteger(L, (static_cast<lua_Integer>(Random_Next()) << 15) | Random_Next());
  lua_pushinteger(L, Random_Next());
  lua_call(L, 2, 0);
  lua_pop(L, 1);

  lua_newtable(L);
  lua_setfield(L, LUA_REGISTRYINDEX, "veld.api");

  lua_newtable(L);
  RegisterEventFunctions(L);
  RegisterLibrary(L, "events");
  lua_newtable(L);
  RegisterTimerFunctions(L);
  RegisterLibrary(L, "timer");
  static const luaL_Reg kMods[] = {{"reload", ModsReload}, {"get", ModsGet}, {"has", ModsHas},
                                   {"list", ModsList},     {nullptr, nullptr}};
  luaL_newlib(L, kMods);
  RegisterLibrary(L, "mods");
  RegisterTouch(L);
  RegisterSharedLibraries(L);
  RegisterUi(L);
  RegisterHud(L);
  RegisterShader(L);
  return 0;
}

// The console's global reload.
int SetConsoleReload(lua_State* L) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, ModAt(consoleMod).envRef);
  lua_pushcfunction(L, ModsReload);
  lua_setfield(L, -2, "reload");
  return 0;
}

bool CallProtected(lua_CFunction fn, const char* what) {
  lua_pushcfunction(state, fn);
  return ProtectedCall(state, 0, 0, -1, what);
}

void RunPrelude() {
  lua_State* L = state;
  const int status = luaL_loadbufferx(L, kPrelude, std::strlen(kPrelude), "=prelude", "t");
  if (status != LUA_OK) {
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(no message)";
    Log(-1, std::string("prelude: ") + text, true);
    lua_settop(L, 0);
    return;
  }
  ProtectedCall(L, 0, 0, -1, "the prelude");
}

// The order in which the scripted mods start: a mod waits for the mods it
// needs or uses that have a script; when every waiting mod waits for
// another, the first one goes.
std::vector<int> StartOrder() {
  std::vector<int> pending, order;
  for (int i = 0; i < static_cast<int>(mods.size()); ++i) {
    if (mods[i].scripted) pending.push_back(i);
  }
  auto ready = [&order](int index) {
    auto started = [&order](const std::string& id) {
      const int other = FindScriptMod(id);
      if (other < 0) return true;
      for (int done : order) {
        if (done == other) return true;
      }
      return false;
    };
    for (const std::string& id : mods[index].required) {
      if (!started(id)) return false;
    }
    for (const std::string& id : mods[index].optional) {
      if (!started(id)) return false;
    }
    return true;
  };
  while (!pending.empty()) {
    std::size_t pick = 0;
    for (std::size_t i = 0; i < pending.size(); ++i) {
      if (ready(pending[i])) {
        pick = i;
        break;
      }
    }
    order.push_back(pending[pick]);
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  return order;
}

bool InstalledAndOn(const std::string& folder) {
  for (const Port::ModRecord& record : Port::LoadedMods()) {
    if (record.enabled && record.folder == folder) return true;
  }
  return false;
}

// Runs one mod's main script; false when the mod was not attempted (it
// needs something it does not have).
bool StartMod(int index) {
  lua_State* L = state;
  ModState& mod = mods[index];
  if (mod.api > kApiVersion) {
    mod.error = "needs API version " + std::to_string(mod.api) + "; this game has version " +
                std::to_string(kApiVersion) + ": update the game";
  }
  for (const std::string& id : mod.required) {
    if (!mod.error.empty()) break;
    if (!InstalledAndOn(id)) {
      mod.error = "needs the mod \"" + id + "\" (not installed or switched off)";
    } else if (const int other = FindScriptMod(id); other >= 0 && !mods[other].loaded) {
      mod.error = "needs the mod \"" + id + "\", which failed to load";
    }
  }
  if (!mod.error.empty()) {
    Log(index, mod.error, true);
    return false;
  }
  std::string text;
  if (!ReadFile(mod.folder + "/" + mod.main, text)) {
    mod.error = "cannot read " + mod.main;
    Log(index, mod.error, true);
    return true;
  }
  const std::string chunk = "@" + mod.id + "/" + mod.main;
  // The text is read under the main script's limit and memory share.
  deadline = Now() + kMainLimitMs;
  currentMod = index;
  const int loaded = LoadText(L, text.data(), text.size(), chunk.c_str());
  currentMod = -1;
  deadline = 0;
  overTime = false;
  if (loaded != LUA_OK) {
    mod.error = lua_type(L, -1) == LUA_TSTRING ? KeptErrorText(lua_tostring(L, -1)) : "syntax error";
    lua_pop(L, 1);
    Log(index, mod.error, true);
    return true;
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, mod.envRef);
  if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
  mainRunning = true;
  const bool ran = ProtectedCall(L, 0, 0, index, mods[index].main.c_str());
  mainRunning = false;
  ModState& after = mods[index];
  after.loaded = ran;
  if (ran) {
    after.error.clear();
    Log(index, "loaded " + after.name + (after.version.empty() ? "" : " " + after.version), false);
  } else {
    after.error = lastError;
  }
  return true;
}

}  // namespace

ModState& ModAt(int index) {
  if (index < 0 || index >= static_cast<int>(mods.size())) return Fallback();
  return mods[index];
}

int CurrentMod() { return currentMod; }

int FindScriptMod(const std::string& id) {
  for (int i = 0; i < static_cast<int>(mods.size()); ++i) {
    if (mods[i].scripted && mods[i].id == id) return i;
  }
  return -1;
}

std::uint64_t ModMemory(int mod) {
  return mod >= 0 && mod < static_cast<int>(g_modMemory.size()) ? g_modMemory[mod] : 0;
}

bool MemoryFits(int mod, std::uint64_t bytes) {
  if (memoryUsed > memoryLimit || bytes > memoryLimit - memoryUsed) return false;
  return bytes <= ShareLeft(mod);
}

std::uint64_t MemoryRoom(int mod) {
  const std::uint64_t left = memoryUsed < memoryLimit ? memoryLimit - memoryUsed : 0;
  const std::uint64_t share = ShareLeft(mod);
  return left < share ? left : share;
}

void* Allocate(void*, void* block, std::size_t oldSize, std::size_t newSize) {
  BlockHeader* head = block ? static_cast<BlockHeader*>(block) - 1 : nullptr;
  if (!head) oldSize = 0;
  const int owner = head ? head->owner : -1;
  if (newSize == 0) {
    Uncharge(owner, oldSize);
    std::free(head);
    return nullptr;
  }
  // A new block is the running mod's; one that grows while a mod's code
  // runs becomes that mod's.
  const bool grows = newSize > oldSize;
  const int charged = !head || (grows && currentMod >= 0) ? currentMod : owner;
  // The limits hold the scripts: the program's own few bytes between their
  // calls (the event tables it raises) are never refused, since a memory
  // error outside a protected call would end the program.
  const bool scriptsRun = callDepth > 0 || deadline != 0;
  if (grows && scriptsRun) {
    const std::uint64_t growth = newSize - oldSize;
    if (memoryUsed > memoryLimit || growth > memoryLimit - memoryUsed) return nullptr;
    if ((charged == owner ? growth : newSize) > ShareLeft(charged)) return nullptr;
    // Allocating is work too: the clock is read every few megabytes, and a
    // refusal ends the script that has run past its time (Lua's own retry
    // after its emergency collection is refused as well).
    if (g_refused.pending) {
      const bool retry = g_refused.oldSize == oldSize && g_refused.newSize == newSize;
      g_refused.pending = false;
      if (retry) return nullptr;
    }
    g_allocated += growth;
    if (g_allocated >= kAllocatedPerClockRead) {
      g_allocated = 0;
      if (AllocationOverdue()) {
        g_refused = {true, oldSize, newSize};
        return nullptr;
      }
    }
  }
  void* grown = std::realloc(head, sizeof(BlockHeader) + newSize);
  if (!grown) return nullptr;
  head = static_cast<BlockHeader*>(grown);
  Uncharge(owner, oldSize);
  Charge(charged, newSize);
  head->owner = charged;
  return head + 1;
}

void ChargeMemory(lua_State* L, std::size_t bytes, int mod) {
  if (!MemoryFits(mod, bytes)) luaL_error(L, "not enough memory");
  Charge(mod, bytes);
}

void ReleaseMemory(std::size_t bytes, int mod) { Uncharge(mod, bytes); }

void AddMemory(std::uint64_t bytes, int mod) { Charge(mod, bytes); }

void Start() {
  if (state) return;
  mods.clear();
  for (const Port::ModRecord& record : Port::LoadedMods()) {
    // A mod whose id is a file name of the mods' data folder would write
    // that file (the scan names the problem): it gets no record.
    if (!record.enabled || Port::IsReservedModId(record.folder)) continue;
    if (record.Unread()) continue;  // a zip that cannot be read: nothing to run
    ModState mod;
    mod.id = record.folder;
    mod.name = record.name;
    mod.version = record.version;
    mod.folder = record.path;
    mod.main = "main.lua";
    ReadScriptKeys(mod);
    mod.scripted = IsRelativeName(mod.main) && Port::IsFile(mod.folder + "/" + mod.main);
    mods.push_back(std::move(mod));
  }
  ModState console;
  console.id = "console";
  console.name = "Console";
  mods.push_back(std::move(console));
  consoleMod = static_cast<int>(mods.size()) - 1;
  g_modMemory.assign(mods.size(), 0);
  g_scriptedMods = 0;
  for (const ModState& mod : mods) g_scriptedMods += mod.scripted ? 1 : 0;

  lua_State* L = lua_newstate(Allocate, nullptr);
  if (!L) {
    std::fputs("lua: cannot create the Lua state\n", stderr);
    return;
  }
  state = L;
  lua_atpanic(L, Panic);
  lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookInstructions);
  if (!CallProtected(OpenRuntime, "the start")) {
    // Without its libraries no mod can run: close at once.
    Stop();
    return;
  }
  RunPrelude();
  for (int i = 0; i < static_cast<int>(mods.size()); ++i) BuildModEnv(i);
  if (ModAt(consoleMod).envRef != -2) CallProtected(SetConsoleReload, "the start");

  int started = 0;
  for (int index : StartOrder()) {
    if (StartMod(index)) ++started;
  }
  ApplyNetConsent();
  Emit("mods_loaded");
  if (started != 0) Log(-1, std::to_string(started) + " script mod(s) started", false);
}

void UndoScriptChanges() {
  Data::UndoAll();
  // Generations start at 1: no creature keeps a wish made before.
  for (CreatureSlot& slot : creatureSlots) slot.aiOffGeneration = slot.overrideGeneration = 0;
  timeScale = 1.0f;
  textOverrides.clear();
}

void ReapplyOverlays() { Data::ReapplyOverlays(); }

void ClearConsentPrompts() { consentQueue.clear(); }

void Stop() {
  if (!state) return;
  g_reloadedOnce = false;
  Emit("unload");
  for (int i = 0; i < static_cast<int>(mods.size()); ++i) {
    if (!mods[i].settings.empty()) SaveModSettings(i);
  }
  ClearPanels();
  ReleaseImages();
  ForgetRepeatedErrors();
  Port::HudReset();
  ClearConsentPrompts();
  ClearDrives();
  UndoScriptChanges();
  // Every script AI row fresh, of generation 0, so that its next use
  // starts it anew.
  for (int i = 0; i < kCreatureSlots; ++i) CreatureAiState(i) = CreatureAiRow{};
  SpeciesBrains().clear();
  devworld::ResetScriptControl();
  Shaders_RevertAll();
  devworld::ResetTools();
  ClearHandlers();
  ClearTimers();
  touchButtons.clear();
  CloseState(state);
  state = nullptr;
  // Closing runs the scripts' finalizers with the libraries still in place:
  // what they made meanwhile goes too (the references went with the state).
  ClearPanels();
  ReleaseImages();
  ClearConsentPrompts();
  ClearDrives();
  UndoScriptChanges();
  Shaders_RevertAll();
  ClearHandlers();
  ClearTimers();
  touchButtons.clear();
  mods.clear();
  consoleMod = -1;
  memoryUsed = 0;
  g_modMemory.clear();
  g_scriptedMods = 0;
  ForgetCuts();
  NewFinalizerBudget();
}

void RequestReload() {
  // The player's: at once, even when a mod has asked too.
  reloadRequested = true;
  g_modAskedReload = false;
}

void ReloadIfRequested() {
  if (!reloadRequested || callDepth > 0) return;
  const std::uint64_t now = Now();
  if (g_modAskedReload && g_reloadedOnce && now - g_lastReload < kReloadIntervalMs) {
    if (!g_waitLogged) Log(-1, "the scripts were reloaded less than a second ago: the reload asked for waits", false);
    g_waitLogged = true;
    return;
  }
  g_waitLogged = false;
  g_modAskedReload = false;
  reloadRequested = false;
  Log(-1, "reloading the script mods", false);
  Stop();
  Port::ScanMods();
  Start();
  // (A stop of its own, the program's end say, starts the count afresh.)
  g_reloadedOnce = true;
  g_lastReload = now;
}

std::vector<ModStatus>& NetworkModList() {
  static std::vector<ModStatus> list;
  list.clear();
  for (const ModState& mod : mods) {
    if (!mod.scripted) continue;
    list.push_back({mod.id, mod.name, mod.loaded, mod.error, mod.errors});
  }
  return list;
}

bool ConsentPending() { return state && !consentQueue.empty(); }

bool CursorRequested() {
  if (!state) return false;
  for (const auto& [mod, on] : cursorRequests) {
    if (on) return true;
  }
  return false;
}

bool NextConsentPrompt(ConsentPrompt& prompt) {
  while (!consentQueue.empty() &&
         (consentQueue.front().mod < 0 || consentQueue.front().mod >= static_cast<int>(mods.size()))) {
    consentQueue.erase(consentQueue.begin());
  }
  if (consentQueue.empty()) return false;
  const ConsentRequest& request = consentQueue.front();
  prompt.modId = ModAt(request.mod).id;
  prompt.reason = request.text;
  prompt.displayName = prompt.modId;
  for (const ModStatus& status : NetworkModList()) {
    if (status.id == prompt.modId && !status.displayName.empty()) prompt.displayName = status.displayName;
  }
  return true;
}

std::span<const std::string_view> ModJsonScriptKeys() { return kScriptKeys.All(); }

}  // namespace Scripts
