// A mod's files: the names a script may give, reading and listing the mod's
// folder, the save file, the data files with their bounds, links that lead
// out of a folder, and the mods whose ids would meet other files of the
// mods' data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "Port/Mods/Mods.h"
#include "Port/Scripts/Runtime/ModFiles.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/ScriptModFixture.h"
#include "Support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Lays out mod folders, data folders, save files and links, starts the script runtime over them,
// and calls the mod functions from Lua to compare what they return as text. A test installs its
// mods before Start and then evaluates chunks in one mod's environment with In. What Lua reports
// is checked against the disk through ReadFile, MfSize and MfExists, so that a refused call also
// has to leave the right bytes behind. Refusals take two forms: a bad name or a crossed bound
// raises, and is fetched with select(2, pcall(...)), while an absent or unwritable file comes back
// as an ordinary result.
class MfModFiles : public vktest::ScriptModFixture {};

// The error_code overload does not throw, so an absent file gives 0, the same as an empty one. The
// callers compare with 16777216, and an absent file still fails their checks.
std::uintmax_t MfSize(const std::string& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(vktest::Utf8(path), ec);
  return ec ? 0 : size;
}

// symlink_status looks at the link itself, so a link whose target is gone still counts as present.
// Following links here would report such a leftover as absent.
bool MfExists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(vktest::Utf8(path), ec));
}

// Runs one table of names past the five functions that take a name: the mod's folder and its data
// folder follow one rule and differ in the wording of the refusal.
TEST_F(MfModFiles, NamesThatStayInsideAFolder) {
  struct Case {
    // A std::string rather than a C string, so that the name with a NUL byte in its middle keeps
    // all three bytes.
    std::string name;
    bool accepted;
  };
  const Case cases[] = {
      // The rule of relative names.
      {"", false}, {"/a", false}, {"\\a", false}, {"C:a", false}, {"a:b", false}, {"..", false}, {"../a", false},
      {"a/../b", false}, {"a\\..\\b", false}, {"./a", true}, {"a/./b", true}, {"a//b", true}, {"a/b/", true},
      {"a\\b", true}, {".hidden", true},
      // What no system may take: a NUL byte, the names Windows keeps for
      // its devices (any case, any extension, trailing dots and spaces,
      // in any folder) and names that Windows shortens.
      {std::string("a\0b", 3), false}, {"CON", false}, {"con", false}, {"Con.txt", false}, {"nul.tar.gz", false},
      {"aux.", false}, {"PRN ", false}, {"CON .txt", false}, {"com1", false}, {"LPT9", false},
      {"COM\xC2\xB9", false}, {"maps/CON/a.txt", false}, {"maps\\lpt1.txt", false}, {"a.", false}, {"a ", false},
      {"CONSOLE.txt", true}, {"com10", true}, {"LPT", true}, {"xcon", true}, {"a.b.c", true}};
  Install("A", {});
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Handed over as a global instead of being pasted into the chunk, so that backslashes and the
    // NUL byte do not pass through Lua's string syntax on the way.
    SetGlobal("A", "mf_name", c.name);
    // (A NUL byte shows escaped.)
    std::string escaped;
    // The message shows a NUL as a backslash and a 0; the other bytes, backslashes included, are
    // expected unchanged.
    for (const char ch : c.name) escaped += ch == '\0' ? std::string("\\0") : std::string(1, ch);
    const std::string shown = "\"" + escaped + "\"";
    // "ok or e" gives true whenever the call did not raise, whatever it returned. An accepted name
    // that exists nowhere therefore still counts as accepted.
    const std::string inFolder = c.accepted ? "true" : shown + " is not a path inside the mod's folder";
    const std::string inData = c.accepted ? "true" : shown + " is not a file name inside the mod's data folder";
    EXPECT_EQ(In("A", "local ok, e = pcall(mod.exists, mf_name) return ok or e"), inFolder);
    EXPECT_EQ(In("A", "local ok, e = pcall(mod.read, mf_name) return ok or e"), inFolder);
    EXPECT_EQ(In("A", "local ok, e = pcall(mod.readData, mf_name) return ok or e"), inData);
    // Written first and deleted on the next line, so that a file made for one name, such as a, is
    // not in the way when a later one needs a folder a.
    EXPECT_EQ(In("A", "local ok, e = pcall(mod.writeData, mf_name, 'x') return ok or e"), inData);
    EXPECT_EQ(In("A", "local ok, e = pcall(mod.deleteData, mf_name) return ok or e"), inData);
  }

  // The console has no folder: a name is refused, no name lists nothing.
  EXPECT_EQ(In("console", "return select(2, pcall(mod.read, 'x'))"), "\"x\" is not a path inside the mod's folder");
  EXPECT_EQ(In("console", "return select(2, pcall(mod.exists, 'x'))"), "\"x\" is not a path inside the mod's folder");
  EXPECT_EQ(In("console", "return select(2, pcall(mod.files, 'x'))"), "\"x\" is not a path inside the mod's folder");
  EXPECT_EQ(In("console", "return #mod.files()"), "0");
}

