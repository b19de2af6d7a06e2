// The drop ship that fetches the hunter's kills one after the other from
// its task list, and the supply ship that drops a bag of ammunition over a
// point for the hunter to pick up.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Core/Log.h"
#include "Core/ModelManager.h"
#include "Core/SoundManager.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Scripts/Overrides.h"
#include "Utils/CrashReportManager.h"

namespace {

using Math::kPi;
// This equals 16384 + 3072, the distance at which the fade in ShipColour reaches zero, so the
// drawing cut-off and the fade end together.
constexpr float kNear = 19456;
constexpr float kRadToDeg = 57.29578f;
constexpr int kDropShipType = 13, kSupplyShipType = 14, kBagType = 15;

// Brings an angle into the range 0 to 2 pi: -0.1 becomes about 6.18, and 7 becomes about 0.72.
float Wrap(float h) { return std::remainder(h - kPi, 2 * kPi) + kPi; }
float Ground(float x, float z) { return Terrain::GetInstance()->GetHeight(x, z); }
float Surface(float x, float z) { return Terrain::GetInstance()->GetSurfaceHeight(x, z); }

// Stops exactly at the target instead of passing it, from either side. The step must not be
// negative.
float MoveToward(float v, float target, float step) {
  if (v < target) return std::min(target, v + step);
  return std::max(target, v - step);
}

// Without a hunter this gives the origin, so callers that care have to check the player
// themselves.
Math::Vector3 HunterPos() {
  const Player* p = Game::GetInstance()->player;
  return p != nullptr ? Math::Vector3{p->x, p->y, p->z} : Math::Vector3{};
}

}  // namespace

void CharactersManager::Ship_InitSounds() {
  // Ship_StartTask does not set these values, so a later flight starts with the heading, speed and
  // turn rate that the one before it left behind.
  m_ship.heading = m_ship.targetHeading = m_ship.speed = m_ship.turnRate = 0;
  SoundManager* sounds = SoundManager::GetInstance();
  m_ship.sources[0] = sounds->createSource();
  m_ship.sources[1] = sounds->createSource();
}

void CharactersManager::Ship_ReleaseSounds() {
  SoundManager* sounds = SoundManager::GetInstance();
  for (int& s : m_ship.sources) {
    sounds->releaseSource(s);
    s = -1;
  }
}

void CharactersManager::Supply_InitSounds() {
  SoundManager* sounds = SoundManager::GetInstance();
  m_ship2.sources[0] = sounds->createSource();
  m_ship2.sources[1] = sounds->createSource();
  m_supplyBagSource = sounds->createSource();
}

void CharactersManager::Supply_ReleaseSounds() {
  SoundManager* sounds = SoundManager::GetInstance();
  for (int& s : m_ship2.sources) {
    sounds->releaseSource(s);
    s = -1;
  }
  sounds->releaseSource(m_supplyBagSource);
  m_supplyBagSource = -1;
}

void CharactersManager::Ship_Reset() {
  const Math::Vector3 h = HunterPos();
  m_ship.pos = {h.x, Ground(h.x, h.z) + 2048, h.z};
  // The states of a flight run 0, 3, 2, 1 and back to -1: fly to the body, play the cable
  // animation forward, play it back while the body rises, carry the body away, idle.
  m_ship.state = -1;
  m_ship.target = {h.x, Ground(h.x, h.z - 15360) + 2048, h.z - 15360};
  m_ship.carrying = -1;
  m_shipTasksCount = 0;
}

void CharactersManager::Supply_ResetPosition() {
  const Math::Vector3 h = HunterPos();
  m_ship2.pos = {h.x, Ground(h.x, h.z) + 2048, h.z};
  m_ship2.state = -1;
  m_ship2.target = m_ship2.pos;
  // -1 means there is no bag, 0 that it is falling and 1 that it lies on the ground.
  // m_supplyInProgress is left as it is here; Supply_Reset clears it as well.
  m_supplyBagAvailable = -1;
}

void CharactersManager::Supply_Reset() {
  Supply_ResetPosition();
  m_supplyInProgress = 0;
}

