#pragma once
// The hunter.

#include "Core/Math.h"

class Player {
 public:
  float x = 0, y = 0, z = 0;  // the feet
  float yaw = 0;              // heading, degrees
  float pitch = 0;
  float roll = 0;
  Math::Camera m_camera;
  unsigned char underwater = 0;
  unsigned char nightVision = 0;
  unsigned char trophyRoom = 0;
  unsigned char scoped = 0;
  unsigned char binoculars = 0;
  unsigned char viewfinder = 0;
  unsigned char observer = 0;
  unsigned char tranquilizer = 0;
  unsigned char freeFly = 0;
  unsigned char jumpKey = 0;
  int mapSoundSource = 0;  // the source slot of the map's sounds
  int stepSource = -1;     // steps, splashes and death cries
  unsigned char mapOpen = 0;  // the map (relocation view) is open
  float health = 0;           // 128 when full
  int exitState = 0;          // 0 none, 1 evacuating, 2 relocating
  float exitTimer = 0;
  int body = -1;    // after death: the body's character index, or the creature that carries it
  int killer = 0;   // after death: the killer's type; -1 drowned, -2 poisonous fog
  int deathCries[4] = {-1, -1, -1, -1};

  // The higher ground of two probes around the feet.
  float GetGroundHeight(float px, float pz) const;
  void PlaceAtSpawn();
  // A new hunt: a spawn place and the state of a fresh hunter.
  void Reset();
  void ResetForRevive();
  void LoadSounds();
  void ReleaseSounds();
  void processMovement(float strafe, float forward, float yawDelta, float pitchDelta);
  void UpdateDeathCamera();
  void getCamera(Math::Camera* camera) const;
  void scanCharacters();
};