// A listing covers one level: the folder appears as tex/ and its contents take a call of their
// own. The name that begins with a dot is left out, and a folder that does not exist lists as
// empty instead of raising.
TEST_F(MfModFiles, ReadsAndListsTheModsFolder) {
  Install("A", {{".hidden", "h"}, {"b.lua", "--"}, {"A.txt", std::string("x\0y", 3)}, {"tex/t.png", "png"}});
  Start();
  EXPECT_EQ(In("A", "return table.concat(mod.files(), ',')"), "A.txt,b.lua,tex/");
  EXPECT_EQ(In("A", "return table.concat(mod.files('tex'), ',')"), "t.png");
  EXPECT_EQ(In("A", "return table.concat(mod.files('nope'), ',')"), "");
  // The NUL in the middle has to survive, so the text must travel with its length and not end at
  // the first zero byte.
  EXPECT_EQ(In("A", "return mod.read('A.txt')"), std::string("x\0y", 3));
  // Four backslashes here are two in the Lua source and one in the name, so the mod asks for
  // tex\t.png and gets the file tex/t.png.
  EXPECT_EQ(In("A", "return mod.read('tex\\\\t.png')"), "png");
  // An absent file is two results, nil and a message, where a bad name raises. select('#') counts
  // them, since a nil alone would look the same in the first position.
  EXPECT_EQ(In("A", "return select('#', mod.read('nope')) .. ' ' .. tostring(mod.read('nope')) .. ' ' .. "
                    "select(2, mod.read('nope'))"),
            "2 nil no such file");
  // A folder cannot be read as a file and gives the same message as an absent name, although
  // exists answers true for it below.
  EXPECT_EQ(In("A", "return select(2, mod.read('tex'))"), "no such file");
  EXPECT_EQ(In("A", "return tostring(mod.exists('tex')) .. tostring(mod.exists('A.txt')) .. "
                    "tostring(mod.exists('nope'))"),
            "truetruefalse");
  EXPECT_EQ(In("A", "return select(2, pcall(mod.exists, ''))"), "\"\" is not a path inside the mod's folder");
}

// The save is the file A.json directly in the mods' data folder. Loading gives nil both without a
// file and after saving nil, so the file's own text, null, is what tells the two apart.
TEST_F(MfModFiles, SaveAndLoad) {
  Install("A", {});
  Start();
  const std::string save = ModData() + "/A.json";
  EXPECT_EQ(In("A", "return tostring(mod.load())"), "nil");
  // Having no save yet is the normal first start of a mod, so nothing may be logged for it.
  EXPECT_TRUE(ErrorLines().empty());
  EXPECT_EQ(In("A", "return mod.save(nil)"), "true");
  EXPECT_EQ(vktest::ReadFile(save), "null");
  EXPECT_EQ(In("A", "return tostring(mod.load())"), "nil");
  EXPECT_EQ(In("A", "return mod.save({a = 1, b = {'x'}})"), "true");
  EXPECT_EQ(In("A", "local v = mod.load() return v.a .. v.b[1]"), "1x");
  const std::string kept = vktest::ReadFile(save);
  // A table that holds itself has no JSON form; the depth bound ends the attempt. The comparison
  // after it shows that a save that fails leaves the previous one in place.
  EXPECT_EQ(In("A", "local t = {} t.t = t return select(2, pcall(mod.save, t))"),
            "json: nested too deeply (a cycle?)");
  EXPECT_EQ(vktest::ReadFile(save), kept);

  // A damaged save: nil and one line, the file left as it is.
  vktest::WriteFile(save, "{");
  EXPECT_EQ(In("A", "return tostring(mod.load())"), "nil");
  const std::vector<std::string> errors = ErrorLines();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("[A] mod.load: the save file is damaged: ", 0), 0u) << errors[0];
  EXPECT_EQ(vktest::ReadFile(save), "{");

  // The save file is bounded like a data file: a string of n bytes is n + 2
  // bytes of JSON.
  EXPECT_EQ(In("A", "return mod.save(string.rep('a', 16777214))"), "true");
  // 16777214 letters and two quotes are 16777216 bytes, exactly 16 MB, the largest save that is
  // accepted.
  EXPECT_EQ(MfSize(save), 16777216u);
  // One letter more would be 16777217 bytes. The call raises, and the size and first letter
  // checked next show that the file of a's was not replaced by b's.
  EXPECT_EQ(In("A", "return select(2, pcall(mod.save, string.rep('b', 16777215)))"),
            "mod.save: at most 16 MB in the save file");
  EXPECT_EQ(MfSize(save), 16777216u);
  EXPECT_EQ(vktest::ReadFile(save).substr(0, 2), "\"a");
}

