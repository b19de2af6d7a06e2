#pragma once
// Particles, blood decals and the second game's snow.

#include <cstdint>

class ParticleSystem {
 public:
  static ParticleSystem& GetInstance();

  std::int32_t m_snowDensity = 2048;  // snowflakes in use, 0..2048

 private:
  ParticleSystem() = default;
};
