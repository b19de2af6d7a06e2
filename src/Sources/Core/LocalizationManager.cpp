/*
 * Loads the current game's CSV text table and answers texts by key in the chosen language.
 * SetLanguage reduces a device code to a supported one, reloads the table through
 * LoadLocalizations and then stores the language's column for later calls to get. The parsed table
 * lives behind the CSV functions, not in this object. A script text wins over the table, and a key
 * without a row or cell is answered with itself.
 */
#include "Core/LocalizationManager.h"

#include <cstring>
#include <new>
#include <vector>

#include "Core/CSV.h"
#include "Core/FilesManager.h"
#include "Core/Log.h"
#include "Port/App/GameTable.h"
#include "Port/System/PortStrings.h"
#include "Port/Scripts/ScriptHooks.h"

namespace {
// The text tables of each game, joined in this order into one table.
struct TextFiles {
  const char* names[2];
  int count;
};
const TextFiles kTextFiles[Port::kGameCount] = {
    {{"strings.csv", nullptr}, 1},
    {{"strings_rf.csv", "strings.csv"}, 2},
};

// One table of one file: read whole into a buffer of its size.
void LoadSingle(const char* name) {
  FilesManager& files = FilesManager::GetInstance();
  FileHandler file;
  if (!files.OpenFile(file, name)) {
    LOG_E("LocalizationManager: file '%s' not found!", name);
    return;
  }
  std::int64_t size = files.GetFileSize(file);
  // The spare byte keeps the allocation non-empty for a file of 0 bytes and, being zeroed, leaves
  // a zero after the text. A negative size takes the null path below.
  std::uint8_t* buffer = size >= 0 ? new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size) + 1]() : nullptr;
  if (buffer == nullptr) {
    LOG_E("LocalizationManager: not enough memory to load file '%s'!", name);
    files.CloseFile(file);
    return;
  }
  files.ReadFile(file, buffer, static_cast<std::size_t>(size));
  CSV_InitWithData(buffer, static_cast<std::size_t>(size));
  delete[] buffer;
  files.CloseFile(file);
}

// Two files joined into one table. A line feed goes between them when the
// first does not end with one, so its last row and the second's first row
// stay two rows.
void LoadJoined(const char* first, const char* second) {
  FilesManager& files = FilesManager::GetInstance();
  FileHandler a;
  FileHandler b;
  if (!files.OpenFile(a, first)) {
    LOG_E("file '%s' not found!", first);
    return;
  }
  if (!files.OpenFile(b, second)) {
    LOG_E("file '%s' not found!", second);
    files.CloseFile(a);
    return;
  }
  std::int64_t sizeA = files.GetFileSize(a);
  std::int64_t sizeB = files.GetFileSize(b);
  std::uint8_t* buffer = nullptr;
  if (sizeA >= 0 && sizeB >= 0) {
    // The extra byte is room for the line feed. With sizes 10 and 20 and no feed ending the first,
    // the feed goes to index 10, the second file starts at 11 and used ends at 31, the full
    // buffer.
    buffer = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(sizeA + sizeB) + 1]();
  }
  if (buffer == nullptr) {
    LOG_E("LocalizationManager: not enough memory to load file '%s'!", first);
  } else {
    std::size_t used = static_cast<std::size_t>(sizeA);
    files.ReadFile(a, buffer, used);
    if (used > 0 && buffer[used - 1] != '\n') buffer[used++] = '\n';
    files.ReadFile(b, buffer + used, static_cast<std::size_t>(sizeB));
    used += static_cast<std::size_t>(sizeB);
    CSV_InitWithData(buffer, used);
    delete[] buffer;
  }
  files.CloseFile(a);
  files.CloseFile(b);
}
}  // namespace

LocalizationManager& LocalizationManager::GetInstance() {
  static LocalizationManager* instance = new LocalizationManager();  // thread-safe, never destroyed
  return *instance;
}

std::string LocalizationManager::getCurrentDeviceLanguage() {
  __android_log_print(LOG_PRIORITY_DEBUG, "LocalizationManager_android", "%s:%ld: %s : %s",
                      "LocalizationManager_android", 16L,
                      "std::string LocalizationManager::getCurrentDeviceLanguage()",
                      "Getting current device language ");
  return Port::DetectLanguage();
}

int LocalizationManager::SetLanguage(const std::string& deviceCode) {
  // Codes are matched exactly, with es-MX as the one regional form; anything else, such as "it",
  // leaves English.
  std::string code = "en";
  if (deviceCode == "de" || deviceCode == "fr" || deviceCode == "es") code = deviceCode;
  else if (deviceCode == "es-MX") code = "es";
  language = code;
  LoadLocalizations();
  // Looked up after the reload, because the index belongs to the table just loaded.
  column = CSV_FindColumn(language.c_str());
  return column;
}

void LocalizationManager::LoadLocalizations() {
  LOG_I("begin");
  const TextFiles& files = kTextFiles[Port::GetCurrentGame() == 1 ? 1 : 0];
  if (files.count == 1) LoadSingle(files.names[0]);
  else LoadJoined(files.names[0], files.names[1]);
  LOG_I("end");
}

// Both callers pass a col of 0 or more. On a miss the caller's own pointer comes back, so the
// result may live no longer than key.
const char* LocalizationManager::Lookup(const char* key, int col) const {
  int row = CSV_FindRow(key);
  if (row < 0) {
    LOG_E("Localization line for key '%s' not found!", key);
    return key;
  }
  const char* cell = CSV_GetCell(col, row);
  // A short row has no cell in that column: the key stands in for it.
  return cell ? cell : key;
}

const char* LocalizationManager::get(const char* key) const {
  if (key == nullptr) return nullptr;
  // Asked before the column is checked, so script texts also work before a language is selected.
  if (const char* text = ScriptHooks::LookupText(key)) return text;
  int col = column;
  if (col < 0) {
    LOG_W("Cannot localize string for key '%s', language not selected!", key);
    col = 1;
  }
  return Lookup(key, col);
}

const char* LocalizationManager::get(const char* key, const char* languageCode) const {
  if (key == nullptr) return nullptr;
  int col = CSV_FindColumn(languageCode);
  if (col < 0) {
    LOG_E("Cannot localize string for key '%s' and locale '%s', locale not found!", key,
          languageCode ? languageCode : "(null)");
    return key;
  }
  return Lookup(key, col);
}

const char* Localize_Text(const char* key) { return LocalizationManager::GetInstance().get(key); }

const char* Localize_TextOr(const char* key, const char* fallback) {
  // The table alone decides on the fallback: a key known only to scripts gets it, while a row
  // without a cell gives the key. Testing the row first also avoids Lookup's error line.
  if (key == nullptr || CSV_FindRow(key) < 0) return fallback;
  return LocalizationManager::GetInstance().get(key);
}
