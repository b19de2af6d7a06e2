#pragma once
// The terrain's log lines name the terrain's one source, whichever of its
// files writes them.
#include "Core/Log.h"

#define TERRAIN_LOG(priority, ...)                                                                                 \
  do {                                                                                                             \
    if ((priority) >= Log_GetLevel())                                                                              \
      Log_MessageF((priority), "src/Sources/Game/Terrain/Terrain", __PRETTY_FUNCTION__, __LINE__, __VA_ARGS__);    \
  } while (0)
