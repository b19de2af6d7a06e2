#pragma once
// The program run as a player runs it with mods: a copy of it in a folder
// of its own, so that the mods folder beside it ("base/mods") is the
// test's, with the game's sample data and a user data folder in the same
// temporary folder, on a test-driver script in a 320 x 200 window unless
// said otherwise: the software renderer's drawing is most of a run's time
// (a run in a 640 x 400 window takes about twice as long), and the game's
// screens and hunts look the same in every window of 16:10. The overlay's
// windows keep their size in pixels: a test that works in them asks for
// 640 x 400.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Support/Screenshots.h"
#include "Support/TestSupport.h"

namespace vktest {

class ModdedProgram {
 public:
  // Links or copies the program (on Windows with SDL and the overlay's
  // font, as in the players' zip, so the overlay is laid out as on Linux)
  // and the game's sample data folder; false when either failed.
  bool Prepare(int game);

  std::string base() const { return dir_ / "base"; }
  std::string mods() const { return base() + "/mods"; }
  // The mods' data folder of the first game.
  std::string moddata() const { return dir_ / "xdg/veldrakken/moddata"; }
  // The game's saves folder, as the program names it.
  std::string saves(int game) const;
  std::string Program() const;
  std::string Shot(const std::string& name) const { return dir_ / (name + ".bmp"); }

  // The clicks of tests/Port/App/GameMainTest.cpp's HuntByClicks in the 16:10
  // window, which start a hunt on "area1" by day: the first game's
  // greeting closed, the hunt button, the area step's next button, species
  // 0, the species step's next button and the hunt button.
  static std::string HuntByClicks(int game);
  // One start of the game on the script's lines as they stand.
  ProgramResult Run(int game, const std::string& script, int width = 320, int height = 200);
  // The same with environment variables changed (nullopt unsets one).
  ProgramResult Run(int game, const std::string& script,
                    const std::map<std::string, std::optional<std::string>>& changes);
  // The same start, not waited for.
  RunningProgram Start(int game, const std::string& script, int width = 320, int height = 200);
  // A picture the script wrote with "shot" (a test failure when missing).
  Picture Load(const std::string& name) const;

  TempDir dir_;

 private:
  std::vector<std::string> Arguments(int game, int width, int height) const;
  // Writes the script; the program's environment.
  std::map<std::string, std::optional<std::string>> Environment(int game, const std::string& script);
};

}  // namespace vktest
