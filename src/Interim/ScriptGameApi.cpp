// Stand-in for the script libraries of the game, the player, the hunt, the
// content, the network and the shaders until they are built: no network
// event is ever queued.
#include "Interim/InterimCalls.h"
#include "Port/Scripts/Events.h"

namespace Scripts {

void EmitNetEvents() { interim::AskAiHook("Scripts::EmitNetEvents", -1, 0); }

}  // namespace Scripts
