#pragma once
// Two script mods "alpha" and "beta" for the journal's entries; the
// application object exists (so the undos write), each test on a map load
// of its own, and everything journalled is undone after it.
#include <gtest/gtest.h>

#include "Core/Application.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Support/TestSupport.h"

namespace vktest {

class JournalFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Scripts::mods.clear();
    Scripts::mods.resize(2);
    Scripts::mods[0].id = "alpha";
    Scripts::mods[1].id = "beta";
    Scripts::currentMod = -1;
    Application::Create();
    Data::CountMapLoad();
  }
  void TearDown() override {
    Scripts::currentMod = -1;
    {
      StderrCapture quiet;
      Data::UndoAll();
    }
    Application::Destroy();
    Scripts::mods.clear();
  }
};

}  // namespace vktest
