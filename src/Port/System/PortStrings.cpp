/*
 * Picks the user's language and supplies the port's own interface texts in it, as Latin-1.
 * DetectLanguage tries the program's variable, then the locale variables, then SDL, and returns a
 * code without storing it. GetPortString reads the current language from LocalizationManager at
 * each call, finds the key's row, and converts the text on first use into a cache that later calls
 * share. KilledByText builds on that lookup to put a creature's name into its sentence.
 */
#include "Port/System/PortStrings.h"

#include <SDL3/SDL_locale.h>
#include <SDL3/SDL_stdinc.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "Core/LocalizationManager.h"
#include "Port/System/Environment.h"

namespace Port {
namespace {

struct PortText {
  const char* key;
  // The order must match the numbers LanguageIndex returns.
  const char* text[4];  // en, de, fr, es (UTF-8)
};

// Texts are UTF-8 here and converted when asked for. A "%s" must stand in all four languages of a
// row, since GetPortString hands it out unfilled.
const PortText kPortTexts[] = {
    {"STR_PORT_CONTROLS", {"[CONTROLS]", "[STEUERUNG]", "[COMMANDES]", "[CONTROLES]"}},
    {"STR_PORT_QUIT", {"quit", "BEENDEN", "QUITTER", "SALIR"}},
    {"STR_PORT_SWITCH_TO", {"switch to", "WECHSELN ZU", "PASSER À", "CAMBIAR A"}},
    {"STR_PORT_ADD_TO", {"add to", "ZUM", "AJOUTER À", "AÑADIR A"}},
    {"STR_PORT_HOME_SCREEN", {"home screen", "STARTBILDSCHIRM", "L'ÉCRAN D'ACCUEIL", "LA PANTALLA DE INICIO"}},
    {"STR_FEW_PTS_POPUP_SKIP", {"OK", "OK", "OK", "OK"}},
    {"STR_PORT_SAVES_NOT_KEPT",
     {"SAVES CANNOT BE WRITTEN: NOTHING IS KEPT", "SPEICHERN UNMÖGLICH: NICHTS BLEIBT ERHALTEN",
      "SAUVEGARDE IMPOSSIBLE : RIEN N'EST GARDÉ", "NO SE PUEDE GUARDAR: NADA SE CONSERVA"}},
    {"STR_PORT_KILLED_BY",
     {"YOU'VE BEEN KILLED BY %s!", "IHR WURDET VON EINEM %s GETÖTET!", "TU AS ÉTÉ TUÉ PAR UN %s!",
      "¡TE HA MATADO UN %s!"}},
    {"STR_SHOP_RESUPPLIES_DESCRIPTION_1",
     {"A supply drop refills\nyour ammunition in a hunt.", "Ein Nachschub füllt in der\nJagd deine Munition auf.",
      "Un ravitaillement recharge\nvos munitions pendant la chasse.",
      "Un suministro recarga tu\nmunición durante la caza."}},
    {"STR_SHOP_RELOCATES_DESCRIPTION_1",
     {"A relocation takes you\nto another place on the island.",
      "Eine Umsiedlung bringt dich\nan einen anderen Ort der Insel.", "Un déplacement vous emmène\nailleurs sur l'île.",
      "Una reubicación te lleva a\notro lugar de la isla."}},
    {"STR_SHOP_POPUP_TEXT",
     {"CREDITS $ ARE GIVEN\nAFTER EACH SUCCESSFUL HUNT.", "CREDITS $ WERDEN NACH EINER\nERFOLGREICHEN JAGD AUSGEZAHLT.",
      "LES CRÉDITS $ SONT REÇUS\nAPRÈS CHAQUE CHASSE RÉUSSIE.", "SE OTORGAN CRÉDITOS $\nTRAS CADA CAZA SATISFACTORIA."}},
    {"STR_GET_RESUPPLY_IN_GAME",
     {"You are out of Resupplies!\nYou can buy one for %s.", "Du hast keinen Nachschub mehr!\nDu kannst welchen für %s kaufen.",
      "Vous n'avez plus de ravitaillements !\nVous pouvez en acheter pour %s.",
      "¡Te has quedado sin suministros!\n¡Puedes comprar más por %s!"}},
    {"STR_GET_RELOCATION_IN_GAME",
     {"You are out of Relocations!\nYou can buy one for %s.", "Du hast keine Umsiedlungen mehr!\nDu kannst eine für %s kaufen.",
      "Vous n'avez plus de Déplacements !\nVous pouvez en acheter pour %s.",
      "¡Te has quedado sin reubicaciones!\n¡Puedes comprar más por %s!"}},
};

// A language without a column of its own gets 0, the English text.
int LanguageIndex(const std::string& language) {
  if (language == "de") return 1;
  if (language == "fr") return 2;
  if (language == "es") return 3;
  return 0;
}

// Cuts a locale name at its first separator: "fr_FR.UTF-8" gives "fr". Mexican Spanish alone keeps
// its region, so "es_MX.UTF-8" gives "es-MX".
std::string CodeOf(const char* value) {
  std::size_t length = std::strcspn(value, "_.@-");
  std::string code(value, length);
  if (code == "es" && std::strncmp(value, "es_MX", 5) == 0) return "es-MX";
  return code;
}

// Converted texts by language + "|" + key; entries are never removed, so
// the texts handed out stay valid.
std::map<std::string, std::string>& Cache() {
  static std::map<std::string, std::string> cache;
  return cache;
}

}  // namespace

std::string DetectLanguage() {
  // The program's own variable by its rule (a value it does not take is
  // said and passed over), then the system's.
  if (const std::optional<std::string> own = EnvironmentLanguage("VELDRAKKEN_LANG")) return CodeOf(own->c_str());
  // The order is the POSIX one, where LC_ALL overrides LC_MESSAGES and LANG comes last. The first
  // usable value decides.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // "C" and "POSIX" name no language, so the search goes on.
    if (value == nullptr || *value == 0 || std::strcmp(value, "C") == 0 || std::strcmp(value, "POSIX") == 0) continue;
    return CodeOf(value);
  }
  std::string result = "en";
  int count = 0;
  SDL_Locale** locales = SDL_GetPreferredLocales(&count);
  if (locales != nullptr) {
    if (count > 0 && locales[0] != nullptr && locales[0]->language != nullptr && locales[0]->language[0] != 0) {
      result = locales[0]->language;
      if (result == "es" && locales[0]->country != nullptr && std::strcmp(locales[0]->country, "MX") == 0) {
        result = "es-MX";
      }
    }
    // The list is the caller's to free, in one call; result already holds its own copy of the
    // language.
    SDL_free(locales);
  }
  return result;
}

