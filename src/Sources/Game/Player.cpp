// The hunter's frame: look, walk, run, jump, swim, regeneration, drowning
// and poisonous fog, the head bob with its step sounds, the camera pose,
// and the sounds he loads and hears.
#include "Game/Player.h"

#include <algorithm>
#include <cmath>

#include "Core/Random.h"
#include "Core/SettingsManager.h"
#include "Core/SoundManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/Overrides.h"
#include "Port/Scripts/ScriptHooks.h"

namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
// Pitch limits in degrees. Negative looks down: swimming forward at a negative pitch lowers y.
constexpr float kMinPitch = -72.19268f;
constexpr float kMaxPitch = 83.65183f;

// One of the first three sounds of a group.
int Pick(const int (&sounds)[3]) { return sounds[static_cast<int>(Random_Unit() * 3) % 3]; }

void PlayOn(int source, int sound, float volume) {
  SoundManager::GetInstance()->playSound(sound, source, nullptr, 0, volume);
}

// v moved toward 0 by step, stopping at 0.
float TowardZero(float v, float step) {
  if (v > 0) return std::max(0.0f, v - step);
  if (v < 0) return std::min(0.0f, v + step);
  return v;
}

// An absent slot and the states 0 and 5 count as no weapon out. A true result slows the walk and
// halves the turning in processMovement.
bool WeaponOut() {
  const WeaponSlot* slot = CharactersManager::GetInstance()->GetCurrentWeaponSlot();
  return slot != nullptr && slot->state != 0 && slot->state != 5;
}

}  // namespace

Player* Player::Create() { return new Player(); }

// Only handles below zero are filled, so a repeated call loads nothing twice. ReleaseSounds puts
// -1 back, which lets a later call load them again.
void Player::LoadSounds() {
  SoundManager* sm = SoundManager::GetInstance();
  for (int* source : {&ambientSource, &stepSource, &creatureSource, &callSource, &bushSource})
    if (*source < 0) *source = sm->createSource();
  static const char* const kWalk[] = {"hwalk1.wav", "hwalk2.wav", "hwalk3.wav"};
  static const char* const kWater[] = {"footw1.wav", "footw2.wav", "footw3.wav"};
  static const char* const kBush[] = {"bush1.wav", "bush2.wav", "bush3.wav"};
  static const char* const kDie[] = {"hum_die1.wav", "hum_die2.wav", "hum_die3.wav", "hum_die4.wav"};
  for (int k = 0; k < 3; ++k) {
    if (walkSteps[k] < 0) walkSteps[k] = sm->addSound(kWalk[k], 0, 1, 10000);
    if (waterSteps[k] < 0) waterSteps[k] = sm->addSound(kWater[k], 0, 1, 10000);
    if (bushNoises[k] < 0) bushNoises[k] = sm->addSound(kBush[k], 0, 1, 10000);
  }
  for (int k = 0; k < 4; ++k)
    if (deathCries[k] < 0) deathCries[k] = sm->addSound(kDie[k], 0, 1, 10000);
}

void Player::ReleaseSounds() {
  SoundManager* sm = SoundManager::GetInstance();
  for (int* source : {&ambientSource, &stepSource, &creatureSource, &callSource, &bushSource}) {
    if (*source >= 0) sm->releaseSource(*source);
    *source = -1;
  }
  for (int* group : {walkSteps, waterSteps, bushNoises}) {
    for (int k = 0; k < 3; ++k) {
      if (group[k] >= 0) sm->releaseSound(group[k]);
      group[k] = -1;
    }
  }
  for (int& cry : deathCries) {
    if (cry >= 0) sm->releaseSound(cry);
    cry = -1;
  }
}

void Player::PlaceAtStart() {
  // Reset runs first, so the pose written after it is the one that stands.
  Reset();
  PlaceAtRelocationTarget();
}

