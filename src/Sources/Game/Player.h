#pragma once
// The hunter: the first-person body the user walks, swims, jumps and looks
// with in a hunt, the camera the renderer draws from, his health with
// regeneration, drowning and poisonous fog, the head bob and step sounds,
// and his contact with the map (slope slide, bounds, objects, creatures).
// Positions are world units (256 to a cell), angles degrees. Main thread.

#include "Core/Math.h"

class Player {
 public:
  float x = 0, y = 0, z = 0;  // the feet
  float yaw = 0;              // heading, degrees, kept in 0..360
  float pitch = 0;            // kept in -72.19268..83.65183
  float roll = 0;
  // The camera record: m_unk2C is the recoil kick (32 or 64 a shot) and
  // target the death camera's look-at point.
  Math::Camera m_camera;
  float health = 0;         // 128 when full
  float forwardSpeed = 0;   // input times the speed factor
  float stepDistance = 0;   // metres moved this frame
  float strafeSpeed = 0;
  float verticalSpeed = 0;  // units per second
  float eyeHeight = 0;      // 256, eased to 180 under water
  float bob = 0;            // head bob added to the eye height
  float lastBobStep = 0;    // the last frame's change of bob
  float light[4] = {};      // the light at the hunter's cell (tints the weapon)
  float stepPhase = 0;
  float deathTime = 0;  // seconds the death camera has orbited
  float breath = 0;     // seconds under water
  float exitTimer = 0;  // seconds left of the evacuation or relocation fade
  // Sound sources: the map's ambient sounds, steps, splashes, landings and
  // death cries, two for the creature and call code, and bush noises.
  int ambientSource = -1;
  int stepSource = -1;
  int creatureSource = -1;
  int callSource = -1;
  int bushSource = -1;
  int walkSteps[3] = {-1, -1, -1};
  int waterSteps[3] = {-1, -1, -1};
  int bushNoises[3] = {-1, -1, -1};
  int deathCries[4] = {-1, -1, -1, -1};  // the fourth is never chosen
  int deathCameraState = 0;  // 1 approach, 2 orbit
  unsigned char swimming = 0;
  unsigned char underwater = 0;  // the eyes are under water
  unsigned char inWater = 0;     // the water surface is above the ground at the feet
  unsigned char nightVision = 0;
  unsigned char scoped = 0;
  unsigned char viewfinder = 0;
  unsigned char mapOpen = 0;  // the map (relocation view) is open
  unsigned char jumpKey = 0;  // a jump is asked for (the input layer owns it)
  unsigned char binoculars = 0;
  unsigned char trophyRoom = 0;
  int exitState = 0;  // 0 none, 1 evacuating, 2 relocating
  unsigned char radar = 0;
  unsigned char tranquilizer = 0;
  unsigned char observer = 0;
  unsigned char camouflage = 0;
  unsigned char scent = 0;
  unsigned char freeFly = 0;
  int scanned = -1;  // the character under the binocular or camera crosshair
  int trophyLookedAt = -1;
  int trophyBefore = -1;
  int body = -1;   // after death: the body's character index, or the creature that carries it
  int killer = 0;  // after death: the killer's type; -1 drowned, -2 poisonous fog

  static Player* Create();

  // The higher ground of two probes around the feet.
  float GetGroundHeight(float px, float pz) const;
  void PlaceAtSpawn();
  // A new hunt: a spawn place and the state of a fresh hunter.
  void Reset();
  void ResetForRevive();
  // Reset, then the relocation target chosen on the map.
  void PlaceAtStart();
  // The relocation's arrival: the target's x and z at the higher of the
  // ground and the water surface, heading -90 degrees, no exit running.
  void PlaceAtRelocationTarget();
  void LoadSounds();
  void ReleaseSounds();
  // The frame's movement while alive; strafe and forward -1..1, deltas in
  // degrees.
  void processMovement(float strafe, float forward, float yawDelta, float pitchDelta);
  void UpdateSounds();
  // The frame's camera once he is dead: approach his body (or the creature
  // carrying it), then circle it.
  void UpdateDeathCamera();
  // The field of view and zoom of this frame, and the record for the renderer.
  void getCamera(Math::Camera* camera);
  // The creature or trophy under the crosshair.
  void scanCharacters();

  // One slope-slide step; nothing while under water.
  void Slide();
  // The map's bounds, its objects and the creatures, in this order.
  void Collide();
  // The triangles of the object model of cell (i, j); the distance found,
  // 0 when the cell has no model.
  float CollideWithModel(int i, int j, float radius);
};
