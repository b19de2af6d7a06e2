// Every input a fuzz target once failed on is kept below tests/Fuzz/<target>/
// and goes through its reader again here; under the sanitizers a fault
// that comes back stops the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Port/App/GameTable.h"
#include "Support/FuzzTarget.h"
#include "TestPrograms.h"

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
  for (const fs::directory_entry& folder : fs::directory_iterator(VK_FUZZ_INPUTS, ignored)) {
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
  vkfuzz::Start(*target);
  ASSERT_EQ(Port::GetCurrentGame(), target->game) << "each input needs a process of its own";
  const vkfuzz::Bytes bytes = vkfuzz::ReadFile(GetParam().path);
  target->run(bytes.data(), bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzReplay, ::testing::ValuesIn(KeptInputs()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FuzzReplay);

}  // namespace