// Null means the key is not one of the port's texts. Otherwise the pointer belongs to the cache
// and must not be freed.
const char* GetPortString(const char* key) {
  if (key == nullptr || std::strncmp(key, "STR_", 4) != 0) return nullptr;
  const PortText* row = nullptr;
  for (const PortText& t : kPortTexts) {
    if (std::strcmp(t.key, key) == 0) {
      row = &t;
      break;
    }
  }
  if (row == nullptr) return nullptr;
  const std::string& language = LocalizationManager::GetInstance().language;
  // The language is part of the key, so after a switch the new texts get their own entries and
  // pointers given out earlier still show the old ones.
  std::string cacheKey = language + "|" + key;
  auto& cache = Cache();
  auto it = cache.find(cacheKey);
  // A map never moves its entries when others are added, which keeps every earlier c_str() pointer
  // good.
  if (it == cache.end()) it = cache.emplace(cacheKey, Utf8ToLatin1(row->text[LanguageIndex(language)])).first;
  return it->second.c_str();
}

// Keeps ASCII and two-byte characters. The bytes of longer sequences, and stray continuation
// bytes, match neither branch and vanish without a substitute.
std::string Utf8ToLatin1(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0) break;  // the text ends at its first 0, as a C text would
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if ((c & 0xE0) == 0xC0) {
      // A sequence cut off at the end of the text finishes the conversion; what was converted so
      // far is returned.
      if (i + 1 >= size || text[i + 1] == 0) break;
      unsigned char next = static_cast<unsigned char>(text[++i]);
      // The lead byte's marker bits fall above the low 8 and are masked off. É is C3 89: 195 * 64
      // + 9 = 12489, whose low byte is 201, É in Latin-1.
      unsigned char byte = static_cast<unsigned char>((c * 64 + (next & 0x3F)) & 0xFF);
      // A character whose low 8 bits are 0 (U+0100, U+0200, an over-long
      // U+0000) would cut the text short: it is dropped.
      if (byte != 0) out.push_back(static_cast<char>(byte));
    }
  }
  return out;
}

std::string KilledByText(const std::string& creatureName) {
  std::string name = Utf8ToLatin1(creatureName);
  for (char& ch : name) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Latin-1 small letters lie 32 above their capitals, so é (233) becomes É (201). 247 is the
    // division sign, not a letter, and 255 (ÿ) has no capital in Latin-1, so both stay.
    if ((c >= 'a' && c <= 'z') || (c >= 224 && c <= 254 && c != 247)) ch = static_cast<char>(c - 32);
  }
  const char* text = GetPortString("STR_PORT_KILLED_BY");
  std::string result = text ? text : "";
  std::size_t at = result.find("%s");
  // The name goes in by plain replacement, not printf, so a percent sign in it does no harm. Both
  // parts are Latin-1 by now.
  if (at != std::string::npos) result.replace(at, 2, name);
  return result;
}

}  // namespace Port
