/*
 * Joins two maps by policy name: the current version and documents of each policy from the config,
 * and the decisions recorded per version from the settings file. The constructor fills both, and a
 * lookup then asks whether the current version has a decision. A changed decision goes into the
 * map, then to disk, then to the delegates. Saving writes a temporary file that replaces the
 * settings file and leaves a backup, which loading can fall back on.
 */
#include "Core/Privacy/UserPrivacyManager.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "Core/FilesManager.h"
#include "Core/JsonText.h"
#include "Core/Log.h"
#include "Core/PlatformUtils.h"
#include "Port/System/Paths.h"

namespace {

constexpr const char* kConfigName = "user_privacy_config.json";

// The pointer reaches into the document, so it is good only while that document lives and is
// unchanged. The value passed in must be a JSON object, which the callers check first.
const rapidjson::Value* Member(const rapidjson::Value& object, const char* key) {
  auto it = object.FindMember(key);
  return it == object.MemberEnd() ? nullptr : &it->value;
}

// A missing key and a value of another type both give null, so callers need a single test.
const char* StringMember(const rapidjson::Value& object, const char* key) {
  const rapidjson::Value* value = Member(object, key);
  return value && value->IsString() ? value->GetString() : nullptr;
}


}  // namespace

UserPrivacyManager* UserPrivacyManager::GetInstance() {
  static UserPrivacyManager* instance = new UserPrivacyManager();  // lives as long as the program
  return instance;
}

UserPrivacyManager::UserPrivacyManager() {
  // Neither load reports failure to the constructor. With no policies loaded, lookups answer
  // Undecided and new decisions are refused as unrecognized.
  LoadMetaConfigFile();
  LoadSettingsFile();
}

std::string UserPrivacyManager::SettingsPath() {
  return PlatformUtils::GetInstance()->GetDocumentsPath() + "/user_privacy_settings.json";
}

// A decision belongs to one version, so raising the version in the config asks the player again.
// With Accepted stored for "1" and the config at "2" the answer is AcceptedEarlierVersion; with
// just Declined stored for "1" it is Undecided.
IUserPrivacyManager::UserDecision UserPrivacyManager::GetPolicyUserDecisionState(const char* policy) const {
  if (policy == nullptr || *policy == '\0') return Undecided;
  auto meta = policies_.find(policy);
  if (meta == policies_.end()) return Undecided;
  auto entry = decisions_.find(policy);
  if (entry == decisions_.end()) return Undecided;
  // A record for the current version settles the answer, even a stored Undecided: older
  // acceptances are then not looked at.
  auto current = entry->second.find(meta->second.version);
  if (current != entry->second.end()) return static_cast<UserDecision>(current->second);
  // Version texts are not compared for order; an acceptance of any version other than the current
  // one counts as earlier.
  for (const auto& [version, decision] : entry->second)
    if (decision == Accepted) return AcceptedEarlierVersion;
  return Undecided;
}

void UserPrivacyManager::SetPolicyUserDecisionState(const char* policy, UserDecision decision) {
  // AcceptedEarlierVersion is worked out by the lookup from older records, so it is refused as a
  // decision to store.
  if (policy == nullptr || *policy == '\0' || decision == AcceptedEarlierVersion) return;
  auto meta = policies_.find(policy);
  if (meta == policies_.end()) {
    LOG_E("Unrecognized policy name '%s'.", policy);
    return;
  }
  std::map<std::string, int>& entry = decisions_[policy];
  // emplace leaves an existing decision alone and reports whether it added one, so a single search
  // serves both first record and change. Setting the same decision again ends below with no write
  // and no callback; a first record counts as a change whatever its value.
  auto [it, added] = entry.emplace(meta->second.version, decision);
  if (!added) {
    if (it->second == decision) return;
    it->second = decision;
  }
  // The map already holds the new decision, so it applies for this run even if the file cannot be
  // written.
  SaveSettingsFile();
  // The list itself is walked here, so a delegate must not add or remove delegates from within its
  // callback: that could invalidate the loop's iterators.
  for (IUserPrivacyDelegate* delegate : delegates_) delegate->OnPolicyUserDecisionChanged(policy, decision);
}

// The caller's text is assigned only after the names are resolved and the file is open, so the
// early returns leave it as it was.
bool UserPrivacyManager::GetPolicyDocument(const char* policy, const char* document, std::string& text) const {
  if (policy == nullptr || *policy == '\0') return false;
  auto meta = policies_.find(policy);
  if (meta == policies_.end()) return false;
  if (document == nullptr) return false;
  auto resource = meta->second.documents.find(document);
  if (resource == meta->second.documents.end()) return false;
  FilesManager& files = FilesManager::GetInstance();
  FileHandler file;
  if (!files.OpenFile(file, resource->second.c_str())) return false;
  const std::int64_t size = files.GetFileSize(file);
  // A negative size is raised to 0; cast directly to size_t it would ask for an enormous buffer.
  // An empty file therefore gives an empty text and true.
  std::string bytes(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)), '\0');
  if (!bytes.empty()) files.ReadFile(file, bytes.data(), bytes.size());
  text = std::move(bytes);
  files.CloseFile(file);
  return true;
}

