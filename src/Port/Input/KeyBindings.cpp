/*
 * Keeps a table of two binding ids for each game action and answers which key or button text
 * belongs to a binding and whether an action is held. The first query or change fills the table
 * through LoadBindings, which starts from the defaults and lays the file's entries over them.
 * Changes go into the table and then straight to disk through SaveBindings. Ids and file text are
 * converted by GetBindingText and ParseBindingText, which must stay each other's reverse for saved
 * bindings to survive a restart. The table and its loaded flag are plain globals without a lock.
 */
#include "Port/Input/KeyBindings.h"

#include <SDL3/SDL.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "Core/FilesManager.h"
#include "Core/JsonText.h"
#include "Port/System/Paths.h"

namespace Port {
namespace {

// The name doubles as the action's key in the JSON file, so renaming one makes LoadBindings miss
// the player's saved entry and keep the default.
struct ActionRow {
  const char* name;
  const char* description;
  int defaults[2];
  bool trophyRoom;
};

// Rows are indexed by the Action values, so their order must follow that enum. Ids above 1000 are
// mouse buttons: 1001 for "fire" is 1000 + 1, the left button, and a 0 leaves the slot unbound.
constexpr ActionRow kActions[kActionCount] = {
    {"forward", "Move forward", {26, 82}, false},
    {"back", "Move back", {22, 81}, false},
    {"left", "Move left", {4, 80}, false},
    {"right", "Move right", {7, 79}, false},
    {"run", "Run (hold)", {225, 229}, false},
    {"jump", "Jump", {44, 0}, false},
    {"fire", "Fire / take the picture", {1001, 0}, false},
    {"zoom", "Binoculars (hold)", {1003, 0}, false},
    {"binoculars", "Binoculars (on / off)", {5, 0}, false},
    {"weapon", "Weapon (take out / put away)", {21, 0}, false},
    {"slot1", "Weapon slot 1", {30, 0}, false},
    {"slot2", "Weapon slot 2", {31, 0}, false},
    {"slot3", "Weapon slot 3", {32, 0}, false},
    {"slot4", "Weapon slot 4", {33, 0}, false},
    {"slot5", "Weapon slot 5", {34, 0}, false},
    {"slot6", "Weapon slot 6", {35, 0}, false},
    {"slot7", "Weapon slot 7", {36, 0}, false},
    {"slot8", "Weapon slot 8", {37, 0}, false},
    {"slot9", "Weapon slot 9", {38, 0}, false},
    {"map", "Map", {16, 43}, false},
    {"call", "Call (hold: choose the species)", {6, 0}, false},
    {"resupply", "Resupply", {20, 0}, false},
    {"cameraroll", "Trophy room: photos", {10, 0}, true},
    {"trophylock", "Trophy room: lock trophy", {15, 0}, true},
    {"trophydelete", "Trophy room: delete trophy", {76, 42}, true},
};

// In the order of SDL's button numbers 1 to 5. These texts are written to the file and compared on
// reading, so changing one unbinds it in files already saved.
constexpr const char* kMouseNames[5] = {"Mouse Left", "Mouse Middle", "Mouse Right", "Mouse 4", "Mouse 5"};

int g_bindings[kActionCount][2] = {};
bool g_loaded = false;

bool ValidAction(int action) { return action >= 0 && action < kActionCount; }
bool ValidSlot(int slot) { return slot == 0 || slot == 1; }

void CopyDefaults() {
  for (int a = 0; a < kActionCount; ++a) {
    g_bindings[a][0] = kActions[a].defaults[0];
    g_bindings[a][1] = kActions[a].defaults[1];
  }
}

// LoadBindings raises the flag before it opens anything, so a missing or damaged file is tried
// once and not again on every query.
void EnsureLoaded() {
  if (!g_loaded) LoadBindings();
}

// Shared by the soundness check and the real parse, so that both accept the same files. Comments
// in a file are allowed but are lost at the next save.
constexpr unsigned kParseFlags = rapidjson::kParseCommentsFlag;

// The file reads completely and holds a JSON object.
bool IsSoundBindingsFile(FILE* file, std::string& why) { return JsonText::IsSoundObject<kParseFlags>(file, why); }

// The state byte of one binding id, 0 for ids that never hold.
std::uint8_t StateOf(const std::uint8_t* keys, const std::uint8_t* buttons, int id) {
  // A null array counts as nothing held, so a caller may pass only keys or only buttons.
  if (id >= 1 && id <= kMaxScancode) return keys ? keys[id] : 0;
  if (id >= kBindingMouseBase + 1 && id <= kBindingMouseBase + 5) return buttons ? buttons[id - kBindingMouseBase] : 0;
  return 0;
}

}  // namespace

const char* GetActionName(int action) { return kActions[action].name; }
const char* GetActionDescription(int action) { return kActions[action].description; }
bool IsTrophyRoomAction(int action) { return kActions[action].trophyRoom; }

int GetDefaultBinding(int action, int slot) {
  if (!ValidAction(action) || !ValidSlot(slot)) return 0;
  return kActions[action].defaults[slot];
}

int GetBinding(int action, int slot) {
  EnsureLoaded();
  if (!ValidAction(action) || !ValidSlot(slot)) return 0;
  return g_bindings[action][slot];
}

void SetBinding(int action, int slot, int id) {
  // Loading has to come first: otherwise the save below would write an empty table over the
  // player's other bindings.
  EnsureLoaded();
  if (!ValidAction(action) || !ValidSlot(slot)) return;
  g_bindings[action][slot] = id;
  SaveBindings();
}

void ResetBindings() {
  // Marks the table as loaded without reading the file; if the save fails, a later query then
  // still sees the defaults and not the old file.
  g_loaded = true;
  CopyDefaults();
  SaveBindings();
}

bool IsBoundTo(int action, int id) {
  // Unbound slots hold 0, so without this test an id of 0 would match every action with a free
  // slot.
  if (id <= 0 || !ValidAction(action)) return false;
  EnsureLoaded();
  return g_bindings[action][0] == id || g_bindings[action][1] == id;
}

std::uint8_t IsActionHeld(const std::uint8_t* keys, const std::uint8_t* buttons, int action) {
  if (!ValidAction(action)) return 0;
  for (int slot = 0; slot < 2; ++slot) {
    if (std::uint8_t state = StateOf(keys, buttons, GetBinding(action, slot))) return state;
  }
  return 0;
}

std::string GetBindingText(int id) {
  // For example 1003 - 1000 - 1 = 2, which picks "Mouse Right".
  if (id >= kBindingMouseBase + 1 && id <= kBindingMouseBase + 5) return kMouseNames[id - kBindingMouseBase - 1];
  if (id >= 1 && id <= kMaxScancode) {
    // A name SDL gives to two scancodes (both Return keys are "Return")
    // would read back as the other one: such keys keep their number.
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(id));
    if (name && *name && static_cast<int>(SDL_GetScancodeFromName(name)) == id) return name;
    return "Key " + std::to_string(id);
  }
  return "";
}

