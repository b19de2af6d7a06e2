#pragma once
// The mod manager: the mods folder next to the program (one for both
// games), its load-order file modlist.txt, mod folders and zipped mods,
// mod.json, the file override table behind the loose file manager, the
// Mods window and the mod menu's tabs. Main thread only.

#include <rapidjson/document.h>

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Port {

// The modding guide's first page in the download, as this system writes a
// path (docs\index.html in the Windows zip).
#ifdef _WIN32
inline constexpr const char* kModdingGuidePage = "docs\\index.html";
#else
inline constexpr const char* kModdingGuidePage = "docs/index.html";
#endif

// One mod of the mods folder. A plain value: copied into the lists.
struct ModRecord {
  std::string folder;       // entry name in the mods folder ("Pack" or "Pack.zip"); the load-order key
  std::string name;         // mod.json "name", else folder
  std::string version;      // mod.json "version"
  std::string author;       // mod.json "author"
  std::string description;  // mod.json "description"
  std::vector<std::string> games;  // "fernmoor", "rimefall", each once
  std::string path;         // the folder the mod's files are read from
  bool zip = false;
  bool enabled = true;
  int fileCount = 0;        // files in the override table; 0 while off
  int gameFileCount = 0;    // of those, files that replace one of the game's
  std::vector<std::string> shadowedFiles;  // names a mod lower in the list supplies too
  std::vector<std::string> problems;       // sentences, in the order found
  // The override table's findings, sentences like problems: names it put in
  // that the game never asks for, since letter case counts in them.
  std::vector<std::string> fileProblems;

  bool IsForGame(const std::string& gameId) const;
  // A record without a path holds nothing the game reads: a zip that cannot
  // be read, or one passed over for its name. Its problem says why; it is
  // listed in both games, with its line of modlist.txt kept.
  bool Unread() const { return path.empty(); }
};

// For each mod of the other game, its load-order line ("-" before the
// folder when off) and the folder that stood before it in the order of
// both games (empty when it stood first).
struct OtherGameLine {
  std::string line;
  std::string previousFolder;
};

// The running game's mods in load order (a later one wins), the other
// game's mods, and the other game's lines for WriteModList.
std::vector<ModRecord>& LoadedMods();
std::vector<ModRecord>& OtherGameMods();
std::vector<OtherGameLine>& OtherGameLines();

// The program's folder followed by "mods" (not created here).
std::string ModsFolder();
// "fernmoor" or "rimefall"; "Fernmoor Chase" or "Rimefall".
const char* CurrentGameId();
const char* CurrentGameTitle();
int EnabledModCount();
// "Fernmoor Chase", "Rimefall", "Fernmoor Chase, Rimefall" or "".
std::string ModGamesText(const ModRecord& record);

// The two header lines of modlist.txt (184 bytes).
extern const char kModListHeader[];

// One line of modlist.txt that names a mod.
struct ModListEntry {
  std::string folder;
  bool enabled = true;
};
// The naming lines of a load-order text, by the reading rules (comments,
// blank lines and trailing spaces and carriage returns dropped; "-" off).
// Repeats and unknown names are left to the caller.
std::vector<ModListEntry> ParseModList(const std::string& text);
// The lines WriteModList writes from the lists, the other game's put back.
std::vector<std::string> ModListLines();
// Writes modlist.txt (through "modlist.txt.tmp" and a rename). False with
// the reason in *error when it could not be written; the file is unchanged then.
bool WriteModList(std::string* error = nullptr);

// Rebuilds the lists from the mods folder and writes modlist.txt.
void ScanMods();
// A scan has run since the program started.
bool ModsScanned();
// True when destination holds the zip's contents (up to date already, or
// unpacked now); false when the zip cannot be opened, and then no folder
// is left at destination. When an entry it keeps could not be written the
// answer is true too (the mod is used with the files written), but no
// marker is left and the next scan tries again. What went wrong goes to
// *problem as a sentence of the mod's problems.
bool UnpackModZip(const std::string& zipPath, const std::string& destination, std::string* problem = nullptr);
// The folder that holds the mod: root itself, or its one inner folder.
std::string FindModFolder(const std::string& root);
// True when a mod of this folder name would share a file of the mods' data
// folder with something else: the name "netconsent" (its save file would be
// the consent file) or one ending in ".settings" (another mod's settings
// file) or ".json" (its data folder another mod's save), in any letter case
// and with trailing dots and spaces dropped, as Windows reads names. The
// scan notes it as a problem and the script runtime starts no such mod.
bool IsReservedModId(const std::string& folder);
// The problem sentence of such a mod.
extern const char kReservedModIdProblem[];
// Appends what is wrong with the record's folder to its problems.
void CheckModFolder(ModRecord& record, const std::string& mainScript);
// Reads the record's mod.json into it; answers the main script's name.
std::string ReadModJson(ModRecord& record);
// The keys of mod.json that ReadModJson takes.
std::span<const std::string_view> ModJsonKeys();
// The first member named key, when it is a string (up to its first NUL),
// becomes text; otherwise text stays.
void ReadStringMember(const rapidjson::Value& object, const char* key, std::string& text);

// The loose data files by base name with type ("grass.tga") -> full path.
using FileIndex = std::unordered_map<std::string, std::string>;

// Points every file name that an enabled mod supplies at the mod's file
// (the mod lower in the load order wins) and adds names the game lacks.
// Called by the loose file manager's indexing, after the data folder.
void BuildModFileOverrides(FileIndex& index);
// Gives the records of a new scan what the last build of the table found
// for them (counts, taken-over files, file problems): the table still
// holds those files until the next indexing. A mod switched on or off
// since keeps the scan's empty counts.
void RestoreModFileCounts(std::vector<ModRecord>& mods);

// A new scan, then the loose data files indexed again with it.
void RescanMods();
// Writes the load order, indexes the data again, resets the content rules
// outside a hunt and asks for a reload of the scripts. False, with the
// reason in *error, when modlist.txt could not be written.
bool ApplyMods(std::string* error = nullptr);
// Deletes a mod (folder or zip, with a zip's unpacked copy) from the mods
// folder; false with the reason in error.
bool RemoveMod(const std::string& folder, std::string& error);

// The Mods window (the overlay's flag).
bool IsModsWindowOpen();
// The contents of the Mods window, inside the window the caller has begun.
void DrawModsWindow();
// Adds the mod manager's tabs to the tab bar the caller has begun.
void DrawModsTabs();
// Empties the Mods window's status line and clears its changed flag.
void ResetModsWindowStatus();
// The Mods window's status line and changed flag, for the tests.
const std::string& ModsWindowStatus();
bool ModsWindowChanged();
// The Mods window's selected row (-1 none), for the tests.
int ModsWindowSelection();
void SetModsWindowSelection(int row);
// The widgets the Mods window drew in its last frame, for the tests: an id
// ("Apply", "Remove...", "No mods yet", or per row "row 2", "on 2", "up 2",
// "down 2") and the rectangle, in the overlay's screen pixels.
struct ModsWindowItem {
  std::string id;
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
};
const std::vector<ModsWindowItem>& ModsWindowItems();
// The same for the mod menu's tabs in their last frame ("tab Settings",
// "tab Network"; in the tabs' bodies "setting MODID/NAME", "Your name",
// "allow MODID"); NoteModMenuItem notes the last widget drawn.
const std::vector<ModsWindowItem>& ModMenuItems();
void NoteModMenuItem(std::string id);

// The lines of a mod's details under its title, as the window shows them.
struct ModDetailLine {
  enum Kind { kWrapped, kGreyed, kProblem };
  Kind kind;
  std::string text;
};
// The name a list shows: the mod's name, with its folder or zip name after
// it while another mod of either game has the same name.
std::string ModListName(const ModRecord& record);
// The title: the list name, "  (zip)" for a zip, "  - off" when switched off.
std::string ModDetailTitle(const ModRecord& record);
// The problems a mod's row shows: the scan's, the override table's and
// those of its glTF models that could not be converted.
std::vector<std::string> ModProblems(const ModRecord& record);
std::vector<ModDetailLine> ModDetailLines(const ModRecord& record);

// The rows of the mod menu's Installed tab: the running game's mods, then
// the other game's.
struct InstalledRow {
  std::string name;
  bool nameGreyed = false;
  std::string games;  // ModGamesText
  std::string here;   // "on", "off", "other game" or "not read" (greyed)
};
std::vector<InstalledRow> InstalledRows();

// The main screen's MODS button: made by the menu's desktop layout at
// (x, y) with the sprite; its control index, -1 before it exists.
void AddModsButton(float x, float y, const char* sprite);
int ModsButtonId();
// False while the button does not exist; else its click.
bool IsModsButtonPressed();
// Rescans the mods, opens the Mods window and gives the overlay the focus.
void OpenModsWindow();

}  // namespace Port
