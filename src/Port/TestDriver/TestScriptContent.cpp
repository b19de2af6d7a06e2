// The test driver's "content" command: definitions given in the script,
// the content listing and a reload, without a mod on disk.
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
  } else if (command == "species" || command == "weapon") {
    const int kind = command == "species" ? Content::kSpecies : Content::kWeapon;
    std::string error;
    if (!Content::DefineFromText(kind, rest, "script", &error)) {
      std::fprintf(stderr, "veldrakken: content %s: %s\n", word, error.c_str());
    }
  }
}
