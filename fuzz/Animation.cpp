// The ".ani" key frames of a character type with the sample model, taken
// into the type and then chosen and blended for a creature as a frame does.
#include <string>

#include "Core/ModelManager.h"
#include "Game/CharactersManager.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(Animation, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const std::string model = vkfuzz::SampleText(0, "models/tirex.3dn");
  static const std::string description = "x [general] model tirex [animations] count 2 file fuzz animation_id 1 file fuzz";
  static const std::string sampleAnimation = vkfuzz::SampleText(0, "characters/tirex_a0.ani");
  // The type held the sample's key frames before, and gave them back, as a
  // type does between two hunts: nothing of them may outlive the release.
  vkfuzz::ServeFiles(
      {{"characters/fuzz.cat", description}, {"characters/fuzz.ani", sampleAnimation}, {"models/tirex.3dn", model}},
      "characters/fuzz.ani");
  CharactersManager::GetInstance()->CharacterInfo_Load(24, "fuzz");
  CharactersManager::GetInstance()->CharacterInfo_Release(24);
  vkfuzz::DiscardReached();
  vkfuzz::ServeFiles({{"characters/fuzz.cat", description},
                      {"characters/fuzz.ani", vkfuzz::View(data, size)},
                      {"models/tirex.3dn", model}},
                     "characters/fuzz.ani");
  CharactersManager& m = *CharactersManager::GetInstance();
  m.CharacterInfo_Load(24, "fuzz");
  const CharacterInfo& info = m.m_characterInfos[24];
  const CharacterAnimation& a = info.animations[0];
  if (a.frameCount > 0) {
    vkfuzz::Check(a.kps > 0 && a.length > 0, "an animation taken without a length");
    vkfuzz::Check(a.frames.size() == static_cast<std::size_t>(a.frameCount) * a.vertexCount * 3,
                  "an animation's frames differ from its counts");
  }
  // A creature in the animation at a few clocks, the blend included, and
  // the key frames built as the draw builds them.
  ModelManager& models = ModelManager::GetInstance();
  m.ClearCharacters();
  Math::Vector3 at{0, 0, -400};
  int index = -1;
  m.Character_Add(&index, 24, &at);
  Character& c = m.m_characters[index];
  Math::Frustum everywhere;
  for (Math::Plane& p : everywhere.planes) p.d = -1;
  const Math::Camera camera;
  for (float t : {0.0f, 0.05f, 0.7f, 3.5f, 1e6f}) {
    c.phase = 0;
    c.prevPhase = 1;
    c.fTime = t;
    c.prevPFTime = t * 0.5f;
    c.ppMorph = 0.1f;
    m.Characters_Update(camera, everywhere);
    if (const Model* model = models.GetModel(info.modelIndex); model && model->loaded) {
      models.AnimateCache(*model, &c.aniState);
    }
  }
  m.CharacterInfo_Release(24);
}

void FuzzSeeds(vkfuzz::Seeds& seeds) { vkfuzz::AddSampleFiles(seeds, "tirex_a1.ani", 64 * 1024); }

}  // namespace

VK_FUZZ_PREPARE(Animation, [] { vkfuzz::SamplePack(0); })
