// The hunter's weapon slots: the slot in hand runs a small state machine
// (hidden, ready, firing, reloading, taking out, putting away) that plays
// the weapon model's animations and sounds, reloads, switches slots and
// sways the aim; the weapon model is drawn in camera space.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Core/FilesManager.h"
#include "Core/Log.h"
#include "Core/ModelManager.h"
#include "Core/SoundManager.h"
#include "Game/CharacterFile.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Render.h"
#include "Port/Content/Content.h"
#include "Port/DevTools/DevWorld.h"
#include "Port/Scripts/ScriptHooks.h"

namespace {

// The character type of each slot by slot index, so slot 6 holds type 34 and slot 7 type 41.
constexpr int kSlotTypes[8] = {0, 1, 2, 3, 4, 5, 34, 41};

// The special cases for 5, 34 and 41 test this base type, while the character tables are indexed
// by the slot's own type.
int BaseType(int type) { return Content::BaseWeaponType(type); }

// Reads the muzzle flash's vertex animation, made for the model's vertices
// when the model loaded (a character's animations are held to their model
// the same way); a missing or refused file leaves it empty.
void ReadMuzzleAnimation(CharacterAnimation& out, int modelVertices) {
  FilesManager& files = FilesManager::GetInstance();
  FileHandler file;
  if (!files.OpenFileOfType(file, "muzzle_flash_fire", "ani", true)) return;
  const std::int64_t size = files.GetFileSize(file);
  std::vector<std::uint8_t> bytes;
  // A size outside 0 to 1 GiB skips the read but still passes through CloseFile, then ends in the
  // refusal below.
  bool read = size >= 0 && size <= (std::int64_t{1} << 30);
  if (read) {
    bytes.resize(static_cast<std::size_t>(size));
    read = files.ReadFile(file, bytes.data(), bytes.size());
  }
  files.CloseFile(file);
  std::string why;
  if (!read || !ReadAnimationFile(bytes.data(), bytes.size(), modelVertices, out, &why)) {
    LOG_E("Animation file 'muzzle_flash_fire.ani' refused: %s", why.c_str());
    out = CharacterAnimation{};
  }
}

}  // namespace

// Loads the flash and sets up the eight slots with a sound source each; ReleasePlayerWeapons gives
// all of it back. The model must come before its animation, which is checked against the model's
// vertex count, or -1 if the model did not load.
void CharactersManager::LoadMuzzleFlash() {
  m_muzzleFlashModel = ModelManager::GetInstance().AddModel("muzzle_flash.3dn", 2, 0, 1.0f);
  m_muzzleFlashAnimation = CharacterAnimation{};
  const Model* model = ModelManager::GetInstance().GetModel(m_muzzleFlashModel);
  ReadMuzzleAnimation(m_muzzleFlashAnimation, model && model->loaded ? model->vertexCount : -1);
  m_muzzleFlashAniState = RenderModelAniState{};
  m_muzzleFlashAniState.animation = nullptr;
  m_currentWeapon = 0;
  SoundManager* sounds = SoundManager::GetInstance();
  for (int s = 0; s < 8; ++s) {
    InitWeaponSlot(s, kSlotTypes[s]);
    m_weaponSlots[s].soundSource = sounds->createSource();
  }
}

void CharactersManager::ReleasePlayerWeapons() {
  SoundManager* sounds = SoundManager::GetInstance();
  for (WeaponSlot& slot : m_weaponSlots) {
    sounds->releaseSource(slot.soundSource);
    slot.soundSource = -1;
  }
  for (int type : kSlotTypes) CharacterInfo_Release(type);
  if (m_muzzleFlashModel >= 0) ModelManager::GetInstance().ReleaseModel(m_muzzleFlashModel);
  // The -1 keeps a second call from releasing the model again and Weapon_PushToRender from drawing
  // it.
  m_muzzleFlashModel = -1;
  m_muzzleFlashAnimation = CharacterAnimation{};
  // The state holds pointers into the animation just cleared, so it is reset with it.
  m_muzzleFlashAniState = RenderModelAniState{};
}

