// The file that remembers the game played last, in the first game's saves
// folder.
#include <string>

#include "Port/App/GameTable.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(LastGame, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string path = Port::GetSavesFolder(0) + "/last-game.txt";
  vkfuzz::WriteFile(path, data, size);
  vkfuzz::WatchInput(path);
  const int game = Port::LoadLastGame();
  vkfuzz::ReaderReturned();
  vkfuzz::Check(game >= -1 && game <= 1, "the last game is neither a game nor none");
  // What it writes reads back.
  if (game >= 0) {
    Port::SaveLastGame(game);
    vkfuzz::Check(Port::LoadLastGame() == game, "a saved last game reads back");
  }
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("fernmoor", "fernmoor\n");
  seeds.Add("rimefall", "rimefall");
  seeds.Add("other", "rf\r\n\n");
}

}  // namespace
