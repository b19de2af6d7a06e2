#pragma once
// The player's options as named, typed values, kept in config_settings.json
// in the user data folder (with ".tmp" and ".bak" beside it).

#include <cstdint>
#include <string>
#include <unordered_map>

enum SettingType {
  SETTING_BOOLEAN = 0,
  SETTING_INT32 = 1,
  SETTING_UINT32 = 2,
  SETTING_FLOAT = 3,
  SETTING_STRING = 4,
};

struct Setting {
  SettingType type = SETTING_BOOLEAN;
  union {
    bool b;
    std::int32_t i;
    std::uint32_t u;
    float f;
  } value{};
  std::string text;  // the string type's value, empty otherwise
};

class SettingsManager {
 public:
  static SettingsManager& GetInstance();

  // Reads the file, or its backup when the file is missing or damaged.
  void Load();
  // Writes every setting when something changed and saving is allowed, or
  // when forced.
  void TrySave(bool force);

  void SetBool(const char* name, bool value);
  void SetInt(const char* name, std::int32_t value);
  void SetUInt(const char* name, std::uint32_t value);
  void SetFloat(const char* name, float value);
  void SetString(const char* name, const char* value);
  void SetString(const char* name, const std::string& value);

  bool GetBool(const char* name, bool defaultValue) const;
  std::int32_t GetInt(const char* name, std::int32_t defaultValue) const;
  float GetFloat(const char* name, float defaultValue) const;
  // The text of a string setting; the default for any other type.
  std::string GetString(const char* name, const std::string& defaultValue) const;
  // The manager holds a setting of that name, of any type.
  bool HasSetting(const char* name) const;
  // The stored type of the setting; false when there is none.
  bool GetType(const char* name, SettingType* type) const;

  static bool TypeFromName(const char* name, SettingType* type);
  // Whether a value is one the setting of that name can hold: the presets
  // and the firing method are whole numbers of their choices, the volume
  // and the view's sensitivity lie within their sliders. Any value of a
  // setting without a range is.
  static bool IsInRange(const char* name, double value);
  static const char* TypeName(int type);

  // Saving is allowed once the save game has been loaded.
  void SetSaveEnabled(bool enabled) { saveEnabled_ = enabled; }
  bool IsChanged() const { return changed_; }
  // Back to the state of a fresh start: no settings, nothing changed,
  // saving not allowed. For the tests that share one process.
  void ResetForTest() {
    settings_.clear();
    changed_ = false;
    saveEnabled_ = false;
  }

 private:
  SettingsManager() = default;
  const Setting* Find(const char* name) const;
  std::string FilePath() const;

  std::unordered_map<std::string, Setting> settings_;
  bool changed_ = false;
  bool saveEnabled_ = false;
};
