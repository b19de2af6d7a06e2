/*
 * Holds one process-wide copy of the launch options and a flag that tells whether any were stored.
 */
#include "Port/LaunchOptions.h"

namespace Port {

namespace {
LaunchOptions g_options;
bool g_stored = false;
}  // namespace

void StoreLaunchOptions(const LaunchOptions& options) {
  g_options = options;
  g_stored = true;
}

bool HaveLaunchOptions() { return g_stored; }

const LaunchOptions& StoredLaunchOptions() { return g_options; }

}  // namespace Port
