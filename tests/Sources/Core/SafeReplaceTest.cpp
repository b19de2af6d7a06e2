/*
 * Checks on real files how a save is replaced and opened again without losing the player's
 * progress. A save writes a temporary file, which ReplaceWithBackup moves into place while the
 * former main file becomes the backup. A load opens the main file, or the backup when the main
 * file is missing or fails a check of its contents. What the load found is remembered until the
 * next successful save, which then spares a sound backup or puts damaged files aside. The order of
 * loads and saves in a test therefore decides its result.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "Core/FilesManager.h"
#include "Port/System/Paths.h"
#include "Support/TestSupport.h"

using vktest::ReadFile;
using vktest::TempDir;
using vktest::WriteFile;

namespace {
bool Exists(const std::string& path) { return std::filesystem::exists(path); }

std::string ReadStream(FILE* file) {
  // Appends by count and not as C text, so zero bytes inside a file are kept.
  std::string text;
  char buffer[256];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return text;
}

// The player's file of these tests: sound when it starts with "GOOD".
bool Intact(FILE* file) {
  // A file shorter than four bytes, an empty one included, counts as damaged. The check moves the
  // read position, yet Load expects the whole text afterwards, so OpenWithFallback must hand the
  // file back at its start.
  char head[4];
  return std::fread(head, 1, 4, file) == 4 && std::string(head, 4) == "GOOD";
}

// A folder of its own for each instance, with the three names a save works with. The folder is
// declared first because the paths are built from it in the order of declaration.
struct Paths {
  TempDir dir;
  std::string path = dir / "veldrakken.st", tmp = path + ".tmp", bak = path + ".bak";
};

// A load and a save as the save file does them, with the check of the contents.
std::string Load(const Paths& p, bool* fromBackup = nullptr) {
  FILE* file = FilesManager::OpenWithFallback(p.path.c_str(), p.bak.c_str(), "rb", Intact, fromBackup);
  // Tells a refused open from an empty file, which gives an empty text. An opened file belongs to
  // the caller, who closes it.
  if (!file) return "<none>";
  std::string text = ReadStream(file);
  std::fclose(file);
  return text;
}

// Returns the result of the replacement only. Whether the current file becomes the backup depends
// on the Load before it, if there was one.
bool Save(const Paths& p, const std::string& text) {
  WriteFile(p.tmp, text);
  return FilesManager::ReplaceWithBackup(p.tmp.c_str(), p.path.c_str(), p.bak.c_str());
}
}  // namespace

TEST(SafeReplace, ReplaceWithBackupRotatesTheFiles) {
  struct Case {
    bool main, backup;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const Case& c : cases) {
    Paths p;
    // "old" would fail the Intact check, but no load has judged this file, so it is rotated like a
    // sound one.
    if (c.main) WriteFile(p.path, "old");
    if (c.backup) WriteFile(p.bak, "older");
    WriteFile(p.tmp, "new");
    EXPECT_TRUE(FilesManager::ReplaceWithBackup(p.tmp.c_str(), p.path.c_str(), p.bak.c_str()));
    EXPECT_EQ(ReadFile(p.path), "new");
    EXPECT_FALSE(Exists(p.tmp));
    if (c.main) {
      EXPECT_EQ(ReadFile(p.bak), "old") << "the current file becomes the backup";
    } else {
      // With a backup but no main file, the old backup is gone afterwards, instead of staying
      // beside a newer main file.
      EXPECT_FALSE(Exists(p.bak)) << "no backup without a current file (backup before: " << c.backup << ")";
    }
  }
}

TEST(SafeReplace, FailedRotationKeepsTheTemporaryFile) {
  Paths p;
  WriteFile(p.path, "old");
  // A folder with something in it stands at the backup's path, so the current file cannot be moved
  // there.
  WriteFile(p.bak + "/inside", "a folder where the backup goes");
  WriteFile(p.tmp, "new");
  EXPECT_FALSE(FilesManager::ReplaceWithBackup(p.tmp.c_str(), p.path.c_str(), p.bak.c_str()));
  // Both texts survive the failure: the new one in the temporary file, the old one still in its
  // place.
  EXPECT_EQ(ReadFile(p.tmp), "new");
  EXPECT_EQ(ReadFile(p.path), "old");

  Paths q;
  EXPECT_FALSE(FilesManager::ReplaceWithBackup(q.tmp.c_str(), q.path.c_str(), q.bak.c_str())) << "no temporary file";
  // A null path is refused with false, like a missing file.
  EXPECT_FALSE(FilesManager::ReplaceWithBackup(nullptr, q.path.c_str(), q.bak.c_str()));
}

TEST(SafeReplace, OpenWithFallback) {
  Paths p;
  // With neither file there, the answer is a null pointer.
  EXPECT_EQ(FilesManager::OpenWithFallback(p.path.c_str(), p.bak.c_str(), "rb"), nullptr);
  WriteFile(p.bak, "backup");
  FILE* file = FilesManager::OpenWithFallback(p.path.c_str(), p.bak.c_str(), "rt");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadStream(file), "backup");
  std::fclose(file);
  WriteFile(p.path, "damaged but there");
  file = FilesManager::OpenWithFallback(p.path.c_str(), p.bak.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadStream(file), "damaged but there") << "without a check the main file is taken as it is";
  std::fclose(file);
  // Both files exist at this point, so the null mode alone causes the refusal.
  EXPECT_EQ(FilesManager::OpenWithFallback(p.path.c_str(), p.bak.c_str(), nullptr), nullptr);
}

// The backup is preferred only when it is sound or when there is no main file. With two damaged
// files the main one is returned, so the caller sees the newer state.
TEST(SafeReplace, CheckedOpenPicksTheSoundFile) {
  struct Case {
    const char* main;    // nullptr: missing
    const char* backup;  // nullptr: missing
    std::string read;
    bool fromBackup;
  } cases[] = {
      {"GOOD main", "GOOD backup", "GOOD main", false},
      {"bad main", "GOOD backup", "GOOD backup", true},
      {nullptr, "GOOD backup", "GOOD backup", true},
      {nullptr, "bad backup", "bad backup", true},  // the caller's own checks report it
      {"bad main", "bad backup", "bad main", false},
      {"bad main", nullptr, "bad main", false},
      {"", "GOOD backup", "GOOD backup", true},
      {nullptr, nullptr, "<none>", false},
  };
  for (const Case& c : cases) {
    Paths p;
    if (c.main) WriteFile(p.path, c.main);
    if (c.backup) WriteFile(p.bak, c.backup);
    // Starts as the opposite of the expected value, so a call that never writes the flag fails the
    // test.
    bool fromBackup = !c.fromBackup;
    EXPECT_EQ(Load(p, &fromBackup), c.read) << (c.main ? c.main : "-") << " / " << (c.backup ? c.backup : "-");
    EXPECT_EQ(fromBackup, c.fromBackup) << (c.main ? c.main : "-") << " / " << (c.backup ? c.backup : "-");
  }
}

TEST(SafeReplace, DamagedMainFileLosesNothingAcrossLoadAndSave) {
  Paths p;
  WriteFile(p.path, "bad: cut off");
  WriteFile(p.bak, "GOOD progress");
  bool fromBackup = false;
  // This load does more than read: it marks the main file as damaged for the save that follows.
  EXPECT_EQ(Load(p, &fromBackup), "GOOD progress");
  EXPECT_TRUE(fromBackup);

  // A plain rotation would now put the damaged file over the only sound copy.
  ASSERT_TRUE(Save(p, "GOOD progress and more"));
  EXPECT_EQ(ReadFile(p.path), "GOOD progress and more");
  EXPECT_EQ(ReadFile(p.bak), "GOOD progress") << "the sound backup is kept, the damaged file is dropped";

  // The main file is sound again, so this load finds nothing to hold against it and the next save
  // rotates.
  EXPECT_EQ(Load(p, &fromBackup), "GOOD progress and more");
  EXPECT_FALSE(fromBackup);
  ASSERT_TRUE(Save(p, "GOOD third"));
  EXPECT_EQ(ReadFile(p.path), "GOOD third");
  EXPECT_EQ(ReadFile(p.bak), "GOOD progress and more") << "then the usual rotation";

  // A save whose temporary file cannot be moved leaves both files alone.
  WriteFile(p.path, "bad again");
  EXPECT_EQ(Load(p), "GOOD progress and more");
  // The last save moved the temporary file away and none was written since, so there is nothing to
  // commit.
  EXPECT_FALSE(FilesManager::ReplaceWithBackup(p.tmp.c_str(), p.path.c_str(), p.bak.c_str()));
  EXPECT_EQ(ReadFile(p.bak), "GOOD progress and more");
  // The failed attempt must not use up what the load found: this save still knows that the main
  // file is damaged and keeps the backup.
  EXPECT_TRUE(Save(p, "GOOD fourth"));
  EXPECT_EQ(ReadFile(p.bak), "GOOD progress and more");
}

TEST(SafeReplace, DamagedMainFileWithoutASoundBackupIsKeptAside) {
  // The cast gives both list elements one type, which the loop over a braced list needs.
  for (const char* backup : {static_cast<const char*>(nullptr), "bad backup"}) {
    SCOPED_TRACE(backup ? backup : "no backup");
    Paths p;
    WriteFile(p.path, "bad main: the only copy");
    if (backup) WriteFile(p.bak, backup);
    // Nothing sound exists, so the damaged text itself is returned and the caller has to deal with
    // it.
    EXPECT_EQ(Load(p), "bad main: the only copy");

    // The capture starts after the load, so the log holds only what the save says.
    vktest::StderrCapture log;
    ASSERT_TRUE(Save(p, "GOOD fresh"));
    const std::string saved = log.Take();
    EXPECT_NE(saved.find("The damaged file '" + Port::NativePath(p.path) + "' is kept as '" +
                         Port::NativePath(p.path + ".damaged") + "'."),
              std::string::npos);
    EXPECT_EQ(ReadFile(p.path), "GOOD fresh");
    EXPECT_EQ(ReadFile(p.path + ".damaged"), "bad main: the only copy");
    // A damaged backup is kept aside too, not left for the next save to remove.
    EXPECT_FALSE(Exists(p.bak));
    if (backup) {
      EXPECT_EQ(ReadFile(p.bak + ".damaged"), backup);
      EXPECT_NE(saved.find("The damaged file '" + Port::NativePath(p.bak) + "' is kept as '" +
                           Port::NativePath(p.bak + ".damaged") + "'."),
                std::string::npos)
          << saved;
    }

    // The next save of the run rotates as usual and leaves the kept files alone.
    ASSERT_TRUE(Save(p, "GOOD later"));
    EXPECT_EQ(ReadFile(p.bak), "GOOD fresh");
    EXPECT_EQ(ReadFile(p.path + ".damaged"), "bad main: the only copy");
    if (backup) EXPECT_EQ(ReadFile(p.bak + ".damaged"), backup);

    // Another damaged run keeps its file beside the first one.
    WriteFile(p.path, "bad again");
    // Without this the sound backup would answer the load, and the damaged file would be dropped
    // instead of kept.
    std::remove(p.bak.c_str());
    EXPECT_EQ(Load(p), "bad again");
    ASSERT_TRUE(Save(p, "GOOD third"));
    EXPECT_EQ(ReadFile(p.path + ".damaged"), "bad main: the only copy");
    // The name is already taken, so a number is added and the first kept file is not overwritten.
    EXPECT_EQ(ReadFile(p.path + ".damaged2"), "bad again");
  }
}

TEST(SafeReplace, DamagedBackupOfAMissingFileIsKeptAside) {
  // The backup is all that is left, and it is damaged: the load reads it
  // (the caller's own checks report it), and no later save removes it.
  Paths p;
  // The length is given because the text has a zero byte inside; built from the pointer alone it
  // would end after "bad backup". The characters make 10 + 3 + 4 = 17, and the 18th is the zero
  // that closes the literal.
  const std::string damaged = std::string("bad backup\0\xff\x01 cut", 18);
  WriteFile(p.bak, damaged);
  bool fromBackup = false;
  EXPECT_EQ(Load(p, &fromBackup), damaged);
  EXPECT_TRUE(fromBackup);

  vktest::StderrCapture log;
  // There is no main file to rotate, but the backup was found damaged, so the save moves it aside
  // instead of removing it.
  ASSERT_TRUE(Save(p, "GOOD fresh"));
  const std::string saved = log.Take();
  EXPECT_NE(saved.find("The damaged file '" + Port::NativePath(p.bak) + "' is kept as '" +
                       Port::NativePath(p.bak + ".damaged") + "'."),
            std::string::npos)
      << saved;
  EXPECT_EQ(ReadFile(p.path), "GOOD fresh");
  EXPECT_FALSE(Exists(p.bak));
  EXPECT_EQ(ReadFile(p.bak + ".damaged"), damaged);

  // The second save has a sound main file to rotate and must not touch the file put aside.
  ASSERT_TRUE(Save(p, "GOOD later"));
  EXPECT_EQ(ReadFile(p.bak), "GOOD fresh");
  EXPECT_EQ(ReadFile(p.bak + ".damaged"), damaged);

  // A sound backup of a missing file is the usual road: read, then rotated out.
  Paths q;
  WriteFile(q.bak, "GOOD backup");
  EXPECT_EQ(Load(q), "GOOD backup");
  ASSERT_TRUE(Save(q, "GOOD fresh"));
  // A sound backup is not put aside: its contents were loaded and the new main file takes their
  // place.
  EXPECT_FALSE(Exists(q.bak));
  EXPECT_FALSE(Exists(q.bak + ".damaged"));
}

TEST(SafeReplace, APathThatIsNotAFileIsSaidOnceAndNeitherReadNorReplaced) {
  struct Case {
    const char* what;
    bool mainInTheWay;  // else the backup's place is taken
  } cases[] = {{"a folder where the file goes", true}, {"a folder where the backup goes", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Paths p;
    // Names the member itself, so the calls below work on the very path that the manager is given.
    const std::string& taken = c.mainInTheWay ? p.path : p.bak;
    vktest::MakeDirs(taken + "/inside");
    WriteFile(c.mainInTheWay ? p.bak : p.path, "GOOD other");
    const std::string line = "'" + Port::NativePath(taken) + "' is not a file: nothing is read from it or saved there.";
    {
      vktest::StderrCapture log;
      bool fromBackup = false;
      EXPECT_EQ(Load(p, &fromBackup), "GOOD other");
      // With a folder in the main file's place the backup is read; with one in the backup's place
      // the main file is.
      EXPECT_EQ(fromBackup, c.mainInTheWay);
      // The load and two questions meet the same obstacle, yet one line is expected: it is
      // reported when first met, not at each call.
      EXPECT_FALSE(FilesManager::CanReplace(p.path.c_str(), p.bak.c_str()));
      EXPECT_FALSE(FilesManager::CanReplace(p.path.c_str(), p.bak.c_str()));
      const std::string text = log.Take();
      EXPECT_EQ(vktest::CountOf(text, line), 1) << text;
    }
    // Once the place is free again a save goes through, and a new folder
    // there is said again.
    std::filesystem::remove_all(taken);
    // Finding the place free also ends the silence about it, so a folder that appears later is
    // reported anew.
    EXPECT_TRUE(FilesManager::CanReplace(p.path.c_str(), p.bak.c_str()));
    EXPECT_TRUE(Save(p, "GOOD new"));
    // The save has put a file at this path in both cases: the new main file, or "GOOD other"
    // rotated into the backup. It has to go before a folder can be made there.
    std::filesystem::remove(taken);
    vktest::MakeDirs(taken);
    vktest::StderrCapture log;
    EXPECT_FALSE(FilesManager::CanReplace(p.path.c_str(), p.bak.c_str()));
    EXPECT_EQ(vktest::CountOf(log.Take(), line), 1);
  }
#ifndef _WIN32
  // A pipe in the file's place is not opened (that would wait for a writer).
  Paths p;
  ASSERT_EQ(mkfifo(p.path.c_str(), 0600), 0);
  WriteFile(p.bak, "GOOD backup");
  vktest::StderrCapture log;
  EXPECT_EQ(Load(p), "GOOD backup");
  // Only built outside Windows, so the path is compared as it is, without NativePath.
  EXPECT_NE(log.Take().find("'" + p.path + "' is not a file"), std::string::npos);
#endif
}

TEST(SafeReplace, FailuresTellTheirReason) {
  Paths p;
  WriteFile(p.path, "old");
  vktest::MakeDirs(p.bak + "/inside");
  WriteFile(p.tmp, "new");
  std::error_code error;
  EXPECT_FALSE(FilesManager::ReplaceWithBackup(p.tmp.c_str(), p.path.c_str(), p.bak.c_str(), &error));
  EXPECT_TRUE(error);
  EXPECT_FALSE(error.message().empty());
#ifndef _WIN32
  // POSIX names this reason when a file is renamed onto a folder; Windows reports another, so the
  // exact code is not compared there.
  EXPECT_EQ(error, std::errc::is_a_directory) << error.message();
#endif
  Paths q;  // no temporary file to commit
  // The error object still holds the first reason, and must now carry the new one.
  EXPECT_FALSE(FilesManager::ReplaceWithBackup(q.tmp.c_str(), q.path.c_str(), q.bak.c_str(), &error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory) << error.message();

#ifndef _WIN32  // Windows has no device that refuses writes (/dev/full)
  FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  // Long enough not to fit a usual stream buffer, so the write reaches the device; a few bytes
  // might wait there until the close.
  const std::string text(100000, 'x');
  // No fclose follows on this path or the next: the stream is closed by the call, whether the
  // write works or not.
  EXPECT_FALSE(FilesManager::WriteAndClose(full, text.data(), text.size(), error));
  EXPECT_EQ(error.message(), "No space left on device");
#endif
  FILE* file = std::fopen(q.tmp.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(FilesManager::WriteAndClose(file, "abc", 3, error));
  // The object came in with the error of an earlier failure, so success has to clear it.
  EXPECT_FALSE(error);
  EXPECT_EQ(ReadFile(q.tmp), "abc");
}
