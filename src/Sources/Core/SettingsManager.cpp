/*
 * Keeps named, typed options in one map and moves them between memory and a JSON file. Load checks
 * each entry of the file and adds the good ones; a bad entry is logged and skipped, so its
 * reader's default applies. The setters and most getters convert between types, so a caller need
 * not know how a value is stored. Setters raise changed_ only when the converted value differs,
 * and TrySave uses that flag to decide whether to write. Saving goes through a temporary file that
 * then replaces the real one, with a backup. The map has no lock of its own.
 */
#include "Core/SettingsManager.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "Core/FilesManager.h"
#include "Core/JsonText.h"
#include "Core/Log.h"
#include "Port/System/Paths.h"

namespace {
constexpr const char* kFileName = "config_settings.json";
// Indexed by SettingType, so the order must follow the enum. These words are also written to the
// file, and changing one would make entries saved earlier be skipped as of unknown type.
constexpr const char* kTypeNames[] = {"boolean", "int32", "uint32", "float", "string"};

// A float's whole part as a 64-bit integer, defined for every value (NaN
// gives 0, values beyond the range stop at its ends).
std::int64_t Truncate(float f) {
  if (std::isnan(f)) return 0;
  // The limits lie just inside the 64-bit range, which ends near 9.223e18, because casting a float
  // beyond that range is undefined.
  if (f >= 9.2e18f) return INT64_MAX;
  if (f <= -9.2e18f) return INT64_MIN;
  return static_cast<std::int64_t>(f);
}

// Negative numbers count as false, so an int32 of -1 is false while a uint32 of 4294967295 is
// true. For text, "true" and "2" are true, "yes" and "0" are false.
bool AsBool(const Setting& s) {
  switch (s.type) {
    case SETTING_BOOLEAN: return s.value.b;
    case SETTING_INT32: return s.value.i > 0;
    case SETTING_UINT32: return s.value.u != 0;
    case SETTING_FLOAT: return s.value.f > 0;
    case SETTING_STRING: return s.text == "true" || std::atoi(s.text.c_str()) > 0;
  }
  return false;
}

// Sixty-four bits hold every int32 and uint32 value exactly, so the narrowing to either is left to
// AsInt and AsUInt. Text that does not start with a number gives 0.
std::int64_t AsWhole(const Setting& s) {
  switch (s.type) {
    case SETTING_BOOLEAN: return s.value.b ? 1 : 0;
    case SETTING_INT32: return s.value.i;
    case SETTING_UINT32: return s.value.u;
    case SETTING_FLOAT: return Truncate(s.value.f);
    case SETTING_STRING: return std::atoi(s.text.c_str());
  }
  return 0;
}

// Both keep the low 32 bits instead of stopping at the ends: a uint32 of 4294967295 reads as -1
// through AsInt, and an int32 of -1 reads as 4294967295 through AsUInt.
std::int32_t AsInt(const Setting& s) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(AsWhole(s))); }
std::uint32_t AsUInt(const Setting& s) { return static_cast<std::uint32_t>(AsWhole(s)); }

// Whole numbers above 16777216 may be rounded, as a float has 24 bits of precision: 16777217
// becomes 16777216.
float AsFloat(const Setting& s) {
  switch (s.type) {
    case SETTING_BOOLEAN: return s.value.b ? 1.0f : 0.0f;
    case SETTING_INT32: return static_cast<float>(s.value.i);
    case SETTING_UINT32: return static_cast<float>(s.value.u);
    case SETTING_FLOAT: return s.value.f;
    case SETTING_STRING: return static_cast<float>(std::atof(s.text.c_str()));
  }
  return 0.0f;
}

// The settings whose values have bounds: the choices of a row of the
// options screen, the ends of a slider.
struct SettingRange {
  const char* name;
  double lowest, highest;
  // Fractions are refused when this is set, so a range of 0 to 3 allows exactly 0, 1, 2 and 3.
  bool whole;
};
// Both ends are allowed values. Load drops file entries outside these ranges, but the setters
// store what they are given, so their callers have to check with IsInRange first.
constexpr SettingRange kRanges[] = {
    {"graphics_preset", 0, 3, true}, {"grass_preset", 0, 3, true},         {"firing_method", 0, 2, true},
    {"sound_volume", 0, 1, false},   {"camera_sensitivity", 0.1, 8, false},
};