// Appends to a queue that Ship_Update empties from the front. On false the body was not taken and
// stays where it is. Duplicates are not looked for.
bool CharactersManager::Ship_AddTask(int c) {
  const int kPlaces = static_cast<int>(std::size(m_shipTasks));
  if (m_shipTasksCount < 0 || m_shipTasksCount >= kPlaces) {
    LOG_E("Ship_AddTask: the drop ship's list of %d bodies is full, body %d is left", kPlaces, c);
    return false;
  }
  m_shipTasks[m_shipTasksCount++] = c;
  return true;
}

void CharactersManager::Ship_StartTask(int ci) {
  if (ci < 0 || ci >= m_charactersCount) return;
  const Character& c = m_characters[ci];
  const Math::Vector3 h = HunterPos();
  ShipRecord& ship = m_ship;
  const int type = std::clamp(c.cType, 0, kMaxCharacterTypes - 1);
  // The body's own share grows with its scale: 300 at scale 1.5 gives 450 + 2048 = 2498.
  // Ship_Update subtracts the 2048 again to find how low the body hangs.
  ship.carryHeight = m_characterInfos[type].carryHeight * c.scale + 2048;
  // The ship starts 23040 away on both axes, about 32600 in a straight line and so well beyond
  // kNear. The map runs along positive x and negative z here; where a start would leave it, the
  // other side is taken: h.x = 20000 gives -3040, so x becomes 43040.
  float x = h.x - 23040;
  if (x < 256) x = h.x + 23040;
  float z = h.z + 23040;
  if (z > -256) z = h.z - 23040;
  ship.pos = {x, Ground(x, z) + ship.carryHeight + 1024, z};
  ship.target = {c.pos.x, Ground(c.pos.x, c.pos.z) + ship.carryHeight, c.pos.z};
  ship.state = 0;
  ship.carrying = ci;
  // The starting point is kept because it becomes the target of the return flight once the body is
  // reached.
  ship.start = ship.pos;
  ship.cableTime = 0;
}

