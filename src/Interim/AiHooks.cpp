// The observer of the creature AI's hook stand-ins.
#include "Interim/InterimCalls.h"

namespace interim {
std::function<float(const char*, int, float)> g_aiHook;
float AskAiHook(const char* hook, int creature, float neutral) {
  return g_aiHook ? g_aiHook(hook, creature, neutral) : neutral;
}
}  // namespace interim
