// The sprite description files (".cfg"), read into the sprite table with
// their sheets as textures, each sprite drawn once, and all removed again
// with their textures. The first byte chooses the tablet layout (bit 0),
// the rest is the file; the sheets the sample files name are small
// stand-ins of a few sizes.
#include <cstring>
#include <string>

#include "Core/AppCore.h"
#include "Core/Sprites.h"
#include "Core/TextureManager.h"
#include "Core/UIRenderer.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(Sprites, 0)

namespace {

// The stand-ins: every sheet of both sample packages, and "sheet".
const std::map<std::string, std::string>& Sheets() {
  static const std::map<std::string, std::string> sheets = [] {
    std::map<std::string, std::string> out;
    const int sizes[][2] = {{16, 16}, {32, 8}, {8, 64}};
    int n = 0;
    auto add = [&](const std::string& path) {
      if (out.count(path)) return;
      const vkfuzz::Bytes tga = vkfuzz::SmallTga(sizes[n % 3][0], sizes[n % 3][1]);
      ++n;
      out[path] = std::string(tga.begin(), tga.end());
    };
    for (int game : {0, 1})
      for (const auto& [path, bytes] : vkfuzz::SamplePack(game).assets)
        if (path.rfind("textures/ui_", 0) == 0) add(path);
    add("textures/sheet.tga");
    return out;
  }();
  return sheets;
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  vkfuzz::NeedGlContext();
  std::map<std::string, std::string_view> files;
  for (const auto& [path, tga] : Sheets()) files[path] = tga;
  files["sprites/fuzz.cfg"] = vkfuzz::View(data + 1, size - 1);
  vkfuzz::ServeFiles(files, "sprites/fuzz.cfg");
  DeviceIsTablet = data[0] & 1;

  Sprites_AddSpritesFromFile("fuzz.cfg");
  vkfuzz::ReaderReturned();
  vkfuzz::Check(SpritesCount >= 0 && SpritesCount <= kMaxSprites, "the sprite count is outside the table");
  TextureManager* textures = TextureManager::GetInstance();
  const color::rgba<unsigned char> white{255, 255, 255, 255};
  for (int i = 0; i < SpritesCount; ++i) {
    const SpriteRecord& s = Sprites[i];
    vkfuzz::Check(std::memchr(s.name, 0, sizeof s.name) != nullptr, "a sprite's name is not terminated");
    vkfuzz::Check(s.texture == -1 || (s.texture >= 0 && static_cast<std::size_t>(s.texture) < textures->textures.size() &&
                                      !textures->textures[s.texture].name.empty()),
                  "a sprite names a texture that is not loaded");
    Sprites_DrawSpriteEx(i, 240, 160, 1, 1, 30, white, static_cast<U32>(i) & 63, 0);
    if (UIBatchCount >= kUIMaxBatches) UIBatchCount = UIQuadCount = 0;
  }
  UIBatchCount = UIQuadCount = 0;
  Sprites_RemoveAll();
  vkfuzz::Check(vkfuzz::LiveTextures() == 0 && vkfuzz::LiveGlObjects() == 0, "the removed sprites keep a texture");
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  vkfuzz::Seeds files;
  vkfuzz::AddSampleFiles(files, ".cfg");
  for (const auto& [name, bytes] : files.items()) {
    if (name.find("sprites_") == std::string::npos) continue;
    for (std::uint8_t tablet : {0, 1}) {
      vkfuzz::Bytes input{tablet};
      input.insert(input.end(), bytes.begin(), bytes.end());
      seeds.Add(name + (tablet ? "-tablet" : ""), input);
    }
  }
  seeds.Add("twice", "\x01sprite = a { texture = sheet tc_width = 4 }\n"
                    "sprite = a { texture = ui_menu_0 tc_x = 2 }\nsprite b { texture sheet }");
}

}  // namespace

VK_FUZZ_PREPARE(Sprites, [] { Sheets(); })
