// The map's clouds: its clouds map ".raw" and the clouds texture, read by
// the load stage of the map's pictures (which also loads the shadow and
// detail maps, small stand-ins here), the map's light asked for, and the
// map released with its textures. The first byte chooses the time of day
// (its value % 3) and the clouds texture's file type (its value / 3 % 4);
// the next two the length of the clouds map (little-endian, cut to what
// follows), then the clouds map, then the texture file.
#include <algorithm>
#include <cstring>
#include <string>

#include "Core/TextureManager.h"
#include "Game/Terrain/Terrain.h"
#include "SamplePack.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(CloudMap, 0)

namespace {

constexpr const char* kTypes[] = {"tga", "pkm", "vdt", "vdthd"};

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return;
  vkfuzz::NeedGlContext();
  static const vkfuzz::Bytes standInBytes = vkfuzz::SmallTga(8, 8);
  static const std::string standIn(standInBytes.begin(), standInBytes.end());
  const int timeOfDay = data[0] % 3;
  const int type = data[0] / 3 % 4;
  const std::size_t rawSize = std::min<std::size_t>(data[1] | (data[2] << 8), size - 3);
  const std::string_view raw = vkfuzz::View(data + 3, rawSize);
  const std::string_view texture = vkfuzz::View(data + 3 + rawSize, size - 3 - rawSize);
  // Each type has a clouds name of its own, so that the set of files stays
  // the same from one input to the next.
  std::map<std::string, std::string_view> files = {{"textures/fuzz_shadowmap.tga", standIn},
                                                   {"textures/detailmap_default.tga", standIn}};
  for (int t = 0; t < 4; ++t) {
    const std::string name = std::string("textures/clouds_") + kTypes[t];
    files[name + ".raw"] = t == type ? raw : "";
    files[name + "." + kTypes[t]] = t == type ? texture : "";
  }
  const std::string clouds = std::string("clouds_") + kTypes[type];
  vkfuzz::ServeFiles(files, ("textures/" + clouds + ".raw").c_str(), "the clouds map");
  vkfuzz::WatchInput(vkfuzz::DataFolder() + "/textures/" + clouds + "." + kTypes[type], "the clouds texture");

  Terrain* terrain = Terrain::GetInstance();
  terrain->SetMap("fuzz", timeOfDay);
  // What stage 2 leaves for this stage: the names from the description; a
  // short clouds map keeps the rest of the previous map's.
  terrain->m_cloudsShadowsTexture = clouds;
  terrain->m_detailMapTexture = "nodetail.tga";
  std::memset(terrain->m_cloudsMap, 0x55, sizeof terrain->m_cloudsMap);
  terrain->Load(3);
  vkfuzz::ReaderReturned();
  TextureManager* textures = TextureManager::GetInstance();
  if (timeOfDay == 2)
    for (std::uint8_t v : terrain->m_cloudsMap) vkfuzz::Check(v >= 128, "a night's clouds shadow is too deep");
  const int id = terrain->m_cloudsTextureId;
  vkfuzz::Check(id == -1 || (id >= 0 && static_cast<std::size_t>(id) < textures->textures.size() &&
                             textures->textures[id].name == clouds + ".tga"),
                "the clouds texture id names no clouds texture");
  for (float phase : {0.0f, 0.3f, 0.99f}) {
    terrain->m_cloudsPhase = phase;
    terrain->UpdateClouds(0.25f);
    terrain->GetLightAt(1000.0f * phase + 300.0f, -2000.0f * phase - 300.0f);
  }
  terrain->Release();
  vkfuzz::Check(vkfuzz::LiveTextures() == 0 && vkfuzz::LiveGlObjects() == 0, "a released map keeps a texture");
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  const samplepack::Pack& pack = vkfuzz::SamplePack(0);
  const vkfuzz::Bytes& raw = pack.assets.at("textures/map_clouds.raw");
  const vkfuzz::Bytes& tga = pack.assets.at("textures/map_clouds.tga");
  for (int timeOfDay = 0; timeOfDay < 3; ++timeOfDay) {
    vkfuzz::Bytes input{static_cast<std::uint8_t>(timeOfDay), static_cast<std::uint8_t>(raw.size()),
                        static_cast<std::uint8_t>(raw.size() >> 8)};
    input.insert(input.end(), raw.begin(), raw.end());
    const vkfuzz::Bytes small = vkfuzz::SmallTga(16, 16);
    input.insert(input.end(), timeOfDay == 1 ? tga.begin() : small.begin(), timeOfDay == 1 ? tga.end() : small.end());
    seeds.Add(std::string("map_clouds-") + "012"[timeOfDay], input);
  }
  // The other texture types from the sample package's files of the type.
  for (int t = 1; t < 4; ++t) {
    vkfuzz::Seeds files;
    vkfuzz::AddSampleFiles(files, std::string(".") + kTypes[t], 64 * 1024);
    if (files.items().empty()) continue;
    const vkfuzz::Bytes& texture = files.items().front().second;
    vkfuzz::Bytes input{static_cast<std::uint8_t>(3 * t + 1), 0, 0x40};
    input.insert(input.end(), raw.begin(), raw.end());
    input.insert(input.end(), texture.begin(), texture.end());
    seeds.Add(std::string("map_clouds-") + kTypes[t], input);
  }
}

}  // namespace
