#pragma once
// The content rules of the mods: definitions, balance values, prices and
// licences of added content.

namespace Content {

// Reads the content rules of the enabled mods the first time; later calls
// do nothing. Their balance values reach the game through BalanceManager_SetValue.
void EnsureLoaded();

}  // namespace Content
