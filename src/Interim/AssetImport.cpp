// Stand-in for the glTF importer until it is built: no mod supplies a model.
#include "Port/Gltf.h"

namespace Port {

const std::vector<std::uint8_t>* LoadGltfAsset(const std::string& /*fileName*/, const GltfFindFile& /*findFile*/) {
  return nullptr;
}

void ClearGltfCache() {}

}  // namespace Port

// Stand-in for the recording until it is built: nothing is ever recorded.
#include "Port/Recording.h"

namespace Port {

bool IsRecording() { return false; }
void RecordVideoFrame(int, int) {}
void RecordAudioFrame() {}
void StopRecording() {}
double RecordingClock() { return -1.0; }

}  // namespace Port
