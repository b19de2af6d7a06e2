// The Mods window and what it does to the mods folder: removing mods (zips
// with their unpacked copies, links, names that are no mods), Apply with a
// load-order file that can or cannot be written, and the window itself in
// the overlay on the test machine's display, clicked through SDL events.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Core/FilesManager.h"
#include "Game/Game.h"
#include "Port/Content/Content.h"
#include "Port/App/GameTable.h"
#include "Port/App/GameWindow.h"
#include "Port/Mods/Mods.h"
#include "Port/Overlay/Overlay.h"
#include "Port/Package/LooseFilesManager.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/LeakCheck.h"
#include "Port/System/Paths.h"
#include "Support/GameChoice.h"
#include "Support/GlTestContext.h"
#include "Support/SdlEvents.h"
#include "Support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A program folder of the test's own, whose "mods" is the mods folder, and
// a small data folder of the first game.
class ModsFolderTest : public ::testing::Test {
 protected:
  // Mod list, window status, selection and open flag belong to the process, not to the fixture, so
  // they are cleared here before each test. The base path override turns dir/mods into the mods
  // folder.
  void SetUp() override {
    VKTEST_USE_GAME(0);
    Port::SetBasePathOverride(dir.path());
    Port::LoadedMods().clear();
    Port::ResetModsWindowStatus();
    Port::SetModsWindowSelection(-1);
    Port::SetModsWindowOpen(false);
    // Kept for TearDown, since the Apply tests switch between the menu and hunt stages.
    stage = Game::GetInstance()->currentStage;
  }
  // Undoes the global state while dir still exists: the file manager, which works on the data
  // folder in it, goes before the fixture's members are destroyed.
  void TearDown() override {
    Game::GetInstance()->currentStage = stage;
    FilesManager::SetInstance(nullptr);
    Port::SetBasePathOverride("");
    Port::LoadedMods().clear();
  }
  // Installs a loose file manager over a data folder holding tree.png.
  Port::LooseFilesManager& InstallDataFolder() {
    // Each tag file holds its own name. They have to be on disk before Init is given the folder.
    for (const char* tag : {"common", "fernchase", "fernchase_android", "common_android"}) {
      vktest::WriteFile(data + "/" + tag + ".tag", tag);
    }
    vktest::WriteFile(data + "/tree.png", "game tree");
    auto files = std::make_unique<Port::LooseFilesManager>();
    // The reference is taken before the pointer is moved away. Ownership passes to FilesManager,
    // and the object stays where it is, so the returned reference holds until TearDown sets the
    // instance to null.
    Port::LooseFilesManager& installed = *files;
    FilesManager::SetInstance(std::move(files));
    vktest::StderrCapture quiet;
    installed.Init(data.c_str());
    return installed;
  }
  // The file's content is the folder's name, so copies from different mods differ from each other
  // and from the game's "game tree". The folder may be nested, as in "a/b".
  void Mod(const std::string& folder, const std::string& file = "tree.png") {
    vktest::WriteFile(mods + "/" + folder + "/" + file, folder);
  }
  // The folders in list order, which is what the tests on moving, rescanning and removing compare.
  std::vector<std::string> Folders() const {
    std::vector<std::string> folders;
    for (const Port::ModRecord& m : Port::LoadedMods()) folders.push_back(m.folder);
    return folders;
  }

  // Must stay above mods and data: members are initialised in the order of their declaration, and
  // both paths are built from dir.
  vktest::TempDir dir;
  std::string mods = dir / "mods";
  std::string data = dir / "data";
  GameStage stage = kGameStageMenuMain;
};

using ModRemove = ModsFolderTest;

