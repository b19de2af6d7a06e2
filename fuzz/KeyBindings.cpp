// The key bindings file keybindings.json (and its backup).
#include "Port/Input/KeyBindings.h"
#include "Support/FuzzTarget.h"

// Loads the input as the bindings file, asks for the text of each action's binding and saves the
// result again.
VK_FUZZ_TARGET(KeyBindings, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  vkfuzz::WritePlayerFile(Port::GetKeyBindingsPath(), data, size);
  Port::LoadBindings();
  vkfuzz::ReaderReturned();
  for (int action = 0; action < Port::kActionCount; ++action) {
    Port::GetBindingText(Port::GetBinding(action, 0));
    Port::GetBindingTextUpper(action);
  }
  Port::SaveBindings();
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  // Starting from the defaults keeps bindings loaded earlier out of the seed, which is then the
  // file SaveBindings itself writes.
  Port::ResetBindings();
  Port::SetBinding(Port::kActionFire, 1, Port::kBindingMouseBase + 3);
  Port::SetBinding(Port::kActionMap, 0, 999);
  Port::SaveBindings();
  seeds.Add("written", vkfuzz::PlayerFileSeed(vkfuzz::ReadFile(Port::GetKeyBindingsPath())));
}

}  // namespace
