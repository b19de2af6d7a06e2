#pragma once
// The game's texts by "STR_" key in the interface language: script texts
// and the program's own table first, then the game's CSV text table.

#include <string>

class LocalizationManager {
 public:
  static LocalizationManager& GetInstance();

  // The language of the environment ("en", "de", "es-MX", ...).
  std::string getCurrentDeviceLanguage();
  // Selects "en", "de", "fr" or "es" from a device code, reloads the table
  // and answers that language's column (-1 when the table lacks it).
  int SetLanguage(const std::string& deviceCode);
  void LoadLocalizations();
  // The text of the key; a missing key answers itself.
  const char* get(const char* key) const;
  // The text of the key in the column of that language code, without
  // script or program texts.
  const char* get(const char* key, const char* languageCode) const;

  std::string language;  // "en", "de", "fr" or "es"; empty until selected
  int column = -1;

 private:
  LocalizationManager() = default;
  const char* Lookup(const char* key, int column) const;
};

// The text of the key in the current language.
const char* Localize_Text(const char* key);
// The text of the key when the game's table has a row for it, else the fallback.
const char* Localize_TextOr(const char* key, const char* fallback);
