// The profile's cloud progress: a JSON document from the cloud service
// judged against the local profile and taken over. The first byte tells
// whether the local profile is valid, the rest is the document.
#include "Core/JsonBox.h"
#include "Game/ProfileManager.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(Profile, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  ProfileManager* profile = ProfileManager::GetInstance();
  profile->ResetProfile();
  profile->profileValid = (data[0] & 1) != 0;
  JsonBox::Value progress;
  progress.loadFromString(std::string(vkfuzz::View(data + 1, size - 1)));
  vkfuzz::Reached();
  if (profile->trySetProgress(progress)) {
    profile->CountUnlockedItems();
    profile->getProgressJson();
  }
  profile->ResetProfile();
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  ProfileManager* profile = ProfileManager::GetInstance();
  profile->ResetProfile();
  profile->UnlockArea(1);
  profile->UnlockWeapon(2);
  profile->playerProfile.score = 99;
  std::string json = profile->getProgressJson();
  for (std::uint8_t valid : {0, 1}) {
    vkfuzz::Bytes input{valid};
    input.insert(input.end(), json.begin(), json.end());
    seeds.Add(valid ? "written-valid" : "written", input);
  }
  profile->ResetProfile();
}

}  // namespace
