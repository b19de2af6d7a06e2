// The name rule for file names that scripts give, and the whole-file
// reader under the runtime's reads of a mod's files.
#include <cstdio>
#include <string>

#include "Core/JsonText.h"
#include "Port/Scripts/Runtime.h"
#include "Port/System/Paths.h"

namespace Scripts {

// Works on the text alone, with both slash kinds as separators; a colon anywhere refuses the name,
// which covers drive prefixes such as "C:".
bool IsRelativeName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  if (name.find(':') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    // Compares whole parts: "a/../b" is refused at its second part, while "a..b" passes.
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

std::string ModDataFolder() { return Port::GetUserDataPath() + "/moddata"; }

std::string ModDataFile(int mod, const char* suffix) {
  // The range check keeps an index without a record, such as -1, from reading outside mods.
  const std::string id = mod >= 0 && mod < static_cast<int>(mods.size()) ? mods[mod].id : std::string();
  return ModDataFolder() + "/" + id + suffix;
}

bool ReadFile(const std::string& path, std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::string contents;
  const bool read = JsonText::ReadAll(file, contents);
  std::fclose(file);
  if (!read) return false;
  // Reached only after a complete read, so on failure the caller's text stays unchanged.
  text = std::move(contents);
  return true;
}

}  // namespace Scripts
