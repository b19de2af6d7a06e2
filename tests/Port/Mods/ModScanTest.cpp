/*
 * Tests the scan of the mods folder on real files: which entries become mods, what is told about
 * badly packed ones, how zips are unpacked into mods/.unpacked, and how the other game's mods are
 * set aside. Most tests write files below a temporary program folder, call Scan, then read the
 * process-wide lists (LoadedMods, OtherGameMods, OtherGameLines), the printed lines and the files
 * left on disk. The base path must point at the temporary folder before a scan, and the lists are
 * emptied after each such test. The per-game class runs the same steps once for each game.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Port/App/GameTable.h"
#include "Port/Mods/ModFixtures.h"
#include "Port/Mods/Mods.h"
#include "Port/Scripts/Scripts.h"
#include "Port/System/Paths.h"
#include "SamplePack.h"
#include "Support/GameChoice.h"
#include "Support/TestSupport.h"
#include "Zip.h"

namespace {

namespace fs = std::filesystem;

// Builds an archive in memory. Links stand before the files, so that an entry such as
// Pack/link/through.txt comes after the link Pack/link it would pass through.
std::string ModScanZip(const std::vector<std::pair<std::string, std::string>>& files,
                       const std::vector<std::pair<std::string, std::string>>& links = {}) {
  std::vector<samplepack::Bytes> contents;
  // The entries point at elements of contents. Without room for all of them up front, a later
  // emplace_back could move the elements and leave those pointers dangling.
  contents.reserve(files.size() + links.size());
  std::vector<samplepack::ZipEntry> entries;
  for (const auto& [name, target] : links) {
    contents.emplace_back(target.begin(), target.end());
    // A link's content is its target; the mode 0120777 is that of a Unix symbolic link.
    entries.push_back({name, &contents.back(), false, 0120777});
  }
  for (const auto& [name, text] : files) {
    contents.emplace_back(text.begin(), text.end());
    entries.push_back({name, &contents.back(), false});
  }
  const samplepack::Bytes zip = samplepack::MakeZip(entries);
  return std::string(zip.begin(), zip.end());
}

// Every path below root, "/"-separated and relative to it.
std::set<std::string> ModScanTree(const std::string& root) {
  std::set<std::string> paths;
  std::error_code ec;
  // With the error code, a root that does not exist gives an empty set instead of an exception.
  // Links to folders are listed but not entered, which is the iterator's default.
  for (auto it = fs::recursive_directory_iterator(vktest::Utf8(root), ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // The generic form has "/" on Windows too, so one expected set serves every platform.
    const std::u8string text = it->path().lexically_relative(vktest::Utf8(root)).generic_u8string();
    paths.insert(std::string(text.begin(), text.end()));
  }
  return paths;
}

// Takes in folders as well as files, so comparing two of these maps shows added and removed
// entries as well as rewritten ones.
std::map<std::string, fs::file_time_type> ModScanTimes(const std::string& root) {
  std::map<std::string, fs::file_time_type> times;
  for (const std::string& path : ModScanTree(root)) times[path] = fs::last_write_time(vktest::Utf8(root + "/" + path));
  return times;
}

std::vector<std::string> ModScanFolders(const std::vector<Port::ModRecord>& mods) {
  return vktest::ModOrderLines(mods);
}


}  // namespace

// A program folder of its own (root/app) with its mods folder.
class ModScanTest : public ::testing::Test {
 protected:
  // Creates nothing: the mods folder comes into being with the first file a test writes into it.
  void SetUp() override {
    VKTEST_USE_GAME(0);
    Port::SetBasePathOverride(root_ / "app");
    mods_ = root_ / "app/mods";
  }
  // The three lists outlive the fixture, so records left here would show up in the next test that
  // reads them.
  void TearDown() override {
    Port::SetBasePathOverride("");
    Port::LoadedMods().clear();
    Port::OtherGameMods().clear();
    Port::OtherGameLines().clear();
  }
  // Returns only what the scan printed; its records are read from Port's lists afterwards.
  std::string Scan() {
    vktest::StderrCapture err;
    Port::ScanMods();
    return err.Take();
  }

  // The program folder lies one level below this one, so a listing of the whole root also shows
  // files that landed outside the program folder.
  vktest::TempDir root_;
  std::string mods_;
};

// Puts two separate questions to each folder: what CheckModFolder notes, and which folder
// FindModFolder takes as the mod's own. Both get the outer folder, so the row with only
// Inner/mod.json expects a problem as well as the answer Inner.
TEST(ModScan, ProblemsOfAModsFolder) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // a name ending in "/" is an empty folder
    std::string main = "main.lua";
    std::vector<std::string> problems = {};
    std::string modFolder = "";  // FindModFolder's answer below the root
  };
  const std::string kReads = ": the game reads only a file named exactly mod.json (rename it)";
  const std::string kRuns = ": the game runs only a file named exactly main.lua (rename it)";
  // Starts with "/" because the path of the inner folder goes in front: "its mod.json is in a/b/c/
  // inside it".
  const std::string kStraight = "/ inside it: a mod's own folder (or zip) goes straight into the mods folder";
  // The rows mark the limits: a mod.json is found up to three folders down but not four, and a
  // misnamed file is told only while the right one is absent. When mod.json names start.lua, a
  // main.lua.txt is not told, since main.lua is not the script looked for. Hidden entries do not
  // make a folder count as filled.
  const Case cases[] = {
      {"a well packed mod", {"mod.json", "main.lua", "grass.tga"}},
      {"mod.json misnamed", {"Mod.json.txt", "grass.tga"}, "main.lua", {"Mod.json.txt" + kReads}},
      {"names that are no misnamed mod.json", {"mods.json", "model.json.txt", "mod.txt", "grass.tga"}},
      {"mod-settings.json", {"mod-settings.json", "main.lua"}, "main.lua", {"mod-settings.json" + kReads}},
      {"a misnamed mod.json beside a real one", {"mod.json", "mod.json.txt", "main.lua"}},
      {"main.lua misnamed", {"mod.json", "main.lua.txt", "main_old.lua", "mainly.lua"}, "main.lua",
       {"main.lua.txt" + kRuns, "main_old.lua" + kRuns}},
      {"main.lua missing, nothing misnamed", {"mod.json", "grass.tga"}},
      {"its own main script missing", {"mod.json", "main.lua.txt", "grass.tga"}, "start.lua",
       {"its script start.lua (mod.json \"main\") is missing"}},
      {"its own main script there", {"mod.json", "start.lua"}, "start.lua"},
      {"only mod.json and a README", {"mod.json", "README.md"}, "main.lua",
       {"it holds only mod.json: its main.lua (or other files) is missing"}},
      {"empty", {}, "main.lua", {"it is empty"}},
      {"only hidden entries", {".git/", ".DS_Store"}, "main.lua", {"it is empty"}},
      {"mod.json one folder down beside a file", {"Inner/mod.json", "notes.txt"}, "main.lua",
       {"its mod.json is in Inner" + kStraight}},
      {"mod.json three folders down", {"a/b/c/mod.json", "x/"}, "main.lua", {"its mod.json is in a/b/c" + kStraight}},
      {"mod.json four folders down", {"a/b/c/d/mod.json", "x/"}},
      {"the one inner folder holds the mod", {"Inner/mod.json"}, "main.lua",
       {"its mod.json is in Inner" + kStraight}, "Inner"},
      {"the inner folder holds main.lua", {"Inner/main.lua", "README.txt", "__MACOSX/", ".hidden"}, "main.lua", {},
       "Inner"},
      {"the inner folder holds no mod", {"Inner/grass.tga"}},
      {"a mod.json at the root wins", {"mod.json", "Inner/mod.json", "Inner/main.lua"}},
      {"two inner folders", {"One/mod.json", "Two/mod.json"}, "main.lua", {"its mod.json is in One" + kStraight}},
  };
  vktest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir / c.what;
    vktest::MakeDirs(folder);
    for (const std::string& f : c.files) {
      if (f.back() == '/') {
        vktest::MakeDirs(folder + "/" + f);
      } else {
        // The test does not call ReadModJson, so the contents name no script; c.main is handed
        // over in its place.
        vktest::WriteFile(folder + "/" + f, f == "mod.json" ? "{}" : "x");
      }
    }
    Port::ModRecord record;
    record.folder = c.what;
    record.path = folder;
    Port::CheckModFolder(record, c.main);
    EXPECT_EQ(record.problems, c.problems);
    EXPECT_EQ(Port::FindModFolder(folder), c.modFolder.empty() ? folder : folder + "/" + c.modFolder);
  }
}

// Follows one zip through three scans: unpacked at first, left alone while unchanged, and unpacked
// again after the file was exchanged.
TEST_F(ModScanTest, ZipIsUnpackedOnceAndOnlyIntoItsStore) {
  const std::string zipFile = mods_ + "/Pack.zip";
  // Only the text of main.lua varies. The other entries try names that lead out of the store,
  // names Windows reads in its own way, the marker's own name, and links. Pack/link would lie in
  // .unpacked/Pack/Pack, so its target ../../.. is the mods folder, and through.txt would land
  // there if the link were made.
  auto packZip = [](const std::string& main) {
    return ModScanZip({{"Pack/mod.json", "{\"name\": \"Packed\"}"},
                       {"Pack/main.lua", main},
                       {"../evil.txt", "x"},
                       {"/abs.txt", "x"},
                       {"a\\..\\..\\b", "x"},
                       {"C:x", "x"},
                       {"Pack/NUL.txt", "x"},
                       {".unpacked", "x"},
                       {"Pack/link/through.txt", "x"}},
                      {{"Pack/link", "../../.."}, {"Pack/up", "../../.."}});
  };
  vktest::WriteFile(zipFile, packZip("-- one"));
  std::string err = Scan();
  // The whole output is compared: the entries left out are passed over without a line.
  EXPECT_EQ(err, "mods: Pack.zip: the mod is in its folder Pack, read from there\n");
  ASSERT_EQ(Port::LoadedMods().size(), 1u);
  const Port::ModRecord& mod = Port::LoadedMods()[0];
  EXPECT_EQ(mod.folder, "Pack.zip");
  EXPECT_EQ(mod.name, "Packed");
  EXPECT_TRUE(mod.zip);
  // The first Pack is the store's folder, named after the zip; the second is the folder inside the
  // archive.
  EXPECT_EQ(mod.path, mods_ + "/.unpacked/Pack/Pack");
  // Listing everything below the root catches a stray file wherever it lands. Pack/link is there
  // as an ordinary folder, made for through.txt, and neither link of the archive exists.
  EXPECT_EQ(ModScanTree(root_.path()),
            (std::set<std::string>{"app", "app/mods", "app/mods/Pack.zip", "app/mods/modlist.txt",
                                   "app/mods/.unpacked", "app/mods/.unpacked/Pack", "app/mods/.unpacked/Pack/.unpacked",
                                   "app/mods/.unpacked/Pack/Pack", "app/mods/.unpacked/Pack/Pack/mod.json",
                                   "app/mods/.unpacked/Pack/Pack/main.lua", "app/mods/.unpacked/Pack/Pack/link",
                                   "app/mods/.unpacked/Pack/Pack/link/through.txt"}));
  // The marker holds the scan's own text, not the "x" of the archive's entry of that name. Only
  // its first line, nine characters, is checked.
  EXPECT_EQ(vktest::ReadFile(mods_ + "/.unpacked/Pack/.unpacked").substr(0, 9), "Pack.zip\n");

  // Up to date: nothing in the store is touched, not even a file put there.
  vktest::WriteFile(mods_ + "/.unpacked/Pack/Pack/kept.txt", "mine");
  // Taken after kept.txt is written, so that this write is part of the state the next scan must
  // leave as it is.
  const auto times = ModScanTimes(mods_ + "/.unpacked");
  err = Scan();
  EXPECT_EQ(err, "mods: Pack.zip: the mod is in its folder Pack, read from there\n");
  EXPECT_EQ(ModScanTimes(mods_ + "/.unpacked"), times);

  // Put back with other contents of the same size and an older time:
  // unpacked again, from an emptied folder.
  const std::uintmax_t size = fs::file_size(vktest::Utf8(zipFile));
  vktest::WriteFile(zipFile, packZip("-- two"));
  ASSERT_EQ(fs::file_size(vktest::Utf8(zipFile)), size);
  // A day older than the marker and of equal size: a test for a newer time or another size alone
  // would miss this exchange.
  fs::last_write_time(vktest::Utf8(zipFile), times.at("Pack/.unpacked") - std::chrono::hours(24));
  Scan();
  EXPECT_EQ(vktest::ReadFile(mods_ + "/.unpacked/Pack/Pack/main.lua"), "-- two");
  // kept.txt is not in the archive, so its absence shows that the folder was emptied before the
  // second unpacking.
  EXPECT_FALSE(fs::exists(vktest::Utf8(mods_ + "/.unpacked/Pack/Pack/kept.txt")));
}

// A partly unpacked zip stays listed with the files that could be written, but gets no marker, and
// the missing marker makes the next scan try again.
TEST_F(ModScanTest, ZipWithAFileThatCannotBeWrittenIsTriedAgain) {
  // "x" is written as a file first, so the folder x of the next entry
  // cannot be made.
  vktest::WriteFile(mods_ + "/Blocked.zip", ModScanZip({{"main.lua", "-- blocked"}, {"x", "file"}, {"x/y.txt", "y"}}));
  // The count is 1 because main.lua and x are written and only x/y.txt fails.
  const std::string kFailed = "mods: Blocked.zip: 1 of its files could not be unpacked; the next look tries again\n";
  EXPECT_EQ(Scan(), kFailed);
  const std::string store = mods_ + "/.unpacked/Blocked";
  EXPECT_FALSE(fs::exists(vktest::Utf8(store + "/.unpacked")));
  EXPECT_EQ(vktest::ReadFile(store + "/main.lua"), "-- blocked");
  EXPECT_EQ(ModScanFolders(Port::LoadedMods()), std::vector<std::string>{"Blocked.zip"});
  // The archive has not changed, so the same line a second time proves that the scan did try
  // again.
  EXPECT_EQ(Scan(), kFailed);

  // Mended, the next look unpacks it and marks it.
  vktest::WriteFile(mods_ + "/Blocked.zip", ModScanZip({{"main.lua", "-- blocked"}, {"x/y.txt", "y"}}));
  // The store still holds x as a file from the failed try, yet x/y.txt can now be written. Nothing
  // is printed, as this mod lies at the top of its archive.
  EXPECT_EQ(Scan(), "");
  EXPECT_TRUE(fs::exists(vktest::Utf8(store + "/.unpacked")));
  EXPECT_EQ(vktest::ReadFile(store + "/x/y.txt"), "y");
}

// A link in the store's place (a player's own doing, or another program's):
// nothing is deleted or written through it, and the zip keeps its place.
TEST_F(ModScanTest, AStoreThatIsALinkIsNeitherWrittenNorEmptiedThrough) {
#ifdef _WIN32
  GTEST_SKIP() << "links of the test's own making are a Linux matter";
#else
  // The folder is called Pack like the store of Pack.zip, so unpacking or emptying through the
  // link would hit exactly this file.
  vktest::WriteFile(root_ / "elsewhere/Pack/keep.txt", "mine");
  vktest::WriteFile(mods_ + "/Pack.zip", ModScanZip({{"main.lua", "-- packed"}}));
  fs::create_directory_symlink(vktest::Utf8(root_ / "elsewhere"), vktest::Utf8(mods_ + "/.unpacked"));
  const std::string err = Scan();
  // Two lines are expected: one for the store as a whole and one for the zip that could not be
  // unpacked.
  EXPECT_NE(err.find("mods: " + mods_ + "/.unpacked is a link: no zipped mod is unpacked through it\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("mods: Pack.zip: it is not unpacked: the mods folder's .unpacked is a link\n"), std::string::npos)
      << err;
  EXPECT_EQ(ModScanFolders(Port::LoadedMods()), std::vector<std::string>{"Pack.zip"});
  EXPECT_EQ(vktest::ReadFile(root_ / "elsewhere/Pack/keep.txt"), "mine");
  EXPECT_FALSE(fs::exists(vktest::Utf8(root_ / "elsewhere/Pack/main.lua")));

  std::string error;
  vktest::StderrCapture quiet;
  // Removing the mod deletes the zip itself, but must not follow the link to delete a store
  // folder.
  EXPECT_TRUE(Port::RemoveMod("Pack.zip", error)) << error;
  EXPECT_FALSE(fs::exists(vktest::Utf8(mods_ + "/Pack.zip")));
  EXPECT_EQ(vktest::ReadFile(root_ / "elsewhere/Pack/keep.txt"), "mine");
#endif
}

// Folders and zips become rows, even __MACOSX and zips that cannot be read; hidden folders and
// loose files do not.
TEST_F(ModScanTest, WhichEntriesOfTheModsFolderAreMods) {
  const std::string zip = ModScanZip({{"main.lua", "--"}});
  vktest::WriteFile(mods_ + "/Plain/main.lua", "--");
  vktest::WriteFile(mods_ + "/__MACOSX/main.lua", "--");
  vktest::WriteFile(mods_ + "/.hidden/main.lua", "--");
  vktest::WriteFile(mods_ + "/Good.zip", zip);
  vktest::WriteFile(mods_ + "/Pack.ZIP", zip);
  vktest::WriteFile(mods_ + "/notes.txt", "--");
  // A zip cut short, switched off in the list: the way a download that
  // broke off, or an unpacked copy of one, arrives.
  std::string cut = zip;
  // A zip keeps its directory at the end, so the first half alone is no longer recognised as an
  // archive.
  cut.resize(cut.size() / 2);
  vktest::WriteFile(mods_ + "/Broken.zip", cut);
  vktest::WriteFile(mods_ + "/modlist.txt", "-Broken.zip\nGood.zip\n");
  const std::string err = Scan();
  const std::string kCase =
      "the game reads a zipped mod only when its name ends in .zip in small letters (rename it Pack.zip)";
  // Compares the whole output, so neither the good zip nor the plain folders may print a line.
  EXPECT_EQ(err, "mods: cannot open " + Port::NativePath(mods_ + "/Broken.zip") + " (libzip error " +
                     std::to_string(ZIP_ER_NOZIP) + ")\nmods: Broken.zip: cannot be read: not a zip archive\nmods: "
                     "Pack.ZIP: " + kCase + "\n");
  // The zips that are not read are rows of their own, their lines and
  // switches kept, with nothing to read and no folder in the store.
  EXPECT_EQ(vktest::ModOrderLines(Port::LoadedMods()),
            (std::vector<std::string>{"-Broken.zip", "Good.zip", "Pack.ZIP", "Plain", "__MACOSX"}));
  // The two named zips keep their lines, and the rest follow in byte order: "Pack.ZIP" before
  // "Plain", and "__MACOSX" last because "_" sorts after the capitals.
  EXPECT_EQ(vktest::ReadFile(mods_ + "/modlist.txt"),
            std::string(Port::kModListHeader) + "-Broken.zip\nGood.zip\nPack.ZIP\nPlain\n__MACOSX\n");
  const Port::ModRecord& broken = Port::LoadedMods()[0];
  EXPECT_TRUE(broken.Unread());
  EXPECT_TRUE(broken.zip);
  EXPECT_EQ(broken.name, "Broken.zip");
  EXPECT_EQ(broken.problems, std::vector<std::string>{"cannot be read: not a zip archive"});
  EXPECT_EQ(Port::LoadedMods()[2].problems, std::vector<std::string>{kCase});
  // Pack is checked too, as the folder that Pack.ZIP would have been given.
  EXPECT_FALSE(fs::exists(vktest::Utf8(mods_ + "/.unpacked/Broken")));
  EXPECT_FALSE(fs::exists(vktest::Utf8(mods_ + "/.unpacked/Pack")));
  EXPECT_TRUE(Port::ModsScanned());
}

TEST_F(ModScanTest, IdsThatMeetTheModsDataFilesAreRefused) {
  // netconsent would save over the consent file, X.Settings over the
  // settings of a mod X, a.json's data folder would stand where a's save is,
  // netconsent.json.tmp's where the consent file's temporary copy is written,
  // Console into the console's files.
  const std::vector<std::string> refused = {"Console", "X.Settings", "a.json", "netconsent", "netconsent.json.tmp"};
  // Each script saves at once, so a mod that was started gives itself away by a file in moddata.
  for (const std::string& name : refused) vktest::WriteFile(mods_ + "/" + name + "/main.lua", "mod.save(true)");
  vktest::WriteFile(mods_ + "/ok/main.lua", "mod.save(true)");
  const std::string err = Scan();
  // A refused mod keeps its row and carries the reason as its only problem; it is the start that
  // is denied.
  ASSERT_EQ(ModScanFolders(Port::LoadedMods()),
            (std::vector<std::string>{"Console", "X.Settings", "a.json", "netconsent", "netconsent.json.tmp", "ok"}));
  for (const Port::ModRecord& record : Port::LoadedMods()) {
    SCOPED_TRACE(record.folder);
    if (record.folder == "ok") {
      EXPECT_TRUE(record.problems.empty());
      continue;
    }
    EXPECT_EQ(record.problems, std::vector<std::string>{Port::kReservedModIdProblem});
    EXPECT_NE(err.find("mods: " + record.folder + ": " + Port::kReservedModIdProblem + "\n"), std::string::npos) << err;
  }

  // The runtime starts none of them.
  vktest::TempDir user;
  // The runtime saves below the user data folder, so a temporary one stands in for it. No ASSERT
  // comes between here and the restoring call, as a failed one would leave the path changed for
  // later tests.
  const std::string oldUser = Port::GetUserDataPath();
  Port::SetUserDataPath(user.path());
  {
    vktest::StderrCapture quiet;
    Scripts::Start();
    Scripts::Stop();
  }
  Port::SetUserDataPath(oldUser);
  // The file of ok shows that scripts ran and saved; without it the absences checked below would
  // prove nothing.
  EXPECT_TRUE(fs::exists(vktest::Utf8(user / "moddata/ok.json")));
  // A save file is the mod's folder name plus .json, so the mod a.json would have written
  // a.json.json.
  for (const char* file : {"netconsent.json", "Console.json", "X.Settings.json", "a.json.json", "netconsent.json.tmp.json"}) {
    EXPECT_FALSE(fs::exists(vktest::Utf8(user / "moddata/" + file))) << file;
  }
}

// Scans the sample folder that samplepack writes, pinning both its deliberate mistakes and the
// order of its mods.
TEST_F(ModScanTest, SampleModsFolder) {
  std::string error;
  ASSERT_TRUE(samplepack::WriteModsFolder(mods_, &error)) << error;
  const std::string err = Scan();
  EXPECT_EQ(vktest::LinesWith(err, "mods: "),
            (std::vector<std::string>{
                "Missing Script: its script start.lua (mod.json \"main\") is missing",
                "Packing Mistakes: Mod.json.txt: the game reads only a file named exactly mod.json (rename it)",
                "Packing Mistakes: main.lua.txt: the game runs only a file named exactly main.lua (rename it)",
                "Wrapped Pack.zip: the mod is in its folder Wrapped Pack, read from there",
                "Frost Only (Frost Only) is made for Rimefall, not loaded in Fernmoor Chase",
            }));
  // Capitals sort before small letters, and the "-" before sample-quiet marks it as switched off.
  // Frost Only is absent because it went to the other game's list.
  EXPECT_EQ(ModScanFolders(Port::LoadedMods()),
            (std::vector<std::string>{"Green Fern", "Missing Script", "Packing Mistakes", "Script Sampler",
                                      "Wrapped Pack.zip", "Zoo Carvings", "sample-content", "sample-population-events",
                                      "sample-populations",
                                      "-sample-quiet", "sample-zone-events", "sample-zone-scripts"}));
  // The record's folder is the zip's file name, while its name has no .zip.
  EXPECT_EQ(Port::LoadedMods()[4].name, "Wrapped Pack");

  // The green background is of the sample sheet's own size and kind.
  samplepack::Pack pack;
  samplepack::AddInterface(pack);
  const samplepack::Bytes& sheet = pack.assets.at(samplepack::kMenuBackgroundTexture);
  const std::string green = vktest::ReadFile(mods_ + "/Green Fern/" + samplepack::kMenuBackgroundTexture);
  // The length must match before the contents are compared: equal in the first 18 bytes, but not
  // as a whole, so a plain copy of the sheet fails.
  ASSERT_EQ(green.size(), sheet.size());
  EXPECT_EQ(green.substr(0, 18), std::string(sheet.begin(), sheet.begin() + 18));
  EXPECT_NE(green, std::string(sheet.begin(), sheet.end()));
}

// Reuses the clean-up and Scan of ModScanTest, but runs for the game given as the parameter.
class ModScanPerGame : public ModScanTest, public ::testing::WithParamInterface<int> {
 protected:
  // Does not call the base's SetUp, which would choose game 0, so the paths are set here again; a
  // change to one must be made in both.
  void SetUp() override {
    VKTEST_USE_GAME(GetParam());
    Port::SetBasePathOverride(root_ / "app");
    mods_ = root_ / "app/mods";
  }
};

// Both runs start from the same three mods and the same list, and each game must set aside just
// the mod made for the other one.
TEST_P(ModScanPerGame, ModsOfTheOtherGameAreSetAside) {
  const bool fernmoor = GetParam() == 0;
  vktest::WriteFile(mods_ + "/Both/mod.json", "{\"name\": \"Both games\", \"games\": [\"rimefall\", \"fernmoor\"]}");
  vktest::WriteFile(mods_ + "/Both/main.lua", "--");
  vktest::WriteFile(mods_ + "/Fern/main.lua", "--");  // no mod.json: the first game's
  vktest::WriteFile(mods_ + "/Frost/mod.json", "{\"games\": \"rimefall\"}");
  vktest::WriteFile(mods_ + "/Frost/main.lua", "--");
  // Frost stands first and Fern second, so each game has a foreign line at another place: at the
  // very top for Fernmoor Chase, and after Frost for Rimefall.
  vktest::WriteFile(mods_ + "/modlist.txt", "Frost\n-Fern\nBoth\n");
  const std::string err = Scan();

  EXPECT_STREQ(Port::CurrentGameId(), fernmoor ? "fernmoor" : "rimefall");
  EXPECT_STREQ(Port::CurrentGameTitle(), fernmoor ? "Fernmoor Chase" : "Rimefall");
  if (fernmoor) {
    EXPECT_EQ(err, "mods: Frost (Frost) is made for Rimefall, not loaded in Fernmoor Chase\n");
    EXPECT_EQ(ModScanFolders(Port::LoadedMods()), (std::vector<std::string>{"-Fern", "Both"}));
    EXPECT_EQ(ModScanFolders(Port::OtherGameMods()), std::vector<std::string>{"Frost"});
    ASSERT_EQ(Port::OtherGameLines().size(), 1u);
    EXPECT_EQ(Port::OtherGameLines()[0].line, "Frost");
    // An empty previousFolder means that no line stood before this one, so it goes back to the
    // top.
    EXPECT_EQ(Port::OtherGameLines()[0].previousFolder, "");
  } else {
    EXPECT_EQ(err, "mods: Fern (Fern) is made for Fernmoor Chase, not loaded in Rimefall\n");
    EXPECT_EQ(ModScanFolders(Port::LoadedMods()), (std::vector<std::string>{"Frost", "Both"}));
    EXPECT_EQ(ModScanFolders(Port::OtherGameMods()), std::vector<std::string>{"-Fern"});
    ASSERT_EQ(Port::OtherGameLines().size(), 1u);
    // The line keeps its "-", so a mod switched off for its own game stays off when the other game
    // writes the list.
    EXPECT_EQ(Port::OtherGameLines()[0].line, "-Fern");
    EXPECT_EQ(Port::OtherGameLines()[0].previousFolder, "Frost");
  }
  // Fernmoor Chase has Fern off and Both on, which makes 1; Rimefall has Frost and Both on, which
  // makes 2.
  EXPECT_EQ(Port::EnabledModCount(), fernmoor ? 1 : 2);
  // Both is last in either game's list. Its mod.json names rimefall first, but the text follows
  // the order of the games, not that of the file.
  EXPECT_EQ(Port::ModGamesText(Port::LoadedMods().back()), "Fernmoor Chase, Rimefall");
  EXPECT_EQ(Port::ModGamesText(Port::OtherGameMods()[0]), fernmoor ? "Rimefall" : "Fernmoor Chase");
  EXPECT_EQ(Port::ModGamesText(Port::ModRecord{}), "");
  // Each game puts the other's line back where it stood, so both write the same list: sharing the
  // folder does not shuffle it.
  EXPECT_EQ(vktest::ReadFile(mods_ + "/modlist.txt"), std::string(Port::kModListHeader) + "Frost\n-Fern\nBoth\n");

  // The mod menu's Installed tab: the running game's mods with on or off
  // (a switched-off name greyed), then the other game's, greyed.
  std::vector<std::string> rows;
  for (const Port::InstalledRow& row : Port::InstalledRows()) {
    rows.push_back(row.name + (row.nameGreyed ? " (grey)" : "") + " | " + row.games + " | " + row.here);
  }
  // Fern is switched off, yet under Rimefall its last column says "other game": that state goes
  // before on or off.
  const std::vector<std::string> expected =
      fernmoor ? std::vector<std::string>{"Fern (grey) | Fernmoor Chase | off",
                                          "Both games | Fernmoor Chase, Rimefall | on",
                                          "Frost (grey) | Rimefall | other game"}
               : std::vector<std::string>{"Frost | Rimefall | on", "Both games | Fernmoor Chase, Rimefall | on",
                                          "Fern (grey) | Fernmoor Chase | other game"};
  EXPECT_EQ(rows, expected);
}

// A zip that cannot be read tells no games: each game lists it, as a row
// that says why. Two mods of one name are told apart by their folders.
TEST_P(ModScanPerGame, UnreadZipsAreListedInBothGamesAndSharedNamesShowTheirFolders) {
  const std::string json = "{\"name\": \"Fern Pack\", \"games\": [\"fernmoor\", \"rimefall\"]}";
  // A folder and a zip with the same mod.json, as when a player unpacks a download and leaves the
  // zip beside it.
  vktest::WriteFile(mods_ + "/Fern Pack/mod.json", json);
  vktest::WriteFile(mods_ + "/Fern Pack.zip", ModScanZip({{"mod.json", json}, {"tree.png", "x"}}));
  // It starts like a zip but has no directory at its end, so it cannot be opened.
  vktest::WriteFile(mods_ + "/Broken.zip", "PK\x03\x04 and no more");
  vktest::WriteFile(mods_ + "/Lone/mod.json", "{\"name\": \"Lone\", \"games\": [\"fernmoor\", \"rimefall\"]}");
  Scan();
  std::vector<std::string> rows;
  for (const Port::InstalledRow& row : Port::InstalledRows())
    rows.push_back(row.name + " | " + row.games + " | " + row.here);
  // The column of games stays empty for the unread zip. Only the shared name gets its folder
  // added; Lone is shown by name alone.
  EXPECT_EQ(rows, (std::vector<std::string>{"Broken.zip |  | not read",
                                            "Fern Pack  (Fern Pack) | Fernmoor Chase, Rimefall | on",
                                            "Fern Pack  (Fern Pack.zip) | Fernmoor Chase, Rimefall | on",
                                            "Lone | Fernmoor Chase, Rimefall | on"}));
  // The title of a mod's details adds the folder by the same rule and then marks a zip. Broken.zip
  // has no name but its file's, so nothing is added between.
  EXPECT_EQ(Port::ModDetailTitle(Port::LoadedMods()[2]), "Fern Pack  (Fern Pack.zip)  (zip)");
  EXPECT_EQ(Port::ModDetailTitle(Port::LoadedMods()[0]), "Broken.zip  (zip)");
  // With no games known, the unread zip must not be taken for one of the other game's mods.
  EXPECT_TRUE(Port::OtherGameMods().empty());
}

// Runs each TEST_P above once for every entry of kGames.
INSTANTIATE_TEST_SUITE_P(Games, ModScanPerGame, ::testing::ValuesIn(vktest::kGames), vktest::GameName());
