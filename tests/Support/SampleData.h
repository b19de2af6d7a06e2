#pragma once
// A game's sample package unpacked into a temporary data folder, with extra
// files of a test, served by an installed Port::LooseFilesManager while it
// lives (a later test of the process finds no files). Sets the process's
// game, so use it once per test. Under CTest the folder is the
// run's cache of the package itself when there are no extra files, else a
// folder of links to the cache's files: a test changes a sample file
// through `extra` (which replaces it), never by writing into the folder,
// which would change it for every later test (the cache is checked against
// the writer at the end of the run).

#include <map>
#include <string>

#include "Support/TestSupport.h"

namespace vktest {

class SampleData {
 public:
  // extra: path below the data folder -> contents; an empty contents
  // removes the sample file of that path.
  explicit SampleData(int game, const std::map<std::string, std::string>& extra = {});
  ~SampleData();
  SampleData(const SampleData&) = delete;
  SampleData& operator=(const SampleData&) = delete;
  const std::string& folder() const { return folder_; }
  bool initialised() const { return initialised_; }

 private:
  TempDir dir_;
  std::string folder_;
  bool initialised_ = false;
  const void* installed_ = nullptr;  // the file manager it installed
};

// A game's sample package as a data folder or as an APK file (UTF-8
// paths), the bytes samplepack::WriteFolder and samplepack::WriteApk write
// of samplepack::Build(game). Under CTest they are copied from the run's
// cache (VKTEST_SAMPLE_CACHE, written by the sample tool before the first test),
// since a test process would otherwise spend most of its time building the
// package; outside CTest, or when the cache lacks them, they are built here.
bool WriteSampleFolder(int game, const std::string& folder);
bool WriteSampleApk(int game, const std::string& file);
// The data folder for a program that only reads it: links to the cache's
// files (a fraction of a copy's time and disk writes), else a copy. What
// the program writes there must be new files, never the package's own: the
// cache is checked against the writer at the end of the run.
bool LinkOrWriteSampleFolder(int game, const std::string& folder);

}  // namespace vktest
