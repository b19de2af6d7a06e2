// Rimefall's string tables, joined from two files as the game joins them
// (its own table, then the shared one), and texts looked up in them. The
// first two bytes give the size of the first file's part of the input.
#include <string>

#include "Core/LocalizationManager.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(Localization, 1)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  std::size_t first = static_cast<std::size_t>(data[0] | data[1] << 8);
  data += 2;
  size -= 2;
  if (first > size) first = size;
  vkfuzz::ServeFiles(
      {{"strings_rf.csv", vkfuzz::View(data, first)}, {"strings.csv", vkfuzz::View(data + first, size - first)}},
      "strings_rf.csv");
  LocalizationManager& texts = LocalizationManager::GetInstance();
  texts.LoadLocalizations();
  for (const char* language : {"en", "fr", "es-MX", "xx"}) {
    texts.SetLanguage(language);
    for (const char* key : {"STR_MENU_PLAY", "STR_ANIMAL3", "", "STR_"}) {
      if (const char* text = texts.get(key)) (void)std::string(text);
      if (const char* text = texts.get(key, "de")) (void)std::string(text);
    }
  }
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  vkfuzz::Seeds own, shared;
  vkfuzz::AddSampleFiles(own, "strings_rf.csv");
  vkfuzz::AddSampleFiles(shared, "strings.csv");
  for (const auto& [ownName, ownBytes] : own.items()) {
    for (const auto& [sharedName, sharedBytes] : shared.items()) {
      if (ownBytes.size() > 0xffff) continue;
      vkfuzz::Bytes input{static_cast<std::uint8_t>(ownBytes.size() & 0xff),
                          static_cast<std::uint8_t>(ownBytes.size() >> 8)};
      input.insert(input.end(), ownBytes.begin(), ownBytes.end());
      input.insert(input.end(), sharedBytes.begin(), sharedBytes.end());
      seeds.Add(ownName + "+" + sharedName, input);
    }
  }
  seeds.Add("small", vkfuzz::Bytes{5, 0, 'K', ',', 'e', 'n', '\n', 'S', 'T', 'R', '_', 'A', ',', 'x', '\n'});
}

}  // namespace