void CharactersManager::Ship_Update() {
  if (g_gamePaused) return;
  ShipRecord& ship = m_ship;
  if (ship.state == -1) {
    if (m_shipTasksCount > 0) {
      const int body = m_shipTasks[0];
      // The list moves up one place so that bodies are fetched in the order they were added. One
      // entry is taken per call, and its flight begins to move with the next call.
      for (int i = 1; i < m_shipTasksCount; ++i) m_shipTasks[i - 1] = m_shipTasks[i];
      --m_shipTasksCount;
      // A body whose slot has gone since is dropped without a flight.
      if (body >= 0 && body < m_charactersCount) Ship_StartTask(body);
    }
    return;
  }
  const float dt = g_gameTimeStep;
  const float t = g_gameTime;
  SoundManager* sounds = SoundManager::GetInstance();
  const CharacterInfo& info = m_characterInfos[kDropShipType];
  // An index the ship type has no sound for is silently skipped. With atHunter set, the source
  // argument is ignored and the hunter's own source is used, or -1 without a hunter.
  auto play = [&](int index, int source, bool atHunter, float volume) {
    if (index >= info.soundCount) return;
    const Math::Vector3 at = atHunter ? HunterPos() : ship.pos;
    const Player* p = Game::GetInstance()->player;
    const int src = atHunter ? (p != nullptr ? p->creatureSource : -1) : source;
    sounds->playSound(info.sounds[index], src, &at, atHunter ? 1 : 0, volume);
  };

  m_shipEngineTimer += dt;
  if (m_shipEngineTimer > 0.1f) {
    play(0, ship.sources[0], false, 0.6f);
    m_shipEngineTimer = 0;
  }

  const Math::Vector3 before = ship.pos;
  ship.pos.y += 0.3f * std::cos(4 * t);
  ship.targetHeading = AngleOfVector(ship.target.x - ship.pos.x, ship.target.z - ship.pos.z);
  // This distance includes height, so the ship has not arrived while it is over the right spot but
  // still too high or too low.
  const float D = Math::Length(ship.target - before);
  const float E = std::fabs(ship.targetHeading - ship.heading);
  Character* body = ship.carrying >= 0 && ship.carrying < kMaxCharacters ? &m_characters[ship.carrying] : nullptr;
  const Math::Vector3 h = HunterPos();

  float v = 0;
  if (ship.state == 0) {
    // The approach slows near the body: the full 24 holds from a distance of 2944 upwards, 1280
    // gives 11, and the limit close in is 1.
    v = std::min(1 + D / 128, 24.0f);
  } else {
    // While the hunter is within kNear, a ship close to its exit point has that point pushed 1536
    // further along its heading. It thus keeps flying instead of disappearing in view.
    if (D < 4000 && ship.speed > 1 && Math::Length(h - ship.pos) < kNear) {
      ship.target.x += 1536 * std::cos(ship.heading);
      ship.target.z += 1536 * std::sin(ship.heading);
      ship.target.y = std::max(Ground(ship.target.x, ship.target.z), Ground(ship.pos.x, ship.pos.z)) + ship.carryHeight;
    }
    if (ship.state == 3) {
      const float L = info.animations[0].length;
      ship.cableTime += dt;
      if (ship.cableTime < L) return;
      ship.state = 2;
      // Time is held just short of the full length, so that the frame worked out in
      // Ship_PushToRender stays within the animation. State 2 then counts it back down to 0.
      ship.cableTime = L - 0.001f;
      play(4, -1, true, 1.0f);
      play(1, ship.sources[1], false, 1.0f);
      return;
    }
    // With the ship at 5000 and a carryHeight of 2498, the body hangs at 5000 - 650 - 450 = 3900.
    // It rises towards this height while its tilt is levelled out.
    const float hang = ship.pos.y - 650 - (ship.carryHeight - 2048);
    if (body != nullptr) {
      body->pos.y = MoveToward(body->pos.y, hang, 333.33334f * dt);
      body->beta = MoveToward(body->beta, 0, 0.25f * dt);
      body->gamma = MoveToward(body->gamma, 0, 0.25f * dt);
    }
    if (ship.state == 2) {
      // Both the cable animation and the lift must be finished before the ship leaves. Until then
      // each call returns here, and the ship stays over the spot without turning or moving on.
      ship.cableTime = std::max(0.0f, ship.cableTime - dt);
      if (ship.cableTime > 0) return;
      if (body == nullptr || std::fabs(body->pos.y - hang) <= 1) {
        ship.state = 1;
        play(5, -1, true, 1.0f);
        play(2, ship.sources[1], false, 1.0f);
      }
      return;
    }
    v = 24;
  }

  const float oldSpeed = ship.speed;
  // More than 0.4 radians off course, a forward speed is cut to 0 at once and the ship turns on
  // the spot. Otherwise it gains at most 5 per second, while a lower wanted speed takes effect
  // immediately.
  if (E > 0.4f) {
    ship.speed = ship.speed < 0 ? std::min(0.0f, ship.speed + 5 * dt) : 0;
  } else {
    ship.speed = v > ship.speed ? std::min(v, ship.speed + 5 * dt) : v;
  }
  if (oldSpeed == 0 && ship.speed != 0) play(2, ship.sources[1], false, 1.0f);

  if (E < 0.4f) {
    // Speed counts units per 1/62.5 of a second, so 24 means 1500 units per second whatever the
    // frame rate.
    float step = ship.speed * dt * 62.5f;
    if (D > step) {
      const float d = std::hypot(ship.target.x - ship.pos.x, ship.target.z - ship.pos.z);
      // If only the height still keeps D above the step, the ship closes half the remaining ground
      // distance each time, and stops moving sideways below 0.1. It cannot shoot past the spot
      // while it is still climbing or sinking.
      if (step > d) step = d / 2;
      if (d < 0.1f) step = 0;
      ship.pos.x += step * std::cos(ship.heading);
      ship.pos.z += step * std::sin(ship.heading);
    } else if (ship.state == 0) {
      ship.state = 3;
      ship.cableTime = 0.001f;
      // The ship is set exactly over the body before the target turns into the way back, because
      // from state 1 on the body takes its x and z from the ship.
      ship.pos.x = ship.target.x;
      ship.pos.z = ship.target.z;
      ship.target = ship.start;
      ship.target.y = std::max(Ground(ship.start.x, ship.start.z), Ground(ship.pos.x, ship.pos.z)) + ship.carryHeight;
      if (body != nullptr) body->flags = 255;
      play(1, ship.sources[1], false, 1.0f);
    } else if (ship.state == 1) {
      ship.state = -1;
      // The body's slot is given up only at the end of the flight. With state -1 set, the next
      // call can take another body from the list.
      if (body != nullptr) body->inUse = false;
      ship.carrying = -1;
      return;
    }
  }

  // Height over the ground and the water.
  ship.pos.y = MoveToward(ship.pos.y, ship.target.y, 250 * dt);
  const float floor = Surface(ship.pos.x, ship.pos.z) + 1024;
  if (ship.pos.y < floor) {
    // A hanging body is lifted by the same amount as the ship, so it keeps its distance below. In
    // state 0 it still lies on the ground and must not move.
    if (body != nullptr && ship.state != 0) body->pos.y += floor - ship.pos.y;
    ship.pos.y = floor;
  }

  // Turning.
  const float e = E > kPi ? 2 * kPi - E : E;
  // The turn rate wanted grows with the angle left, and the ship takes the shorter way round. From
  // heading 0.2 to 6.0, E is 5.8 and e about 0.48: N starts as about 0.34 and is negated, so the
  // ship turns down through 0.
  float N = ship.targetHeading > ship.heading ? 0.5f * e + 0.1f : -0.1f - 0.5f * e;
  if (E > kPi) N = -N;
  ship.turnRate = MoveToward(ship.turnRate, N, 2.3809524f * dt);
  // When this step would pass the target heading, the ship takes that heading exactly and halves
  // its turn rate, which keeps it from swinging to and fro.
  if (std::fabs(dt * ship.turnRate) > e) {
    ship.turnRate *= 0.5f;
    ship.heading = Wrap(ship.targetHeading);
  } else {
    ship.heading = Wrap(ship.heading + dt * ship.turnRate);
    if (body != nullptr && ship.state != 0) body->alpha += dt * ship.turnRate;
  }

  if (ship.state == 0) {
    if (body != nullptr) {
      // The target follows the body in case it moves during the approach. The height below uses
      // the higher of the two grounds, so the ship clears a rise at either end.
      ship.target.x = body->pos.x;
      ship.target.z = body->pos.z;
    }
    ship.target.y = std::max(Ground(ship.target.x, ship.target.z), Ground(ship.pos.x, ship.pos.z)) + ship.carryHeight;
  } else if (body != nullptr) {
    body->pos.x = ship.pos.x;
    body->pos.z = ship.pos.z;
    // Until it is within 1000 of its goal, the loaded ship keeps climbing by about 83 units per
    // second.
    if (D > 1000) ship.target.y += 83.333336f * dt;
  }
}