// Refills every slot from its character info and drops a pending switch. The held slot starts
// ready in survival mode and hidden otherwise. If several slots are selected, the highest one
// becomes current.
void CharactersManager::ResetWeapons() {
  m_nextWeapon = -1;
  if (WeaponSlot* held = GetCurrentWeaponSlot()) held->state = g_survivalMode ? 1 : 0;
  for (int s = 0; s < 8; ++s) {
    WeaponSlot& slot = m_weaponSlots[s];
    const CharacterInfo& info = m_characterInfos[std::clamp(slot.type, 0, kMaxCharacterTypes - 1)];
    slot.cooldown = 0;
    slot.ammo = info.ammo;
    slot.loaded = info.magazine;
    if (slot.selected) m_currentWeapon = s;
  }
  m_lastKillTime = -100;
}

// Returns the number of chosen weapons after the call; a full list returns its count unchanged.
int CharactersManager::AddPlayerWeapon(int slot) {
  if (m_playerWeaponsCount < 0 || m_playerWeaponsCount >= static_cast<int>(std::size(m_playerWeapons))) {
    LOG_E("AddPlayerWeapon: the list of %d chosen weapons is full, slot %d left out", m_playerWeaponsCount, slot);
    return m_playerWeaponsCount;
  }
  m_playerWeapons[m_playerWeaponsCount++] = slot;
  return m_playerWeaponsCount;
}

// True in states 1 to 4, so also while reloading or taking out; FireWeapon narrows this to 1 and
// 2. An observer passes only with the photo camera slot in hand.
bool CharactersManager::IsWeaponReady() {
  const Player* hunter = Game::GetInstance()->player;
  if (hunter == nullptr) return false;
  if (hunter->observer && m_currentWeapon != kPhotoCameraSlot) return false;
  const WeaponSlot* slot = GetCurrentWeaponSlot();
  if (slot == nullptr || !(hunter->health > 0)) return false;
  return slot->state != 0 && slot->state != 5;
}

void CharactersManager::UpdatePlayerWeapon() {
  Player* hunter = Game::GetInstance()->player;
  if (hunter == nullptr) return;
  // Both flags are cleared before the early returns and set again only at the end, so a hidden or
  // missing weapon never leaves the scope or viewfinder on.
  hunter->scoped = 0;
  hunter->viewfinder = 0;
  WeaponSlot* slot = GetCurrentWeaponSlot();
  if (slot == nullptr) return;
  const float dt = g_gameTimeStep;
  const float t = g_gameTime;
  slot->cooldown = std::max(0.0f, slot->cooldown - dt);
  // The weapon vanishes at once, without the putting-away animation, and its waiting action is
  // dropped. It stays hidden until a new action is requested. The cooldown above has already run
  // down for this step.
  if (hunter->binoculars || hunter->underwater) {
    slot->fTime = 0;
    slot->state = 0;
    slot->action = -1;
    return;
  }
  // Sway grows by 0.033 per unit of game time, so going from 0.2 to the cap of 4 takes about 115.
  // Hiding the weapon starts it over, and survival mode holds it at 0.2.
  slot->sway = g_survivalMode || slot->state == 0 ? 0.2f : std::min(slot->sway + 0.033f * dt, 4.0f);
  slot->offset = {0, 0.25f * hunter->bob, 0};
  // Yaw runs a quarter cycle ahead of pitch and twice as wide, so the aim traces a flat ellipse.
  // At a sway of 4 that is 0.02 by 0.01 radians.
  slot->aimYaw = 0.005f * slot->sway * std::sin(1.5707964f + 3.33f * t);
  slot->aimPitch = 0.0025f * slot->sway * std::sin(3.33f * t);
  slot->modelYaw = 3.1415927f + slot->aimYaw;
  slot->modelPitch = slot->aimPitch;
  slot->modelRoll = 0;
  slot->color = {hunter->light[0], hunter->light[1], hunter->light[2], hunter->light[3]};

  AnimateWeapon();

  // AnimateWeapon may have switched slots, so the pointer is fetched again before the flags are
  // set.
  slot = GetCurrentWeaponSlot();
  if (slot == nullptr || slot->state == 0 || slot->state == 5) return;
  const int base = BaseType(slot->type);
  if (base == 5) hunter->scoped = 1;
  if (base == 34) hunter->viewfinder = 1;
}

