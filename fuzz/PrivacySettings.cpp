// The privacy decisions file user_privacy_settings.json (and its backup),
// read, asked and written back.
#include <memory>
#include <string>

#include "Core/AppCore.h"
#include "Core/Privacy/UserPrivacyManager.h"
#include "Port/App/GameTable.h"
#include "Support/FuzzTarget.h"

// Holds the configuration fixed and varies the decisions file. FuzzOne reads it with one manager,
// changes one decision, and compares what a second manager reads with the first one's answers.
// Prepare must run before any manager is made, both there and in FuzzSeeds, because it sets the
// data path and serves the configuration.
VK_FUZZ_TARGET(PrivacySettings, 0)

namespace {

constexpr const char* kConfig = R"({"policies": [
  {"name": "TermsOfUseAndPrivacy", "version": "1.2"},
  {"name": "DataUsage", "version": "1.0"},
  {"name": "UnderageStatus", "version": "1.0"}]})";
constexpr const char* kPolicies[] = {"TermsOfUseAndPrivacy", "DataUsage", "UnderageStatus", "Other"};

// The config is a game file: the data folder holds the game's tag files too.
void Prepare() {
  AppCore::GetInstance()->SetDataPath(vkfuzz::UserFolder());
  const std::string tag = Port::CurrentGameInfo().tagFileName;
  // The name up to its last dot: "x.tag" gives "x", and so "x_android.tag" below.
  const std::string base = tag.substr(0, tag.rfind('.'));
  vkfuzz::ServeFiles({{"user_privacy_config.json", kConfig},
                      {"common.tag", "tag"},
                      {tag, "tag"},
                      {base + "_android.tag", "tag"},
                      {"common_android.tag", "tag"}});
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  Prepare();
  vkfuzz::WritePlayerFile(UserPrivacyManager::SettingsPath(), data, size);
  auto privacy = std::make_unique<UserPrivacyManager>();
  // Indexed as kPolicies is: read[1] is DataUsage, and read[3] is "Other", which kConfig leaves
  // out.
  IUserPrivacyManager::UserDecision read[4];
  for (int i = 0; i < 4; ++i) read[i] = privacy->GetPolicyUserDecisionState(kPolicies[i]);
  vkfuzz::ReaderReturned();
  vkfuzz::Check(read[3] == IUserPrivacyManager::Undecided, "a policy the config does not list has no decision");
  // Changing one decision writes the file; what it holds reads back the same.
  const auto flipped = read[1] == IUserPrivacyManager::Accepted ? IUserPrivacyManager::Declined
                                                                : IUserPrivacyManager::Accepted;
  // The value always differs from the one read: Accepted becomes Declined, and both Declined and
  // Undecided become Accepted.
  privacy->SetPolicyUserDecisionState("DataUsage", flipped);
  // A new manager has to take its answers from the file, not from what the first one holds in
  // memory.
  auto again = std::make_unique<UserPrivacyManager>();
  vkfuzz::Check(again->GetPolicyUserDecisionState("DataUsage") == flipped, "a written decision reads back");
  vkfuzz::Check(again->GetPolicyUserDecisionState("TermsOfUseAndPrivacy") == read[0] &&
                    again->GetPolicyUserDecisionState("UnderageStatus") == read[2],
                "the other decisions survive a write");
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  Prepare();
  // Without an old file, the seed holds just the three decisions made below.
  vkfuzz::RemoveFile(UserPrivacyManager::SettingsPath());
  UserPrivacyManager privacy;
  privacy.SetPolicyUserDecisionState("TermsOfUseAndPrivacy", IUserPrivacyManager::Accepted);
  privacy.SetPolicyUserDecisionState("DataUsage", IUserPrivacyManager::Declined);
  privacy.SetPolicyUserDecisionState("UnderageStatus", IUserPrivacyManager::Declined);
  seeds.Add("written", vkfuzz::PlayerFileSeed(vkfuzz::ReadFile(UserPrivacyManager::SettingsPath())));
  // Entries of the wrong type, a fraction for version 1.2, which is the one kConfig lists, and
  // 4294967297, which would turn into 1 if cut to 32 bits.
  const std::string odd = R"({"policies": [7, {"states": {}}, {"name": "TermsOfUseAndPrivacy", "states": )"
                          R"({"1.1": 1, "1.2": 1.5, "x": "1", "y": 4294967297}}, {"name": "DataUsage"}, {"name": 3}]})";
  seeds.Add("odd", vkfuzz::PlayerFileSeed(vkfuzz::Bytes(odd.begin(), odd.end())));
}

}  // namespace
