// The muzzle flash's vertex animation, muzzle_flash_fire.ani, read for the
// flash's model as the weapons load it.
#include <string>

#include "Core/ModelManager.h"
#include "Game/CharactersManager.h"
#include "Support/FuzzTarget.h"

// Serves the input as the animation beside a fixed sample model, loads both through the character
// manager, and checks that the two agree on their vertex count. Both managers are singletons, so
// each run ends by releasing what it loaded.
VK_FUZZ_TARGET(MuzzleFlash, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  // Fetched on the first input and kept, since the model is the same for all of them.
  static const std::string model = vkfuzz::SampleText(0, "models/muzzle_flash.3dn");
  vkfuzz::ServeFiles(
      {{"models/muzzle_flash.3dn", model}, {"characters/muzzle_flash_fire.ani", vkfuzz::View(data, size)}},
      "characters/muzzle_flash_fire.ani");
  CharactersManager& m = *CharactersManager::GetInstance();
  m.LoadMuzzleFlash();
  vkfuzz::ReaderReturned();
  const CharacterAnimation& a = m.m_muzzleFlashAnimation;
  const Model* flash = ModelManager::GetInstance().GetModel(m.m_muzzleFlashModel);
  // An animation without frames, or a model that did not load, leaves nothing to compare.
  if (a.frameCount > 0 && flash && flash->loaded) {
    vkfuzz::Check(a.vertexCount == flash->vertexCount, "a muzzle-flash animation made for another model");
  }
  m.ReleasePlayerWeapons();
  ModelManager::GetInstance().ReleaseAllModels();
}

void FuzzSeeds(vkfuzz::Seeds& seeds) { vkfuzz::AddSampleFiles(seeds, "muzzle_flash_fire.ani"); }

}  // namespace

VK_FUZZ_PREPARE(MuzzleFlash, [] { vkfuzz::SamplePack(0); })
