// Stand-ins for the mobile-service managers until they are built: cloud
// requests, errors and non-fatal reports are counted and dropped, the
// program is never ended from here, and screenshots are kept in memory.
#include "Interim/MobileServices.h"

#include <cstring>

#include "Interim/InterimCalls.h"
#include "Utils/CloudManager.h"
#include "Utils/CrashReportManager.h"
#include "Utils/FeaturesManager.h"

namespace interim {
namespace {
std::vector<Screenshot>& Shots() {
  static std::vector<Screenshot> shots;
  return shots;
}
int g_errors = 0;
int g_cloudSaves = 0;
int g_nonFatal = 0;
}  // namespace

const std::vector<Screenshot>& SavedScreenshots() { return Shots(); }
int RecordedErrorCount() { return g_errors; }
int CloudSaveProgressCalls() { return g_cloudSaves; }
int NonFatalReportCalls() { return g_nonFatal; }

}  // namespace interim

CloudManager* CloudManager::GetInstance() {
  static CloudManager instance;
  return &instance;
}

void CloudManager::SaveProgress() { ++interim::g_cloudSaves; }

CrashReportManager* CrashReportManager::GetInstance() {
  static CrashReportManager instance;
  return &instance;
}

void CrashReportManager::RecordError(int, const char*, const char*) { ++interim::g_errors; }
void CrashReportManager::LogNonFatal(const char*, const char*, const char*, int, const char*) {
  ++interim::g_nonFatal;
}
void CrashReportManager::ForceCrash() {}

FeaturesManager* FeaturesManager::GetInstance() {
  static FeaturesManager instance;
  return &instance;
}

void FeaturesManager::SaveScreenshotToFile(const void* rgbaPixels, int width, int height, int byteCount) {
  interim::Screenshot shot;
  shot.width = width;
  shot.height = height;
  shot.byteCount = byteCount;
  if (rgbaPixels && byteCount > 0) {
    shot.pixels.resize(static_cast<std::size_t>(byteCount));
    std::memcpy(shot.pixels.data(), rgbaPixels, shot.pixels.size());
  }
  interim::Shots().push_back(std::move(shot));
}