// Goes from the slot's phase through animSound to an entry in sounds. An index out of range at any
// of these steps means silence, so the phase must be set before the call.
void CharactersManager::PlayWeaponSound(int s) {
  if (s < 0 || s >= 8) return;
  const WeaponSlot& slot = m_weaponSlots[s];
  if (slot.type < 0 || slot.type >= kMaxCharacterTypes || slot.phase < 0 || slot.phase >= kMaxCharacterAnimations)
    return;
  const CharacterInfo& info = m_characterInfos[slot.type];
  const int sound = info.animSound[slot.phase];
  if (sound < 0 || sound >= kMaxCharacterSounds) return;
  const Player* hunter = Game::GetInstance()->player;
  Math::Vector3 at{};
  if (hunter != nullptr) at = {hunter->x, hunter->y, hunter->z};
  SoundManager::GetInstance()->playSound(info.sounds[sound], slot.soundSource, &at, 1, 1.0f);
}

// Advances the held slot by one step. State is what the slot does now, action the state requested
// next or -1, and phase the animation shown. FireWeapon, SelectWeapon, TakeOutWeapon and
// PutAwayWeapon only leave an action, which is taken up here.
void CharactersManager::AnimateWeapon() {
  if (GetCurrentWeaponSlot() == nullptr) return;
  const float dt = g_gameTimeStep;
  int s = m_currentWeapon;
  WeaponSlot* slot = &m_weaponSlots[s];
  // Reads slot through the reference, so after a switch it returns the new slot's animations.
  auto anim = [&](int phase) -> const CharacterAnimation& {
    static const CharacterAnimation kNone{};
    if (slot->type < 0 || slot->type >= kMaxCharacterTypes || phase < 0 || phase >= kMaxCharacterAnimations)
      return kNone;
    return m_characterInfos[slot->type].animations[phase];
  };

  bool changed = false;
  auto takeAction = [&]() {
    slot->state = slot->action;
    slot->action = -1;
    changed = true;
  };
  // A ready weapon is held at the start of animation 1, the one firing plays, and takes a waiting
  // action at once.
  auto readyStep = [&]() {
    slot->phase = 1;
    slot->fTime = 0;
    if (slot->action >= 0) takeAction();
  };
  // Runs when an animation is over, and a waiting action comes first. Otherwise putting away ends
  // hidden and hands over to the next slot. Going from slot 0 to slot 2, slot 0 ends in state 0,
  // slot 2 becomes current in state 4, and its own end makes it ready.
  auto endStep = [&]() {
    if (slot->action >= 0) {
      takeAction();
    } else if (slot->state == 5) {
      slot->state = 0;
      if (m_nextWeapon >= 0 && m_nextWeapon < 8) {
        m_currentWeapon = m_nextWeapon;
        m_nextWeapon = -1;
        s = m_currentWeapon;
        slot = &m_weaponSlots[s];
        slot->state = 4;
      }
    } else {
      slot->state = 1;
    }
    changed = true;
  };
  // An animation ends once the time reaches its length, so one of length 0 ends on its first step.
  // The time left over is not carried into the next state.
  auto runStep = [&](float step) {
    const float u = slot->fTime + step;
    if (u < anim(slot->phase).length) {
      slot->fTime = u;
      static constexpr int kPhaseOfState[6] = {0, 1, 1, 3, 0, 2};
      if (slot->state >= 2 && slot->state <= 5) slot->phase = kPhaseOfState[slot->state];
      return;
    }
    endStep();
  };

  switch (slot->state) {
    case 1:
    case 2:
      if (slot->cooldown <= 0 && slot->loaded <= 0 && slot->ammo > 0) {
        // If the script hook refuses, the slot steps on as usual and the hook is asked again on
        // the next update while the magazine is empty.
        if (ScriptHooks::OnReload(s)) {
          const CharacterInfo& info = m_characterInfos[std::clamp(slot->type, 0, kMaxCharacterTypes - 1)];
          // The reserve is not reduced here, as ammo also counts the loaded rounds. With 3 rounds
          // left and a magazine of 8, loaded becomes 3.
          slot->loaded = std::min(slot->ammo, info.magazine);
          // Slots 3 and 5 are refilled without the reloading state.
          if (s != 3 && s != 5) slot->action = 3;
          slot->fTime = 0;
          // The step is forced now, so a reload cuts short a firing animation still running. With
          // no action set, endStep brings the slot back to ready.
          if (slot->state == 1) readyStep();
          else endStep();
          break;
        }
      }
      if (slot->state == 1) readyStep();
      else runStep(dt);
      break;
    case 0:
      slot->fTime = 0;
      if (slot->action >= 0) takeAction();
      break;
    default:
      runStep(dt);
      break;
  }

  if (changed) {
    slot->fTime = 0;
    static constexpr int kPhaseOfState[6] = {-1, 1, 1, 3, 0, 2};
    // Kept after the switch so that s and slot already name the weapon taken out. Time and phase
    // restart before the sound, which is chosen by phase. Becoming ready is silent.
    if (slot->state >= 1 && slot->state <= 5) slot->phase = kPhaseOfState[slot->state];
    if (slot->state >= 2 && slot->state <= 5) PlayWeaponSound(s);
  }

  // The draw state of the current pose.
  const CharacterAnimation& k = anim(slot->phase);
  // The pose points into the character's animation table and is rebuilt on each call. Without
  // frames or a rate it stays empty.
  RenderModelAniState& a = slot->aniState;
  a = RenderModelAniState{};
  if (k.frameCount > 0 && k.kps > 0) {
    const float pos = static_cast<float>(k.kps) * slot->fTime;
    // At a rate of 30 and a time of 0.05 the position is 1.5, which blends frames 1 and 2 half and
    // half. After the last frame the blend goes to frame 0.
    const int f = std::clamp(static_cast<int>(pos), 0, k.frameCount - 1);
    a.animation = &k;
    a.framesA = a.framesB = &k.frames;
    a.frame1 = f;
    a.frame2 = f + 1 < k.frameCount ? f + 1 : 0;
    a.lerp = pos - static_cast<float>(f);
    a.weight = 1.0f;
  }
  RenderModelAniState& m = m_muzzleFlashAniState;
  m = RenderModelAniState{};
  const CharacterAnimation& mz = m_muzzleFlashAnimation;
  // The flash runs on the firing slot's own time. That time is capped at the flash's length, so a
  // longer firing animation holds the last frame.
  if (slot->state == 2 && BaseType(slot->type) == 41 && mz.frameCount > 0 && mz.kps > 0) {
    const float u = std::min(mz.length - 1.1920929e-7f, std::max(slot->fTime, 0.0f));
    const int f = std::clamp(static_cast<int>(static_cast<float>(mz.kps) * u), 0, mz.frameCount - 1);
    m.animation = &mz;
    m.framesA = m.framesB = &mz.frames;
    m.frame1 = f;
    m.frame2 = f + 1 < mz.frameCount ? f + 1 : 0;
    m.lerp = std::clamp(static_cast<float>(mz.kps) * u - static_cast<float>(f), 0.0f, 1.0f);
    m.weight = 1.0f;
  }
}

