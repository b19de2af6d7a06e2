#pragma once
// What the stand-ins of the profile's neighbours were asked to do, for the
// tests until those subsystems are built.

namespace interim {

int ContentSaveCalls();
int ContentLoadCalls();
int GrantedLicenceCalls();
int CloudSaveProgressCalls();
int NonFatalReportCalls();

}  // namespace interim
