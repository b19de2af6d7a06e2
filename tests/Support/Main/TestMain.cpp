// The main of every test program. GoogleTest's own flags, and one more:
//   --game fernmoor|rimefall   this process runs that game: the game is set
//                              before the first test (a process runs one game,
//                              set once) and the other game's cases are left
//                              out (the names that end in the other game's
//                              case name, "/Rimefall" or "_Rimefall..."); a
//                              test tied to the other game by hand skips.
// Without it the first test that sets a game sets the process's, as under
// CTest, where each test runs in a process of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Port/App/GameTable.h"
#include "Support/TestSupport.h"

namespace {

// GoogleTest's patterns for the cases named after a game.
std::string CasesOf(int game) {
  const std::string name = vktest::GameCaseName(game);
  return "*/" + name + ":*/" + name + "_*:*_" + name + ":*_" + name + "_*";
}

void LeaveOut(const std::string& patterns) {
  std::string filter = GTEST_FLAG_GET(filter);
  filter += filter.find('-') == std::string::npos ? "-" : ":";
  GTEST_FLAG_SET(filter, filter + patterns);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  int game = -1;
  bool chosen = false;
  for (int i = 1; i < argc; ++i) {
    const char* value = nullptr;
    if (!std::strcmp(argv[i], "--game") && i + 1 < argc) value = argv[++i];
    else if (!std::strncmp(argv[i], "--game=", 7)) value = argv[i] + 7;
    else {
      std::fprintf(stderr, "%s: unknown argument %s (GoogleTest's flags and --game fernmoor|rimefall)\n", argv[0],
                   argv[i]);
      return 2;
    }
    game = Port::ParseGameId(value);
    chosen = true;
    if (game < 0) {
      std::fprintf(stderr, "%s: --game takes fernmoor or rimefall, not %s\n", argv[0], value);
      return 2;
    }
  }
  if (chosen) {
    Port::SetCurrentGame(game);
    LeaveOut(CasesOf(Port::OtherGame(game)));
  }
  return RUN_ALL_TESTS();
}
