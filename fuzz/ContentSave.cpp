// The content save file veldrakken.content.json (and its backup), read
// into the licence sets and the trophy repair of a profile that holds
// trophies of an added species, a game species and an uninstalled one,
// then written again.
#include "Game/BalanceManager.h"
#include "Game/ProfileManager.h"
#include "Port/Content/Content.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(ContentSave, 0)

namespace {

void Prepare() {
  if (!Content::GetRegistry().loaded) BalanceManager_Init();
  if (Content::FindSpecies("swift") == nullptr) {
    Content::DefineFromText(Content::kSpecies, R"({"id": "swift", "copy": "velociraptor", "price": 30})", "fuzz",
                            nullptr);
    Content::DefineFromText(Content::kWeapon, R"({"id": "long_rifle", "base": "rifle", "price": 10})", "fuzz",
                            nullptr);
  }
  ProfileManager* profile = ProfileManager::GetInstance();
  profile->ResetProfile();
  const int swift = Content::FindSpecies("swift")->type;
  const TrophyItem trophies[] = {{16, 0, 1, 40, 1.0f, 5.0f}, {swift, 4, 2, 70, 1.1f, 20.0f}, {37, 1, 0, 9, 0.9f, 2.0f}};
  for (int i = 0; i < 3; ++i) {
    profile->playerProfile.trophies[i] = trophies[i];
    profile->trophyProfile.items[i].ctype = trophies[i].ctype;
  }
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  Prepare();
  vkfuzz::WritePlayerFile(Content::SaveFilePath(), data, size);
  Content::Load();
  vkfuzz::ReaderReturned();
  Content::SaveText();
  Content::Save();
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  Prepare();
  Content::Load();
  Content::GetLicences().species = {"swift", "gone"};
  Content::GetLicences().maps = {"lake"};
  ProfileManager* profile = ProfileManager::GetInstance();
  Content::Registry& r = Content::GetRegistry();
  const std::int32_t slot = r.weaponSlots[4];
  r.weaponSlots[4] = Content::FindWeapon("long_rifle")->type;
  Content::NoteTrophyWeapon(profile->playerProfile.trophies[1]);
  r.weaponSlots[4] = slot;
  Content::Save();
  seeds.Add("written", vkfuzz::PlayerFileSeed(vkfuzz::ReadFile(Content::SaveFilePath())));
  // The trophy of the uninstalled species kept aside.
  Prepare();
  Content::Load();
  Content::Save();
  seeds.Add("orphans", vkfuzz::PlayerFileSeed(vkfuzz::ReadFile(Content::SaveFilePath())));
}

}  // namespace
