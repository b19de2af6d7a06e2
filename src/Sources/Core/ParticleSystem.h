#pragma once
// Particles: blood decals laid on the ground, and the second game's snow
// drifting around the hunter. Prepared once a frame on the CPU, drawn by
// the world pass with "sh_world_particles" and "particle.tga". Main thread.

#include <cstdint>

#include "Core/Math.h"

struct SnowParticle {
  float x = 0, y = 0, z = 0;
  float ground = 0;
  float settleTimer = 0;  // > 0 while lying on the ground
  float halfSize = 0;
};

struct BloodDecal {
  Math::Vector3 position;
  std::int32_t lifetime = -1;  // milliseconds; below 0 the slot is free
  float halfSize = 0;
  float heights[4] = {};
};

struct ParticleQuads {
  float positions[4][3];
  std::int16_t texCoords[4][2];
  std::uint8_t colors[4][4];
};

class ParticleSystem {
 public:
  static constexpr int kSnowCount = 2048;
  static constexpr int kDecalCount = 1024;

  static ParticleSystem& GetInstance();

  void Init();
  void Reset();
  int AddBloodTrail(const Math::Vector3& position, int lifetimeMs);
  void Update(const Math::Camera& camera, const Math::Frustum& frustum);
  void UpdateSnow(const Math::Camera& camera, const Math::Frustum& frustum);
  void Render();
  void RenderSnow();
  void Release();

  SnowParticle m_snow[kSnowCount];
  std::int32_t m_snowQuadCount = 0;
  float m_snowPositions[kSnowCount * 4][3] = {};
  std::int16_t m_snowTexCoords[kSnowCount * 4][2] = {};
  std::uint8_t m_snowColors[kSnowCount * 4][4] = {};
  std::uint16_t m_snowIndices[kSnowCount * 6] = {};
  BloodDecal m_decals[kDecalCount];
  std::int32_t m_writeIndex = 0;
  std::int32_t m_visibleDecals = 0;
  float m_decalPositions[kDecalCount * 4][3] = {};
  std::int16_t m_decalTexCoords[kDecalCount * 4][2] = {};
  std::uint8_t m_decalColors[kDecalCount * 4][4] = {};
  std::uint16_t m_decalIndices[kDecalCount * 6] = {};
  std::int32_t m_snowDensity = 2048;  // snowflakes in use, 0..2048

 private:
  ParticleSystem() = default;
  void ScatterAroundHunter(SnowParticle& p, float hunterX, float hunterZ);
};
