// Every input a fuzz target once failed on is kept below tests/Fuzz/<target>/
// and goes through its reader again here; under the sanitizers a fault
// that comes back stops the test, and so does a single allocation of more
// than 64 MB: the readers' inputs are a few kilobytes, and an input kept
// as "oom-..." made its reader ask for hundreds of megabytes at once, which
// the sanitizer's allocator would grant (it reserves, the pages stay
// untouched) and the replay would pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Port/App/GameTable.h"
#include "Support/FuzzTarget.h"
#include "Support/GameChoice.h"
#include "Support/TestPrograms.h"

#if defined(__SANITIZE_ADDRESS__)
#define VK_REPLAY_ALLOCATION_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VK_REPLAY_ALLOCATION_LIMIT 1
#endif
#endif

#ifdef VK_REPLAY_ALLOCATION_LIMIT
// Read by the sanitizer's run time at start-up, before ASAN_OPTIONS.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "max_allocation_size_mb=64";
}
#endif

namespace {

namespace fs = std::filesystem;

struct Input {
  std::string target;
  std::string path;
};

void PrintTo(const Input& input, std::ostream* out) { *out << input.target << " " << input.path; }

std::vector<Input> KeptInputs() {
  std::vector<Input> inputs;
  std::error_code ignored;
  for (const fs::directory_entry& folder : fs::directory_iterator(VKTEST_FUZZ_INPUTS, ignored)) {
    if (!folder.is_directory()) continue;
    for (const fs::directory_entry& file : fs::directory_iterator(folder.path(), ignored))
      if (file.is_regular_file()) inputs.push_back({folder.path().filename().string(), file.path().string()});
  }
  std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.path < b.path; });
  return inputs;
}

std::string CaseName(const ::testing::TestParamInfo<Input>& info) {
  std::string name = info.param.target + "_" + fs::path(info.param.path).filename().string();
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class FuzzReplay : public ::testing::TestWithParam<Input> {};

TEST_P(FuzzReplay, TheReaderTakesTheInput) {
  const vkfuzz::Target* target = vkfuzz::FindTarget(GetParam().target);
  ASSERT_NE(target, nullptr) << "tests/Fuzz/" << GetParam().target << " names no fuzz target";
  // The target's game; in a process of the other game its inputs skip.
  VKTEST_USE_GAME(target->game);
  vkfuzz::Start(*target);
  const vkfuzz::Bytes bytes = vkfuzz::ReadFile(GetParam().path);
  target->run(bytes.data(), bytes.size());
  // An input that no longer reaches its reader would pass however the
  // reader fares.
  if (vkfuzz::CanWatchInputs()) {
    EXPECT_TRUE(vkfuzz::TakeReached()) << "fuzz: " << target->name << " never reached its reader with "
                                       << GetParam().path;
  }
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzReplay, ::testing::ValuesIn(KeptInputs()), CaseName);
// With no inputs the case below fails; the empty suite itself says nothing.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzReplay);

// A missing or emptied folder of inputs would replay nothing and pass.
TEST(FuzzReplayInputs, EveryFolderHoldsInputs) {
  std::error_code error;
  std::vector<std::string> folders, empty;
  for (const fs::directory_entry& folder : fs::directory_iterator(VKTEST_FUZZ_INPUTS, error)) {
    if (!folder.is_directory()) continue;
    const std::string name = folder.path().filename().string();
    folders.push_back(name);
    const std::vector<Input> inputs = KeptInputs();
    if (std::none_of(inputs.begin(), inputs.end(), [&](const Input& i) { return i.target == name; }))
      empty.push_back(name);
  }
  ASSERT_FALSE(error) << VKTEST_FUZZ_INPUTS << ": " << error.message();
  EXPECT_FALSE(folders.empty()) << "no input folders in " << VKTEST_FUZZ_INPUTS;
  EXPECT_FALSE(KeptInputs().empty()) << "no inputs in " << VKTEST_FUZZ_INPUTS;
  EXPECT_EQ(empty, std::vector<std::string>{}) << "folders without an input";
}

}  // namespace