// The shot goes off at once, while the animation follows in the next AnimateWeapon. In state 2 the
// action waits until the running animation ends and then plays it again.
void CharactersManager::FireWeapon() {
  if (m_currentWeapon < 0 || !IsWeaponReady()) return;
  WeaponSlot& slot = m_weaponSlots[m_currentWeapon];
  if ((slot.state != 1 && slot.state != 2) || slot.ammo <= 0 || slot.loaded <= 0 || slot.cooldown > 0) return;
  const CharacterInfo& info = m_characterInfos[std::clamp(slot.type, 0, kMaxCharacterTypes - 1)];
  slot.action = 2;
  // The rate is shots per unit of game time: 4 gives a wait of 0.25, and 0 or less gives none.
  slot.cooldown = info.rate > 0 ? 1 / info.rate : 0;
  ScriptHooks::OnShot(m_currentWeapon);
  Shot();
}

// A visible weapon is put away first and the switch is left to AnimateWeapon; a hidden one is
// replaced at once. Choosing the slot already in hand does not ask the script hook and only brings
// out a hidden weapon.
void CharactersManager::SelectWeapon(int s) {
  if (s < 0 || s >= 8) return;
  if (s == m_currentWeapon) {
    if (m_weaponSlots[s].state == 0) m_weaponSlots[s].action = 4;
    return;
  }
  if (!ScriptHooks::OnWeaponChange(m_currentWeapon, s)) return;
  // Read again because the hook may itself have changed the current slot, which is also why c is
  // compared with s once more.
  const int c = m_currentWeapon;
  if (c < 0 || c >= 8) {
    m_currentWeapon = s;
    m_weaponSlots[s].action = 4;
  } else if (c == s) {
    if (m_weaponSlots[s].state == 0) m_weaponSlots[s].action = 4;
  } else if (m_weaponSlots[c].state != 0) {
    m_nextWeapon = s;
    m_weaponSlots[c].action = 5;
  } else {
    m_currentWeapon = s;
    m_weaponSlots[s].action = 4;
  }
}