int ParseBindingText(const std::string& text) {
  for (int i = 0; i < 5; ++i) {
    if (text == kMouseNames[i]) return kBindingMouseBase + 1 + i;
  }
  // Reads back the numbered form, so "Key 200" gives 200. Text without digits after the prefix
  // gives 0, which is unbound.
  if (text.compare(0, 4, "Key ") == 0) return std::atoi(text.c_str() + 4);
  if (text.empty()) return 0;
  // SDL answers an unknown name with SDL_SCANCODE_UNKNOWN, which is 0 and so the same as unbound.
  return static_cast<int>(SDL_GetScancodeFromName(text.c_str()));
}

std::string GetBindingTextUpper(int action) {
  std::string text = GetBindingText(GetBinding(action, 0));
  if (text.empty()) return "-";
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes of non-ASCII key names can be.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string GetKeyBindingsPath() { return GetUserDataPath() + "/keybindings.json"; }

void LoadBindings() {
  g_loaded = true;
  // Every early return below leaves these defaults in force, as does an action the file does not
  // mention.
  CopyDefaults();
  const std::string path = GetKeyBindingsPath();
  const std::string backup = path + ".bak";
  // A damaged file gives way to a sound backup, which the next save keeps.
  bool fromBackup = false;
  std::string damage;
  FILE* file = FilesManager::OpenWithFallback(path.c_str(), backup.c_str(), "rb", IsSoundBindingsFile, &fromBackup,
                                              &damage);
  if (!file) return;
  const std::string& source = fromBackup ? backup : path;
  if (fromBackup && !damage.empty()) {
    std::fprintf(stderr, "keys: %s is damaged (%s), reading its backup %s\n", Port::NativePath(path).c_str(),
                 damage.c_str(), Port::NativePath(backup).c_str());
  }
  std::string text;
  bool readOk = JsonText::ReadAll(file, text);
  std::fclose(file);

  rapidjson::Document doc;
  const JsonText::Outcome parsed = JsonText::Parse<kParseFlags>(doc, text.data(), text.size());
  if (parsed.tooDeep) std::fprintf(stderr, "keys: %s: %s\n", source.c_str(), JsonText::kTooDeepLine);
  // The document is parsed again from the bytes actually read, and a short read is refused even if
  // its text happens to parse.
  if (!readOk || !parsed.ok || !doc.IsObject()) {
    std::fprintf(stderr, "keys: %s is not valid JSON, the default bindings are used\n", source.c_str());
    return;
  }
  for (int a = 0; a < kActionCount; ++a) {
    auto member = doc.FindMember(kActions[a].name);
    // A missing or wrongly typed entry keeps the action's defaults.
    if (member == doc.MemberEnd() || !member->value.IsArray()) continue;
    const auto& array = member->value;
    // An entry that is an array replaces both slots. With "jump": ["F"] the first slot becomes F
    // and the second 0, so a short array unbinds what it leaves out.
    for (rapidjson::SizeType slot = 0; slot < 2; ++slot) {
      int id = 0;
      if (array.Size() > slot && array[slot].IsString()) {
        id = ParseBindingText(std::string(array[slot].GetString(), array[slot].GetStringLength()));
      }
      g_bindings[a][slot] = id;
    }
  }
}

void SaveBindings() {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  writer.SetIndent(' ', 2);
  writer.StartObject();
  for (int a = 0; a < kActionCount; ++a) {
    writer.Key(kActions[a].name);
    writer.StartArray();
    for (int slot = 0; slot < 2; ++slot) {
      std::string text = GetBindingText(g_bindings[a][slot]);
      writer.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    }
    writer.EndArray();
  }
  writer.EndObject();

  // The whole text goes to a temporary file first, so that a failed write
  // never leaves the player without a bindings file; the previous file
  // stays as the backup.
  const std::string path = GetKeyBindingsPath();
  const std::string temporary = path + ".tmp";
  const std::string backup = path + ".bak";
  // A folder in the file's or the backup's place has been reported once.
  if (!FilesManager::CanReplace(path.c_str(), backup.c_str())) return;
  // Binary mode keeps the line ends as plain '\n' on every platform.
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    // errno is turned into text before any other library call can overwrite it.
    const std::string reason = std::generic_category().message(errno);
    std::fprintf(stderr, "keys: cannot write %s: %s\n", temporary.c_str(), reason.c_str());
    return;
  }
  std::string text(buffer.GetString(), buffer.GetSize());
  text += '\n';
  std::error_code error;
  // The bindings file is replaced only after the temporary one was written in full; a failure of
  // either step removes the temporary file and leaves the table in memory as it is.
  if (!FilesManager::WriteAndClose(file, text.data(), text.size(), error)) {
    std::fprintf(stderr, "keys: cannot write %s: %s\n", temporary.c_str(), error.message().c_str());
    std::remove(temporary.c_str());
  } else if (!FilesManager::ReplaceWithBackup(temporary.c_str(), path.c_str(), backup.c_str(), &error)) {
    std::fprintf(stderr, "keys: cannot save %s: %s\n", Port::NativePath(path).c_str(), error.message().c_str());
    std::remove(temporary.c_str());
  }
}

}  // namespace Port
