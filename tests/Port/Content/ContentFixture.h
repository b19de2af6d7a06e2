#pragma once
// A game whose content rules are loaded afresh from a mods folder of the
// test's own: the program folder is moved into a temporary folder, so the
// mods folder beside it ("app/mods") starts empty. Each test sets its game
// once (a process runs one game); the fixture skips a test of the other.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/BalanceManager.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Content.h"
#include "Port/Mods/Mods.h"
#include "Port/System/Paths.h"
#include "Support/GameChoice.h"
#include "Support/TestSupport.h"

namespace vktest {

class ContentGame : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    VKTEST_USE_GAME(GetParam());
    Port::SetBasePathOverride(dir_ / "app");
    Port::LoadedMods().clear();
    log_ = Reload();
  }
  void TearDown() override { Port::SetBasePathOverride(""); }

  bool Fernmoor() const { return GetParam() == 0; }
  std::string Mods() const { return dir_ / "app/mods"; }
  // A file below the mods folder, its folders made.
  void ModFile(const std::string& path, const std::string& text) const { WriteFile(Mods() + "/" + path, text); }
  // The mods folder scanned again and the content loaded afresh; what was
  // written to the error stream.
  std::string Reload() {
    StderrCapture capture;
    Port::ScanMods();
    if (Content::GetRegistry().loaded) {
      Content::Reset();
    } else {
      BalanceManager_Init();
    }
    return capture.Take();
  }
  // The "content: " lines of a log, without that prefix.
  static std::vector<std::string> ContentLines(const std::string& log) { return LinesWith(log, "content: "); }
  // A definition given as a script gives it, with what it wrote.
  static bool Define(int kind, const std::string& json, std::string* error = nullptr, std::string* log = nullptr) {
    StderrCapture capture;
    const bool ok = Content::DefineFromText(kind, json, "script", error);
    const std::string text = capture.Take();
    if (log != nullptr) *log = text;
    return ok;
  }

  TempDir dir_;
  std::string log_;
};

}  // namespace vktest
