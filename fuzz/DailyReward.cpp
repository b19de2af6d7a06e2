// The daily-reward file: the day of the last reward.
#include <ctime>

#include "Port/Bridge/BridgeServices.h"
#include "Support/FuzzTarget.h"

// Puts the input in place of the stored reward day and asks the bridge twice about the same
// moment. The first call meets the raw input, the second whatever the first left behind.
VK_FUZZ_TARGET(DailyReward, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (DailyRewardBridge::Get() == nullptr) DailyRewardBridge::Create();
  const std::string path = DailyRewardBridge::FilePath();
  vkfuzz::WriteFile(path, data, size);
  vkfuzz::WatchInput(path);
  // The start of a UTC day, the one the "today" seed names; zones west of UTC are still in the day
  // before.
  const std::time_t now = 1767225600;  // a fixed day
  const DailyRewardBridge& bridge = *DailyRewardBridge::Get();
  bridge.IsDailyRewardAvailableAt(now);
  vkfuzz::ReaderReturned();
  // A day key is 10 characters long; any other size must be the input's own.
  vkfuzz::Check(vkfuzz::ReadFile(path).size() == 10 || vkfuzz::ReadFile(path).size() == size,
                "the file holds a day key or what it held");
  vkfuzz::Check(!bridge.IsDailyRewardAvailableAt(now), "the reward is due once a day");
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("today", std::string_view("2026-01-01"));
  seeds.Add("yesterday", std::string_view("2025-12-31\n"));
  seeds.Add("long", std::string_view("2026-01-01 and a long tail that is cut off"));
}

}  // namespace
