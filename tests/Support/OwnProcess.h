#pragma once
// A test body run in a child process of its own.

#include <functional>

namespace vktest {

// Runs a test's body in a child process of its own, started again from the
// test program for this test alone (a GoogleTest death test of the
// "threadsafe" style), for a test of a game singleton that has no way back
// to its first state: the game's first frame and its menus, a manager that
// connects once to the first bridge it finds. The child's failures are
// printed as usual and fail the test; a leak in the child fails it too.
// The fixture's SetUp and TearDown run in both processes, the body in the
// child only. A game choice (VKTEST_USE_GAME) stays before it, so that the
// other game's process skips the test.
void InAProcessOfItsOwn(const std::function<void()>& body);

}  // namespace vktest
