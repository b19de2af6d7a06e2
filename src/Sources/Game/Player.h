#pragma once
// The hunter.

#include "Core/Math.h"

class Player {
 public:
  float x = 0, y = 0, z = 0;  // the feet
  Math::Camera m_camera;
  unsigned char underwater = 0;
  unsigned char nightVision = 0;
  unsigned char trophyRoom = 0;
  unsigned char scoped = 0;
  unsigned char binoculars = 0;
  unsigned char viewfinder = 0;
  int mapSoundSource = 0;  // the source slot of the map's sounds
  unsigned char mapOpen = 0;  // the map (relocation view) is open
  float health = 0;           // 128 when full
};