namespace {

// The light colour and distance fade of a ship or the bag; false when it
// is not drawn.
bool ShipColour(const Math::Vector3& pos, float distance, color::rgba<float>& out) {
  const Terrain& terrain = *Terrain::GetInstance();
  // Light from 0 to 255 is squeezed into 64 to 255, so a ship in full shade is not looked up at
  // the dark end of the table: 200 gives 214. A result outside the table falls back to entry 0.
  int level = static_cast<int>(static_cast<float>(terrain.GetLightAt(pos.x, pos.z)) * 0.75f) + 64;
  if (level > 255 || level < 0) level = 0;
  out = {terrain.m_shadeTable[level][0], terrain.m_shadeTable[level][1], terrain.m_shadeTable[level][2], 1};
  // Halfway through the fade, at 17920, alpha is 0.5. From 19456 on it is 0 or less, and the
  // caller skips the model.
  if (distance > 16384) out.a = 1 - (distance - 16384) / 3072;
  return out.a > 0;
}

bool Visible(const Math::Frustum& frustum, const Math::Vector3& pos, const Model& model, float radius2) {
  Math::Vector3 centre{pos.x, pos.y + model.height / 2, pos.z};
  if (frustum.TestSphere(centre, radius2) != 0) return true;
  // The same sphere is tried again at ground level, so a ship high above the view still counts as
  // visible when the ground below it is in sight.
  centre.y = Ground(pos.x, pos.z);
  return frustum.TestSphere(centre, radius2) != 0;
}

}  // namespace

