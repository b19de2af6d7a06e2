// The Mods window of the tool overlay (the running game's mods in load
// order: switches, order, details, remove, Look again and Apply), the mod
// menu's Installed tab, and the main screen's MODS button that opens the
// window.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Core/FilesManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Port/Content/Content.h"
#include "Port/Mods/Gltf.h"
#include "Port/Mods/ModText.h"
#include "Port/Mods/Mods.h"
#include "Port/Overlay/Overlay.h"
#include "Port/Package/DataInstall.h"
#include "Port/Package/LooseFilesManager.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/Paths.h"
#include "Port/System/System.h"

namespace Port {

namespace {

namespace fs = std::filesystem;

// A row's name takes this colour from ModProblems alone; shadowed files show in it among the
// details but leave the row plain.
const ImVec4 kProblemColour(1.0f, 0.75f, 0.4f, 1.0f);
// With 10 shadowed files the sentence still counts 10, but names stop at this limit and ", ..."
// follows; with exactly 8 no dots are added.
constexpr std::size_t kShadowedNamesShown = 8;

// The selection is a row number, not a mod, so code that moves or removes rows has to adjust it.
// The items are rebuilt each frame the window draws, while the status stays until another message
// or a reset replaces it.
struct WindowState {
  bool changed = false;
  int selected = -1;
  std::string status;
  std::vector<ModsWindowItem> items;
};

WindowState g_window;
int g_modsButton = -1;
std::vector<ModsWindowItem> g_menuItems;

// Notes the last widget drawn under the id.
void NoteItem(std::string id) {
  // ImGui answers for the last item submitted, so the call must come straight after the widget;
  // any widget drawn in between would lend its rectangle to this id.
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  g_window.items.push_back({std::move(id), min.x, min.y, max.x, max.y});
}

void NoteItem(const char* id, int row) { NoteItem(std::string(id) + " " + std::to_string(row)); }

// The loose file manager indexes its data folder again, and with it the
// mods' files; other file managers have nothing to index.
void IndexDataAgain() {
  // The cast of a pointer gives null for another kind of manager instead of throwing.
  auto* loose = dynamic_cast<LooseFilesManager*>(&FilesManager::GetInstance());
  if (!loose) return;
  // A copy, so that the text handed to Init does not depend on what Init does to the manager's own
  // folder name.
  const std::string folder = loose->GetFolder();
  loose->Init(folder.c_str());
}

// Remove, as the window's popup does it: the order and switches shown are
// written first, so that the scan after the remove keeps them.
void RemoveSelectedMod() {
  // Copied because the rescan rebuilds the list, while the name and the switch are still read
  // afterwards. The selection must be a valid row, which DrawModsWindow checks before it draws the
  // details.
  const ModRecord removed = LoadedMods()[static_cast<std::size_t>(g_window.selected)];
  WriteModList();
  std::string error;
  // On failure the lists and the selection stay as they are, since nothing was rescanned.
  if (!RemoveMod(removed.folder, error)) {
    g_window.status = "Not removed: " + error + ".";
    return;
  }
  RescanMods();
  // Removing row 2 of three leaves two mods, so the selection becomes min(2, 1) = 1; removing the
  // only mod gives min(0, -1) = -1, no selection.
  g_window.selected = std::min(g_window.selected, static_cast<int>(LoadedMods().size()) - 1);
  // A mod that was off gets no Apply: the rescan has already indexed the data again, and the
  // scripts and content rules are left running.
  if (!removed.enabled) {
    g_window.status = "Removed " + removed.name + ".";
  } else if (ApplyMods()) {
    // Replaces the status text that ApplyMods has just set for its own success.
    g_window.status = "Removed " + removed.name + "; the mods are applied again.";
  }
  // When the list could not be written, Apply's own status line says so.
}

// Columns stretched in proportion to their content. Dear ImGui (1.92.2)
// weighs the stretched columns of a new table by content widths that are
// all 0 in its first frame; when the user cannot resize the columns, that
// 0/0 reaches the window's content size as NaN. So they are resizable.
constexpr ImGuiTableFlags kTableFlags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                        ImGuiTableFlags_SizingStretchProp | ImGuiTableFlags_Resizable;

// Edits the live list: a switch or an arrow changes LoadedMods at once, but modlist.txt, the file
// table and the scripts follow only when Apply or Remove runs. The changed flag tells the user
// that this is still due.
void DrawModTable(std::vector<ModRecord>& mods) {
  const ImGuiTableFlags flags = kTableFlags | ImGuiTableFlags_ScrollY;
  // The table takes 55 percent of the height left, so 400 pixels give it 220 and the details and
  // buttons keep the rest; a width of 0 means the full width.
  const ImVec2 size(0.0f, ImGui::GetContentRegionAvail().y * 0.55f);
  // EndTable may be called only when BeginTable answered true, so this early return must skip it.
  if (!ImGui::BeginTable("mods", 6, flags, size)) return;
  ImGui::TableSetupColumn("On", ImGuiTableColumnFlags_WidthFixed);
  ImGui::TableSetupColumn("Mod");
  ImGui::TableSetupColumn("Version", ImGuiTableColumnFlags_WidthFixed);
  ImGui::TableSetupColumn("Author");
  ImGui::TableSetupColumn("Files", ImGuiTableColumnFlags_WidthFixed);
  ImGui::TableSetupColumn("Order", ImGuiTableColumnFlags_WidthFixed);
  ImGui::TableHeadersRow();

  const int count = static_cast<int>(mods.size());
  for (int i = 0; i < count; ++i) {
    ImGui::TableNextRow();
    // The row number goes into the ids, so that "##on", "##row" and the arrows of different rows
    // stay separate widgets.
    ImGui::PushID(i);

    ImGui::TableSetColumnIndex(0);
    if (ImGui::Checkbox("##on", &mods[static_cast<std::size_t>(i)].enabled)) g_window.changed = true;
    NoteItem("on", i);

    // Read after the checkbox and before the arrows, which may swap rows.
    const ModRecord& mod = mods[static_cast<std::size_t>(i)];
    ImGui::TableSetColumnIndex(1);
    // The name is text over the row's selectable: as a label of its own,
    // "##" in a mod's name would start an ImGui id.
    const float cellX = ImGui::GetCursorPosX();
    // The selectable covers the whole row, and AllowOverlap lets the checkbox and the arrows in
    // the same row still take their own clicks.
    if (ImGui::Selectable("##row", g_window.selected == i,
                          ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowOverlap,
                          ImVec2(0.0f, ImGui::GetTextLineHeight()))) {
      g_window.selected = i;
    }
    NoteItem("row", i);
    ImGui::SameLine();
    // SameLine puts the cursor behind the selectable; moving it back to the cell's start lays the
    // name on top.
    ImGui::SetCursorPosX(cellX);
    const std::string name = ModListName(mod);
    if (ModProblems(mod).empty()) {
      ImGui::TextUnformatted(name.c_str());
    } else {
      // The name is passed as an argument, never as the format, so a percent sign in it is plain
      // text.
      ImGui::TextColored(kProblemColour, "%s", name.c_str());
    }

    ImGui::TableSetColumnIndex(2);
    ImGui::TextUnformatted(mod.version.c_str());
    ImGui::TableSetColumnIndex(3);
    ImGui::TextUnformatted(mod.author.c_str());
    ImGui::TableSetColumnIndex(4);
    // The count comes from the last build of the override table, so it does not follow the
    // checkbox until the data is indexed again.
    ImGui::Text("%d", mod.fileCount);

    ImGui::TableSetColumnIndex(5);
    // The first row gets no up arrow and the last no down arrow, which keeps i - 1 and i + 1
    // inside the list when rows are swapped.
    if (i > 0) {
      const bool up = ImGui::ArrowButton("##up", ImGuiDir_Up);
      NoteItem("up", i);
      // After the swap the reference mod names the other mod of the pair, so nothing below may
      // read it for this row. The selection moves along with the mod that was clicked.
      if (up) {
        std::swap(mods[static_cast<std::size_t>(i)], mods[static_cast<std::size_t>(i - 1)]);
        g_window.selected = i - 1;
        g_window.changed = true;
      }
    }
    if (i < count - 1) {
      if (i > 0) ImGui::SameLine();
      const bool down = ImGui::ArrowButton("##down", ImGuiDir_Down);
      NoteItem("down", i);
      if (down) {
        // The next pass of the loop draws the moved mod once more in its new row; the following
        // frame shows the right order.
        std::swap(mods[static_cast<std::size_t>(i)], mods[static_cast<std::size_t>(i + 1)]);
        g_window.selected = i + 1;
        g_window.changed = true;
      }
    }
    ImGui::PopID();
  }
  ImGui::EndTable();
}

// The selected mod's details; false when the mod was removed, which ends
// the window's frame.
bool DrawDetails(const ModRecord& mod) {
  ImGui::Separator();
  ImGui::TextUnformatted(ModDetailTitle(mod).c_str());
  ImGui::SameLine();
  // OpenPopup and BeginPopupModal find each other by this text within the same id scope, so both
  // strings must stay equal and outside any PushID of their own.
  if (ImGui::SmallButton("Remove...")) ImGui::OpenPopup("Remove the mod?");
  NoteItem("Remove...");
  if (ImGui::BeginPopupModal("Remove the mod?", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::Text("Remove \"%s\" from the game?", ModListName(mod).c_str());
    ImGui::TextDisabled("Its files are deleted from the mods folder; its saved data and settings stay.");
    ImGui::Spacing();
    // Both buttons are drawn before either answer is used, and the removal waits until the popup
    // has ended, because it rebuilds the list that mod refers to.
    const bool remove = ImGui::Button("Remove");
    NoteItem("Remove");
    ImGui::SameLine();
    const bool keep = ImGui::Button("Keep it");
    NoteItem("Keep it");
    if (remove || keep) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    if (remove) {
      RemoveSelectedMod();
      // The reference mod is no longer valid here, so the caller must leave the frame without
      // touching the list again.
      return false;
    }
  }
  for (const ModDetailLine& line : ModDetailLines(mod)) {
    switch (line.kind) {
      case ModDetailLine::kWrapped:
        ImGui::TextWrapped("%s", line.text.c_str());
        break;
      case ModDetailLine::kGreyed:
        ImGui::TextDisabled("%s", line.text.c_str());
        break;
      case ModDetailLine::kProblem:
        ImGui::TextColored(kProblemColour, "%s", line.text.c_str());
        break;
    }
  }
  return true;
}

}  // namespace

// The folder tells a record from itself, so a copy works as well as the listed one. Two mods
// called "Grass" in "GrassA" and "GrassB.zip" show as "Grass  (GrassA)" and "Grass  (GrassB.zip)".
std::string ModListName(const ModRecord& record) {
  for (const std::vector<ModRecord>* list : {&LoadedMods(), &OtherGameMods()}) {
    for (const ModRecord& other : *list) {
      if (other.name == record.name && other.folder != record.folder) return record.name + "  (" + record.folder + ")";
    }
  }
  return record.name;
}

std::string ModDetailTitle(const ModRecord& record) {
  return ModListName(record) + (record.zip ? "  (zip)" : "") + (record.enabled ? "" : "  - off");
}

std::vector<std::string> ModProblems(const ModRecord& record) {
  std::vector<std::string> problems = record.problems;
  problems.insert(problems.end(), record.fileProblems.begin(), record.fileProblems.end());
  // An unread record has an empty path, and back() on an empty string is undefined, so it must
  // leave before the path is used.
  if (record.Unread()) return problems;
  // The glTF models of the mod's folder that could not be converted, named
  // below it.
  std::string root = record.path;
  // The closing slash keeps "mods/Pack" from claiming the models of "mods/Pack2", and it makes the
  // text cut off below a path relative to the mod.
  if (root.back() != '/' && root.back() != '\\') root += '/';
  for (const GltfFailure& failure : GltfFailures()) {
    // A plain prefix test on the text: with the root "mods/Pack/", a failure at
    // "mods/Pack/tree.gltf" is listed as "tree.gltf cannot be converted: " and its error.
    if (failure.path.compare(0, root.size(), root) != 0) continue;
    problems.push_back(failure.path.substr(root.size()) + " cannot be converted: " + failure.error);
  }
  return problems;
}

std::vector<ModDetailLine> ModDetailLines(const ModRecord& record) {
  std::vector<ModDetailLine> lines;
  if (!record.description.empty()) lines.push_back({ModDetailLine::kWrapped, record.description});
  // A mod that is off supplies no files, so the line is left out. With 12 files of which 5 replace
  // the game's, it reads "12 files: 5 replace game files, 7 are new".
  if (record.enabled) {
    lines.push_back({ModDetailLine::kGreyed, std::to_string(record.fileCount) + " files: " +
                                                 std::to_string(record.gameFileCount) + " replace game files, " +
                                                 std::to_string(record.fileCount - record.gameFileCount) +
                                                 " are new"});
  }
  for (const std::string& problem : ModProblems(record)) {
    // Problems are kept without a full stop, as parts of a sentence; the opening words and the
    // stop are added here.
    lines.push_back({ModDetailLine::kProblem, "This mod may not work: " + problem + "."});
  }
  if (!record.shadowedFiles.empty()) {
    lines.push_back({ModDetailLine::kProblem,
                     "A mod lower in the list replaces " + std::to_string(record.shadowedFiles.size()) +
                         " of its files: " + ModText::JoinNames(record.shadowedFiles, kShadowedNamesShown) +
                         (record.shadowedFiles.size() > kShadowedNamesShown ? ", ..." : "")});
  }
  return lines;
}

std::vector<InstalledRow> InstalledRows() {
  std::vector<InstalledRow> rows;
  for (const ModRecord& mod : LoadedMods()) {
    // A record that was not read tells no games; the Mods window says why.
    rows.push_back({ModListName(mod), !mod.enabled, ModGamesText(mod),
                    mod.Unread() ? "not read" : mod.enabled ? "on" : "off"});
  }
  for (const ModRecord& mod : OtherGameMods())
    rows.push_back({ModListName(mod), true, ModGamesText(mod), "other game"});
  return rows;
}

void RescanMods() {
  // The scan has to come first, as indexing builds the override table from the list the scan
  // leaves.
  ScanMods();
  IndexDataAgain();
}

bool ApplyMods(std::string* error) {
  std::string reason;
  if (!WriteModList(&reason)) {
    // Nothing else of Apply runs: the scripts and the file table would use
    // an order that the next scan does not read back.
    g_window.status = "Could not write modlist.txt: " + reason + ".";
    if (error) *error = reason;
    return false;
  }
  IndexDataAgain();
  // Cleared only after the write succeeded, so a failed Apply keeps the "(changed)" label.
  g_window.changed = false;
  if (Game::GetInstance()->currentStage != kGameStageGame) Content::Reset();
  Scripts::RequestReload();
  g_window.status = "Applied (scripts reloaded). Menus and maps that are already loaded change after a restart.";
  return true;
}

bool RemoveMod(const std::string& folder, std::string& error) {
  // Names such as "..", ".unpacked", "a/b" and "C:x" stop here, so the path built below names a
  // direct entry of the mods folder and not the store of unpacked copies.
  if (folder.empty() || folder[0] == '.' || folder.find_first_of("/\\:") != std::string::npos) {
    error = "\"" + folder + "\" is not a mod of the mods folder";
    return false;
  }
  const std::string modsFolder = ModsFolder();
  const fs::path path = Utf8Path(modsFolder + "/" + folder);
  std::error_code ec;
  // Looks at the entry itself and not at what a link leads to, so a link whose target is gone can
  // still be removed.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status)) {
    error = "it is not in the mods folder any more";
    return false;
  }

