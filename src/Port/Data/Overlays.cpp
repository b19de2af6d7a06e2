// Species overlays: what the scripts set of a character type's definition
// (fields, animation speeds, animation sounds), written into the type's
// record when set and again at every tick and spawn, since a map load reads
// the definitions anew. Each overlay remembers the definition's own values
// for the journal's undo. And the spawn basis: per creature slot, the
// species values its creature was made with.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Game/CharactersManager.h"
#include "Port/Data/Data.h"
#include "Port/Data/Internal.h"
#include "Port/Scripts/Overrides.h"

namespace Data {

namespace {

constexpr std::int32_t kNoAnimation = -1000;

struct Basis {
  float health0 = 0;
  float scaleMin = 0;
  float scaleRange = 0;
  bool set = false;
};

// The overlays by type: a slot per character type, and the types that have
// one in ascending order, which the tick walks.
std::unique_ptr<Overlay>* Slots() {
  static std::unique_ptr<Overlay> slots[kMaxCharacterTypes];
  return slots;
}
std::vector<int>& Active() {
  static std::vector<int> types;
  return types;
}

Basis g_basis[kMaxCharacters];

bool IsType(int species) { return species >= 0 && species < kMaxCharacterTypes; }

Overlay* Find(int species) { return IsType(species) ? Slots()[species].get() : nullptr; }

// The type's overlay, made empty when it has none.
Overlay& Make(int species) {
  std::unique_ptr<Overlay>& slot = Slots()[species];
  if (!slot) {
    slot = std::make_unique<Overlay>();
    std::vector<int>& types = Active();
    types.insert(std::lower_bound(types.begin(), types.end(), species), species);
  }
  return *slot;
}

void Drop(int species) {
  Slots()[species].reset();
  std::vector<int>& types = Active();
  types.erase(std::remove(types.begin(), types.end(), species), types.end());
}

CharacterInfo& InfoOf(int species) { return CharactersManager::GetInstance()->m_characterInfos[species]; }

bool HasAnimation(const CharacterInfo& info, int animation) {
  return animation >= 0 && animation < info.aniCount && animation < kMaxCharacterAnimations;
}

// (frames - 1) / fps in float; an animation without a second frame has no
// length at any speed.
float LengthAt(const CharacterAnimation& a, int fps) {
  return a.frameCount > 1 ? static_cast<float>(a.frameCount - 1) / static_cast<float>(fps) : 0.0f;
}

// New frames per second for an animation, with the running times of the
// type's creatures brought within a length that shrank, or that is none.
void SetSpeed(int species, int animation, CharacterAnimation& a, int fps) {
  const float before = a.length;
  a.kps = fps;
  a.length = LengthAt(a, fps);
  if (before > a.length || !(a.length > 0)) RefitAnimTimes(species, animation, a.length);
}

OverlayField* EntryFor(Overlay& overlay, const Field* field) {
  for (OverlayField& e : overlay.fields) {
    if (e.field == field) return &e;
  }
  return nullptr;
}

// Where the animation's entry is or would go.
OverlayAnims::iterator Position(OverlayAnims& anims, int animation) {
  return std::lower_bound(anims.begin(), anims.end(), animation,
                          [](const std::pair<int, OverlayAnim>& e, int a) { return e.first < a; });
}

const char* ShownName(const Field& field) { return field.alias ? field.alias : field.name; }

// Whether text is "anim N fps" or "anim N sound".
bool IsAnimationKey(const std::string& text) {
  if (text.compare(0, 5, "anim ") != 0) return false;
  std::size_t i = 5;
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digits) return false;
  const std::string rest = text.substr(i);
  return rest == " fps" || rest == " sound";
}

void UndoField(int species, const Field* field) {
  Overlay* found = Find(species);
  if (!found) return;
  Overlay& overlay = *found;
  for (auto e = overlay.fields.begin(); e != overlay.fields.end(); ++e) {
    if (e->field != field) continue;
    if (OverlaysEnabled() && IsType(species)) {
      void* bases[1] = {&InfoOf(species)};
      // A value other than the overlay's own was put there by the game (a
      // reload of the record) and stays.
      if (ReadNumber(bases, *field) == e->applied) Write(bases, *field, e->original);
    }
    overlay.fields.erase(e);
    return;
  }
}

void UndoSpeed(int species, int animation) {
  Overlay* found = Find(species);
  if (!found) return;
  auto entry = Position(found->animFps, animation);
  if (entry == found->animFps.end() || entry->first != animation) return;
  const OverlayAnim e = entry->second;
  found->animFps.erase(entry);
  if (!OverlaysEnabled() || !IsType(species)) return;
  CharacterInfo& info = InfoOf(species);
  if (!HasAnimation(info, animation) || e.original <= 0) return;
  CharacterAnimation& a = info.animations[animation];
  if (a.kps == e.applied) SetSpeed(species, animation, a, e.original);
}

void UndoSound(int species, int animation) {
  Overlay* found = Find(species);
  if (!found) return;
  auto entry = Position(found->animSounds, animation);
  if (entry == found->animSounds.end() || entry->first != animation) return;
  const OverlayAnim e = entry->second;
  found->animSounds.erase(entry);
  if (!OverlaysEnabled() || !IsType(species)) return;
  CharacterInfo& info = InfoOf(species);
  if (!HasAnimation(info, animation) || e.original == kNoAnimation) return;
  if (info.animSound[animation] == e.applied) info.animSound[animation] = e.original;
}

// The first setting of an animation's speed or sound, or a later one.
void SetAnimValue(int species, int animation, int value, const std::string& key, bool speed) {
  if (!IsType(species)) return;
  Overlay& overlay = Make(species);
  OverlayAnims& entries = speed ? overlay.animFps : overlay.animSounds;
  const std::string k = key + " anim " + std::to_string(animation) + (speed ? " fps" : " sound");
  auto found = Position(entries, animation);
  if (found != entries.end() && found->first == animation) {
    found->second.value = value;
    Journal(k, "", nullptr);
  } else {
    const CharacterInfo& info = InfoOf(species);
    std::int32_t original = kNoAnimation;
    if (HasAnimation(info, animation)) original = speed ? info.animations[animation].kps : info.animSound[animation];
    entries.insert(found, {animation, OverlayAnim{value, original, original}});
    Journal(k, original == kNoAnimation ? "?" : std::to_string(original),
            [species, animation, speed] { speed ? UndoSpeed(species, animation) : UndoSound(species, animation); });
  }
  if (OverlaysEnabled()) ApplyOverlay(species, overlay);
}

}  // namespace

