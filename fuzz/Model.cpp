// The ".3dn" models, loaded into the model table with and without the
// flags that change how the file is used, and released again.
#include "Core/ModelManager.h"
#include "Support/FuzzTarget.h"

VK_FUZZ_TARGET(Model, 0)

namespace {

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  // The first byte: the model flags; the rest is the file.
  const U32 flags = data[0] & (kModelQuarterTurns | kModelCharacter | kModelWindSway | kModelShaded);
  vkfuzz::ServeFiles({{"fuzz.3dn", vkfuzz::View(data + 1, size - 1)}});
  ModelManager& models = ModelManager::GetInstance();
  int slot = models.AddModel("fuzz.3dn", flags, 0, 2.0f);
  if (slot >= 0) {
    const Model& model = models.models[slot];
    for (U8 shade : model.shades) vkfuzz::Check(shade >= 160, "a model's shade is below 160");
    for (int i = 0; i < model.indexCount; ++i)
      vkfuzz::Check(model.indices[i] < 3 * model.faceCount, "a model's index is past its face corners");
    // The queries of shots and collisions walk every face the file gave.
    ModelPlacement placement;
    Math::Vector3 start{0, 1000, 0}, end{0, -1000, 0}, direction{0, -1, 0}, normal, closest;
    std::uint16_t faceFlags = 0;
    models.IntersectRay(slot, &placement, 1.0f, nullptr, &start, &end, &direction, &faceFlags, &normal);
    Math::Vector3 point{0, 0, 0};
    models.ClosestPointOnModel(slot, &placement, 1.0f, &point, 50.0f, &closest, &normal);
    models.GetVertexPositionAndNormalChecked(slot, &placement, 1.0f, false, 0, &closest, &normal);
    if (flags & kModelWindSway) models.WaveModel(models.models[slot], 10.0f, 20.0f);
  }
  models.ReleaseAllModels();
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  vkfuzz::Seeds files;
  vkfuzz::AddSampleFiles(files, ".3dn", 256 * 1024);
  for (const auto& [name, bytes] : files.items()) {
    vkfuzz::Bytes input{kModelShaded | kModelWindSway};
    input.insert(input.end(), bytes.begin(), bytes.end());
    seeds.Add(name, input);
  }
}

}  // namespace
