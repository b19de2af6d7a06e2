#pragma once
// What the mobile-service stand-ins were handed, for the tests until the
// managers are built.

#include <cstdint>
#include <vector>

namespace interim {

struct Screenshot {
  int width = 0;
  int height = 0;
  int byteCount = 0;
  std::vector<std::uint8_t> pixels;
};

// The pictures handed to FeaturesManager::SaveScreenshotToFile, oldest first.
const std::vector<Screenshot>& SavedScreenshots();
// How many errors CrashReportManager::RecordError received.
int RecordedErrorCount();

}  // namespace interim