const SettingRange* FindRange(const char* name) {
  for (const SettingRange& range : kRanges) {
    if (name != nullptr && std::strcmp(name, range.name) == 0) return &range;
  }
  return nullptr;
}

// A loaded setting's value as a number, for its range.
double NumberOf(const rapidjson::Value& value) {
  if (value.IsNumber()) return value.GetDouble();
  if (value.IsBool()) return value.GetBool() ? 1 : 0;
  return value.IsString() ? std::atof(value.GetString()) : 0;
}

// A number written with a fraction or exponent is a double to rapidjson, so 3.0 is not accepted
// for an integer setting although 3 is.
bool IsInteger(const rapidjson::Value& v) { return v.IsNumber() && !v.IsDouble(); }

// Values above the signed 64-bit range are read as unsigned and wrapped; the callers keep only the
// low 32 bits.
std::int64_t IntegerOf(const rapidjson::Value& v) {
  return v.IsInt64() ? v.GetInt64() : static_cast<std::int64_t>(v.GetUint64());
}
}  // namespace

SettingsManager& SettingsManager::GetInstance() {
  // Since it is never destroyed, the manager stays usable for destructors that run while the
  // process exits.
  static SettingsManager* instance = new SettingsManager();  // never destroyed
  return *instance;
}

std::string SettingsManager::FilePath() const { return Port::GetUserDataPath() + "/" + kFileName; }

const Setting* SettingsManager::Find(const char* name) const {
  if (name == nullptr) return nullptr;
  auto it = settings_.find(name);
  return it == settings_.end() ? nullptr : &it->second;
}

bool SettingsManager::HasSetting(const char* name) const { return Find(name) != nullptr; }

bool SettingsManager::TypeFromName(const char* name, SettingType* type) {
  if (name == nullptr) return false;
  // The match is exact, including case, and the index found is the enum value. On failure the
  // output is left untouched, and a null output just tests the name.
  for (int i = 0; i < 5; ++i) {
    if (std::strcmp(name, kTypeNames[i]) == 0) {
      if (type) *type = static_cast<SettingType>(i);
      return true;
    }
  }
  return false;
}

// Names without a range accept any value, NaN included. For a ranged name NaN is refused, since
// its comparisons are false.
bool SettingsManager::IsInRange(const char* name, double value) {
  const SettingRange* range = FindRange(name);
  if (range == nullptr) return true;
  // The floor test rejects fractions: 2.5 lies within 0 to 3, but its floor is 2.
  if (range->whole) return value >= range->lowest && value <= range->highest && value == std::floor(value);
  // A slider's value is a float, and so are its ends: 0.1 is taken as 0.1f.
  if (!(std::fabs(value) <= FLT_MAX)) return false;
  const float narrowed = static_cast<float>(value);
  return narrowed >= static_cast<float>(range->lowest) && narrowed <= static_cast<float>(range->highest);
}

const char* SettingsManager::TypeName(int type) { return type >= 0 && type <= 4 ? kTypeNames[type] : nullptr; }

// --- setters -----------------------------------------------------------

void SettingsManager::SetBool(const char* name, bool value) {
  if (name == nullptr) return;
  auto it = settings_.find(name);
  // The stored value is compared after conversion, so an int32 setting of 5 already counts as
  // true: setting true leaves its type and value alone, while setting false turns it into a
  // boolean. The other number setters follow the same pattern.
  if (it != settings_.end() && AsBool(it->second) == value) return;
  Setting& s = settings_[name];
  s.type = SETTING_BOOLEAN;
  s.value = {};
  s.value.b = value;
  s.text.clear();
  changed_ = true;
}

void SettingsManager::SetInt(const char* name, std::int32_t value) {
  if (name == nullptr) return;
  auto it = settings_.find(name);
  // A float setting of 2.7 converts to 2, so setting 2 here keeps the 2.7, and setting 3 replaces
  // it with an int32.
  if (it != settings_.end() && AsInt(it->second) == value) return;
  Setting& s = settings_[name];
  s.type = SETTING_INT32;
  // Clears the union before the new member is written, so nothing of the former type remains in
  // it.
  s.value = {};
  s.value.i = value;
  s.text.clear();
  changed_ = true;
}

