// Stand-in for the script libraries of the world, the creatures and the AI
// until they are built: a queued creature action asks the observer of the
// AI hooks whether its creature is still there and whether it can be
// killed.
#include "Interim/InterimCalls.h"
#include "Port/Scripts/Events.h"

namespace Scripts {

bool IsCreatureValid(CreatureRef creature) {
  return interim::AskAiHook("Scripts::IsCreatureValid", creature.index, 0) != 0;
}
bool KillCreature(int creature) { return interim::AskAiHook("Scripts::KillCreature", creature, 0) != 0; }

}  // namespace Scripts