const OverlayAnim* FindAnim(const OverlayAnims& anims, int animation) {
  auto found = std::lower_bound(anims.begin(), anims.end(), animation,
                                [](const std::pair<int, OverlayAnim>& e, int a) { return e.first < a; });
  return found != anims.end() && found->first == animation ? &found->second : nullptr;
}

void ClearOverlays() {
  for (int t : Active()) Slots()[t].reset();
  Active().clear();
}

void SetOverlay(int species, const Field& field, double value, const std::string& key) {
  if (!IsType(species)) return;
  Overlay& overlay = Make(species);
  const std::string k = key + " " + ShownName(field);
  if (OverlayField* e = EntryFor(overlay, &field)) {
    e->value = value;
    Journal(k, "", nullptr);
  } else {
    void* bases[1] = {&InfoOf(species)};
    const double current = ReadNumber(bases, field);
    overlay.fields.push_back(OverlayField{&field, value, current, current});
    const Field* f = &field;
    Journal(k, FormatNumber(current), [species, f] { UndoField(species, f); });
  }
  if (OverlaysEnabled()) ApplyOverlay(species, overlay);
}

void SetAnimFps(int species, int animation, int fps, const std::string& key) {
  SetAnimValue(species, animation, fps, key, true);
}

void SetAnimSound(int species, int animation, int sound, const std::string& key) {
  SetAnimValue(species, animation, sound, key, false);
}

