#pragma once
// One vertex animation of a character type, as its ".ani" file holds it:
// key frame after key frame, x, y, z per model vertex as int16 in eighths
// of a world unit.

#include <cstdint>
#include <vector>

struct CharacterAnimation {
  char name[32] = {};            // the animation file's name without its extension
  std::int32_t kps = 0;          // key frames per second
  std::int32_t frameCount = 0;   // key frames
  std::int32_t vertexCount = 0;  // vertices per key frame (the animation's points)
  float length = 0;              // seconds: (frameCount - 1) / kps
  std::vector<std::int16_t> frames;
  mutable bool overflowReported = false;  // set by the model drawing once it logged a fault of this animation
};