void SettingsManager::SetUInt(const char* name, std::uint32_t value) {
  if (name == nullptr) return;
  auto it = settings_.find(name);
  // Compared as unsigned 32-bit values, so an int32 of -1 already equals 4294967295 and is kept.
  if (it != settings_.end() && AsUInt(it->second) == value) return;
  Setting& s = settings_[name];
  s.type = SETTING_UINT32;
  s.value = {};
  s.value.u = value;
  s.text.clear();
  changed_ = true;
}

void SettingsManager::SetFloat(const char* name, float value) {
  if (name == nullptr) return;
  if (!std::isfinite(value)) {
    // The file can only hold finite numbers: such a value would make every
    // later save fail.
    LOG_W("Setting '%s' refused: %f is not a finite number.", name, double(value));
    return;
  }
  auto it = settings_.find(name);
  if (it != settings_.end() && !std::isnan(value) && AsFloat(it->second) == value) return;
  Setting& s = settings_[name];
  s.type = SETTING_FLOAT;
  s.value = {};
  s.value.f = value;
  s.text.clear();
  changed_ = true;
}

// Unlike the number setters, this one does not change the type of an existing setting. A null text
// is ignored and does not clear the stored one.
void SettingsManager::SetString(const char* name, const char* value) {
  if (name == nullptr || value == nullptr) return;
  auto it = settings_.find(name);
  if (it != settings_.end()) {
    // Only a string setting takes a new text; others stay as they are.
    if (it->second.type != SETTING_STRING || it->second.text == value) return;
    it->second.text = value;
  } else {
    Setting& s = settings_[name];
    s.type = SETTING_STRING;
    s.text = value;
  }
  changed_ = true;
}

void SettingsManager::SetString(const char* name, const std::string& value) { SetString(name, value.c_str()); }

// --- getters -----------------------------------------------------------

bool SettingsManager::GetBool(const char* name, bool defaultValue) const {
  const Setting* s = Find(name);
  return s ? AsBool(*s) : defaultValue;
}

std::int32_t SettingsManager::GetInt(const char* name, std::int32_t defaultValue) const {
  const Setting* s = Find(name);
  return s ? AsInt(*s) : defaultValue;
}

float SettingsManager::GetFloat(const char* name, float defaultValue) const {
  const Setting* s = Find(name);
  return s ? AsFloat(*s) : defaultValue;
}

// The output is written only when the setting exists, so a caller's own preset value survives a
// false result.
bool SettingsManager::GetType(const char* name, SettingType* type) const {
  const Setting* s = Find(name);
  if (s && type) *type = s->type;
  return s != nullptr;
}

// Numbers and booleans are not turned into text: an int32 setting of 3 gives the default here,
// while GetFloat would give 3.0 for it.
std::string SettingsManager::GetString(const char* name, const std::string& defaultValue) const {
  const Setting* s = Find(name);
  return s && s->type == SETTING_STRING ? s->text : defaultValue;
}

// --- file --------------------------------------------------------------

