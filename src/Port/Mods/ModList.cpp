// The mod records' lists, the mods folder and the load-order file
// modlist.txt, which one list serves both games: each game keeps the other
// game's lines where they stood when it writes the file.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "Port/App/GameTable.h"
#include "Port/Mods/ModText.h"
#include "Port/Mods/Mods.h"
#include "Port/Package/DataInstall.h"
#include "Port/System/Paths.h"
#include "Port/System/System.h"

namespace Port {

namespace fs = std::filesystem;

extern const char kModListHeader[] =
    "# Load order: later lines win. A leading '-' switches a mod off. Edited by the game's Mods screen.\n"
    "# One list for both games: each game loads the mods whose mod.json \"games\" names it.\n";
static_assert(sizeof(kModListHeader) - 1 == 184, "modlist.txt's header is two lines of 184 bytes");

bool ModRecord::IsForGame(const std::string& gameId) const {
  return std::find(games.begin(), games.end(), gameId) != games.end();
}

std::vector<ModRecord>& LoadedMods() {
  static std::vector<ModRecord> mods;
  return mods;
}

std::vector<ModRecord>& OtherGameMods() {
  static std::vector<ModRecord> mods;
  return mods;
}

std::vector<OtherGameLine>& OtherGameLines() {
  static std::vector<OtherGameLine> lines;
  return lines;
}

std::string ModsFolder() { return GetBasePath() + "mods"; }

const char* CurrentGameId() { return GetGameInfo(GetCurrentGame()).id; }

const char* CurrentGameTitle() { return GetGameInfo(GetCurrentGame()).shortTitle; }

int EnabledModCount() {
  const std::vector<ModRecord>& mods = LoadedMods();
  return static_cast<int>(std::count_if(mods.begin(), mods.end(), [](const ModRecord& m) { return m.enabled; }));
}

std::string ModGamesText(const ModRecord& record) {
  std::string text;
  for (int game = 0; game < kGameCount; ++game) {
    const GameInfo& info = GetGameInfo(game);
    if (!record.IsForGame(info.id)) continue;
    if (!text.empty()) text += ", ";
    text += info.shortTitle;
  }
  return text;
}

std::vector<ModListEntry> ParseModList(const std::string& text) {
  std::vector<ModListEntry> entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '-') {
      entries.push_back({line.substr(1), false});
    } else {
      entries.push_back({line, true});
    }
  }
  return entries;
}

std::vector<std::string> ModListLines() {
  std::vector<std::string> lines;
  for (const ModRecord& mod : LoadedMods()) lines.push_back(mod.enabled ? mod.folder : "-" + mod.folder);
  for (const OtherGameLine& other : OtherGameLines()) {
    auto at = lines.begin();
    if (!other.previousFolder.empty()) {
      const std::string off = "-" + other.previousFolder;
      auto previous = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line == other.previousFolder || line == off;
      });
      if (previous != lines.end()) at = previous + 1;
    }
    lines.insert(at, other.line);
  }
  return lines;
}

bool WriteModList(std::string* error) {
  const std::string folder = ModsFolder();
  std::error_code ec;
  fs::create_directories(Utf8Path(folder), ec);

  std::string text = kModListHeader;
  for (const std::string& line : ModListLines()) text += line + "\n";

  // The whole text goes to a file beside the list first, so that a full
  // disk or a failed write never leaves the list half written. Both games
  // keep this one list, and each start writes it: a list that already
  // holds the text is left alone, and the temporary file is this
  // process's own, so that two programs starting together never move each
  // other's file away.
  const std::string target = folder + "/modlist.txt";
  std::string present;
  if (ModText::ReadFileText(target, present) && present == text) return true;
  const std::string temporary = target + ".tmp." + std::to_string(System::ProcessId());
  auto fail = [&](const std::string& reason) {
    std::error_code ignored;
    fs::remove(Utf8Path(temporary), ignored);
    if (error) *error = reason;
    return false;
  };
  {
    errno = 0;
    std::ofstream out(Utf8Path(temporary), std::ios::binary | std::ios::trunc);
    if (!out) {
      const int code = errno;
      return fail("cannot write " + NativePath(temporary) + ": " +
                  (code != 0 ? std::strerror(code) : "the file could not be made"));
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) return fail("cannot write " + NativePath(temporary) + ": the text could not be written");
  }
  if (!System::MoveReplacing(temporary, target, ec)) {
    return fail("cannot replace " + NativePath(target) + ": " + ec.message());
  }
  return true;
}

}  // namespace Port