// Keeps the bare pointer and takes no ownership: a delegate has to be removed before it is
// destroyed. One added twice is called twice per change.
void UserPrivacyManager::AddDelegate(IUserPrivacyDelegate* delegate) { delegates_.push_back(delegate); }

void UserPrivacyManager::RemoveDelegate(IUserPrivacyDelegate* delegate) {
  delegates_.erase(std::remove(delegates_.begin(), delegates_.end(), delegate), delegates_.end());
}

void UserPrivacyManager::LoadMetaConfigFile() {
  FilesManager& files = FilesManager::GetInstance();
  FileHandler file;
  if (!files.OpenFile(file, kConfigName)) {
    LOG_E("Failed to open User Privacy config file '%s'.", kConfigName);
    return;
  }
  const std::int64_t size = files.GetFileSize(file);
  std::string text(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)), '\0');
  if (!text.empty()) files.ReadFile(file, text.data(), text.size());
  files.CloseFile(file);

  rapidjson::Document document;
  const JsonText::Outcome parsed = JsonText::Parse(document, text.data(), text.size());
  // Text that parses but is not an object at the top level is also refused; the log then shows 0
  // for both code and position.
  if (!parsed.ok || !document.IsObject()) {
    LOG_E("Failed to parse User Privacy config file '%s'. Error code: %d, position: %d.", kConfigName,
          parsed.ok ? 0 : parsed.errorCode, parsed.ok ? 0 : static_cast<int>(parsed.errorOffset));
    return;
  }
  const rapidjson::Value* list = Member(document, "policies");
  if (list == nullptr || !list->IsArray()) {
    LOG_W("Failed to parse 'policies' section in User Privacy config file '%s'.", kConfigName);
    return;
  }
  for (const rapidjson::Value& element : list->GetArray()) {
    if (!element.IsObject()) {
      LOG_W("Value in 'policies' section in User Privacy config file '%s' is not an object.", kConfigName);
      continue;
    }
    // An element that is no object is merely skipped, but a missing name or version ends the
    // loading. Policies read before that point stay in use.
    const char* name = StringMember(element, "name");
    const char* version = StringMember(element, "version");
    if (name == nullptr || version == nullptr) return;  // the rest of the file is not read
    // The first entry for a name fixes its version. If "terms" is listed with "1" and again with
    // "2", the version stays "1", while documents of the second entry are still added under names
    // not yet taken.
    PolicyMetaInfo& meta = policies_.try_emplace(name, PolicyMetaInfo{version, {}}).first->second;
    const rapidjson::Value* documents = Member(element, "documents");
    if (documents == nullptr || !documents->IsArray()) continue;
    for (const rapidjson::Value& entry : documents->GetArray()) {
      if (!entry.IsObject()) continue;
      const char* documentName = StringMember(entry, "name");
      const char* resource = StringMember(entry, "resource");
      // Leaves the whole load, not just this policy, which keeps the documents gathered so far.
      if (documentName == nullptr || resource == nullptr) return;
      meta.documents.try_emplace(documentName, resource);
    }
  }
}

