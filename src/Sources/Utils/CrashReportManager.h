#pragma once
// The crash-report facade: life-cycle breadcrumbs and non-fatal reports
// become log lines through the crash-log bridge; error records and custom
// keys are dropped, and the forced crash does nothing.

class CrashReportManager {
 public:
  static CrashReportManager* GetInstance();
  // A "LifeCycle" debug line, while the life-cycle holder exists.
  void LogLifeCycle(const char* text);
  // A "NonFatal" error line with the five values, while the crash-log bridge exists.
  void LogNonFatal(const char* className, const char* functionName, const char* sourceFile, int line,
                   const char* text);
  void RecordError(int level, const char* place, const char* message);
  void SetCustomKey(const char* key, const char* value);
  // Returns at once; the caller goes on with its own failure path.
  void ForceCrash();
  // "Verbose" … "Assert" for 2 … 7; null for 0 and 1. Valid for 0 … 7.
  static const char* GetPriorityName(int priority);
};