TEST_F(MfModFiles, DataFiles) {
  Install("A", {});
  Start();
  EXPECT_EQ(In("A", "return #mod.dataFiles()"), "0");
  EXPECT_EQ(In("A", "return mod.writeData('maps/a.txt', 'x')"), "true");
  EXPECT_TRUE(fs::is_directory(vktest::Utf8(DataFolder("A") + "/maps")));
  // A number is taken as data and stored as its text, so it reads back as 12.
  EXPECT_EQ(In("A", "return mod.writeData('.dot', 12)"), "true");
  EXPECT_EQ(In("A", "return mod.writeData('maps\\\\b.txt', 'y')"), "true");
  EXPECT_EQ(vktest::ReadFile(DataFolder("A") + "/maps/b.txt"), "y");
  // Data files are listed through all folders, by their path with forward slashes even where the
  // script wrote a backslash. Unlike mod.files, the listing includes names that begin with a dot
  // and has no entry for the folder maps.
  EXPECT_EQ(In("A", "return table.concat(mod.dataFiles(), ',')"), ".dot,maps/a.txt,maps/b.txt");
  EXPECT_EQ(In("A", "return mod.readData('.dot')"), "12");
  // An absent data file is a single nil, without the message that mod.read adds.
  EXPECT_EQ(In("A", "return select('#', mod.readData('nope')) .. tostring(mod.readData('nope'))"), "1nil");
  // The folder still holds two files, so it stays. In the next check the same call succeeds once
  // both are gone, and gives false the second time because nothing is left to remove.
  EXPECT_EQ(In("A", "return mod.deleteData('maps')"), "false");
  EXPECT_EQ(In("A", "return tostring(mod.deleteData('maps/a.txt')) .. tostring(mod.deleteData('maps/b.txt')) .. "
                    "tostring(mod.deleteData('maps')) .. tostring(mod.deleteData('maps'))"),
            "truetruetruefalse");
  // .dot is a file and cannot serve as a folder of the path. The name itself is acceptable, so the
  // failure is returned with a message and not raised.
  EXPECT_EQ(In("A", "return select(2, mod.writeData('.dot/x', 'z'))"), "cannot write the file");
  EXPECT_NE(In("A", "return select(2, pcall(mod.writeData, 'x'))").find("bad argument #2 "), std::string::npos);

  // 16,777,216 bytes are one file's most.
  EXPECT_EQ(In("A", "return mod.writeData('big', string.rep('a', 16777216))"), "true");
  EXPECT_EQ(MfSize(DataFolder("A") + "/big"), 16777216u);
  // One byte above the bound raises, and no file may be left behind, not even an empty one.
  EXPECT_EQ(In("A", "return select(2, pcall(mod.writeData, 'big2', string.rep('a', 16777217)))"),
            "mod.writeData: at most 16 MB per file");
  EXPECT_FALSE(MfExists(DataFolder("A") + "/big2"));
}

