#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Core/FilesManager.h"
#include "Support/TestSupport.h"

using vktest::ReadFile;
using vktest::TempDir;
using vktest::WriteFile;

namespace {
bool Exists(const std::string& path) { return std::filesystem::exists(path); }

std::string ReadStream(FILE* file) {
  std::string text;
  char buffer[256];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return text;
}

// The player's file of these tests: sound when it starts with "GOOD".
bool Intact(FILE* file) {
  char head[4];
  return std::fread(head, 1, 4, file) == 4 && std::string(head, 4) == "GOOD";
}

struct Paths {
  TempDir dir;
  std::string path = dir / "veldrakken.st", tmp = path + ".tmp", bak = path + ".bak";
};

// A load and a save as the save file does them, with the check of the contents.
std::string Load(const Paths& p, bool* fromBackup = nullptr) {
  FILE* file = FilesManager::OpenWithFallback(p.path.c_str(), p.bak.c_str(), "rb", Intact, fromBackup);
  if (!file) return "<none>";
  std::string text = ReadStream(file);
  std::fclose(file);
  return text;
}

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
    if (c.main) WriteFile(p.path, "old");
    if (c.backup) WriteFile(p.bak, "older");
    WriteFile(p.tmp, "new");
    EXPECT_TRUE(FilesManager::ReplaceWithBackup(p.tmp.c_str(), p.path.c_str(), p.bak.c_str()));
    EXPECT_EQ(ReadFile(p.path), "new");
    EXPECT_FALSE(Exists(p.tmp));
    if (c.main) {
      EXPECT_EQ(ReadFile(p.bak), "old") << "the current file becomes the backup";
    } else {
      EXPECT_FALSE(Exists(p.bak)) << "no backup without a current file (backup before: " << c.backup << ")";
    }
  }
}

TEST(SafeReplace, FailedRotationKeepsTheTemporaryFile) {
  Paths p;
  WriteFile(p.path, "old");
  WriteFile(p.bak + "/inside", "a folder where the backup goes");
  WriteFile(p.tmp, "new");
  EXPECT_FALSE(FilesManager::ReplaceWithBackup(p.tmp.c_str(), p.path.c_str(), p.bak.c_str()));
  EXPECT_EQ(ReadFile(p.tmp), "new");
  EXPECT_EQ(ReadFile(p.path), "old");

  Paths q;
  EXPECT_FALSE(FilesManager::ReplaceWithBackup(q.tmp.c_str(), q.path.c_str(), q.bak.c_str())) << "no temporary file";
  EXPECT_FALSE(FilesManager::ReplaceWithBackup(nullptr, q.path.c_str(), q.bak.c_str()));
}

TEST(SafeReplace, OpenWithFallback) {
  Paths p;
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
  EXPECT_EQ(FilesManager::OpenWithFallback(p.path.c_str(), p.bak.c_str(), nullptr), nullptr);
}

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
  EXPECT_EQ(Load(p, &fromBackup), "GOOD progress");
  EXPECT_TRUE(fromBackup);

  ASSERT_TRUE(Save(p, "GOOD progress and more"));
  EXPECT_EQ(ReadFile(p.path), "GOOD progress and more");
  EXPECT_EQ(ReadFile(p.bak), "GOOD progress") << "the sound backup is kept, the damaged file is dropped";

  EXPECT_EQ(Load(p, &fromBackup), "GOOD progress and more");
  EXPECT_FALSE(fromBackup);
  ASSERT_TRUE(Save(p, "GOOD third"));
  EXPECT_EQ(ReadFile(p.path), "GOOD third");
  EXPECT_EQ(ReadFile(p.bak), "GOOD progress and more") << "then the usual rotation";

  // A save whose temporary file cannot be moved leaves both files alone.
  WriteFile(p.path, "bad again");
  EXPECT_EQ(Load(p), "GOOD progress and more");
  EXPECT_FALSE(FilesManager::ReplaceWithBackup(p.tmp.c_str(), p.path.c_str(), p.bak.c_str()));
  EXPECT_EQ(ReadFile(p.bak), "GOOD progress and more");
  EXPECT_TRUE(Save(p, "GOOD fourth"));
  EXPECT_EQ(ReadFile(p.bak), "GOOD progress and more");
}

TEST(SafeReplace, DamagedMainFileWithoutASoundBackupIsKeptAside) {
  for (const char* backup : {static_cast<const char*>(nullptr), "bad backup"}) {
    SCOPED_TRACE(backup ? backup : "no backup");
    Paths p;
    WriteFile(p.path, "bad main: the only copy");
    if (backup) WriteFile(p.bak, backup);
    EXPECT_EQ(Load(p), "bad main: the only copy");

    vktest::StderrCapture log;
    ASSERT_TRUE(Save(p, "GOOD fresh"));
    EXPECT_NE(log.Take().find("The damaged file '" + p.path + "' is kept as '" + p.path + ".damaged'."),
              std::string::npos);
    EXPECT_EQ(ReadFile(p.path), "GOOD fresh");
    EXPECT_EQ(ReadFile(p.path + ".damaged"), "bad main: the only copy");
    EXPECT_EQ(Exists(p.bak), backup != nullptr);
    if (backup) EXPECT_EQ(ReadFile(p.bak), backup);

    // The next save of the run rotates as usual and leaves the kept file alone.
    ASSERT_TRUE(Save(p, "GOOD later"));
    EXPECT_EQ(ReadFile(p.bak), "GOOD fresh");
    EXPECT_EQ(ReadFile(p.path + ".damaged"), "bad main: the only copy");

    // Another damaged run keeps its file beside the first one.
    WriteFile(p.path, "bad again");
    std::remove(p.bak.c_str());
    EXPECT_EQ(Load(p), "bad again");
    ASSERT_TRUE(Save(p, "GOOD third"));
    EXPECT_EQ(ReadFile(p.path + ".damaged"), "bad main: the only copy");
    EXPECT_EQ(ReadFile(p.path + ".damaged2"), "bad again");
  }
}
