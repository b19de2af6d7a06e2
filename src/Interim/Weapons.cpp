// Stand-ins for the weapons until they are built: firing and the call only
// count how often they were asked for (interim::FireWeaponCalls and
// interim::DecoyCalls).
#include "Game/CharactersManager.h"
#include "Interim/InterimCalls.h"

namespace {
int g_fireCalls = 0;
int g_decoyCalls = 0;
}  // namespace

namespace interim {
int FireWeaponCalls() { return g_fireCalls; }
int DecoyCalls() { return g_decoyCalls; }
}  // namespace interim

void CharactersManager::FireWeapon() { ++g_fireCalls; }
void CharactersManager::UseDecoy() { ++g_decoyCalls; }
