// The balance values of a text file: name and value pairs over the game's
// default table.
#include "Game/BalanceManager.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(Balance, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  vkfuzz::ServeFiles({{"fuzz_balance.txt", vkfuzz::View(data, size)}});
  BalanceManager_LoadDefaults();
  BalanceManager_LoadFile("fuzz_balance.txt");
  BalanceManager_GetValue("FUZZ_MISSING_NAME");
  BalanceManager_SetDefaults();
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  vkfuzz::AddSampleFiles(seeds, "balance.txt");
  seeds.Add("pairs", "A = 1\nB 2\r\nC=-3.5e2\tD nan\nE\n");
}

}  // namespace
