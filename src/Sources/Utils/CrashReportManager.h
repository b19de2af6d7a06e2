#pragma once
// The crash-report facade: error records, non-fatal reports and the forced
// end of the program when the crash-report bridge object is set.

class CrashReportManager {
 public:
  static CrashReportManager* GetInstance();
  void RecordError(int level, const char* function, const char* message);
  void LogNonFatal(const char* function, const char* prettyFunction, const char* sourceFile, int line,
                   const char* text);
  void ForceCrash();
};
