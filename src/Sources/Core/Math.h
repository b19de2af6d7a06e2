#pragma once
// The geometry types of the game code. y is up; a heading of 0 looks
// along -z; 128 units to a metre.

namespace Math {

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

}  // namespace Math
