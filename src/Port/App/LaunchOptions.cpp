/*
 * Keeps one process-wide copy of the options; a later store overwrites it behind the same returned
 * pointer.
 */
#include "Port/App/LaunchOptions.h"

namespace Port {

namespace {
LaunchOptions g_options;
bool g_stored = false;
}  // namespace

void StoreLaunchOptions(const LaunchOptions& options) {
  g_options = options;
  g_stored = true;
}

const LaunchOptions* GetStoredLaunchOptions() { return g_stored ? &g_options : nullptr; }

}  // namespace Port
