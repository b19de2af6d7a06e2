#pragma once
// The values shared while one creature is processed by the AI pass, its
// brain and the steering toolkit, and the table that decides which
// species' brain a creature runs.

#include <cstdint>

#include "Core/Math.h"

struct AiFrame {
  float frameMs = 0;    // frame time in milliseconds after the creature's time scale
  float dt = 0;         // the same in seconds
  int current = 0;      // index of the creature being processed
  bool phaseEnded = false;
  int startPhase = 0;
  float startTime = 0;
  float startYaw = 0;
  Math::Vector3 target;
  Math::Vector3 toTarget;
  float targetDist = 0;
  Math::Vector3 toHunter;
  float hunterDist = 0;
  Math::Vector3 away;
  float speed = 0;
  float turnDemand = 0;
  float yawDiff = 0;
  float yawGap = 0;
  float turnStep = 0;
};

// The one AI frame of the process.
AiFrame& CurrentAiFrame();

constexpr int kBrainRemapSize = 256;

// Entry s: 0 or s + 1 runs species s's own brain, any other v the brain of
// species v - 1. All 0 at start.
std::int32_t* BrainRemapTable();

// The species whose brain a creature of this character type runs; a type
// outside 0..255 is its own.
int BrainTypeOf(int cType);