TEST_F(ModRemove, AZipGoesWithItsUnpackedCopyAndAFolderWithItsFiles) {
  vktest::WriteFile(mods + "/Big Rifles.zip", "PK");
  // The marker file inside an unpacked copy names the zip the copy came from.
  vktest::WriteFile(mods + "/.unpacked/Big Rifles/.unpacked", "Big Rifles.zip\n");
  vktest::WriteFile(mods + "/.unpacked/Big Rifles/rifle.tga", "x");
  // A copy whose zip is not in the folder. It must outlive the removal of the other mods, and that
  // of Other.ZIP, which differs from the marker's name only in case.
  vktest::WriteFile(mods + "/.unpacked/Other/.unpacked", "Other.zip\n");
  // The file lies one folder down, so removing Plain has to take a whole tree and not just the
  // files at its top.
  Mod("Plain", "sub/tree.png");

  vktest::StderrCapture err;
  std::string error;
  EXPECT_TRUE(Port::RemoveMod("Big Rifles.zip", error)) << error;
  EXPECT_TRUE(Port::RemoveMod("Plain", error)) << error;
  // A zip that never was unpacked has no copy left either.
  vktest::WriteFile(mods + "/Fresh.zip", "PK");
  EXPECT_TRUE(Port::RemoveMod("Fresh.zip", error)) << error;
  // A file the scan passes over for its name has no copy: Other.zip's stays.
  vktest::WriteFile(mods + "/Other.ZIP", "PK");
  EXPECT_TRUE(Port::RemoveMod("Other.ZIP", error)) << error;
  const std::string text = err.Take();

  EXPECT_FALSE(fs::exists(vktest::Utf8(mods + "/Big Rifles.zip")));
  EXPECT_FALSE(fs::exists(vktest::Utf8(mods + "/.unpacked/Big Rifles")));
  EXPECT_TRUE(fs::exists(vktest::Utf8(mods + "/.unpacked/Other/.unpacked")));
  EXPECT_FALSE(fs::exists(vktest::Utf8(mods + "/Plain")));
  // The messages come in the order of the removals. Fresh.zip gets the same words as Big
  // Rifles.zip although it had no copy, while Other.ZIP is reported like a plain file.
  EXPECT_EQ(vktest::LinesWith(text, "mods: "),
            (std::vector<std::string>{"Big Rifles.zip removed (its unpacked copy too)", "Plain removed",
                                      "Fresh.zip removed (its unpacked copy too)", "Other.ZIP removed"}))
      << text;
}

TEST_F(ModRemove, NamesThatAreNoModOfTheFolderAndModsGoneAreRefused) {
  Mod("a/b");
  Mod("c");
  // Empty, hidden and parent names, both kinds of separator, a colon, and a path that leaves the
  // folder and comes back. "a/b" and "../mods/c" lead to folders that exist, so they are refused
  // for their form and not for being absent.
  for (const std::string name : {"", ".x", "..", ".unpacked", "a/b", "a\\b", "c:d", "../mods/c"}) {
    std::string error;
    EXPECT_FALSE(Port::RemoveMod(name, error)) << name;
    EXPECT_EQ(error, "\"" + name + "\" is not a mod of the mods folder");
  }
  EXPECT_TRUE(fs::exists(vktest::Utf8(mods + "/a/b/tree.png")));
  EXPECT_TRUE(fs::exists(vktest::Utf8(mods + "/c/tree.png")));

  std::string error;
  // A well-formed name passes the name check and fails later, with a message of its own.
  EXPECT_FALSE(Port::RemoveMod("Gone", error));
  EXPECT_EQ(error, "it is not in the mods folder any more");
}

TEST_F(ModRemove, ALinkIsRemovedItselfAndNotWhatItLeadsTo) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need rights Windows does not give every user";
#else
  vktest::WriteFile(dir / "elsewhere/keep.txt", "keep");
  vktest::WriteFile(dir / "elsewhere.zip", "PK");
  // Creating a link does not create its parent folder, and no mod was written here, so the folder
  // is made first.
  vktest::MakeDirs(mods);
  fs::create_directory_symlink(dir / "elsewhere", mods + "/Linked");
  fs::create_symlink(dir / "elsewhere.zip", mods + "/Linked.zip");
  fs::create_symlink(dir / "nowhere", mods + "/Dangling");

  vktest::StderrCapture err;
  std::string error;
  for (const char* name : {"Linked", "Linked.zip", "Dangling"}) {
    EXPECT_TRUE(Port::RemoveMod(name, error)) << name << ": " << error;
    // symlink_status looks at the link itself. A plain exists follows it, and would call Dangling
    // absent even before its removal.
    EXPECT_FALSE(fs::exists(fs::symlink_status(mods + "/" + name))) << name;
  }
  const std::string text = err.Take();
  EXPECT_EQ(vktest::ReadFile(dir / "elsewhere/keep.txt"), "keep");
  EXPECT_TRUE(fs::exists(dir / "elsewhere.zip"));
  // Linked.zip is reported without the words about an unpacked copy that a regular zip gets.
  EXPECT_EQ(vktest::LinesWith(text, "mods: "),
            (std::vector<std::string>{"Linked removed", "Linked.zip removed", "Dangling removed"}));