void UserPrivacyManager::LoadSettingsFile() {
  const std::string path = SettingsPath();
  const std::string backup = path + ".bak";
  // A settings file that parses into an object; anything else is damaged,
  // and its backup is read instead.
  bool fromBackup = false;
  std::string damage;
  FILE* file = FilesManager::OpenWithFallback(path.c_str(), backup.c_str(), "rb", JsonText::IsSoundObject<>,
                                              &fromBackup, &damage);
  if (file == nullptr) {
    // A first start has no file yet: that is no failure.
    if (FilesManager::IsAbsent(path.c_str()) && FilesManager::IsAbsent(backup.c_str()))
      LOG_I("No User Privacy settings file '%s' yet: no decision is recorded.", Port::NativePath(path).c_str());
    else
      LOG_E("Failed to open User Privacy settings file '%s' for reading (or its backup .bak file).",
            Port::NativePath(path).c_str());
    return;
  }
  // When the opener gives no damage text, the backup is used without a warning.
  if (fromBackup && !damage.empty())
    LOG_W("User Privacy settings file '%s' is damaged (%s), reading its backup .bak file.",
          Port::NativePath(path).c_str(), damage.c_str());

  // The read result is kept and judged after parsing, so that one branch below reports an
  // unreadable file, bad JSON and a wrong top level alike, naming the first of these that applies.
  std::string text;
  const bool readOk = JsonText::ReadAll(file, text);
  std::fclose(file);
  rapidjson::Document document;
  const JsonText::Outcome parsed = JsonText::Parse(document, text.data(), text.size());
  if (parsed.tooDeep)
    LOG_E("User Privacy settings file '%s': %s", Port::NativePath(path).c_str(), JsonText::kTooDeepLine);
  if (!readOk || !parsed.ok || !document.IsObject()) {
    const std::string why = !readOk ? "it cannot be read" : !parsed.ok ? JsonText::Reason(parsed) : "no JSON object";
    LOG_E("Failed to parse User Privacy settings file '%s': %s. Error code: %d, position: %d.",
          Port::NativePath(path).c_str(), why.c_str(), parsed.ok ? 0 : parsed.errorCode,
          parsed.ok ? 0 : static_cast<int>(parsed.errorOffset));
    return;
  }
  const rapidjson::Value* list = Member(document, "policies");
  if (list == nullptr || !list->IsArray()) return;
  for (const rapidjson::Value& element : list->GetArray()) {
    if (!element.IsObject()) continue;
    const rapidjson::Value* name = Member(element, "name");
    if (name == nullptr) continue;
    if (!name->IsString()) return;  // the rest of the file is not read
    // Creates the entry even if no states follow, and also for policies the config does not list.
    // Passing the length keeps a zero character inside a JSON string from cutting the name short.
    std::map<std::string, int>& entry = decisions_[std::string(name->GetString(), name->GetStringLength())];
    const rapidjson::Value* states = Member(element, "states");
    if (states == nullptr || !states->IsObject()) continue;
    for (const auto& state : states->GetObject()) {
      // Numbers with a fraction or outside the 32-bit signed range are skipped, as are other
      // types.
      if (!state.value.IsInt()) continue;
      // If a version appears twice, its first decision stays.
      entry.try_emplace(std::string(state.name.GetString(), state.name.GetStringLength()), state.value.GetInt());
    }
  }
}

// Writes the whole file anew, in the shape {"policies":[{"name":"terms","states":{"1":1}}]} for an
// accepted version "1". The current settings file is not touched until the temporary one is
// complete.
void UserPrivacyManager::SaveSettingsFile() {
  const std::string path = SettingsPath();
  const std::string temporary = path + ".tmp";
  const std::string backup = path + ".bak";
  // A folder in the file's or the backup's place has been reported once:
  // nothing is written.
  if (!FilesManager::CanReplace(path.c_str(), backup.c_str())) return;
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    const std::string reason = std::generic_category().message(errno);
    LOG_E("Failed to open User Privacy settings temporary file '%s' for writing. (%s)",
          Port::NativePath(temporary).c_str(), reason.c_str());
    return;
  }
  rapidjson::StringBuffer text;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(text);
  // Writer calls answer false on failure; the flag carries that through the && chains, so the rest
  // is skipped and an incomplete text is not output.
  bool written = writer.StartObject() && writer.Key("policies") && writer.StartArray();
  // The config's policies drive the loop, so decisions on a policy that the config no longer lists
  // drop out of the file at the next save.
  for (const auto& [name, meta] : policies_) {
    if (!written) break;
    written = writer.StartObject() && writer.Key("name") &&
              writer.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
    auto entry = decisions_.find(name);
    // A policy without recorded decisions is written with its name alone, which the loader
    // accepts.
    if (written && entry != decisions_.end()) {
      written = writer.Key("states") && writer.StartObject();
      for (const auto& [version, decision] : entry->second) {
        if (!written) break;
        written = writer.Key(version.c_str(), static_cast<rapidjson::SizeType>(version.size())) && writer.Int(decision);
      }
      written = written && writer.EndObject();
    }
    written = written && writer.EndObject();
  }
  written = written && writer.EndArray() && writer.EndObject();
  std::error_code error;
  if (written) {
    written = FilesManager::WriteAndClose(file, text.GetString(), text.GetSize(), error);
    if (!written)
      LOG_E("Failed to output User Privacy settings file '%s' for writing. (%s)", Port::NativePath(temporary).c_str(),
            error.message().c_str());
  } else {
    // WriteAndClose was not reached on this path, so the file is closed here, before it is removed
    // below.
    std::fclose(file);
  }
  if (!written) {
    std::remove(temporary.c_str());
    return;
  }
  // The temporary file has been written and closed by now, so a failure up to this point leaves
  // the earlier settings in place.
  if (FilesManager::ReplaceWithBackup(temporary.c_str(), path.c_str(), backup.c_str(), &error))
    LOG_I("User Privacy settings stored to file: '%s' (with a backup).", Port::NativePath(path).c_str());
  else
    LOG_E("Failed to save User Privacy settings file '%s' with a backup. (%s)", Port::NativePath(path).c_str(),
          error.message().c_str());
}