// What a function read is pushed only once the runtime has room for it:
// the memory error comes without a leak (the sanitizer build shows one).
TEST_F(MfModFiles, AMemoryShortageLeavesNothingBehind) {
  // One megabyte, against the 64 KB that the test leaves free further down.
  const std::string big(1 << 20, 'a');
  std::vector<std::pair<std::string, std::string>> files = {{"big", big}, {"bigmod.lua", "return '" + big + "'"}};
  // Many short names in place of one long text: the listing functions have to run out of memory
  // while they hand over thousands of small strings.
  for (int i = 0; i < 2000; ++i) files.emplace_back("many/" + std::to_string(1000000 + i), "");
  Install("A", files);
  vktest::WriteFile(DataFolder("A") + "/big", big);
  // The quotes make the text valid JSON, so that loading fails for want of memory and not as a
  // damaged save.
  vktest::WriteFile(ModData() + "/A.json", "\"" + big + "\"");
  for (int i = 0; i < 2000; ++i) vktest::WriteFile(DataFolder("A") + "/many/" + std::to_string(1000000 + i), "");
  Start();
  // Set after Start and counted from what the runtime already holds: 64 KB are enough for the
  // short chunks that make the calls, but not for their results.
  Scripts::memoryLimit = Scripts::memoryUsed + (64 << 10);
  // Each entry is pasted behind "pcall(", so the first one becomes pcall(mod.read, 'big').
  for (const char* call : {"mod.read, 'big'", "mod.readData, 'big'", "mod.load", "require, 'bigmod'",
                           "mod.files, 'many'", "mod.dataFiles"}) {
    SCOPED_TRACE(call);
    EXPECT_EQ(In("A", std::string("return select(2, pcall(") + call + "))"), "not enough memory");
  }
  // With the usual limit back, the same read and listing succeed, so the failures have left the
  // runtime in working order.
  Scripts::memoryLimit = Scripts::kMemoryLimit;
  EXPECT_EQ(In("A", "return #mod.read('big') .. ' ' .. #mod.files('many')"), "1048576 2000");
}

TEST_F(MfModFiles, TheDataFolderIsBounded) {
  const std::string kFull = "mod.writeData: the mod's data folder is full (at most 256 MB in 10000 files and folders)";
  // Lowered so that a few bytes reach them. The message still gives the figures 256 MB and 10000,
  // because its text does not follow these variables.
  Scripts::dataFolderByteLimit = 100;
  Scripts::dataFolderEntryLimit = 4;
  Install("A", {});
  Start();
  EXPECT_EQ(In("A", "return mod.writeData('a', string.rep('a', 60))"), "true");
  EXPECT_EQ(In("A", "return mod.writeData('b', string.rep('b', 40))"), "true");
  // 60 and 40 bytes fill the 100 exactly, so a single byte more is refused.
  EXPECT_EQ(In("A", "return select(2, pcall(mod.writeData, 'c', 'c'))"), kFull);
  EXPECT_FALSE(MfExists(DataFolder("A") + "/c"));
  // A file written again counts once; a write that shrinks always goes.
  EXPECT_EQ(In("A", "return mod.writeData('a', string.rep('a', 59))"), "true");
  // 59 and 40 bytes leave room for one, which c takes. The folder now holds 100 bytes and three of
  // its four entries.
  EXPECT_EQ(In("A", "return mod.writeData('c', 'c')"), "true");
  // Folders count among the entries: a, b, c and d/ and d/e would be five.
  EXPECT_EQ(In("A", "return select(2, pcall(mod.writeData, 'd/e', ''))"), kFull);
  // The refusal has to come before the parent folder is made, or d would remain and use up an
  // entry.
  EXPECT_FALSE(MfExists(DataFolder("A") + "/d"));
  // An empty d is the fourth entry and adds no bytes, so it fits; e would be the fifth. Writing d
  // again afterwards adds no entry and is allowed although the folder is full.
  EXPECT_EQ(In("A", "return mod.writeData('d', '')"), "true");
  EXPECT_EQ(In("A", "return select(2, pcall(mod.writeData, 'e', ''))"), kFull);
  EXPECT_EQ(In("A", "return mod.writeData('d', '')"), "true");
  // Room comes back with a removal.
  EXPECT_EQ(In("A", "return tostring(mod.deleteData('d')) .. tostring(mod.writeData('e', ''))"), "truetrue");
}