// Returns the state before the request, so 0 means the weapon was hidden and is now coming out.
// Without a valid slot it returns m_currentWeapon.
int CharactersManager::TakeOutWeapon() {
  WeaponSlot* slot = GetCurrentWeaponSlot();
  if (slot == nullptr) return m_currentWeapon;
  const int was = slot->state;
  if (was == 0) slot->action = 4;
  return was;
}

// Also returns the earlier state. A weapon already hidden or being put away gets no second
// request.
int CharactersManager::PutAwayWeapon() {
  WeaponSlot* slot = GetCurrentWeaponSlot();
  if (slot == nullptr) return m_currentWeapon;
  const int was = slot->state;
  if (was != 0 && was != 5) slot->action = 5;
  return was;
}

void CharactersManager::Weapon_PushToRender() {
  const WeaponSlot* slot = GetCurrentWeaponSlot();
  const Player* hunter = Game::GetInstance()->player;
  if (slot == nullptr || devworld::IsWatching() || hunter == nullptr || !(hunter->health > 0) || slot->state == 0)
    return;
  const int base = BaseType(slot->type);
  // These two types have no model on screen; UpdatePlayerWeapon raises the scoped or viewfinder
  // flag for them instead.
  if (base == 5 || base == 34) return;
  if (slot->type < 0 || slot->type >= kMaxCharacterTypes) return;
  Math::Matrix4x4 rx, ry, rz, yz, rot, mvp;
  rx.RotationX(slot->modelPitch);
  ry.RotationY(slot->modelYaw);
  rz.RotationZ(slot->modelRoll);
  Math::Matrix4x4::Multiply(rz, ry, yz);
  Math::Matrix4x4::Multiply(yz, rx, rot);
  // Only the projection is applied, with no view matrix, so the weapon keeps its place on screen
  // as the camera turns.
  Math::Matrix4x4::Multiply(rot, RenderPipeline::GetInstance()->projection, mvp);
  ModelManager& models = ModelManager::GetInstance();
  RenderModelAniState pose = slot->aniState;
  color::rgba<float> colour = slot->color;
  models.RenderModelByIndex(&mvp, m_characterInfos[slot->type].modelIndex, &pose, colour);
  // The flash shares the weapon's matrix, so it must be modelled in the same space. It is drawn in
  // full white instead of the hunter's light.
  if (slot->state == 2 && base == 41 && m_muzzleFlashModel >= 0) {
    color::rgba<float> white{1, 1, 1, 1};
    models.RenderModelByIndex(&mvp, m_muzzleFlashModel, &m_muzzleFlashAniState, white);
  }
}
