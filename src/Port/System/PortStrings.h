#pragma once
// The program's own texts in four languages, the interface language of the
// environment and the conversion of UTF-8 texts to the game fonts' Latin-1.

#include <string>

namespace Port {

// The language code of the environment: VELDRAKKEN_LANG, LC_ALL,
// LC_MESSAGES, LANG, then SDL's preferred locales, else "en".
std::string DetectLanguage();
// The program's own text of a "STR_" key in the interface language
// (Latin-1, valid for the whole run), null for other keys.
const char* GetPortString(const char* key);
// Latin-1 of a UTF-8 text; characters past U+00FF keep their low 8 bits,
// longer sequences and stray bytes are dropped, and no 0 byte is produced.
std::string Utf8ToLatin1(const std::string& text);
// "YOU'VE BEEN KILLED BY <NAME>!" in the interface language.
std::string KilledByText(const std::string& creatureName);

}  // namespace Port