void CharactersManager::Ship_PushToRender(const Math::Camera& camera, const Math::Frustum& frustum) {
  ShipRecord& ship = m_ship;
  if (ship.state == -1) return;
  const float distance = Math::Length(ship.pos - camera.position);
  CharacterInfo& info = m_characterInfos[kDropShipType];
  ModelManager& models = ModelManager::GetInstance();
  const Model* model = models.GetModel(info.modelIndex);
  if (distance > kNear || model == nullptr || !model->loaded) return;
  // The radius is passed squared, so a factor of 16 makes the sphere four times as wide.
  if (!Visible(frustum, ship.pos, *model, 16 * model->boundRadiusSq)) return;
  color::rgba<float> colour{};
  if (!ShipColour(ship.pos, distance, colour)) return;
  // The pose is static, so the address handed to PushToRender stays valid after this method
  // returns. It is cleared on each call, so nothing of the last frame's pose is left.
  static RenderModelAniState pose;
  pose = RenderModelAniState{};
  const CharacterAnimation& A = info.animations[0];
  if (A.frameCount > 0 && A.kps > 0) {
    int f = static_cast<int>(static_cast<float>(A.kps) * ship.cableTime);
    if (f >= A.frameCount) {
      char text[512];
      std::snprintf(text, sizeof text,
                    "Current frame overflow! Character type: '%d', anim  idx: %d. Time: %2.3f, AniKps: %d, Current "
                    "frame: %d, Anim frames count: %d, Anim phase time: %2.3f.",
                    kDropShipType, 0, ship.cableTime, A.kps, f, A.frameCount, A.length);
      LOG_E("%s", text);
      CrashReportManager::GetInstance()->LogNonFatal("CharactersManager", "Ship_PushToRender", __FILE__, __LINE__,
                                                     text);
      // The stored time is pulled back as well as the frame, because the blend factor below is
      // worked out from both.
      ship.cableTime = A.length - 0.01f;
      f = A.frameCount - 1;
    }
    f = std::max(f, 0);
    pose.animation = &A;
    pose.framesA = pose.framesB = &A.frames;
    pose.frame1 = f;
    // The last frame blends towards frame 0. With a kps of 10 and a time of 0.37, frame1 is 3,
    // frame2 is 4 and lerp is 0.7.
    pose.frame2 = f + 1 >= A.frameCount ? 0 : f + 1;
    pose.lerp = static_cast<float>(A.kps) * ship.cableTime - static_cast<float>(f);
    pose.weight = 1;
  }
  ModelPlacement placement;
  placement.x = ship.pos.x;
  placement.y = ship.pos.y;
  placement.z = ship.pos.z;
  placement.yaw = ship.heading * kRadToDeg + 270;
  models.PushToRender(info.modelIndex, &placement, &colour, 1, &pose, 0, 1.0f);
}

void CharactersManager::Supply_Start(Math::Vector3* point) {
  const Player* hunter = Game::GetInstance()->player;
  // Only one supply runs at a time. The flag stays set until the bag is picked up or Supply_Reset
  // runs, so a call while a bag still lies waiting does nothing.
  if (m_supplyInProgress || point == nullptr || hunter == nullptr || hunter->observer) return;
  // A point in water only where the scripts' hunt rule allows it, as the
  // interface asked before it spent the resupply.
  const bool inWater = Terrain::GetInstance()->GetWaterLevel(point->x, point->z, 0) > Ground(point->x, point->z);
  if (Overrides::ResupplyBlockedInWater(inWater)) return;
  m_supplyInProgress = 1;
  const CharacterInfo& info = m_characterInfos[kSupplyShipType];
  if (info.soundCount > 1) {
    const Math::Vector3 at = HunterPos();
    SoundManager::GetInstance()->playSound(info.sounds[1], hunter->creatureSource, &at, 1, 1.0f);
  }
  Supply_SetCourse(*point);
}

