// Stand-ins for the phone-service managers until they are built: cloud
// requests and non-fatal reports are counted and dropped.
#include "Interim/InterimCalls.h"
#include "Utils/CloudManager.h"
#include "Utils/CrashReportManager.h"

namespace {
int g_cloudSaves = 0;
int g_nonFatal = 0;
}  // namespace

namespace interim {
int CloudSaveProgressCalls() { return g_cloudSaves; }
int NonFatalReportCalls() { return g_nonFatal; }
}  // namespace interim

CloudManager* CloudManager::GetInstance() {
  static CloudManager instance;
  return &instance;
}

void CloudManager::SaveProgress() { ++g_cloudSaves; }

CrashReportManager* CrashReportManager::GetInstance() {
  static CrashReportManager instance;
  return &instance;
}

void CrashReportManager::RecordError(int, const char*, const char*) {}
void CrashReportManager::LogNonFatal(const char*, const char*, const char*, int, const char*) { ++g_nonFatal; }
void CrashReportManager::ForceCrash() {}
