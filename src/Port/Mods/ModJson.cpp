// mod.json, the file in which a mod describes itself: its name and the
// other texts people read, the games it is made for and its main script.
// Comments and trailing commas are accepted; the rest is plain JSON.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "Core/JsonText.h"
#include "Port/App/GameTable.h"
#include "Port/Content/KeySet.h"
#include "Port/Mods/ModText.h"
#include "Port/Mods/Mods.h"
#include "Port/Package/DataInstall.h"

namespace Port {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultMain = "main.lua";

// The first member named key, or null.
const rapidjson::Value* FirstMember(const rapidjson::Value& object, const char* key) {
  if (!object.IsObject()) return nullptr;
  const std::size_t length = std::strlen(key);
  for (auto m = object.MemberBegin(); m != object.MemberEnd(); ++m) {
    if (m->name.GetStringLength() == length && std::memcmp(m->name.GetString(), key, length) == 0) return &m->value;
  }
  return nullptr;
}

std::string InvalidJsonProblem(const std::string& text, std::size_t errorOffset) {
  const std::size_t end = std::min(errorOffset, text.size());
  const long line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n');
  return "mod.json is not valid JSON (line " + std::to_string(line) + "): its name, games and settings are not read";
}

// The keys of mod.json the mod scan reads (the script runtime reads its
// own: ModJsonScriptKeys).
constexpr Content::KeySet kModJsonKeys{"name", "version", "author", "description", "main", "games"};

}  // namespace

std::span<const std::string_view> ModJsonKeys() { return kModJsonKeys.All(); }

void ReadStringMember(const rapidjson::Value& object, const char* key, std::string& text) {
  const rapidjson::Value* value = FirstMember(object, key);
  if (value != nullptr && value->IsString()) text = value->GetString();  // up to the first NUL
}

std::string ReadModJson(ModRecord& record) {
  const std::string firstGame = GetGameInfo(0).id;
  record.name = record.folder;
  record.games = {firstGame};
  std::string mainScript = kDefaultMain;

  const std::string file = record.path + "/mod.json";
  std::error_code ec;
  if (!fs::is_regular_file(Utf8Path(file), ec)) return mainScript;
  std::string text;
  if (!ModText::ReadFileText(file, text)) return mainScript;

  // RapidJSON passes over a byte-order mark by itself; the file is plain
  // UTF-8 without one, as the other readers of mod.json take it.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    record.problems.push_back(InvalidJsonProblem(text, 0));
    return mainScript;
  }
  rapidjson::Document document;
  const JsonText::Outcome outcome =
      JsonText::Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(document, text.data(),
                                                                                           text.size());
  if (!outcome.ok) {
    record.problems.push_back(InvalidJsonProblem(text, outcome.errorOffset));
    return mainScript;
  }
  // RapidJSON takes a NUL byte for the end of the text, so whatever follows
  // one would pass unread: a text holding one is no JSON, from that byte.
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
    record.problems.push_back(InvalidJsonProblem(text, nul));
    return mainScript;
  }
  if (!document.IsObject()) {
    record.problems.push_back(InvalidJsonProblem(text, 0));
    return mainScript;
  }

  ReadStringMember(document, kModJsonKeys("name"), record.name);
  ReadStringMember(document, kModJsonKeys("version"), record.version);
  ReadStringMember(document, kModJsonKeys("author"), record.author);
  ReadStringMember(document, kModJsonKeys("description"), record.description);
  ReadStringMember(document, kModJsonKeys("main"), mainScript);

  const rapidjson::Value* games = FirstMember(document, kModJsonKeys("games"));
  if (games == nullptr || !(games->IsString() || games->IsArray())) return mainScript;
  std::vector<std::string> candidates;
  if (games->IsString()) {
    candidates.emplace_back(games->GetString());
  } else {
    for (const rapidjson::Value& element : games->GetArray()) {
      if (element.IsString()) candidates.emplace_back(element.GetString());
    }
  }
  std::vector<std::string> known;
  for (const std::string& candidate : candidates) {
    const std::string id = ModText::LowerAscii(candidate);
    bool isGame = false;
    for (int game = 0; game < kGameCount; ++game) isGame = isGame || id == GetGameInfo(game).id;
    if (!isGame) {
      std::fprintf(stderr, "mods: %s/mod.json: unknown game \"%s\" in \"games\" (fernmoor, rimefall)\n",
                   record.folder.c_str(), id.c_str());
    } else if (std::find(known.begin(), known.end(), id) == known.end()) {
      known.push_back(id);
    }
  }
  if (!known.empty()) {
    record.games = known;
  } else {
    record.problems.push_back(std::string("mod.json \"games\" names no known game (fernmoor, rimefall): taken as ") +
                              GetGameInfo(0).shortTitle);
  }
  return mainScript;
}

}  // namespace Port