#endif
}

using ModApply = ModsFolderTest;

TEST_F(ModApply, WritesTheListIndexesAgainAndResetsTheContentOnlyOutsideAHunt) {
  Port::LooseFilesManager& files = InstallDataFolder();
  Mod("A");
  {
    vktest::StderrCapture quiet;
    Port::RescanMods();
  }
  ASSERT_EQ(Folders(), std::vector<std::string>{"A"});
  // While A is on, its tree.png hides the one in the data folder. This is the state the Apply
  // below has to reverse.
  ASSERT_EQ(files.LookupPath("tree.png"), Port::LoadedMods()[0].path + "/tree.png");

  // Changes the record directly; nothing reaches modlist.txt or the file index until ApplyMods
  // runs.
  Port::LoadedMods()[0].enabled = false;
  Game::GetInstance()->currentStage = kGameStageMenuMain;
  // A reset of the content raises its revision by at least 3.
  const int revision = Content::Revision();
  // Cleared first, so that a true value afterwards can only come from this Apply.
  Scripts::reloadRequested = false;
  // A marker text: it shows that a successful Apply leaves the caller's string alone.
  std::string error = "untouched";
  {
    vktest::StderrCapture quiet;
    EXPECT_TRUE(Port::ApplyMods(&error));
  }
  EXPECT_EQ(error, "untouched");
  // A switched-off mod is written with a leading minus. The newline in the pattern demands that
  // the entry starts a line.
  EXPECT_NE(vktest::ReadFile(mods + "/modlist.txt").find("\n-A"), std::string::npos);
  // The index was built again without A, so the lookup falls back to the game's own file, and A
  // counts no files.
  EXPECT_EQ(files.LookupPath("tree.png"), data + "/tree.png");
  EXPECT_EQ(Port::LoadedMods()[0].fileCount, 0);
  const int applied = Content::Revision();
  EXPECT_GE(applied, revision + 3);
  EXPECT_TRUE(Scripts::reloadRequested);
  Scripts::reloadRequested = false;
  EXPECT_FALSE(Port::ModsWindowChanged());
  EXPECT_EQ(Port::ModsWindowStatus(),
            "Applied (scripts reloaded). Menus and maps that are already loaded change after a restart.");

  // In a hunt the content stays as it is; the scripts still reload.
  Game::GetInstance()->currentStage = kGameStageGame;
  {
    vktest::StderrCapture quiet;
    EXPECT_TRUE(Port::ApplyMods());
  }
  // Compared with the revision after the first Apply, so even a single step up would fail here.
  EXPECT_EQ(Content::Revision(), applied);
  EXPECT_TRUE(Scripts::reloadRequested);
}

TEST_F(ModApply, AListThatCannotBeWrittenStopsApplyAndSaysWhy) {
  InstallDataFolder();
  // The program folder is a regular file: no mods folder can be made in it.
  vktest::WriteFile(dir / "plain", "a file");
  // The mods folder is looked for below this path, and a regular file can have no folder in it, so
  // writing the list fails.
  Port::SetBasePathOverride(dir / "plain");
  Port::ModRecord record;
  record.folder = record.name = "A";
  record.path = mods + "/A";
  // The record is put in by hand because no scan could find a mod below a regular file.
  Port::LoadedMods().push_back(record);

  const int revision = Content::Revision();
  Scripts::reloadRequested = false;
  vktest::StderrCapture err;
  std::string error;
  EXPECT_FALSE(Port::ApplyMods(&error));
  const std::string text = err.Take();
  EXPECT_FALSE(error.empty());
  // The window's status wraps the very reason the caller receives and adds the full stop.
  EXPECT_EQ(Port::ModsWindowStatus(), "Could not write modlist.txt: " + error + ".");
  // The list is written before anything else takes effect: after a failure the content keeps its
  // revision, no script reload is asked for and the files are not indexed again.
  EXPECT_EQ(Content::Revision(), revision);
  EXPECT_FALSE(Scripts::reloadRequested);
  EXPECT_EQ(text.find("data folder"), std::string::npos) << "indexed again: " << text;
}

