// Per frame: which creatures are drawn, their light and distance fade and
// the key frames the model manager blends, then the draw queue; and the
// sound of a creature's animation.
#include <cmath>
#include <cstdio>

#include "Core/Log.h"
#include "Game/CharactersManager.h"
#include "Game/Game.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Scripts/Overrides.h"
#include "Port/Scripts/ScriptHooks.h"
#include "Utils/CrashReportManager.h"

namespace {

// The default fade spans the last 3072 units before this limit (16384 + 3072 = 19456), so a
// creature is fully transparent by the time the distance test drops it. Change the three values
// together.
constexpr float kViewDistance = 19456;
constexpr float kFadeStart = 16384;
constexpr float kFadeStep = 0.00032552084f;  // 1 / 3072
constexpr float kDegrees = 57.295776f;

bool HasModel(int index) {
  if (index < 0 || index >= ModelManager::kMaxModels) return false;
  const Model* model = ModelManager::GetInstance().GetModel(index);
  return model && model->loaded;
}

// At least one key frame is required because Characters_Update falls back to frame frameCount - 1.
bool Playable(const CharacterAnimation& a) { return a.kps > 0 && a.frameCount > 0 && !a.frames.empty(); }

void ClearAnimation(RenderModelAniState& s) {
  s.animation = nullptr;
  s.blendAnimation = nullptr;
}

}  // namespace

// Fills visible, color and aniState for Characters_PushToRender and cameraDistance for
// PlayAnimationSound, so it has to run before both. The tests go from cheap to costly, and a
// creature that fails one skips the remaining work.
void CharactersManager::Characters_Update(const Math::Camera& camera, const Math::Frustum& frustum) {
  Terrain& terrain = *Terrain::GetInstance();
  ModelManager& models = ModelManager::GetInstance();
  const float far = Overrides::ClampViewDistance(kViewDistance);
  const float fadeStart = Overrides::ClampDrawDistance(kFadeStart);
  for (int i = 0; i < m_charactersCount && i < kMaxCharacters; ++i) {
    Character& c = m_characters[i];
    if (!c.inUse || c.phase < 0 || c.cType < 0 || c.cType >= kMaxCharacterTypes) continue;
    const CharacterInfo& info = m_characterInfos[c.cType];
    if (!HasModel(info.modelIndex)) continue;
    const Model& model = *models.GetModel(info.modelIndex);

    const float dx = c.pos.x - camera.position.x, dy = c.pos.y - camera.position.y, dz = c.pos.z - camera.position.z;
    // Stored before any culling, so the sound range test has a current distance for creatures out
    // of view too.
    c.cameraDistance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (c.cameraDistance > far) {
      c.visible = 0;
      // Key frame pointers of an earlier frame are dropped along with the visibility.
      ClearAnimation(c.aniState);
      continue;
    }

    // The model keeps its radius squared, hence the root; the factor 1.5 leaves a margin for poses
    // that reach beyond the resting model. The frustum test wants the square again.
    const float radius = std::sqrt(model.boundRadiusSq) * c.scale * 1.5f;
    Math::Vector3 centre{c.pos.x, c.pos.y + model.height / 2, c.pos.z};
    if (frustum.TestSphere(centre, radius * radius) != 0) {
      c.visible = 1;
    } else {
      // A second try with the sphere at ground level: a creature high in the air still counts as
      // visible while the ground below it is in view.
      centre.y = terrain.GetHeight(c.pos.x, c.pos.z);
      if (frustum.TestSphere(centre, radius * radius) != 0) {
        c.visible = 1;
      } else {
        c.visible = 0;
        ClearAnimation(c.aniState);
        continue;
      }
    }

    // Terrain light is squeezed into the upper part of the shade table: 0 becomes 64, 100 becomes
    // 139 and 255 becomes 255. Anything outside the table's 0..255 falls back to row 0.
    int level = static_cast<int>(static_cast<float>(terrain.GetLightAt(c.pos.x, c.pos.z)) * 0.75f) + 64;
    if (level > 255 || level < 0) level = 0;
    color::rgb<float> light{terrain.m_shadeTable[level][0], terrain.m_shadeTable[level][1],
                            terrain.m_shadeTable[level][2]};
    color::convert(c.color, light);

    if (c.cameraDistance > fadeStart) {
      // Opacity falls linearly: with the default start, a creature at 17920 is 1536 units into the
      // fade and gets 0.5.
      const float a = 1 - (c.cameraDistance - fadeStart) * kFadeStep;
      c.color.a = a;
      // The fade length is fixed, so when the view distance is set further out, creatures past the
      // end of the fade are hidden here.
      if (a <= 0) c.visible = 0;
    } else {
      c.color.a = 1;
    }

    // The hook works on copies that are taken over only when it returns true; the opacity of the
    // distance fade is not offered to it.
    float r = c.color.r, g = c.color.g, b = c.color.b;
    if (ScriptHooks::CreatureTint(i, r, g, b)) {
      c.color.r = r;
      c.color.g = g;
      c.color.b = b;
    }

    RenderModelAniState& s = c.aniState;
    if (c.phase >= kMaxCharacterAnimations || !Playable(info.animations[c.phase])) {
      // Nothing loaded to play: the model's own pose.
      ClearAnimation(s);
      continue;
    }
    const CharacterAnimation& A = info.animations[c.phase];
    // The whole part of kps times time is the key frame and the rest is the step to the next: at
    // 10 frames per second and 1.25 seconds this gives frame 12 and lerp 0.5.
    int f = static_cast<int>(static_cast<float>(A.kps) * c.fTime);
    if (f >= A.frameCount) {
      char text[512];
      std::snprintf(text, sizeof text,
                    "Current frame overflow! Character type: '%d', anim idx: %d. Time: %2.3f, AniKps: %d, Current "
                    "frame: %d, Anim frames count: %d, Anim phase time: %2.3f.",
                    c.cType, c.phase, c.fTime, A.kps, f, A.frameCount, A.length);
      LOG_E("%s", text);
      CrashReportManager::GetInstance()->LogNonFatal("CharactersManager", "Characters_Update", __FILE__, __LINE__,
                                                     text);
      // The clock is pulled back inside the animation as well, so that the same overrun is not
      // reported again from an unchanged time.
      c.fTime = A.length - 0.01f;
      f = A.frameCount - 1;
    }
    if (f < 0) f = 0;  // a clock below 0
    // These pointers lead into the type's record in m_characterInfos, so they hold only as long as
    // that animation is neither reloaded nor moved.
    s.animation = &A;
    s.framesA = s.framesB = &A.frames;
    s.frame1 = f;
    // After the last key frame comes the first, so the motion closes into a loop.
    s.frame2 = f + 1 >= A.frameCount ? 0 : f + 1;
    s.lerp = static_cast<float>(A.kps) * c.fTime - static_cast<float>(f);

    // Without a different, playable previous phase there is nothing to blend from, and weight 1
    // shows the current animation alone.
    if (c.prevPhase == c.phase || c.prevPhase < 0 || c.prevPhase >= kMaxCharacterAnimations ||
        !Playable(info.animations[c.prevPhase])) {
      s.blendAnimation = nullptr;
      s.blendFramesA = s.blendFramesB = nullptr;
      s.weight = 1;
      continue;
    }
    const CharacterAnimation& B = info.animations[c.prevPhase];
    // The previous phase runs on its own clock, prevPFTime, and is held to its last frame in the
    // same way as the current one.
    int g2 = static_cast<int>(static_cast<float>(B.kps) * c.prevPFTime);
    if (g2 >= B.frameCount) {
      char text[512];
      std::snprintf(text, sizeof text,
                    "Current blend frame overflow! Character type: '%d', blend anim idx: %d. Time: %2.3f, AniKps: "
                    "%d, Current blend frame: %d, Anim frames count: %d, Anim phase time: %2.3f.",
                    c.cType, c.prevPhase, c.prevPFTime, B.kps, g2, B.frameCount, B.length);
      LOG_E("%s", text);
      CrashReportManager::GetInstance()->LogNonFatal("CharactersManager", "Characters_Update", __FILE__, __LINE__,
                                                     text);
      c.prevPFTime = B.length - 0.01f;
      g2 = B.frameCount - 1;
    }
    if (g2 < 0) g2 = 0;
    s.blendAnimation = &B;
    s.blendFramesA = s.blendFramesB = &B.frames;
    s.blendFrame1 = g2;
    s.blendFrame2 = g2 + 1 >= B.frameCount ? 0 : g2 + 1;
    s.blendLerp = static_cast<float>(B.kps) * c.prevPFTime - static_cast<float>(g2);
    // The current animation takes over fully once ppMorph reaches 0.25; at 0.125 the weight is
    // 0.5.
    float w = 4 * c.ppMorph;
    if (w < 0) w = 0;
    if (w > 1) w = 1;
    s.weight = w;
  }
}

