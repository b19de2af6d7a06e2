// The mods' network consent: net.request, the answers to its questions,
// the consent file and the Network tab of the mod menu.
#include "Port/Scripts/Runtime/NetConsent.h"

#include <imgui.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Core/JsonText.h"
#include "Port/Mods/Mods.h"
#include "Port/Net/Net.h"
#include "Port/Package/DataInstall.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Runtime/Json.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/System.h"

namespace Scripts {

// Keeps each mod's answer in netConsent and turns it into the network layer's permission. A
// script's net.request reads the record through AskNetConsent or queues one question;
// EmitNetConsent and the tab's checkboxes pass the player's answer to SetNetConsent, which stores
// it, saves the file, derives the permission and raises the event in that order. The file is
// loaded lazily by whichever entry point comes first, because a save before the load would wipe
// the answers on disk. The records and the name are shared state of the namespace, used without a
// lock.
std::map<std::string, bool> netConsent;
std::string playerName = "Hunter";
bool netConsentLoaded = false;

namespace {

constexpr const char* kDefaultName = "Hunter";
constexpr const char* kFileName = "netconsent.json";
constexpr const char* kAsideSuffix = ".damaged";
// The most of a request's text that the question keeps (bytes).
constexpr std::size_t kMaxRequestText = 1024;
// The name field's buffer, with its terminating zero.
constexpr std::size_t kNameBytes = 64;

// A file that could not be moved aside: saving would replace it.
bool g_fileHeld = false;

// The text cut to at most `limit` bytes, not inside a UTF-8 sequence.
std::string CutText(const char* text, std::size_t size, std::size_t limit) {
  if (size <= limit) return std::string(text, size);
  // text[end] is the first byte dropped, and it can be read because size is above limit here.
  // While it is a continuation byte the cut moves back: with limit 1024 and a three-byte character
  // at 1022 to 1024, end goes down to 1022 and the whole character is left out.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text, end);
}

void KeepAside(const std::string& path, const char* why) {
  std::error_code error;
  if (Port::System::MoveReplacing(path, path + kAsideSuffix, error)) {
    Log(-1,
        std::string(kFileName) + " " + why + ": kept as " + kFileName + kAsideSuffix +
            "; the mods that use the network ask again",
        true);
    return;
  }
  // From here SaveNetConsent returns false at once; answers still count in memory until
  // ForgetNetConsent clears the flag.
  g_fileHeld = true;
  Log(-1,
      std::string(kFileName) + " " + why + " and cannot be moved aside (" + error.message() +
          "): it is left as it is, and no answer is saved in this run",
      true);
}

// Whether the mod may use the network; asks when it has no record.
bool AskNetConsent(int mod, const char* text, std::size_t size) {
  if (!netConsentLoaded) LoadNetConsent();
  // The mod is an index into mods; one outside it is refused without queueing a question.
  if (mod < 0 || mod >= static_cast<int>(mods.size())) return false;
  const auto record = netConsent.find(mods[mod].id);
  // A stored false is an answer too: a refused mod gets false here and is not asked about again.
  if (record != netConsent.end()) return record->second;
  // One question per mod: a script that calls net.request every frame while its question waits
  // adds nothing, and the text of its first call stays.
  for (const ConsentRequest& queued : consentQueue) {
    if (queued.mod == mod) return false;
  }
  consentQueue.push_back({mod, CutText(text, size, kMaxRequestText)});
  return false;
}

// net.request([text]) -> whether the mod may use the network now.
int NetRequest(lua_State* L) {
  const int mod = UpvalueMod(L);
  std::size_t size = 0;
  // A wrong argument type raises a Lua error here, before AskNetConsent builds strings that a
  // longjmp would skip over. A missing or nil text becomes an empty one.
  const char* text = luaL_optlstring(L, 1, "", &size);
  const bool allowed = AskNetConsent(mod, text, size);
  lua_pushboolean(L, allowed);
  return 1;
}

void DrawSession() {
  if (!Net::IsActive()) {
    ImGui::TextDisabled("No multiplayer session. Mods host or join one.");
    return;
  }
  const bool host = Net::IsHost(), connected = Net::IsConnected();
  ImGui::Text("%s %s, port %d", host ? "Hosting" : connected ? "Joined" : "Joining", connected ? "" : "...",
              static_cast<int>(Net::Port()));
  for (const Net::PeerInfo& player : Net::Peers()) {
    ImGui::BulletText("%d  %s%s%s   %.0f ms", player.id, player.name.c_str(), player.host ? "  (host)" : "",
                      player.self ? "  (you)" : "", static_cast<double>(player.ping));
  }
  const Net::TrafficStats stats = Net::Stats();
  ImGui::TextDisabled("sending %.1f KB/s, receiving %.1f KB/s, %llu resends", stats.sendRate / 1024.0,
                      stats.receiveRate / 1024.0, static_cast<unsigned long long>(stats.resends));
  // The button comes last, so nothing in this function reads the session after Leave.
  if (ImGui::Button(host ? "End the session" : "Leave")) Net::Leave();
}

}  // namespace

std::string NetConsentPath() { return ModDataFolder() + "/" + kFileName; }

void LoadNetConsent() {
  // Set before the read, so a missing or damaged file also counts as loaded and is not tried and
  // logged again on each call.
  netConsentLoaded = true;
  const std::string path = NetConsentPath();
  std::string text;
  if (!ReadFile(path, text)) {
    std::error_code error;
    // A missing file is the normal first run and leaves the defaults quietly. symlink_status looks
    // at the entry itself, so a link whose target is gone still counts as present and is moved
    // aside.
    if (std::filesystem::exists(std::filesystem::symlink_status(Port::Utf8Path(path), error))) {
      KeepAside(path, "cannot be read");
    }
    return;
  }
  rapidjson::Document document;
  // Comments and trailing commas are accepted for files edited by hand; the next save writes plain
  // JSON without them.
  const JsonText::Outcome outcome =
      JsonText::Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(document, text.data(),
                                                                                          text.size());
  if (!outcome.ok || !document.IsObject()) {
    KeepAside(path, outcome.ok ? "holds no JSON object" : "is not JSON");
    return;
  }
  const rapidjson::Value& root = document;
  const rapidjson::Value* records = nullptr;
  // When a key is repeated, the last "mods" and the last "name" that is a string win.
  for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
    const std::string key(it->name.GetString(), it->name.GetStringLength());
    if (key == "name" && it->value.IsString()) {
      playerName.assign(it->value.GetString(), it->value.GetStringLength());
    } else if (key == "mods") {
      records = &it->value;
    }
  }
  // The file is still taken as good: the name read above stays and the mods simply have no
  // records.
  if (!records || !records->IsObject()) return;
  for (auto it = records->MemberBegin(); it != records->MemberEnd(); ++it) {
    // A value that is not true or false leaves the mod without a record, so its next net.request
    // asks.
    if (!it->value.IsBool()) continue;
    netConsent[std::string(it->name.GetString(), it->name.GetStringLength())] = it->value.GetBool();
  }
}