// Lays out links that stay inside a folder and links that lead out of it. The first kind has to
// work like the file it points to, the second has to look like a file that is not there, and the
// files outside are compared with their first text at the end.
TEST_F(MfModFiles, LinksLeavingAFolderAreNotFollowed) {
  const std::string home = dir / "home";
  vktest::WriteFile(home + "/.ssh/id_rsa", "SECRET");
  vktest::WriteFile(home + "/out/secret.txt", "SECRET");
  vktest::WriteFile(home + "/victim.txt", "keep");
  vktest::WriteFile(home + "/save.json", "{\"x\": 1}");
  Install("A", {{"A.txt", "inside"}, {"real.lua", "return 'real'"}, {"tex/t.png", "png"}});
  Install("B", {});
  const std::string a = ModFolder("A");
  // This first link finds out whether the system can make links at all, and skips the test if not.
  // The later ones are asserted, since a failure there would be a different problem.
  if (!Link(home + "/.ssh/id_rsa", a + "/key")) GTEST_SKIP() << "no symbolic links here";
  ASSERT_TRUE(Link(home + "/.ssh/id_rsa", a + "/keymod.lua"));
  ASSERT_TRUE(Link(home + "/out", a + "/out"));
  // A relative target counts from the link's own folder, while texlink below uses an absolute one.
  // Both forms end inside the mod's folder and have to be followed.
  ASSERT_TRUE(Link("A.txt", a + "/in"));
  ASSERT_TRUE(Link("real.lua", a + "/inmod.lua"));
  ASSERT_TRUE(Link(a + "/tex", a + "/texlink"));
  std::vector<std::string> noSuchFile = {"key", "keymod.lua", "out/secret.txt"};
#ifndef _WIN32
  // The device has no end and the pipe has no writer, so a plain read of either would not come
  // back. mod.read has to turn them away for what they are.
  ASSERT_TRUE(Link("/dev/zero", a + "/zero"));
  ASSERT_EQ(mkfifo((a + "/pipe").c_str(), 0600), 0);
  noSuchFile.insert(noSuchFile.end(), {"zero", "pipe"});
#endif
  // The data folders, with links that lead out.
  const std::string data = DataFolder("A");
  vktest::WriteFile(data + "/real.txt", "data");
  ASSERT_TRUE(Link(home + "/.ssh/id_rsa", data + "/f"));
  ASSERT_TRUE(Link(home + "/out", data + "/out"));
  ASSERT_TRUE(Link(data + "/real.txt", data + "/in"));
  // Links waiting at the temporary names beside g and A.json: writing g or the save has to fail,
  // because going through the link would overwrite victim.txt.
  ASSERT_TRUE(Link(home + "/victim.txt", data + "/g.tmp"));
  ASSERT_TRUE(Link(home + "/victim.txt", ModData() + "/A.json.tmp"));
  // B's save file is itself a link, to valid JSON. A nil from load therefore means that the link
  // was not followed, and not that the text was bad.
  ASSERT_TRUE(Link(home + "/save.json", ModData() + "/B.json"));
  Start();

  // The mod's folder.
  for (const std::string& name : noSuchFile) {
    SCOPED_TRACE(name);
    SetGlobal("A", "mf_name", name);
    EXPECT_EQ(In("A", "local v, e = mod.read(mf_name) return tostring(v) .. ' ' .. e"), "nil no such file");
  }
  EXPECT_EQ(In("A", "return mod.read('in')"), "inside");
  EXPECT_EQ(In("A", "return mod.read('texlink/t.png')"), "png");
  EXPECT_EQ(In("A", "return tostring(mod.exists('key')) .. tostring(mod.exists('out')) .. tostring(mod.exists('in'))"),
            "falsefalsetrue");
#ifndef _WIN32
  // key, keymod.lua, out and zero lead outside and are left out. The pipe is listed although
  // reading it gives "no such file", and a link to a folder inside gets a slash like the folder
  // itself.
  EXPECT_EQ(In("A", "return table.concat(mod.files(), ',')"),
            "A.txt,in,inmod.lua,pipe,real.lua,tex/,texlink/");
#else
  EXPECT_EQ(In("A", "return table.concat(mod.files(), ',')"), "A.txt,in,inmod.lua,real.lua,tex/,texlink/");
#endif
  EXPECT_EQ(In("A", "return #mod.files('out')"), "0");
  EXPECT_EQ(In("A", "return table.concat(mod.files('texlink'), ',')"), "t.png");
  EXPECT_EQ(In("A", "return require('inmod')"), "real");
  // The message is the one for a module that does not exist.
  EXPECT_EQ(In("A", "return select(2, pcall(require, 'keymod'))"), "require \"keymod\": no keymod.lua in mod \"A\"");

  // The data folder: nothing read, written or removed through a link out.
  EXPECT_EQ(In("A", "return tostring(mod.readData('f')) .. tostring(mod.readData('out/secret.txt'))"), "nilnil");
  EXPECT_EQ(In("A", "return mod.readData('in')"), "data");
  EXPECT_EQ(In("A", "return select(2, mod.writeData('out/new.txt', 'x'))"), "cannot write the file");
  EXPECT_EQ(In("A", "return select(2, mod.writeData('out/sub/new.txt', 'x'))"), "cannot write the file");
  EXPECT_EQ(In("A", "return select(2, mod.writeData('g', 'x'))"), "cannot write the file");
  EXPECT_EQ(In("A", "return mod.deleteData('out/secret.txt')"), "false");
  // f, out and g.tmp all lead outside, which leaves the real file and the link to it.
  EXPECT_EQ(In("A", "return table.concat(mod.dataFiles(), ',')"), "in,real.txt");
  EXPECT_EQ(In("A", "return select(2, mod.save({}))"), "cannot write the save file");
  EXPECT_EQ(In("B", "return tostring(mod.load())"), "nil");
  EXPECT_FALSE(MfExists(home + "/out/new.txt"));
  EXPECT_FALSE(MfExists(home + "/out/sub"));
  EXPECT_EQ(vktest::ReadFile(home + "/out/secret.txt"), "SECRET");
  EXPECT_EQ(vktest::ReadFile(home + "/victim.txt"), "keep");
  // A link inside the data folder is the mod's to remove; its target stays.
  EXPECT_EQ(In("A", "return mod.deleteData('f')"), "true");
  EXPECT_EQ(vktest::ReadFile(home + "/.ssh/id_rsa"), "SECRET");
}