  const char* suffix = "";
  if (!fs::is_symlink(status) && fs::is_regular_file(status)) {
    // remove answers false without an error when the file was already gone, hence the two
    // messages.
    if (!fs::remove(path, ec) || ec) {
      error = ec ? ec.message() : "it is not in the mods folder any more";
      return false;
    }
    const std::size_t dot = folder.rfind('.');
    // Only the last ending goes: "Pack.v2.zip" gives "Pack.v2", the folder name looked for in the
    // store.
    const std::string stem = dot == std::string::npos || dot == 0 ? folder : folder.substr(0, dot);
    const fs::path unpacked = Utf8Path(modsFolder + "/.unpacked/" + stem);
    // Only a zipped mod has a copy: "Pack.ZIP", a file the scan passes over
    // for its name, leaves Pack.zip's alone.
    const bool zipped = folder.size() > 4 && folder.compare(folder.size() - 4, 4, ".zip") == 0;
    // Trouble with the copy does not fail the removal, since the zip itself is already deleted; it
    // only affects the log line.
    std::error_code ignored;
    // Never through a link in the store's place: what it leads to is not ours.
    if (zipped && !System::IsLink(modsFolder + "/.unpacked")) RemoveTree(unpacked, ignored);
    std::error_code statusError;
    const fs::file_status after = fs::symlink_status(unpacked, statusError);
    if (zipped && (statusError || !fs::exists(after))) suffix = " (its unpacked copy too)";
  } else if (!RemoveTree(path, ec)) {
    // A link is removed itself: RemoveTree never follows one.
    error = ec.message();
    return false;
  }
  std::fprintf(stderr, "mods: %s removed%s\n", folder.c_str(), suffix);
  return true;
}

bool IsModsWindowOpen() { return GetOverlayState().modsOpen; }

void DrawModsWindow() {
  g_window.items.clear();
  ImGui::TextWrapped("Folder: %s", NativePath(ModsFolder()).c_str());
  if (ImGui::Button("Open the mods folder")) OpenPath(ModsFolder());
  NoteItem("Open the mods folder");
  ImGui::SameLine();
  if (ImGui::Button("Look again")) {
    // Done before the list is fetched below, so this frame's table already shows the new scan.
    RescanMods();
    g_window.status = "Looked again; new mods are on.";
  }
  NoteItem("Look again");
  ImGui::SameLine();
  ImGui::TextDisabled("How to make mods: %s in the download.", kModdingGuidePage);
  NoteItem(std::string("How to make mods: ") + kModdingGuidePage);
  ImGui::Separator();

  std::vector<ModRecord>& mods = LoadedMods();
  if (mods.empty()) {
    ImGui::TextWrapped("No mods yet. Put a mod's folder or .zip into the mods folder and press \"Look again\".");
    NoteItem("No mods yet");
  } else {
    DrawModTable(mods);
    ImGui::TextDisabled("Lower in the list wins when two mods change the same file.");
    // A rescan can leave fewer rows than the selection expects, so the range is tested each frame;
    // a row out of range simply shows no details.
    if (g_window.selected >= 0 && g_window.selected < static_cast<int>(mods.size())) {
      if (!DrawDetails(mods[static_cast<std::size_t>(g_window.selected)])) return;
    }
  }

  ImGui::Separator();
  // The label doubles as the ImGui id and changes with the flag, while the id noted for the tests
  // stays "Apply".
  if (ImGui::Button(g_window.changed ? "Apply (changed)" : "Apply")) ApplyMods();
  NoteItem("Apply");
  ImGui::SameLine();
  if (ImGui::Button("Close")) SetModsWindowOpen(false);
  NoteItem("Close");
  if (!g_window.status.empty()) {
    ImGui::SameLine();
    ImGui::TextDisabled("%s", g_window.status.c_str());
  }
}

void DrawModsTabs() {
  // Cleared before anything is drawn, so notes made later in the frame by the script tabs last
  // until the next one.
  g_menuItems.clear();
  if (ImGui::BeginTabItem("Installed")) {
    ImGui::TextWrapped(
        "The mods folder serves both games; this is %s. A mod names its games in mod.json \"games\" (without it: "
        "Fernmoor Chase only).",
        CurrentGameTitle());
    if (ImGui::BeginTable("installed", 3, kTableFlags)) {
      ImGui::TableSetupColumn("Mod");
      ImGui::TableSetupColumn("Games");
      ImGui::TableSetupColumn("Here");
      ImGui::TableHeadersRow();
      for (const InstalledRow& row : InstalledRows()) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        if (row.nameGreyed) {
          ImGui::TextDisabled("%s", row.name.c_str());
        } else {
          ImGui::TextUnformatted(row.name.c_str());
        }
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(row.games.c_str());
        ImGui::TableNextColumn();
        ImGui::TextDisabled("%s", row.here.c_str());
      }
      ImGui::EndTable();
    }
    if (LoadedMods().empty() && OtherGameMods().empty()) ImGui::TextDisabled("No mods in the mods folder.");
    ImGui::EndTabItem();
  }
  if (!Scripts::state) return;
  // Stands outside the tab bodies, so the panels run whichever tab is showing.
  Scripts::RunPanels();
  if (Scripts::SettingsDeclared()) {
    // The answer is kept so that the tab's own rectangle is noted first, also while the tab is
    // closed; after the body the last widget would be another one. EndTabItem belongs only to a
    // true answer.
    const bool open = ImGui::BeginTabItem("Settings");
    NoteModMenuItem("tab Settings");
    if (open) {
      Scripts::DrawSettingsTab();
      ImGui::EndTabItem();
    }
  }
  if (Scripts::NetworkWanted()) {
    const bool open = ImGui::BeginTabItem("Network");
    NoteModMenuItem("tab Network");
    if (open) {
      Scripts::DrawNetworkTab();
      ImGui::EndTabItem();
    }
  }
}

