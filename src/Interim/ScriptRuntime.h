#pragma once
// Knobs of the script runtime's stand-in, for the tests of its callers
// until the scripts' drawing is built: what the scripts would have
// set.

namespace interim {

// The scripts draw this frame.
extern bool g_scriptsDraw;

}  // namespace interim