void CharactersManager::Characters_PushToRender() {
  ModelManager& models = ModelManager::GetInstance();
  for (int i = 0; i < m_charactersCount && i < kMaxCharacters; ++i) {
    const Character& c = m_characters[i];
    // Relies on the visible flag set by Characters_Update; the type is checked again because it
    // indexes the record table.
    if (c.visible == 0 || !c.inUse || c.cType < 0 || c.cType >= kMaxCharacterTypes) continue;
    const int model = m_characterInfos[c.cType].modelIndex;
    if (!HasModel(model)) continue;
    ModelPlacement placement;
    placement.x = c.pos.x;
    placement.y = c.pos.y;
    placement.z = c.pos.z;
    // The creature's angles are in radians and the placement wants degrees; an alpha of 0 becomes
    // a yaw of 90.
    placement.yaw = c.alpha * kDegrees + 90;
    placement.pitch = c.beta * kDegrees;
    placement.roll = c.gamma * kDegrees;
    models.PushToRender(model, &placement, &c.color, c.scale, &c.aniState, 0, 1.0f);
  }
}

void CharactersManager::PlayAnimationSound(Character* c) {
  if (!c || c->cType < 0 || c->cType >= kMaxCharacterTypes) return;
  const Player* hunter = Game::GetInstance()->player;
  // A living hunter under water hears no creature; once he is dead the sounds play again.
  if (hunter && hunter->underwater && hunter->health > 0) return;
  if (c->phase < 0 || c->phase >= kMaxCharacterAnimations) return;
  const CharacterInfo& info = m_characterInfos[c->cType];
  // animSound maps the phase to a slot of the type's sounds; a negative entry means a silent
  // animation.
  const int s = info.animSound[c->phase];
  if (s < 0 || s >= kMaxCharacterSounds) return;
  SoundManager* sounds = SoundManager::GetInstance();
  // Uses the distance from the last Characters_Update, which can be a frame old or, for a creature
  // skipped there, older.
  if (c->cameraDistance > sounds->getSoundValue(info.sounds[s])) return;
  sounds->playSound(info.sounds[s], c->soundSource, &c->pos, 0, 1.0f);
}