void SettingsManager::Load() {
  const std::string path = FilePath();
  const std::string backup = path + ".bak";
  bool fromBackup = false;
  std::string damage;
  FILE* file = FilesManager::OpenWithFallback(path.c_str(), backup.c_str(), "rb", JsonText::IsSoundObject<>,
                                              &fromBackup, &damage);
  if (file == nullptr) {
    // Both files being absent is the normal first start and is only noted; one that is there but
    // could not be opened deserves a warning.
    if (FilesManager::IsAbsent(path.c_str()) && FilesManager::IsAbsent(backup.c_str()))
      LOG_I("No settings file '%s' yet: the default settings are used.", Port::NativePath(path).c_str());
    else
      LOG_W("Failed to open settings file '%s' for reading (or its backup .bak file); the default settings are used.",
            Port::NativePath(path).c_str());
    return;
  }
  if (fromBackup && !damage.empty()) {
    LOG_W("Settings file '%s' is damaged (%s), reading its backup .bak file.", Port::NativePath(path).c_str(),
          damage.c_str());
  }

  std::string text;
  const bool readOk = JsonText::ReadAll(file, text);
  rapidjson::Document document;
  const JsonText::Outcome parsed = JsonText::Parse(document, text.data(), text.size());
  if (parsed.tooDeep) LOG_E("Settings file '%s': %s", Port::NativePath(path).c_str(), JsonText::kTooDeepLine);
  // On failure the map keeps what it held. The three conditions are tested in order, so the
  // message names the first thing that went wrong.
  if (!readOk || !parsed.ok || !document.IsObject()) {
    const std::string why = !readOk ? "it cannot be read" : !parsed.ok ? JsonText::Reason(parsed) : "no JSON object";
    LOG_E("Failed to parse settings file '%s' (or its backup .bak file): %s. Error code: %d, position: %d.",
          Port::NativePath(path).c_str(), why.c_str(), parsed.errorCode, static_cast<int>(parsed.errorOffset));
  } else {
    auto list = document.FindMember("settings");
    if (list != document.MemberEnd() && list->value.IsArray()) {
      // Stands in for a missing key. Null is neither string, number nor boolean, so an absent
      // field fails the same type checks as a wrong one. It is static because the lambda returns a
      // reference.
      static const rapidjson::Value kNull;
      for (const rapidjson::Value& element : list->value.GetArray()) {
        if (!element.IsObject()) continue;
        auto member = [&](const char* key) -> const rapidjson::Value& {
          auto it = element.FindMember(key);
          return it == element.MemberEnd() ? kNull : it->value;
        };
        const rapidjson::Value& name = member("name");
        const rapidjson::Value& type = member("type");
        const rapidjson::Value& value = member("value");
        if (!name.IsString()) {
          LOG_W("Found setting object with wrong type of 'name' field.");
          continue;
        }
        if (name.GetStringLength() == 0) {
          LOG_W("Found setting object with empty 'name' field.");
          continue;
        }
        if (!type.IsString()) {
          LOG_W("Found setting object with wrong type of 'type' field.");
          continue;
        }
        if (type.GetStringLength() == 0) {
          LOG_W("Found setting object with empty 'type' field.");
          continue;
        }
        SettingType settingType;
        if (!TypeFromName(type.GetString(), &settingType)) {
          LOG_W("Found setting object with unknown 'type' field value: '%s'.", type.GetString());
          continue;
        }
        Setting s;
        s.type = settingType;
        bool fits = false;
        // The JSON type must match the declared type, with no conversion: the text "1" does not
        // fit an int32, nor does 1 fit a boolean. A float does accept a whole number such as 1.
        switch (settingType) {
          case SETTING_BOOLEAN:
            if ((fits = value.IsBool())) s.value.b = value.GetBool();
            break;
          case SETTING_INT32:
            // Only the low 32 bits are kept, so 4294967295 declared as int32 becomes -1.
            if ((fits = IsInteger(value))) s.value.i = static_cast<std::int32_t>(static_cast<std::uint32_t>(IntegerOf(value)));
            break;
          case SETTING_UINT32:
            if ((fits = IsInteger(value))) s.value.u = static_cast<std::uint32_t>(IntegerOf(value));
            break;
          case SETTING_FLOAT:
            if ((fits = value.IsNumber())) s.value.f = static_cast<float>(value.GetDouble());
            break;
          case SETTING_STRING:
            if ((fits = value.IsString())) s.text.assign(value.GetString(), value.GetStringLength());
            break;
        }
        if (!fits) {
          LOG_W("Found setting object with wrong type of 'value' field (must be number, boolean or string), or "
                "parsed JSON type is incompatible with type declared in 'type' field.");
          continue;
        }
        if (settingType == SETTING_FLOAT && !std::isfinite(s.value.f)) {
          // 1e39 and the like: the default stays, and the next save works.
          LOG_W("Setting '%s' in the settings file is not a finite float, its default is kept.", name.GetString());
          continue;
        }
        // The check uses the number as the file has it, not the narrowed copy in s. A preset of
        // 4294967296 would have wrapped to 0 and passed, but is refused here as above 3.
        if (!IsInRange(name.GetString(), NumberOf(value))) {
          // -7 for a preset, 99999 for the grass: the reader's default is
          // used (and written with the next save) instead.
          const SettingRange* range = FindRange(name.GetString());
          LOG_W("Setting '%s' in the settings file is %g, not %s from %g to %g: its default is used.",
                name.GetString(), NumberOf(value), range->whole ? "a whole number" : "a number", range->lowest,
                range->highest);
          continue;
        }
        // emplace does not replace an existing entry, so of two entries with the same name the
        // first accepted one wins, and a setting made before loading keeps its value.
        settings_.emplace(std::string(name.GetString(), name.GetStringLength()), std::move(s));
      }
    }
  }
  std::fclose(file);
  // What was just read matches the file, so loading alone causes no save.
  changed_ = false;
}

