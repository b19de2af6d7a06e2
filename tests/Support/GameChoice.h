#pragma once
// For a test tied to one game by hand (not a case of kGames): the process's
// game is set once, so in a process that runs the other game (a test
// program's --game, or an earlier test) the test skips and runs in that
// game's process instead.

#include <gtest/gtest.h>

#include "Port/App/GameTable.h"
#include "Support/TestSupport.h"

#define VKTEST_USE_GAME(game)                         \
  if (!::Port::SetCurrentGame(game))                  \
  GTEST_SKIP() << "this process runs " << ::vktest::GameCaseName(::Port::GetCurrentGame())