void Player::PlaceAtRelocationTarget() {
  const Game* game = Game::GetInstance();
  const Terrain* terrain = Terrain::GetInstance();
  x = game->m_relocatePos[0];
  z = game->m_relocatePos[2];
  // Starts on the ground or on the water surface, whichever is higher.
  y = std::max(terrain->GetWaterLevel(x, z, 0), terrain->GetHeight(x, z));
  roll = 0;
  exitState = 0;
  yaw = -90;
  pitch = 0;
}

void Player::UpdateSounds() {
  Terrain::GetInstance()->UpdateAmbientSounds(this, ambientSource);
  const float radians = yaw * kDegreesToRadians;
  const Math::Vector3 position{x, y, z};
  // Yaw 0 faces -z and 90 faces +x. Pitch is left out, so the listener's forward stays level.
  const Math::Vector3 forward{std::sin(radians), 0, -std::cos(radians)};
  const Math::Vector3 up{0, 1, 0};
  const float volume = g_gamePaused ? 0.0f : SettingsManager::GetInstance().GetFloat("sound_volume", 0.8f);
  SoundManager::GetInstance()->update(&position, &forward, &up, g_frameTime, volume);
}

// The order matters: look and speeds, the sliced move, fog and drowning, the vertical move, then
// bob, camera, light and sound. Until it is recomputed near the end, swimming holds the previous
// frame's result, and the speeds and the slices rely on that.
void Player::processMovement(float strafe, float forward, float yawDelta, float pitchDelta) {
  Game* game = Game::GetInstance();
  const Terrain* terrain = Terrain::GetInstance();
  auto G = [this](float px, float pz) { return GetGroundHeight(px, pz); };
  auto W = [terrain](float px, float pz) { return terrain->GetWaterLevel(px, pz, 0); };
  auto H = [terrain](float px, float pz) { return terrain->GetHeight(px, pz); };

  float dt = g_gameTimeStep;
  if (freeFly) {
    dt = 8 * g_frameTime;
    // Published so that code called from here sees the same step. The last line sets it to 0, so
    // whatever reads it after this call sees no time pass.
    g_gameTimeStep = dt;
  }
  const float T = g_gameTime;

  const float maxHealth = Overrides::MaxHealth(128);
  // Regeneration stops at zero health, so it cannot revive a dead hunter.
  if (health > 0) health = std::min(health + Overrides::HunterValueE(4) * dt, maxHealth);

  float K = swimming ? 0.25f : 0.7f;
  float L = binoculars ? 0.5f : 1.0f;
  if (WeaponOut()) {
    K = 0.3f;
    L = 0.5f;
  }
  yaw += L * yawDelta;
  pitch += L * pitchDelta;

  const float speed = Overrides::HunterMultiplierA(1);
  // With input 1 on foot and a multiplier of 1 the speed is 0.7, and sideways 0.49. Without input
  // it falls by 3 a second, so 0.7 is gone in about 0.23 s.
  if (forward != 0) forwardSpeed = forward * K * speed;
  else forwardSpeed = TowardZero(forwardSpeed, 3 * dt);
  if (strafe != 0) strafeSpeed = strafe * K * speed * 0.7f;
  else strafeSpeed = TowardZero(strafeSpeed, 3 * dt);

  // A vertical speed of exactly 0 stands for being at rest, which blocks a second jump in the air.
  // At a forward speed of 0.7 the jump starts at 1360 before the multiplier.
  if (!g_survivalMode && jumpKey && verticalSpeed == 0 && !swimming)
    verticalSpeed = (800 + 800 * std::fabs(forwardSpeed)) * Overrides::JumpMultiplier(1);

  const float sy = std::sin(yaw * kDegreesToRadians), cy = std::cos(yaw * kDegreesToRadians);
  const float sp = std::sin(pitch * kDegreesToRadians), cp = std::cos(pitch * kDegreesToRadians);
  const bool steered = freeFly || swimming;
  // Pitch steers the move only when flying or swimming; on foot, looking up or down does not
  // shorten the stride.
  const float c = steered ? cp : 1.0f;
  const float v = steered ? sp : 0.0f;

  if (!trophyRoom) {
    stepDistance = std::fabs(forwardSpeed + strafeSpeed) * 1000 * dt / 128;
    game->distanceWalked += stepDistance;
    if (swimming) game->distanceSwum += stepDistance;
    game->timeAlive += dt;
  }

  auto slideOnGround = [&] {
    if (y <= G(x, z) + 16 && !underwater) {
      Slide();
      Slide();
    }
  };
  const float D = 1000 * dt;
  // Long frames are cut into slices so that sliding and collision are checked along the way. A dt
  // of 0.05 gives D = 50, so 4 slices with a share of 12.5; the share always stays below 16. A
  // negative, NaN or huge D gives no slices.
  const int n = D >= 0 && D < 1e6f ? static_cast<int>(D) / 16 + 1 : 0;
  for (int step = 0; step < n; ++step) {
    const float share = D / static_cast<float>(n);
    x += (forwardSpeed * sy + strafeSpeed * cy) * c * share;
    z += (strafeSpeed * sy - forwardSpeed * cy) * c * share;
    y += forwardSpeed * v * share;
    if (swimming) {
      const float w = W(x, z);
      // Holds a swimmer just under the surface. At water level 1000, y stops at 780, which still
      // passes the swimming test below (984 > 980) but not the underwater one (984 > 1004).
      if (y + 204 >= w - 16) y = w - 220;
    }
    slideOnGround();
    Collide();
  }
  slideOnGround();
  // Both heights are read at the final x and z, after the last slide, and serve the rest of the
  // frame.
  const float ground = G(x, z);
  const float water = W(x, z);

  const int i = static_cast<int>(std::trunc(x / 256)), j = static_cast<int>(std::trunc(-z / 256));
  // The sign tests are needed because truncation would put x = -10 into cell 0.
  if (x >= 0 && -z >= 0 && i < Terrain::kCells && j < Terrain::kCells) {
    // Cells are 256 units wide, and a block of this map covers two by two of them. The bits above
    // the low four hold the fog number counted from 1, with 0 for none. At x = 1300, z = -700 the
    // cell is 5, 2 and the block 2, 1; an entry of 0x35 there means m_fogs[2].
    const int id = terrain->m_waterFogMap[(i / 2) * Terrain::kBlocks + j / 2] >> 4;
    if (id >= 1 && static_cast<std::uint64_t>(id) <= terrain->m_fogsCount) {
      const MapFog& fog = terrain->m_fogs[id - 1];
      if (fog.altitude * 64 > y + eyeHeight && health >= 0 && fog.poisonous != 0) {
        // Health above 100 is lost on the first poisoned frame, before the damage is taken.
        health = std::min(health, 100.0f) - ScriptHooks::OnPlayerDamage(Overrides::HunterValueA(64) * dt, "fog");
        if (health <= 0) {
          health = 1;
          KillPlayer(-1, 0);
        }
      }
    }
  }

  const bool wasUnderwater = underwater != 0;
  underwater = water - 16 > y + 224;
  // Sounds on both going under and coming up.
  if (wasUnderwater != (underwater != 0)) PlayOn(stepSource, Pick(waterSteps), 0.35f);

  if (health >= 0 && underwater) {
    health -= ScriptHooks::OnPlayerDamage(Overrides::HunterValueC(12) * dt, "drowning");
    if (health <= 0) {
      health = 1;
      KillPlayer(-1, 1);
    }
  }

  // Sinks toward 180, faster the further it has to go: from 256 it starts at 440 units a second.
  // Above water the full height returns at once.
  if (underwater) eyeHeight = std::max(180.0f, eyeHeight - ((eyeHeight - 180) * 5 + 60) * dt);
  else eyeHeight = Overrides::HunterValueD(256);

  if (swimming && verticalSpeed < 0) verticalSpeed = std::min(0.0f, verticalSpeed + 4000 * dt);
  if (!swimming && y > ground) verticalSpeed -= Overrides::HunterValueB(3000) * dt;
  if (freeFly) {
    verticalSpeed = 0;
    y = std::max(y, ground);
  } else {
    const float next = y + verticalSpeed * dt;
    if (next < ground) {
      y = ground;
      // Only a landing faster than 600 is heard; a short drop stays silent.
      if (verticalSpeed < -600) PlayOn(stepSource, Pick(walkSteps), 1.0f);
      verticalSpeed = 0;
    } else {
      y = next;
    }
  }

  inWater = water > H(x, z);
  // Decided after y is settled, and it clears any falling speed left over.
  swimming = water - 16 > y + 200;
  if (swimming) verticalSpeed = 0;

  const float s = std::sqrt(forwardSpeed * forwardSpeed + strafeSpeed * strafeSpeed);
  // The phase runs at 0.5 a second when standing and at 1 from a speed of 0.7, where the bob makes
  // about two cycles a second. Sway runs at half the bob's rate.
  stepPhase += std::clamp(0.3f + s, 0.5f, 1.0f) * dt;
  const float oldBob = bob;
  float sway = 0;
  if (swimming) {
    bob = 20 * std::sin(2.7777777f * T);
    sway = 20 * std::sin(1.3888888f * T);
  } else if (!freeFly) {
    const float m = std::min(s, 1.0f);
    bob = 22 * m * std::sin(12.5f * stepPhase);
    sway = 2 * m * std::sin(6.25f * stepPhase);
  }

  const float bobStep = bob - oldBob;
  // True just after the bob passes its top, which gives one step sound per cycle. The height test
  // silences steps in the air, and standing still leaves the bob flat.
  if (!underwater && y < ground + 64 && bobStep < 0 && lastBobStep >= 0) {
    if (water > H(x, z)) PlayOn(stepSource, Pick(waterSteps), 0.2f * s + 0.2f);
    else PlayOn(stepSource, Pick(walkSteps), 0.5f * s + 0.1f);
  }
  lastBobStep = bobStep;

  pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
  // Brings yaw into 0 to 360: -90 becomes 270 and 725 becomes 5.
  const float wrapped = std::remainder(yaw - 180, 360.0f) + 180;
  yaw = std::isfinite(wrapped) ? wrapped : std::fmod(yaw, 360.0f);

  devworld::UpdateWatchCamera(this, yaw, pitch, eyeHeight, verticalSpeed);

  float& kick = m_camera.m_unk2C;
  kick = TowardZero(kick, 128 * g_frameTime);

  // Computed anew, since yaw and pitch may have changed since the values used for the move.
  const float syaw = std::sin(yaw * kDegreesToRadians), cyaw = std::cos(yaw * kDegreesToRadians);
  const float spitch = std::sin(pitch * kDegreesToRadians), cpitch = std::cos(pitch * kDegreesToRadians);
  // The kick pulls the camera back along the line of sight and fades by 128 units a second.
  m_camera.position = {x - syaw * cpitch * kick, y + eyeHeight + bob - spitch * kick, z + cyaw * cpitch * kick};
  m_camera.alpha = yaw + 0.025f * sway;
  m_camera.beta = pitch;
  if (swimming) m_camera.beta -= 0.0125f * std::cos(2.7777777f * T);
  m_camera.roll = roll + 0.04f * sway;

  if (binoculars) mapOpen = 0;
  if (underwater) {
    // Time spent under water in this stretch; surfacing sets it back to 0.
    breath += dt;
    binoculars = 0;
    mapOpen = 0;
  } else {
    breath = 0;
  }

  const int l = terrain->GetLightAt(x, z);
  // Halves the light and lifts it by 64 to choose a table row: 100 gives row 114.
  const int shade = std::clamp(static_cast<int>(l * 0.5f) + 64, 0, 255);
  for (int k = 0; k < 3; ++k) light[k] = terrain->m_shadeTable[shade][k];
  light[3] = 1;

  // Runs after the move, so the listener gets this frame's final position and yaw.
  UpdateSounds();
  if (freeFly) g_gameTimeStep = 0;
}