void SettingsManager::TrySave(bool force) {
  // Forcing overrides both conditions, so it writes even when nothing changed or saving is not yet
  // allowed.
  if (!((saveEnabled_ && changed_) || force)) return;
  // Cleared before the attempt, so after a failed save the next one waits for another change or a
  // forced call.
  changed_ = false;
  const std::string path = FilePath();
  const std::string temporary = path + ".tmp";
  const std::string backup = path + ".bak";
  // A folder in the file's or the backup's place has been reported once:
  // nothing is written.
  if (!FilesManager::CanReplace(path.c_str(), backup.c_str())) return;
  // The real file stays untouched until the new text is complete under the temporary name, so an
  // interrupted write cannot damage the saved settings.
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    const std::string reason = std::generic_category().message(errno);
    LOG_E("Failed to open temporary settings file '%s' for writing. (%s)", Port::NativePath(temporary).c_str(),
          reason.c_str());
    return;
  }

  rapidjson::StringBuffer text;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(text);
  writer.SetIndent(' ', 4);
  // Each writer call reports success, and the chain stops at the first failure, so a half-made
  // document is never written out.
  bool written = writer.StartObject();
  // With no settings the result is an empty object, which Load accepts and which adds nothing.
  if (!settings_.empty()) {
    written = written && writer.Key("version") && writer.Uint(1) && writer.Key("settings") && writer.StartArray();
    for (const auto& [name, s] : settings_) {
      if (!written) break;
      written = writer.StartObject() && writer.Key("name") &&
                writer.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size())) && writer.Key("type") &&
                writer.String(kTypeNames[s.type]) && writer.Key("value");
      if (!written) break;
      switch (s.type) {
        case SETTING_BOOLEAN: written = writer.Bool(s.value.b); break;
        case SETTING_INT32: written = writer.Int(s.value.i); break;
        case SETTING_UINT32: written = writer.Uint(s.value.u); break;
        // The wider type keeps the float exact: 0.1f is written as about 0.10000000149 and narrows
        // to the same float when loaded.
        case SETTING_FLOAT: written = writer.Double(static_cast<double>(s.value.f)); break;
        case SETTING_STRING:
          written = writer.String(s.text.c_str(), static_cast<rapidjson::SizeType>(s.text.size()));
          break;
      }
      written = written && writer.EndObject();
    }
    written = written && writer.EndArray();
  }
  written = written && writer.EndObject();
  // Used in the message only when building the text failed; otherwise the write step receives this
  // variable to report through.
  std::error_code error = std::make_error_code(std::errc::invalid_argument);  // the document could not be made
  if (written) {
    written = FilesManager::WriteAndClose(file, text.GetString(), text.GetSize(), error);
  } else {
    // WriteAndClose is not reached on this path, so the file is closed here, before the removal
    // below.
    std::fclose(file);
  }
  if (!written) {
    LOG_E("Failed to output temporary settings file '%s' for writing. (%s)", Port::NativePath(temporary).c_str(),
          error.message().c_str());
    std::remove(temporary.c_str());
    return;
  }
  // This last step puts the finished file in place. If it fails, only the error is logged, and the
  // settings in memory stay as they are.
  if (FilesManager::ReplaceWithBackup(temporary.c_str(), path.c_str(), backup.c_str(), &error)) {
    LOG_I("Game settings stored to file: '%s' (with a backup).", Port::NativePath(path).c_str());
  } else {
    LOG_E("Failed to save settings file '%s' with a backup. (%s)", Port::NativePath(path).c_str(),
          error.message().c_str());
  }
}
