#pragma once
// The programs the tests run, which the build puts beside the test program
// itself, and the kept inputs of the fuzz targets. The programs' paths are
// found at run time, so no test's compiled text names the build folder and
// the compiler cache serves every clone; the inputs are in the sources,
// which the support library's build names (as it names the guide's pages).

#include <map>
#include <optional>
#include <string>

namespace vktest {

// The test program's own folder, ending in "/" (Windows' backslashes
// turned into slashes, as the build writes its paths).
const std::string& TestProgramFolder();
// A program of the build by its name without the extension (".exe" added
// on Windows, unless the name has an extension of its own).
const std::string& BuildProgram(const std::string& name);
// The fuzz targets' kept inputs in the sources: VKTEST_FUZZ_INPUTS when set (a
// run by hand), else the sources' tests/Fuzz, which the build names.
const std::string& FuzzInputsFolder();

// For a program run that sets VELDRAKKEN_RECORD only to run on recorded
// time: unless the run sets PATH itself, the encoder it finds first on
// PATH is the test probe under ffmpeg's name (made in `folder`), which ends
// at once. The recording's video then stops at its first frame, and no
// frame is read back, encoded or (where no ffmpeg is installed, as under
// Wine) tried again every frame.
void UseStandInEncoder(std::map<std::string, std::optional<std::string>>& env, const std::string& folder);

// The program's runs in the tests draw their hunts at the lowest graphics
// preset, whose frames a software renderer draws in less than half the
// time, unless the run's saves folder holds its own settings: writes
// config_settings.json there with only that setting.
void UseLowestGraphicsPreset(const std::string& savesFolder);
// Writes config_settings.json with only the graphics preset (0 to 3), for
// a run that looks at what a higher preset draws.
void WriteGraphicsPreset(const std::string& savesFolder, int preset);

}  // namespace vktest

#define VK_PROGRAM (::vktest::BuildProgram("veldrakken"))
#define VK_SAMPLEPACK (::vktest::BuildProgram("veldrakken-samplepack"))
#define VK_PROBE (::vktest::BuildProgram("vk_probe"))
#define VK_NETPEER (::vktest::BuildProgram("vk_netpeer"))
#define VKTEST_FUZZ_INPUTS (::vktest::FuzzInputsFolder())
#ifdef _WIN32
#define VK_CONSOLE_PROGRAM (::vktest::BuildProgram("veldrakken.com"))
#endif