bool SaveNetConsent() {
  if (g_fileHeld) return false;
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  writer.SetIndent(' ', 2);
  writer.StartObject();
  writer.Key("name");
  writer.String(playerName.data(), static_cast<rapidjson::SizeType>(playerName.size()));
  writer.Key("mods");
  writer.StartObject();
  for (const auto& [id, allowed] : netConsent) {
    writer.Key(id.data(), static_cast<rapidjson::SizeType>(id.size()));
    writer.Bool(allowed);
  }
  writer.EndObject();
  writer.EndObject();
  std::string text(buffer.GetString(), buffer.GetSize());
  text += '\n';
  return WriteFileSafely(NetConsentPath(), text);
}

void ApplyNetConsent() {
  if (!netConsentLoaded) LoadNetConsent();
  UpdateNetworkAllowed();
}

void UpdateNetworkAllowed() {
  bool allowed = false;
  // The walk goes over the listed mods, not the records, so a permission kept for a mod outside
  // the list opens nothing. One allowed mod is enough, whatever the others were answered.
  for (const ModStatus& mod : NetworkModList()) {
    const auto record = netConsent.find(mod.id);
    if (record != netConsent.end() && record->second) allowed = true;
  }
  if (allowed != Net::IsAllowed()) Net::SetAllowed(allowed);
}

