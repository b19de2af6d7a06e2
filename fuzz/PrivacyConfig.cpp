// The package's privacy configuration, user_privacy_config.json: its
// policies, their versions and documents, and the documents' text asked
// for through it.
#include <memory>
#include <string>

#include "Core/AppCore.h"
#include "Core/Privacy/UserPrivacyManager.h"
#include "Support/FuzzTarget.h"

// Serves the input as the configuration file, lets a new UserPrivacyManager read it, then asks for
// decisions and documents by fixed names. The names the seeds use match those asked for, so
// changed inputs still reach the document lookup.
VK_FUZZ_TARGET(PrivacyConfig, 0)

namespace {

constexpr const char* kDocument = "Terms of use: the text of the document.\n";

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  AppCore::GetInstance()->SetDataPath(vkfuzz::UserFolder());
  // The run ends by setting a decision, which may be saved; removing the file keeps an earlier
  // input's decision out of this one.
  vkfuzz::RemoveFile(UserPrivacyManager::SettingsPath());
  vkfuzz::ServeFiles({{"user_privacy_config.json", vkfuzz::View(data, size)}, {"terms_en.txt", kDocument}},
                     "user_privacy_config.json");
  auto privacy = std::make_unique<UserPrivacyManager>();
  vkfuzz::ReaderReturned();
  for (const char* policy : {"TermsOfUseAndPrivacy", "DataUsage", "UnderageStatus"}) {
    privacy->GetPolicyUserDecisionState(policy);
    std::string text;
    for (const char* document : {"terms", "privacy", "en"}) privacy->GetPolicyDocument(policy, document, text);
  }
  privacy->SetPolicyUserDecisionState("DataUsage", IUserPrivacyManager::Accepted);
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  vkfuzz::AddSampleFiles(seeds, "user_privacy_config.json");
  // Only terms_en.txt is served beside the configuration, so "en" names a document whose file
  // cannot be found.
  seeds.Add("documents", R"({"policies": [{"name": "TermsOfUseAndPrivacy", "version": "1.2",)"
                         R"( "documents": {"terms": "terms_en.txt", "en": "missing.txt"}}, {"name": "DataUsage"}]})");
}

}  // namespace