// The window in the overlay, with a desktop GL context on the display.
class ModsWindowTest : public ModsFolderTest {
 protected:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 600;

  void SetUp() override {
    ModsFolderTest::SetUp();
    Port::SetUserDataPath(dir.path());
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) << SDL_GetError();
    // Set only once SDL_Init succeeded. GoogleTest runs TearDown after a skip or a failed
    // assertion in SetUp too, so TearDown has to know how far SetUp came.
    sdlUp = true;
    // Both variables are set before the window and the overlay are created.
    env.Set("VELDRAKKEN_GL", "desktop");
    env.Set("VELDRAKKEN_SCRIPT", "1");  // the pointer comes from these events only
    std::string why;
    if (!vktest::GlKindAvailable("desktop", &why)) GTEST_SKIP() << why;
    window = Port::CreateGameWindow("Veldrakken: Fernmoor Chase", kWidth, kHeight, SDL_WINDOW_OPENGL, &context);
    Port::KeepGlDriverForLeakCheck();
    ASSERT_NE(window, nullptr);
    Port::InitOverlay(window, context);
  }
  // Takes things down in reverse: the overlay while its GL context still lives, then the context,
  // the window and SDL, and the folder fixture last. After a skip in SetUp the handles are still
  // null and are passed over.
  void TearDown() override {
    Port::SetModsWindowOpen(false);
    Port::ShutdownOverlay();
    Scripts::reloadRequested = false;
    if (context) SDL_GL_DestroyContext(context);
    if (window) SDL_DestroyWindow(window);
    if (sdlUp) SDL_Quit();
    ModsFolderTest::TearDown();
  }

  // Opening scans the mods folder, so a test writes its mods first. The frames that follow give
  // the window time to lay itself out before a test looks up or clicks its widgets.
  void Open() {
    vktest::StderrCapture quiet;
    Port::OpenModsWindow();
    for (int i = 0; i < 3; ++i) DrawFrame();
  }
  // Clears to black so that nothing of the frame before is left to be counted. The pixels are read
  // before the swap, because the back buffer's content is undefined after it.
  void DrawFrame() {
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Port::DrawOverlay();
    pixels = vktest::ReadPixelsTopDown(kWidth, kHeight);
    SDL_GL_SwapWindow(window);
  }
  // Compares whole ids, so "Remove" and "Remove..." are two different widgets.
  bool Drawn(const std::string& id) const {
    for (const Port::ModsWindowItem& item : Port::ModsWindowItems()) {
      if (item.id == id) return true;
    }
    return false;
  }
  // Moves the pointer onto the widget and clicks it, a frame for each step.
  void Click(const std::string& id) {
    const Port::ModsWindowItem* found = nullptr;
    for (const Port::ModsWindowItem& item : Port::ModsWindowItems()) {
      if (item.id == id) found = &item;
    }
    // A fatal assertion leaves only this function. The calling test goes on, and its next
    // expectations may fail as a consequence.
    ASSERT_NE(found, nullptr) << id << " is not drawn";
    // A row's selectable spans the table: it is clicked on the mod's name,
    // away from the column borders.
    const float x = id.rfind("row ", 0) == 0 ? found->minX + 50 : (found->minX + found->maxX) / 2;
    const float y = (found->minY + found->maxY) / 2;
    vktest::StderrCapture quiet;
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.x = x;
    motion.motion.y = y;
    // The filter returns true when the overlay takes the event for itself, which it must do while
    // the window is open. The frame after each event lets ImGui see hover, press and release one
    // at a time.
    EXPECT_TRUE(Port::FilterOverlayEvent(motion));
    DrawFrame();
    EXPECT_TRUE(Port::FilterOverlayEvent(vktest::Button(true, SDL_BUTTON_LEFT, x, y)));
    DrawFrame();
    EXPECT_TRUE(Port::FilterOverlayEvent(vktest::Button(false, SDL_BUTTON_LEFT, x, y)));
    DrawFrame();
    DrawFrame();  // a popup opened by the click measures itself first
  }
  // The first click only opens the question; the second confirms it. The mod removed is the
  // selected one, so a test sets the selection first.
  void RemoveSelected() {
    Click("Remove...");
    Click("Remove");
  }
  // Counts pixels whose red, green and blue each lie within the tolerance; alpha is ignored. For
  // red 255 and tolerance 10, a value of 245 counts and 244 does not. The bytes widen to int
  // before subtracting, so a negative difference does not wrap.
  int CountNear(int r, int g, int b, int tolerance) const {
    int n = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
      n += std::abs(pixels[i] - r) <= tolerance && std::abs(pixels[i + 1] - g) <= tolerance &&
           std::abs(pixels[i + 2] - b) <= tolerance;
    }
    return n;
  }

  vktest::EnvGuard env;
  bool sdlUp = false;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // The last frame drawn, top row first, four bytes a pixel: 800 * 600 * 4 = 1920000 bytes.
  std::vector<std::uint8_t> pixels;
};

