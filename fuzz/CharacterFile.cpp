// The ".cat" character descriptions, loaded into a character type through
// the file manager beside a sample model and animation they may name, and
// released again.
#include <string>

#include "Game/CharactersManager.h"
#include "Support/FuzzTarget.h"

// Loads the input as the description of character type 24, checks what the load left in that
// type's record, and releases it. The sample model and animation are static because the file
// server is handed views of their text, not copies of its own making. The release ends each run,
// so the next input starts from a freed type.
VK_FUZZ_TARGET(CharacterFile, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const std::string model = vkfuzz::SampleText(0, "models/tirex.3dn");
  static const std::string animation = vkfuzz::SampleText(0, "characters/tirex_a0.ani");
  vkfuzz::ServeFiles({{"characters/fuzz.cat", vkfuzz::View(data, size)},
                      {"models/tirex.3dn", model},
                      {"characters/tirex_a0.ani", animation}},
                     "characters/fuzz.cat");
  CharactersManager& m = *CharactersManager::GetInstance();
  m.CharacterInfo_Load(24, "fuzz");
  const CharacterInfo& info = m.m_characterInfos[24];
  vkfuzz::Check(info.aniCount >= 0 && info.aniCount <= kMaxCharacterAnimations, "an animation count past 64");
  vkfuzz::Check(info.soundCount >= 0 && info.soundCount <= kMaxCharacterSounds, "a sound count past 64");
  // Every slot is checked, not only the first aniCount, so a write past the accepted count shows
  // too. A sound index of -1 is allowed beside the real ones.
  for (int i = 0; i < kMaxCharacterAnimations; ++i) {
    vkfuzz::Check(info.animSound[i] >= -1 && info.animSound[i] < kMaxCharacterSounds, "a sound index past 63");
    vkfuzz::Check(info.animations[i].name[sizeof info.animations[i].name - 1] == 0, "an unended animation name");
  }
  for (int i = 0; i < info.aniCount; ++i) {
    const CharacterAnimation& a = info.animations[i];
    // A slot without frames is let through; one with frames needs a length and a rate above zero.
    if (a.frameCount > 0) vkfuzz::Check(a.length > 0 && a.kps > 0, "an animation taken without a length");
  }
  m.CharacterInfo_Release(24);
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  vkfuzz::AddSampleFiles(seeds, ".cat", 64 * 1024);
  // Names both served files, so the load gets as far as the model and the key frames, with a sound
  // index though no sounds are listed.
  seeds.Add("tirex_model", std::string_view("x [general] model tirex [animations] count 1 file tirex_a0 sound_index 0"));
}

}  // namespace

VK_FUZZ_PREPARE(CharacterFile, [] { vkfuzz::SamplePack(0); })
