// The test driver's "content" command: definitions and rules given in the
// script, prices, licences, a species' values, the content listing and a
// reload, without a mod on disk.
#include <cstdio>
#include <cstring>
#include <string>

#include "Port/Content/Content.h"
#include "Port/TestDriver/TestScript.h"

void TestScript::RunContentCommand(const std::string& args) {
  char word[32] = {};
  char rest[400] = {};
  if (std::sscanf(args.c_str(), "%31s %399[^\n]", word, rest) < 1) return;
  const std::string command = word;
  if (command == "report") {
    const std::string listing = Content::DumpListing();
    std::fwrite(listing.data(), 1, listing.size(), stderr);
  } else if (command == "reload") {
    Content::Reset();
  } else if (command == "species" || command == "weapon" || command == "map") {
    const int kind = command == "species" ? Content::kSpecies : command == "weapon" ? Content::kWeapon : Content::kMap;
    std::string error;
    if (!Content::DefineFromText(kind, rest, "script", &error)) {
      std::fprintf(stderr, "veldrakken: content %s: %s\n", word, error.c_str());
    }
  } else if (command == "rules") {
    std::string error;
    const Content::JsonValue value = Content::ParseJson(rest, &error);
    if (error.empty() && !Content::ReadRules(value, "script", &error) && error.empty()) error = "rules: not an object";
    if (!error.empty()) std::fprintf(stderr, "veldrakken: content rules: %s\n", error.c_str());
  } else if (command == "price" || command == "unlock") {
    char kindWord[16] = {};
    char id[64] = {};
    int value = 0;
    if (std::sscanf(rest, "%15s %63s %d", kindWord, id, &value) < 1) return;
    const std::string kindText = kindWord;
    const int kind = kindText == "species" ? Content::kSpecies : kindText == "weapon" ? Content::kWeapon : Content::kMap;
    if (command == "price") {
      const int old = Content::Price(kind, id);
      const bool ok = Content::SetPrice(kind, id, value);
      std::fprintf(stderr, "veldrakken: content price %s %s %d: %s, now %d\n", kindWord, id, value,
                   ok ? "set" : "unknown", old);
    } else {
      Content::SetUnlocked(kind, id, true);
      std::fprintf(stderr, "veldrakken: content unlock %s %s: %d\n", kindWord, id,
                   Content::IsUnlocked(kind, id) ? 1 : 0);
    }
  } else if (command == "species?") {
    const Content::SpeciesDef* s = Content::FindSpecies(rest);
    if (s == nullptr) {
      std::fprintf(stderr, "veldrakken: no species %s\n", rest);
      return;
    }
    std::fprintf(stderr,
                 "veldrakken: species %s type %d base %d health %.1f mass %.2f score %.0f scale %.2f+%.2f flags %d "
                 "price %d file %s\n",
                 s->id.c_str(), s->type, s->aiType, static_cast<double>(s->health), static_cast<double>(s->mass),
                 static_cast<double>(s->score), static_cast<double>(s->scaleMin), static_cast<double>(s->scaleRange),
                 s->flags, Content::Price(Content::kSpecies, rest), s->file.c_str());
  }
}