// Ship and bag are advanced separately: the bag goes on falling, or waiting, while the ship flies
// off and after it has gone.
void CharactersManager::Supply_Update() {
  const float dt = g_gameTimeStep;
  const float t = g_gameTime;
  SoundManager* sounds = SoundManager::GetInstance();
  ShipRecord& ship = m_ship2;
  if (ship.state != -1) {
    const CharacterInfo& info = m_characterInfos[kSupplyShipType];
    m_supplyEngineTimer += dt;
    if (m_supplyEngineTimer > 0.1f) {
      if (info.soundCount > 0) sounds->playSound(info.sounds[0], ship.sources[0], &ship.pos, 0, 0.6f);
      m_supplyEngineTimer = 0;
    }
    ship.speed = 32;
    const float D0 = std::hypot(ship.target.x - ship.pos.x, ship.target.z - ship.pos.z);
    ship.pos.x += 2000 * dt * std::cos(ship.heading);
    ship.pos.y += 0.3f * std::cos(4 * t);
    ship.pos.z += 2000 * dt * std::sin(ship.heading);
    ship.pos.y = std::max(ship.pos.y, Surface(ship.pos.x, ship.pos.z) + 1024);
    if (ship.state == 1) {
      // The target is still the drop point, so the ship goes idle once it is more than kNear past
      // it.
      if (D0 > kNear) ship.state = -1;
    } else if (ship.state == 0) {
      const float D1 = std::hypot(ship.target.x - ship.pos.x, ship.target.z - ship.pos.z);
      // A distance that grew during this step means the point has just been passed. At 32 units a
      // step, going from 10 before it to 22 beyond it releases the bag, with no need to hit the
      // point exactly.
      if (D1 > D0) {
        m_supplyBagRotation = kPi / 4;
        m_supplyBagFallSpeed = 0;
        m_supplyBagAvailable = 0;
        m_supplyBagPos = ship.pos;
        ship.state = D0 > kNear ? -1 : 1;
      }
    }
  }
  const CharacterInfo& bag = m_characterInfos[kBagType];
  if (m_supplyBagAvailable == 0) {
    // Fall speed is negative downwards and changes before the position does. After half a second
    // it is -1500 units per second.
    m_supplyBagFallSpeed -= 3000 * dt;
    m_supplyBagPos.y += dt * m_supplyBagFallSpeed;
    // The bag is tested against the ground and not the water surface, so over water it sinks to
    // the bottom.
    const float ground = Ground(m_supplyBagPos.x, m_supplyBagPos.z);
    if (ground > m_supplyBagPos.y) {
      m_supplyBagFallSpeed = 0;
      m_supplyBagPos.y = ground;
      if (bag.soundCount > 0) sounds->playSound(bag.sounds[0], m_supplyBagSource, &m_supplyBagPos, 0, 1.0f);
      m_supplyBagAvailable = 1;
    }
  } else if (m_supplyBagAvailable == 1) {
    const Math::Vector3 h = HunterPos();
    if (Math::Length(h - m_supplyBagPos) < 256) {
      // Ammunition is set to the amount of the slot's type, not added: a slot with 3 left and a
      // type amount of 10 ends at 10.
      for (WeaponSlot& slot : m_weaponSlots)
        slot.ammo = m_characterInfos[std::clamp(slot.type, 0, kMaxCharacterTypes - 1)].ammo;
      if (WeaponSlot* held = GetCurrentWeaponSlot()) {
        held->loaded = 0;
        if (held->state == 0) held->action = 4;
      }
      const Player* hunter = Game::GetInstance()->player;
      if (bag.soundCount > 1 && hunter != nullptr)
        sounds->playSound(bag.sounds[1], hunter->creatureSource, &h, 1, 1.0f);
      m_supplyBagAvailable = -1;
      // This lets Supply_Start accept the next request, even if the ship of this one is still
      // flying away.
      m_supplyInProgress = 0;
      GameGUI::GetInstance()->m_resupplyNoticeTime = -1;
    }
  }
}

void CharactersManager::Supply_PushToRender(const Math::Camera& camera, const Math::Frustum& frustum) {
  ModelManager& models = ModelManager::GetInstance();
  auto push = [&](int type, const Math::Vector3& pos, float rotation, float scale) {
    const CharacterInfo& info = m_characterInfos[type];
    const Model* model = models.GetModel(info.modelIndex);
    const float distance = Math::Length(pos - camera.position);
    if (distance > kNear || model == nullptr || !model->loaded) return;
    if (!Visible(frustum, pos, *model, 2 * model->boundRadiusSq)) return;
    color::rgba<float> colour{};
    if (!ShipColour(pos, distance, colour)) return;
    ModelPlacement placement;
    placement.x = pos.x;
    placement.y = pos.y;
    placement.z = pos.z;
    placement.yaw = rotation * kRadToDeg + 270;
    // Neither model is animated here, so one unchanging empty pose serves both.
    static const RenderModelAniState still{};
    models.PushToRender(info.modelIndex, &placement, &colour, scale, &still, 0, 1.0f);
  };
  if (m_ship2.state != -1) push(kSupplyShipType, m_ship2.pos, m_ship2.heading, 1);
  // Both the falling and the lying bag are drawn, at twice the model's size.
  if (m_supplyBagAvailable >= 0) push(kBagType, m_supplyBagPos, m_supplyBagRotation, 2);
}
