// Stand-in for the parts of the script runtime not built yet: no script
// sets a text (the text lookup answers the program's own table only), the
// event hooks answer what the tests ask of them (interim::g_script*), a
// consent answer is not recorded, and the HUD, drawing and pages of the
// scripts do nothing.
#include "Interim/ScriptRuntime.h"

#include "Interim/InterimCalls.h"

#include <string>
#include <vector>

#include "Port/System/PortStrings.h"
#include "Port/Render/Shaders.h"
#include "Port/Scripts/Events.h"
#include "Port/Scripts/Hud.h"
#include "Port/Scripts/Layer.h"
#include "Port/Scripts/Overrides.h"
#include "Port/Scripts/Runtime.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Port/Scripts/Scripts.h"
#include "Port/Weather/Weather.h"

namespace interim {
std::function<bool(int, bool)> g_scriptKeyHandler;
std::function<bool(const char*, bool, float, float, float)> g_scriptMouseHandler;
std::function<bool(const char*, bool)> g_scriptEquipmentHandler;
unsigned g_scriptHiddenHud = 0;
bool g_scriptPageOpen = false;
bool g_scriptsDraw = false;
float g_scriptViewDistanceLimit = -1;
int g_scriptSpawnEvents = 0;
std::function<float(float, const char*)> g_scriptDamageHandler;
std::function<bool(const char*)> g_scriptRequestHandler;
unsigned g_scriptHiddenGameMenu = 0;
float g_ruleEvacuateDelay = -1;
float g_ruleRelocateDelay = -1;
float g_ruleResupplyThreshold = -1;
bool g_ruleResupplyInWater = false;
}  // namespace interim

namespace ScriptHooks {
bool OnRequest(const char* kind) { return !interim::g_scriptRequestHandler || interim::g_scriptRequestHandler(kind); }
bool GameMenuButtonShown(int index) {
  return index < 0 || index > 2 || !(interim::g_scriptHiddenGameMenu & (1u << index));
}
}  // namespace ScriptHooks

namespace Overrides {
float EvacuateDelay(float fallback) { return interim::g_ruleEvacuateDelay >= 0 ? interim::g_ruleEvacuateDelay : fallback; }
float RelocateDelay(float fallback) { return interim::g_ruleRelocateDelay >= 0 ? interim::g_ruleRelocateDelay : fallback; }
float ResupplyThreshold(float fallback) {
  return interim::g_ruleResupplyThreshold >= 0 ? interim::g_ruleResupplyThreshold : fallback;
}
bool ResupplyBlockedInWater(bool inWater) { return inWater && !interim::g_ruleResupplyInWater; }
}  // namespace Overrides


namespace ScriptHooks {

const char* LookupText(const char* key) { return Port::GetPortString(key); }
void BeforeMenuProcess() {}
bool OnBackEvent() { return false; }
bool OnBack() { return false; }

bool OnKey(SDL_Scancode scancode, bool pressed) {
  return interim::g_scriptKeyHandler && interim::g_scriptKeyHandler(static_cast<int>(scancode), pressed);
}

bool OnMouse(const char* button, bool down, float x, float y, float wheel) {
  return interim::g_scriptMouseHandler && interim::g_scriptMouseHandler(button, down, x, y, wheel);
}

bool OnEquipment(const char* item, bool on) {
  const bool allowed = !interim::g_scriptEquipmentHandler || interim::g_scriptEquipmentHandler(item, on);
  return !on || allowed;
}

float OnPlayerDamage(float amount, const char* cause) {
  return interim::g_scriptDamageHandler ? interim::g_scriptDamageHandler(amount, cause) : amount;
}

void OnSpawn(int) { ++interim::g_scriptSpawnEvents; }
bool CreatureTint(int, float&, float&, float&) { return false; }

bool CreatureAI(int creature) { return interim::AskAiHook("ScriptHooks::CreatureAI", creature, 1) != 0; }
float SpeedScale(int creature) { return interim::AskAiHook("ScriptHooks::SpeedScale", creature, 1); }
int RunBrain(int creature, int brainType) {
  return static_cast<int>(interim::AskAiHook("ScriptHooks::RunBrain", creature, static_cast<float>(brainType)));
}
float SenseScale(int creature, int sense) {
  return interim::AskAiHook(sense == 0 ? "ScriptHooks::SenseScale(sight)" : sense == 1 ? "ScriptHooks::SenseScale(smell)"
                                                                          : "ScriptHooks::SenseScale(hearing)",
                            creature, 1);
}
bool OnNotice(int creature, const char* sense) {
  const std::string hook = std::string("ScriptHooks::OnNotice(") + sense + ")";
  return interim::AskAiHook(hook.c_str(), creature, 1) != 0;
}
void OnShot(int slot) { interim::AskAiHook("ScriptHooks::OnShot", slot, 0); }
bool OnReload(int) { return true; }
bool OnWeaponChange(int, int) { return true; }
float OnHit(int, int, float) { return 0; }
float OnHunterHit(int, int, float damage) { return damage; }
void OnKill(int, int) {}
int OnTrophy(int, int points) { return points; }
bool OnCall(int type) { return interim::AskAiHook("ScriptHooks::OnCall", type, 1) != 0; }
float OnNoise(float, float, float, float radius) { return radius; }

}  // namespace ScriptHooks

namespace Overrides {

float ClampViewDistance(float value) {
  const float limit = interim::g_scriptViewDistanceLimit;
  return limit >= 0 && limit < value ? limit : value;
}

float ClampDrawDistance(float value) {
  const float limit = interim::g_scriptViewDistanceLimit;
  if (limit < 0) return value;
  const float start = limit - 3072 > 0 ? limit - 3072 : 0;
  return value < start ? value : start;
}

bool Flag(const char*) { return false; }
int ForcedTimeOfDay(const char*, int timeOfDay) { return timeOfDay; }

}  // namespace Overrides

namespace Scripts {

// The creature script slots: no generation moves on yet.
void NewCreatureGeneration() { interim::AskAiHook("Scripts::NewCreatureGeneration", -1, 0); }
// No arrival is watched yet.
void WatchArrivals() { interim::AskAiHook("Scripts::WatchArrivals", -1, 0); }

// The answer takes the question off the queue; nothing is recorded yet.
void EmitNetConsent(bool) {
  if (!consentQueue.empty()) consentQueue.erase(consentQueue.begin());
}

bool DrawFrame() { return interim::g_scriptsDraw; }
void EmitDraw() {}

}  // namespace Scripts

namespace Port {
bool HasPendingOverlayItems() { return interim::g_scriptPageOpen; }
bool HudPlaceCompass(float&, float&, float&) { return interim::AskAiHook("Port::HudPlaceCompass", -1, 1) != 0; }
}  // namespace Port

namespace Port {
bool HudShown(int element) { return element < 0 || element >= 32 || !(interim::g_scriptHiddenHud & (1u << element)); }
float HudScale(int) { return 1.0f; }
void HudReset() {}
Math::Vector2 HudOffset(int) { return {0, 0}; }
}  // namespace Port

// Until the script runtime is built there are no pages to run or draw.
namespace Scripts {
void Layer::OnUpdate(float) {}
void Layer::Render() {}
}  // namespace Scripts