const std::vector<ModsWindowItem>& ModMenuItems() { return g_menuItems; }

void NoteModMenuItem(std::string id) {
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  g_menuItems.push_back({std::move(id), min.x, min.y, max.x, max.y});
}

// The selected row and the noted widgets are left alone.
void ResetModsWindowStatus() {
  g_window.status.clear();
  g_window.changed = false;
}

const std::string& ModsWindowStatus() { return g_window.status; }
bool ModsWindowChanged() { return g_window.changed; }
int ModsWindowSelection() { return g_window.selected; }
void SetModsWindowSelection(int row) { g_window.selected = row; }
const std::vector<ModsWindowItem>& ModsWindowItems() { return g_window.items; }

void AddModsButton(float x, float y, const char* sprite) {
  const Math::Vector2 at{x, y}, offset{0, 11};
  GUIControlManager::GetInstance()->AddControl(g_modsButton, 0, 1, GUIControlKind_Button, &at, nullptr, 4, sprite,
                                               nullptr, "MODS", "lith18", &offset, 1000);
}

int ModsButtonId() { return g_modsButton; }

// The test for -1 comes first, so the control manager is not asked about a button that does not
// exist yet.
bool IsModsButtonPressed() { return g_modsButton >= 0 && GUIControlManager::GetInstance()->IsClicked(g_modsButton); }

void OpenModsWindow() {
  RescanMods();
  // After the rescan the list matches the folder and the written file again, so an old message or
  // changed flag would mislead.
  ResetModsWindowStatus();
  SetModsWindowOpen(true);
  // Without an ImGui context only the flag is set and the input steps are skipped.
  if (ImGui::GetCurrentContext()) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddFocusEvent(true);
    // Drops the mouse state gathered so far, so the press on the game's button is not carried over
    // into the overlay.
    io.ClearInputMouse();
  }
}

}  // namespace Port