TEST_F(ModsWindowTest, WithoutModsTheHintStandsAndApplyAndCloseStill) {
  Open();
  EXPECT_TRUE(Port::IsModsWindowOpen());
  EXPECT_TRUE(Drawn("No mods yet"));
  // The modding guide, as this system writes its path.
  EXPECT_TRUE(Drawn("How to make mods: " + Port::NativePath("docs/index.html")));
  EXPECT_FALSE(Drawn("row 0"));
  EXPECT_TRUE(Drawn("Apply"));
  Click("Close");
  EXPECT_FALSE(Port::IsModsWindowOpen());
  // The overlay's own state has to follow the window when it is closed by its button.
  EXPECT_FALSE(Port::GetOverlayState().modsOpen);
}

TEST_F(ModsWindowTest, ArrowsMoveModsAndLookAgainRestoresTheFileOrder) {
  for (const char* name : {"A", "B", "C"}) Mod(name);
  Open();
  ASSERT_EQ(Folders(), (std::vector<std::string>{"A", "B", "C"}));
  // The first row has no way up and the last none down; a row between them has both.
  EXPECT_FALSE(Drawn("up 0"));
  EXPECT_TRUE(Drawn("down 0"));
  EXPECT_TRUE(Drawn("up 1"));
  EXPECT_TRUE(Drawn("down 1"));
  EXPECT_TRUE(Drawn("up 2"));
  EXPECT_FALSE(Drawn("down 2"));
  EXPECT_FALSE(Port::ModsWindowChanged());

  // A changes places with B, and the selection goes along with A to row 1.
  Click("down 0");
  EXPECT_EQ(Folders(), (std::vector<std::string>{"B", "A", "C"}));
  EXPECT_EQ(Port::ModsWindowSelection(), 1);
  EXPECT_TRUE(Port::ModsWindowChanged());
  // C moves from row 2 to row 1 and takes the selection, which is why the index is 1 again
  // although it now means another mod.
  Click("up 2");
  EXPECT_EQ(Folders(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(Port::ModsWindowSelection(), 1);
  Click("on 0");  // B's switch, past the row's selectable
  EXPECT_FALSE(Port::LoadedMods()[0].enabled);
  Click("row 2");
  EXPECT_EQ(Port::ModsWindowSelection(), 2);

  // Nothing was applied: the list read back has the old order and
  // switches, and the button still reads "Apply (changed)".
  Click("Look again");
  EXPECT_EQ(Folders(), (std::vector<std::string>{"A", "B", "C"}));
  // B is back in row 1 and on again: its switch, turned off above, was never written to the file.
  EXPECT_TRUE(Port::LoadedMods()[1].enabled);
  EXPECT_TRUE(Port::ModsWindowChanged());
  EXPECT_EQ(Port::ModsWindowStatus(), "Looked again; new mods are on.");

  Click("Apply");
  EXPECT_FALSE(Port::ModsWindowChanged());
  // rfind with position 0 tests only the start of the text, so the advice that follows it is left
  // open.
  EXPECT_EQ(Port::ModsWindowStatus().rfind("Applied (scripts reloaded).", 0), 0u);
  // Opening again starts with an empty status line and nothing changed.
  Click("down 1");
  // The move just made sets the changed mark, so it is this second opening that has to clear it.
  Open();
  EXPECT_FALSE(Port::ModsWindowChanged());
  EXPECT_EQ(Port::ModsWindowStatus(), "");
}

TEST_F(ModsWindowTest, AModWithProblemsIsListedInOrange) {
  Mod("Pack");
  Open();
  const int orangeBefore = CountNear(255, 191, 102, 10);
  // The record is changed in place and drawn by the next frames without a rescan. The long name
  // gives the orange text plenty of pixels to count.
  Port::LoadedMods()[0].name = "A pack of problems with a long name";
  Port::LoadedMods()[0].problems = {"its script start.lua (mod.json \"main\") is missing"};
  DrawFrame();
  DrawFrame();
  // The surface borrows the pixel buffer instead of copying it, so no frame may be drawn until it
  // is destroyed. On a little-endian machine this format means the bytes red, green, blue, alpha.
  SDL_Surface* surface = SDL_CreateSurfaceFrom(kWidth, kHeight, SDL_PIXELFORMAT_ABGR8888, pixels.data(), kWidth * 4);
  ASSERT_NE(surface, nullptr);
  SDL_SaveBMP(surface, "modswindow-problem.bmp");
  SDL_DestroySurface(surface);
  EXPECT_EQ(orangeBefore, 0);
  EXPECT_GT(CountNear(255, 191, 102, 10), 10);
}

TEST_F(ModsWindowTest, RemovingMovesTheSelectionAndAppliesAgainForASwitchedOnMod) {
  for (const char* name : {"A", "B", "C"}) Mod(name);
  Open();
  Click("row 2");
  Click("on 2");  // C off
  ASSERT_FALSE(Port::LoadedMods()[2].enabled);

  // Keep it closes the question and keeps the mod.
  Click("Remove...");
  EXPECT_TRUE(Drawn("Keep it"));
  Click("Keep it");
  EXPECT_FALSE(Drawn("Keep it"));
  EXPECT_EQ(Folders(), (std::vector<std::string>{"A", "B", "C"}));

  // Cleared so that the check after the removal tells whether removing C asked for a reload.
  Scripts::reloadRequested = false;
  // C is switched off and gave the game nothing, so its removal does not apply the mods again.
  // Removing B, which is on, does.
  RemoveSelected();
  EXPECT_EQ(Port::ModsWindowStatus(), "Removed C.");
  EXPECT_FALSE(fs::exists(vktest::Utf8(mods + "/C")));
  EXPECT_EQ(Folders(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Port::ModsWindowSelection(), 1);  // the new last row
  EXPECT_FALSE(Scripts::reloadRequested);

  RemoveSelected();  // B, switched on
  EXPECT_EQ(Port::ModsWindowStatus(), "Removed B; the mods are applied again.");
  EXPECT_TRUE(Scripts::reloadRequested);
  // The selection was 1 with two mods; one is left, so it falls back to the last valid row, 0.
  // After the last mod is gone it becomes -1, no selection.
  EXPECT_EQ(Port::ModsWindowSelection(), 0);
  EXPECT_FALSE(Drawn("up 0"));  // one mod: no arrows
  EXPECT_FALSE(Drawn("down 0"));

  RemoveSelected();
  EXPECT_EQ(Port::ModsWindowSelection(), -1);
  EXPECT_TRUE(Port::LoadedMods().empty());
  EXPECT_TRUE(Drawn("No mods yet"));
  EXPECT_FALSE(Drawn("Remove..."));
}

// Apply asks the scripts to reload, which scans the mods again: the Files
// counts and the taken-over files still stand after it, and after a remove
// that applies again.
TEST_F(ModsWindowTest, TheCountsStandAfterApplyAndAfterARemove) {
  // Installed before the window opens: whether a mod's file replaces a game file or is new depends
  // on the data folder, which holds tree.png but not new.png.
  InstallDataFolder();
  for (const char* name : {"A", "B", "C"}) Mod(name);
  Mod("C", "new.png");
  Open();
  // Carries out the reload that Apply only asked for, stops the scripts again and draws a frame,
  // so the details are read after the second scan.
  auto reload = [&] {
    vktest::StderrCapture quiet;
    Scripts::ReloadIfRequested();
    Scripts::Stop();
    DrawFrame();
  };
  auto details = [&](int row) {
    std::vector<std::string> lines;
    for (const Port::ModDetailLine& line : Port::ModDetailLines(Port::LoadedMods()[static_cast<std::size_t>(row)]))
      lines.push_back(line.text);
    return lines;
  };
  // A's only file is tree.png: the game has it, so it replaces 1 and adds 0. B and C below bring
  // the same file, yet it is counted once as taken over.
  const std::vector<std::string> shadowed = {"1 files: 1 replace game files, 0 are new",
                                             "A mod lower in the list replaces 1 of its files: tree.png"};
  ASSERT_EQ(details(0), shadowed);

  Click("Apply");
  ASSERT_TRUE(Scripts::reloadRequested);
  reload();
  EXPECT_EQ(details(0), shadowed);
  // C is last, so nothing takes its files over and there is no second line: tree.png replaces,
  // new.png is new, 1 + 1 = 2.
  EXPECT_EQ(details(2), std::vector<std::string>{"2 files: 1 replace game files, 1 are new"});

  Click("row 2");
  RemoveSelected();
  ASSERT_EQ(Port::ModsWindowStatus(), "Removed C; the mods are applied again.");
  reload();
  // With C gone, B still lies below A with its own tree.png, so A's lines do not change. B is now
  // last and loses its line about a taken-over file.
  EXPECT_EQ(details(0), shadowed);
  EXPECT_EQ(details(1), std::vector<std::string>{"1 files: 1 replace game files, 0 are new"});
}

// A zip that cannot be read is a row of its own, orange, with its reason,
// and two mods of one name show their folders.
TEST_F(ModsWindowTest, AZipThatCannotBeReadAndModsOfOneName) {
  // Starts as a zip does but has no archive behind it, so the file is taken for a mod and then
  // fails to be read.
  vktest::WriteFile(mods + "/Broken.zip", "PK\x03\x04 cut off");
  vktest::WriteFile(mods + "/Fern/mod.json", "{\"name\": \"Fern\"}");
  vktest::WriteFile(mods + "/Fern Copy/mod.json", "{\"name\": \"Fern\"}");
  Mod("Fern");
  Mod("Fern Copy");
  Open();
  ASSERT_EQ(Folders(), (std::vector<std::string>{"Broken.zip", "Fern", "Fern Copy"}));
  // Counted while no row has been clicked, as the measure for the next count: selecting the zip
  // must add orange on top of its row.
  const int orange = CountNear(255, 191, 102, 10);
  EXPECT_GT(orange, 10) << "the row of the zip";
  Click("row 0");
  EXPECT_GT(CountNear(255, 191, 102, 10), orange) << "its reason in the details";
  EXPECT_EQ(Port::ModDetailTitle(Port::LoadedMods()[0]), "Broken.zip  (zip)");
  EXPECT_EQ(Port::ModDetailLines(Port::LoadedMods()[0]).back().text,
            "This mod may not work: cannot be read: not a zip archive.");
  // The folder follows the name in brackets even where both are the same, since the name alone
  // does not tell the two rows apart.
  EXPECT_EQ(Port::ModListName(Port::LoadedMods()[1]), "Fern  (Fern)");
  EXPECT_EQ(Port::ModListName(Port::LoadedMods()[2]), "Fern  (Fern Copy)");
}

TEST_F(ModsWindowTest, AModDeletedOutsideIsNotRemoved) {
  Mod("X");
  Open();
  Click("row 0");
  // Deleted behind the window's back: the list still holds X from the scan at opening.
  fs::remove_all(vktest::Utf8(mods + "/X"));
  RemoveSelected();
  EXPECT_EQ(Port::ModsWindowStatus(), "Not removed: it is not in the mods folder any more.");
  // A refused removal leaves the row and the selection as they were; the list is not scanned
  // again.
  EXPECT_EQ(Folders(), std::vector<std::string>{"X"});
  EXPECT_EQ(Port::ModsWindowSelection(), 0);
}

TEST_F(ModsWindowTest, AFailedApplyKeepsTheChangedButton) {
  Mod("A");
  // Opened while the base path is still good, so that A is found and listed before the path is
  // spoiled.
  Open();
  // From here on the program folder is a regular file.
  vktest::WriteFile(dir / "plain", "a file");
  Port::SetBasePathOverride(dir / "plain");
  Click("on 0");
  ASSERT_TRUE(Port::ModsWindowChanged());
  Scripts::reloadRequested = false;
  Click("Apply");
  EXPECT_EQ(Port::ModsWindowStatus().rfind("Could not write modlist.txt: ", 0), 0u) << Port::ModsWindowStatus();
  EXPECT_EQ(Port::ModsWindowStatus().back(), '.');
  // The change is not on disk yet, so the mark stays and the button still offers to apply it.
  EXPECT_TRUE(Port::ModsWindowChanged());
  EXPECT_FALSE(Scripts::reloadRequested);
}

}  // namespace

// What the details of the selected mod say, line by line.
TEST(ModDetails, TitleCountsProblemsAndTakenOverFiles) {
  Port::ModRecord mod;
  mod.name = "Big Rifles";
  mod.zip = true;
  mod.description = "Bigger rifles.";
  // The new files are the difference: 5 in all less 2 that replace game files gives the 3 expected
  // below.
  mod.fileCount = 5;
  mod.gameFileCount = 2;
  mod.problems = {"it is empty"};
  // Ten names, two more than the line spells out: f0 to f7 are listed, then ", ..." stands for the
  // rest, while the count still says 10.
  for (int i = 0; i < 10; ++i) mod.shadowedFiles.push_back("f" + std::to_string(i) + ".tga");
  EXPECT_EQ(Port::ModDetailTitle(mod), "Big Rifles  (zip)");
  std::vector<std::string> lines;
  for (const Port::ModDetailLine& line : Port::ModDetailLines(mod)) {
    // The kind's number goes in front of the text, so the comparison covers both: 0 for the
    // description, 1 for the counts, 2 for problems and taken-over files.
    lines.push_back(std::to_string(static_cast<int>(line.kind)) + " " + line.text);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "0 Bigger rifles.", "1 5 files: 2 replace game files, 3 are new",
                       "2 This mod may not work: it is empty.",
                       "2 A mod lower in the list replaces 10 of its files: f0.tga, f1.tga, f2.tga, f3.tga, f4.tga, "
                       "f5.tga, f6.tga, f7.tga, ..."}));

  // Switched off: no count; eight names, no more, take no ", ...".
  mod.zip = false;
  mod.enabled = false;
  mod.description.clear();
  mod.problems.clear();
  // Cuts the list to f0 to f7, exactly the number that still fits without the dots.
  mod.shadowedFiles.resize(8);
  EXPECT_EQ(Port::ModDetailTitle(mod), "Big Rifles  - off");
  const std::vector<Port::ModDetailLine> off = Port::ModDetailLines(mod);
  // Fatal on a mismatch, because the next line reads the first element. The file counts are still
  // 5 and 2, so it is the switch that drops the count line.
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0].text,
            "A mod lower in the list replaces 8 of its files: f0.tga, f1.tga, f2.tga, f3.tga, f4.tga, f5.tga, f6.tga, "
            "f7.tga");
}
