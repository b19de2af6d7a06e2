/*
 * Starts the program from a temporary folder that holds its own copy, the sample data, the user
 * data and the script. Prepare has to succeed before the first Run or Start, which expect the
 * program in base(). Each start builds its arguments and its environment anew, and building the
 * environment also writes the script to the one script.txt, replacing that of the start before.
 */
#include "Support/ModdedProgram.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "Port/App/GameTable.h"
#include "Port/System/System.h"
#include "Support/SampleData.h"
#include "Support/TestPrograms.h"

namespace fs = std::filesystem;

namespace vktest {

bool ModdedProgram::Prepare(int game) {
  std::error_code ec;
  fs::create_directories(Utf8(base()), ec);
  const fs::path program = Utf8(VK_PROGRAM);
  std::error_code linked;
  // A hard link cannot cross file systems, so a copy takes over when linking fails. Only a failed
  // copy makes Prepare fail.
  fs::create_hard_link(program, Utf8(Program()), linked);
  if (linked && !fs::copy_file(program, Utf8(Program()), ec)) return false;
#ifdef _WIN32
  if (!fs::copy_file(program.parent_path() / "SDL3.dll", Utf8(base() + "/SDL3.dll"), ec)) return false;
  std::error_code noFont;
  // The font's error code is dropped: a missing font does not fail Prepare, unlike a missing
  // SDL3.dll.
  fs::copy_file(program.parent_path() / "DejaVuSans.ttf", Utf8(base() + "/DejaVuSans.ttf"), noFont);
#endif
  return LinkOrWriteSampleFolder(game, dir_ / "data");
}

std::string ModdedProgram::Program() const {
#ifdef _WIN32
  return base() + "/veldrakken.exe";
#else
  return base() + "/veldrakken";
#endif
}

std::string ModdedProgram::saves(int game) const {
  return dir_ / "xdg" + Port::System::kAppDataSeparator + Port::GetGameInfo(game).savesFolderName;
}

std::string ModdedProgram::HuntByClicks(int game) {
  std::string s = game == 0 ? "20 click 0.5 0.75\n" : "";
  s += "40 click 0.36 0.515\n80 click 0.8398 0.9656\n";
  // The species lists lie in different places, so this click depends on the game, as does the
  // greeting's click above.
  s += game == 0 ? "120 click 0.0889 0.2566\n" : "120 click 0.1664 0.2100\n";
  return s + "160 click 0.8398 0.9656\n200 click 0.8398 0.9656\n";
}

ProgramResult ModdedProgram::Run(int game, const std::string& script, int width, int height) {
  return RunProgram(Program(), Arguments(game, width, height), Environment(game, script));
}

ProgramResult ModdedProgram::Run(int game, const std::string& script,
                                  const std::map<std::string, std::optional<std::string>>& changes) {
  std::map<std::string, std::optional<std::string>> env = Environment(game, script);
  // The changes come last and win over the defaults of the same name.
  for (const auto& [name, value] : changes) env[name] = value;
  return RunProgram(Program(), Arguments(game, 320, 200), env);
}

RunningProgram ModdedProgram::Start(int game, const std::string& script, int width, int height) {
  return StartProgram(Program(), Arguments(game, width, height), Environment(game, script));
}

std::vector<std::string> ModdedProgram::Arguments(int game, int width, int height) const {
  return {"--game", Port::GetGameInfo(game).id, "--windowed", "--width", std::to_string(width), "--height",
          std::to_string(height), dir_ / "data"};
}

std::map<std::string, std::optional<std::string>> ModdedProgram::Environment(int game, const std::string& script) {
  WriteFile(dir_ / "script.txt", script);
  // The nullopt entries keep values set in the tests' own environment from reaching the program.
  std::map<std::string, std::optional<std::string>> env = {
      {"VELDRAKKEN_SCRIPT", dir_ / "script.txt"},     {kAppDataVariable, dir_ / "xdg"},
      {"HOME", dir_.path()},                          {"VELDRAKKEN_RECORD", dir_ / "take"},
      {"VELDRAKKEN_GL", "desktop"},                   {"VELDRAKKEN_LOG_LEVEL", std::nullopt},
      {"VELDRAKKEN_TEST_SWITCH", std::nullopt}};
  UseStandInEncoder(env, dir_ / "encoder");
  UseLowestGraphicsPreset(saves(game));
  return env;
}

Picture ModdedProgram::Load(const std::string& name) const {
  Picture picture;
  // A failed load does not stop the test: the caller still gets a picture, as LoadBmp left it.
  EXPECT_TRUE(LoadBmp(Shot(name), picture)) << Shot(name);
  return picture;
}

}  // namespace vktest