namespace {

inline void ApplyTo(CharacterInfo& info, int species, Overlay& overlay) {
  void* bases[1] = {&info};
  for (OverlayField& e : overlay.fields) {
    const double current = ReadMember(bases, *e.field);
    // As the overlay left it, and as the scripts want it: the tick's case.
    if (current == e.applied && current == e.value) continue;
    // Another value than the overlay left: the record was read again (or
    // changed by someone else), and that is the value to restore now.
    if (current != e.applied) e.original = current;
    if (current != e.value) {
      Write(bases, *e.field, e.value);
      e.applied = ReadMember(bases, *e.field);
    } else {
      e.applied = current;
    }
  }
  for (auto& [animation, e] : overlay.animFps) {
    if (!HasAnimation(info, animation)) continue;
    CharacterAnimation& a = info.animations[animation];
    const std::int32_t current = a.kps;
    const bool unset = e.value == current || e.value <= 0;
    if (current == e.applied && unset) continue;  // the tick's case
    if (current != e.applied) e.original = current;
    if (unset) {
      e.applied = current;
      continue;
    }
    SetSpeed(species, animation, a, e.value);
    e.applied = e.value;
  }
  for (auto& [animation, e] : overlay.animSounds) {
    if (!HasAnimation(info, animation) || e.value >= info.soundCount) continue;
    const std::int32_t current = info.animSound[animation];
    if (current != e.applied) e.original = current;
    info.animSound[animation] = e.value;
    e.applied = e.value;
  }
}

}  // namespace

void ApplyOverlay(int species, Overlay& overlay) {
  if (IsType(species)) ApplyTo(InfoOf(species), species, overlay);
}

void ReapplyOverlays() {
  if (!OverlaysEnabled()) return;
  CharacterInfo* infos = CharactersManager::GetInstance()->m_characterInfos;
  std::unique_ptr<Overlay>* slots = Slots();
  for (int t : Active()) ApplyTo(infos[t], t, *slots[t]);
}

void RefitAnimTimes(int species, int animation, float length) {
  CharactersManager& m = *CharactersManager::GetInstance();
  const int count = m.m_charactersCount < kMaxCharacters ? m.m_charactersCount : kMaxCharacters;
  auto refit = [length](float& time) {
    if (time >= length) time = length > 0 ? std::fmod(time, length) : 0.0f;
  };
  for (int i = 0; i < count; ++i) {
    Character& c = m.m_characters[i];
    if (c.cType != species) continue;
    if (c.phase == animation) refit(c.fTime);
    if (c.prevPhase == animation) refit(c.prevPFTime);
  }
}

void RevertSpecies(int species, const std::string& key) {
  const std::string prefix = key + " ";
  // Only the type's own keys: the prefix followed by the name of one of its
  // fields or by an animation's key, so that "species big" leaves the keys
  // of "species big cat" alone.
  const Overlay* overlay = FindOverlay(species);
  RevertMatching([&prefix, overlay](const std::string& k) {
    if (k.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = k.substr(prefix.size());
    if (IsAnimationKey(rest)) return true;
    if (!overlay) return false;
    for (const OverlayField& e : overlay->fields) {
      if (rest == ShownName(*e.field)) return true;
    }
    return false;
  });
  const Overlay* left = Find(species);
  if (left && left->fields.empty() && left->animFps.empty() && left->animSounds.empty()) Drop(species);
}

double OverlayValue(int species, const Field& field, double fallback) {
  Overlay* found = Find(species);
  if (!found) return fallback;
  const OverlayField* e = EntryFor(*found, &field);
  return e ? e->original : fallback;
}

bool HasOverlay(int species) { return Find(species) != nullptr; }

const Overlay* FindOverlay(int species) {
  return Find(species);
}

void SetSpawnBasis(int creature, float health0, float scaleMin, float scaleRange) {
  if (creature < 0 || creature >= kMaxCharacters) return;
  g_basis[creature] = Basis{health0, scaleMin, scaleRange, true};
}

bool SpawnBasis(int creature, float* health0, float* scaleMin, float* scaleRange) {
  if (creature < 0 || creature >= kMaxCharacters || !g_basis[creature].set) return false;
  const Basis& b = g_basis[creature];
  if (health0) *health0 = b.health0;
  if (scaleMin) *scaleMin = b.scaleMin;
  if (scaleRange) *scaleRange = b.scaleRange;
  return true;
}

}  // namespace Data

namespace Overrides {

void ApplySpeciesOverrides(int type) {
  if (type < 0 || type >= kMaxCharacterTypes) return;
  if (Data::Overlay* overlay = Data::Find(type); overlay && Data::OverlaysEnabled()) Data::ApplyOverlay(type, *overlay);
}

}  // namespace Overrides