void RaiseNetConsent(const std::string& mod, bool allowed) {
  if (!HasHandlers("net_consent")) return;
  lua_State* L = state;
  // Room for the event table and the field values, which are pushed one at a time; each
  // lua_setfield pops its value, so the table is back on top for the next field.
  if (!lua_checkstack(L, 4)) return;
  NewEvent(L, "net_consent");
  lua_pushlstring(L, mod.data(), mod.size());
  lua_setfield(L, -2, "mod");
  lua_pushboolean(L, allowed);
  lua_setfield(L, -2, "allowed");
  Dispatch(L, "net_consent");
  lua_pop(L, 1);
}

void SetNetConsent(const std::string& mod, bool allowed) {
  // Never a save over answers that were not read yet.
  if (!netConsentLoaded) LoadNetConsent();
  netConsent[mod] = allowed;
  SaveNetConsent();
  UpdateNetworkAllowed();
  // Last, so that a handler finds the record and the permission already updated.
  RaiseNetConsent(mod, allowed);
}

void EmitNetConsent(bool allowed) {
  // A question of a mod that is gone has nobody to answer for.
  while (!consentQueue.empty() &&
         (consentQueue.front().mod < 0 || consentQueue.front().mod >= static_cast<int>(mods.size()))) {
    consentQueue.erase(consentQueue.begin());
  }
  if (consentQueue.empty()) return;
  // The id is copied and the question removed before the answer is applied: a "net_consent"
  // handler may call net.request, which changes the queue.
  const std::string id = mods[consentQueue.front().mod].id;
  consentQueue.erase(consentQueue.begin());
  SetNetConsent(id, allowed);
}

bool NetworkWanted() {
  if (!netConsentLoaded) LoadNetConsent();
  // A recorded refusal counts as well as a permission.
  return !netConsent.empty() || Net::IsActive();
}

void AddModNetFunctions(lua_State* L, int env, int mod) {
  // RegisterNet has pushed the table by the time env is used, so env must be an absolute stack
  // index.
  RegisterNet(L, mod, NetRequest);
  lua_setfield(L, env, "net");
}

// Resets the memory only: the file on disk, the question queue and the network layer's permission
// are not touched.
void ForgetNetConsent() {
  netConsent.clear();
  playerName = kDefaultName;
  netConsentLoaded = false;
  g_fileHeld = false;
}

void DrawNetworkTab() {
  if (!netConsentLoaded) LoadNetConsent();
  DrawSession();

  ImGui::Separator();
  char name[kNameBytes];
  // Leaves a byte for the zero: an 80-byte name from the file shows its first 63 bytes, and the
  // stored name stays whole until the field is edited.
  const std::size_t length = playerName.size() < kNameBytes - 1 ? playerName.size() : kNameBytes - 1;
  std::memcpy(name, playerName.data(), length);
  name[length] = '\0';
  const bool edited = ImGui::InputText("Your name", name, sizeof name);
  Port::NoteModMenuItem("Your name");
  // An emptied field is not taken, so the last name stays. The comparison avoids a second save
  // when the field is left after an edit already stored.
  if ((edited || ImGui::IsItemDeactivatedAfterEdit()) && name[0] != '\0' && playerName != name) {
    playerName = name;
    SaveNetConsent();
  }

  ImGui::SeparatorText("Mods allowed to use the network");
  if (netConsent.empty()) ImGui::TextDisabled("No mod has asked yet.");
  // A "net_consent" handler runs inside the loop: the records drawn are a copy.
  const std::map<std::string, bool> records = netConsent;
  for (const auto& [id, allowed] : records) {
    bool on = allowed;
    ImGui::PushID(id.data(), id.data() + id.size());
    const bool changed = ImGui::Checkbox(id.c_str(), &on);
    Port::NoteModMenuItem("allow " + id);
    ImGui::PopID();
    // After PopID, so that the ID stack is balanced again before SetNetConsent runs script
    // handlers.
    if (changed) SetNetConsent(id, on);
  }
}

}  // namespace Scripts