// Saves, settings and the consent answers lie side by side in one folder, so an id is reserved
// when its save would land on another file's name. A mod x.settings, for example, would save to
// x.settings.json, which holds the settings of the mod x.
TEST_F(MfModFiles, IdsThatMeetOtherFilesOfTheDataFolder) {
  struct Case {
    const char* id;
    bool reserved;
  };
  // Case and trailing dots and spaces do not count, so "netconsent. " is the same as netconsent.
  // The reserved part has to end the id: x.settings.zip is free.
  const Case cases[] = {{"netconsent", true},   {"NetConsent", true},    {"netconsent. ", true},
                        {"x.settings", true},   {"X.SETTINGS", true},    {"a.json", true},
                        {"a.Json.", true},      {"netconsent2", false},  {"settings", false},
                        {"x.settings.zip", false}, {"a.jsonx", false}, {"json", false},
                        // The temporary and kept-aside files of the others.
                        {"netconsent.json.tmp", true}, {"a.settings.json.TMP", true}, {"a.json.tmp", true},
                        {"netconsent.json.damaged", true}, {"a.bak", true}, {"tmp", false}, {"a.tmpx", false}};
  for (const Case& c : cases) EXPECT_EQ(Port::IsReservedModId(c.id), c.reserved) << c.id;

  // Such a mod gets no script record: its script never runs, so it cannot
  // save over the consent file or another mod's settings.
  const std::string saves = "mod.save({allowed = true})";
  Install("netconsent", {{"main.lua", saves}});
  Install("x.settings", {{"main.lua", saves}});
  Install("x", {{"main.lua", saves}});
  Start();
  std::vector<std::string> ids;
  for (const Scripts::ModState& mod : Scripts::mods) ids.push_back(mod.id);
  // The console's own record comes last; the two reserved mods have none.
  EXPECT_EQ(ids, (std::vector<std::string>{"x", "console"}));
  EXPECT_FALSE(MfExists(ModData() + "/netconsent.json"));
  EXPECT_FALSE(MfExists(ModData() + "/x.settings.json"));
  // The same script in an unreserved mod does write its file, which shows that the other two files
  // are absent because of the ids and not because the script fails.
  EXPECT_TRUE(MfExists(ModData() + "/x.json"));
}

}  // namespace
