#pragma once
// The hunter: the one first-person body of a hunt, owned by the Game.

#include <cstdint>

#include "Core/Math.h"

struct Player {
  Math::Vector3 pos;  // feet
  float yaw = 0;      // degrees, 0..360
  float pitch = 0;    // degrees
  float roll = 0;
  Math::Camera camera;
  float health = 0;  // 128 when full
  float forwardSpeed = 0;
  float stepDistance = 0;
  float strafeSpeed = 0;
  float verticalSpeed = 0;
  float eyeHeight = 0;
  float bob = 0;
  float lastBobStep = 0;
  float light[4] = {};
  float stepPhase = 0;
  float deathTime = 0;
  float breath = 0;
  float exitTimer = 0;
  std::int32_t sources[5] = {};
  std::int32_t sounds[13] = {};
  std::int32_t deathCameraState = 0;
  std::uint8_t swimming = 0;
  std::uint8_t underwater = 0;
  std::uint8_t inWater = 0;
  std::uint8_t nightVision = 0;
  std::uint8_t scoped = 0;
  std::uint8_t viewfinder = 0;
  std::uint8_t mapOpen = 0;
  std::uint8_t jumpKey = 0;
  std::uint8_t binoculars = 0;
  std::uint8_t trophyRoom = 0;
  std::int32_t exitState = 0;
  std::uint8_t radar = 0;
  std::uint8_t tranquilizer = 0;
  std::uint8_t observer = 0;
  std::uint8_t camouflage = 0;
  std::uint8_t scent = 0;
  std::uint8_t freeFly = 0;
  std::int32_t scanned = -1;
  std::int32_t trophyLookedAt = -1;
  std::int32_t trophyBefore = -1;
  std::int32_t body = -1;
  std::int32_t killer = 0;
};
