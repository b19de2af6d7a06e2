/*
 * Fills the creature slots of a hunt, and loads and frees what each character type needs: its
 * model, key frames and sounds. A spawn copies health and scale from the type's record into the
 * next slot, so the parameter tables have to be filled first, which the constructor does. The
 * slots in use are those below m_charactersCount, and clearing a hunt just lowers that number.
 * Each slot holds one sound source from InitCharacterSounds until ReleaseCharacters.
 * CharacterInfo_Load fills a type from its file and CharacterInfo_Release empties it again. The
 * remaining code prepares weapon slots and the supply ship's course.
 */
#include "Game/CharactersManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Core/FilesManager.h"
#include "Core/Log.h"
#include "Core/Random.h"
#include "Game/AI/AiFrame.h"
#include "Game/CharacterFile.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Content/Content.h"
#include "Port/App/GameTable.h"
#include "Port/Data/Data.h"
#include "Port/Data/Numbers.h"
#include "Port/Scripts/Overrides.h"
#include "Port/Scripts/ScriptHooks.h"

namespace {
using Math::kPi;
constexpr float kScaleFactor = 1.1636363f;  // 64 / 55
}  // namespace

// m_currentCall is stored relative to this type: type 118 in game 1 and type 18 otherwise both
// become 2.
int HuntableFirst() { return Port::GetCurrentGame() == 1 ? 116 : 16; }

CharactersManager* CharactersManager::GetInstance() {
  static CharactersManager* instance = new CharactersManager();  // lives until the program ends
  return instance;
}

CharactersManager::CharactersManager() {
  for (int t = 0; t < kMaxCharacterTypes; ++t) {
    InitWeaponInfo(t);
    ApplySpeciesTable(t);
  }
}

CharactersManager::~CharactersManager() {
  for (CharacterInfo& info : m_characterInfos) {
    for (CharacterAnimation& a : info.animations) std::vector<std::int16_t>().swap(a.frames);
  }
}

void CharactersManager::ApplySpeciesTable(int type) {
  if (Port::GetCurrentGame() == 1) {
    InitRimefallSpeciesInfo(type);
  } else {
    InitFernmoorSpeciesInfo(type);
  }
}

// ---- slots ----

void CharactersManager::SetUpSlot(Character& c, int cType, const Math::Vector3& pos) {
  // The reset below would put the sound source back to -1. It is carried across because
  // InitCharacterSounds makes one source per slot and ReleaseCharacters has to find it again.
  const std::int32_t source = c.soundSource;
  c = Character{};
  c.soundSource = source;
  static std::uint32_t lastSerial = 0;
  // Zero is the serial of a slot not yet set up, so the counter steps over it when it wraps: after
  // 4294967295 comes 1.
  if (++lastSerial == 0) ++lastSerial;
  c.serial = lastSerial;
  const CharacterInfo& info = m_characterInfos[cType];
  c.cType = cType;
  c.reserved04 = -1;
  c.reserved78 = 0;
  c.health = info.health0;
  c.pos = pos;
  c.alpha = Random_Unit() * kPi * 1.99f;
  // In doubles, held to what a float holds: two large species values sum
  // past it.
  c.scale = Data::HeldToFloat((static_cast<double>(info.scale0) + Random_Unit() * static_cast<double>(info.scaleA)) *
                              kScaleFactor);
  c.inUse = true;
  c.visible = 1;
  c.phase = -1;
  // The target is the creature's own position and heading, so it starts with nowhere to go.
  c.tgx = pos.x;
  c.tgz = pos.z;
  c.tgalpha = c.alpha;
}

void CharactersManager::Character_Add(int* outIndex, int cType, Math::Vector3* pos) {
  // With all 1024 slots taken nothing is added and outIndex is not written, so a caller can notice
  // this only if it gave its variable a value beforehand.
  if (m_charactersCount >= kMaxCharacters) {
    LOG_E("Cannot add character - too many characters (Max: %d)!", kMaxCharacters);
    return;
  }
  // Both calls run before InitCharacter, so that what they change in the type's record reaches
  // this creature's health and scale.
  Content::ApplySpeciesInfo(cType);
  Overrides::ApplySpeciesOverrides(cType);
  const int s = m_charactersCount;
  InitCharacter(s, cType, pos);
  if (outIndex) *outIndex = s;
  // The count rises before the spawn hook runs, so code called from the hook already finds the new
  // creature among the slots in use.
  m_charactersCount = s + 1;
  ScriptHooks::OnSpawn(s);
}

void CharactersManager::InitCharacter(int index, int cType, Math::Vector3* pos) {
  SetUpSlot(m_characters[index], cType, *pos);
  // Every creature set up, added or in a slot set up again (a survival
  // wave's, a client's copy of the host's), measures a later rescale of its
  // species from what that species was now, not from the slot's earlier
  // creature.
  const CharacterInfo& info = m_characterInfos[cType];
  Data::SetSpawnBasis(index, info.health0, info.scale0, info.scaleA);
}

// Moves the creature already in the slot and puts its motion, target and animation back to rest.
// Type, health, scale and serial stay, so unlike InitCharacter this keeps the same creature;
// bloodTimer and bleeding also stay as they were.
void CharactersManager::PlaceCharacter(int index, Math::Vector3* pos, float heading) {
  Character& c = m_characters[index];
  c.pos = *pos;
  c.alpha = c.tgalpha = heading;
  c.tgx = pos->x;
  c.tgz = pos->z;
  // Heading 0 looks along +z and pi/2 along +x, hence the sine for x and the cosine for z.
  c.lookx = std::sin(heading);
  c.lookz = std::cos(heading);
  c.beta = c.gamma = 0;
  c.fTime = 0;
  c.prevPhase = 0;
  c.prevPFTime = c.ppMorph = 0;
  c.afraid = 0;
  c.state = c.flags = c.noFind = c.stuck = 0;
  c.targetRoll = c.targetTime = 0;
  c.cameraDistance = 0;
  c.turnRate = c.velocity = 0;
  c.skidTime = 0;
  c.skidX = c.skidZ = 0;
  c.phase = -1;
  c.aniState.animation = nullptr;
}

// The slots keep their old contents and their sound sources; the next Character_Add starts again
// at slot 0 and sets it up afresh.
void CharactersManager::ClearCharacters() { m_charactersCount = 0; }

WeaponSlot* CharactersManager::GetCurrentWeaponSlot() {
  return m_currentWeapon >= 0 && m_currentWeapon < 8 ? &m_weaponSlots[m_currentWeapon] : nullptr;
}

// A slot outside 0 to 7 is ignored. The rounds and the selected mark are left as they are.
void CharactersManager::InitWeaponSlot(int slot, int weaponType) {
  if (slot < 0 || slot >= 8) return;
  WeaponSlot& w = m_weaponSlots[slot];
  w.type = weaponType;
  w.phase = 1;
  w.state = 0;
  w.action = -1;
  w.sway = 0.2f;
}

int CharactersManager::ToggleWeapon() {
  WeaponSlot* w = GetCurrentWeaponSlot();
  if (w == nullptr) return m_currentWeapon;
  const int was = w->state;
  // Only the request is stored in action; the state itself does not change here. Hidden (0) asks
  // for taking out (4), states 1 to 4 ask for putting away (5), and a weapon already going away is
  // left alone.
  if (was == 0) w->action = 4;
  else if (was != 5) w->action = 5;
  return was;
}

void CharactersManager::Supply_SetCourse(const Math::Vector3& point) {
  ShipRecord& ship = m_ship2;
  ship.pos.x = point.x - 16384;
  ship.pos.z = point.z - 16384;
  // x and z must be set first, because the height is taken from the ground under the ship's start
  // and not under the target: ground at 300 puts the ship at 2348.
  ship.pos.y = Terrain::GetInstance()->GetHeight(ship.pos.x, ship.pos.z) + 2048;
  // The target lies 16384 further along both x and z, so the direction (cos, sin) needs equal
  // parts, which is 45 degrees.
  ship.heading = 3.1415927f / 4;
  ship.target = point;
  ship.state = 0;
  ship.cableTime = 0;
  ship.start = ship.pos;
}

void CharactersManager::InitCharacterSounds() {
  m_charactersCount = 0;
  SoundManager* sounds = SoundManager::GetInstance();
  for (Character& c : m_characters) c.soundSource = sounds->createSource();
}

void CharactersManager::ReleaseCharacters() {
  m_charactersCount = 0;
  SoundManager* sounds = SoundManager::GetInstance();
  for (Character& c : m_characters) sounds->releaseSource(c.soundSource);
  for (int t = 0; t < kMaxCharacterTypes; ++t) CharacterInfo_Release(t);
}

// Call this only with nothing loaded, as after ReleaseCharacters: the model indexes and counts are
// overwritten here without anything being released.
void CharactersManager::InitCharacterInfos() {
  for (int t = 0; t < kMaxCharacterTypes; ++t) {
    CharacterInfo& info = m_characterInfos[t];
    info.modelIndex = -1;
    info.aniCount = 0;
    info.soundCount = 0;
    InitWeaponInfo(t);
    ApplySpeciesTable(t);
  }
}

// ---- character files ----

bool CharactersManager::LoadAnimation(CharacterAnimation& animation, int cType, int index) {
  (void)index;
  FilesManager& files = FilesManager::GetInstance();
  FileHandler file;
  if (!files.OpenFileOfType(file, animation.name, "ani", true)) {
    LOG_E("Animation file '%s' not found!", animation.name);
    return false;
  }
  const std::int64_t size = files.GetFileSize(file);
  std::vector<std::uint8_t> bytes;
  // A negative size, or one above 1 GiB, is refused before the cast to size_t, where -1 would turn
  // into a huge allocation.
  bool read = size >= 0 && size <= (std::int64_t{1} << 30);
  if (read) {
    bytes.resize(static_cast<std::size_t>(size));
    read = files.ReadFile(file, bytes.data(), bytes.size());
  }
  files.CloseFile(file);
  if (!read) {
    LOG_E("Cannot read animation file '%s.ani'!", animation.name);
    return false;
  }
  const CharacterInfo& info = m_characterInfos[cType];
  const Model* model = ModelManager::GetInstance().GetModel(info.modelIndex);
  // The vertex count comes from the type's model, so that model has to be added first; without a
  // loaded one the reader is given -1.
  const int vertices = model && model->loaded ? model->vertexCount : -1;
  std::string why;
  if (!ReadAnimationFile(bytes.data(), bytes.size(), vertices, animation, &why)) {
    LOG_E("Animation file '%s.ani' refused: %s", animation.name, why.c_str());
    return false;
  }
  return true;
}

// Parses the file into a local record and copies it to the type only once the whole text is
// accepted. A file that is missing, unreadable or refused therefore leaves the type's model,
// counts and names alone; only animSound has already been cleared to -1.
void CharactersManager::CharacterInfo_Load(int cType, const char* name) {
  if (cType < 0 || cType >= kMaxCharacterTypes || !name) return;
  CharacterInfo& info = m_characterInfos[cType];
  for (std::int32_t& s : info.animSound) s = -1;
  if (!IsPlainCharacterFileName(name)) {
    // A name from a mod's content: never a path.
    LOG_E("Character file '%s.%s' refused: not a plain file name", name, "cat");
    return;
  }

  FilesManager& files = FilesManager::GetInstance();
  FileHandler file;
  if (!files.OpenFileOfType(file, name, "cat", true)) {
    LOG_E("Character file '%s.%s' not found!", name, "cat");
    return;
  }
  const std::int64_t size = files.GetFileSize(file);
  std::string text;
  bool read = size >= 0 && size <= (std::int64_t{1} << 24);
  if (read) {
    text.resize(static_cast<std::size_t>(size));
    read = files.ReadFile(file, text.data(), text.size());
  }
  files.CloseFile(file);
  if (!read) {
    LOG_E("Cannot read character file '%s.%s'!", name, "cat");
    return;
  }
  CharacterFileContents contents;
  std::string why;
  if (!ReadCharacterFile(text, contents, &why)) {
    LOG_E("Character file '%s.%s' refused: %s", name, "cat", why.c_str());
    return;
  }

  // A negative count leaves the type's present value in place, and an animation the file does not
  // name keeps its earlier name.
  if (contents.aniCount >= 0) info.aniCount = contents.aniCount;
  if (contents.soundCount >= 0) info.soundCount = contents.soundCount;
  for (int i = 0; i < CharacterFileContents::kSlots; ++i) {
    if (contents.animationNamed[i]) {
      std::snprintf(info.animations[i].name, sizeof info.animations[i].name, "%s",
                    contents.animationFiles[i].c_str());
    }
    if (contents.animSoundSet[i]) info.animSound[i] = contents.animSound[i];
  }

  std::string model = contents.model;
  // Any dot counts as an extension: "deer" becomes "deer.3dn", while "deer.3dn" stays as it is.
  if (!model.empty() && model.find('.') == std::string::npos) model += ".3dn";
  info.modelIndex = model.empty() ? -1 : ModelManager::GetInstance().AddModel(model.c_str(), kModelCharacter, 0, 1.0f);

  // This follows the model because LoadAnimation reads the vertex count through modelIndex. A
  // failed animation is logged and the others still load.
  for (int i = 0; i < info.aniCount; ++i) LoadAnimation(info.animations[i], cType, i);

  SoundManager* sounds = SoundManager::GetInstance();
  for (int i = 0; i < info.soundCount; ++i) {
    if (!contents.soundNamed[i]) {
      // Nothing to load under this index: it plays nothing.
      info.sounds[i] = -1;
      continue;
    }
    const std::string fileName = contents.soundFiles[i] + ".wav";
    // Both distances passed to addSound come from this one value: 7680 gives 1536 and 7680.
    const float d = SoundDistance(cType, i);
    info.sounds[i] = sounds->addSound(fileName.c_str(), 2, 0.2f * d, d);
  }

  ApplySpeciesTable(cType);
}

void CharactersManager::CharacterInfo_Release(int cType) {
  if (cType < 0 || cType >= kMaxCharacterTypes) return;
  CharacterInfo& info = m_characterInfos[cType];
  ModelManager::GetInstance().ReleaseModel(info.modelIndex);
  info.modelIndex = -1;
  // The counts go with the key frames: a later load whose file is refused
  // leaves the animation as it is, which must not describe frames that are
  // gone (a length and a frame count with an empty frame array).
  for (int i = 0; i < info.aniCount && i < kMaxCharacterAnimations; ++i) {
    CharacterAnimation& animation = info.animations[i];
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<std::int16_t>().swap(animation.frames);
    animation.kps = 0;
    animation.frameCount = 0;
    animation.vertexCount = 0;
    animation.length = 0;
  }
  info.aniCount = 0;
  SoundManager* sounds = SoundManager::GetInstance();
  for (int i = 0; i < info.soundCount && i < kMaxCharacterSounds; ++i) sounds->releaseSound(info.sounds[i]);
  info.soundCount = 0;
}

// Picks the distance by the type's brain type and the sound's index. The ordinary distances, 7680,
// 11520 and 17280, each grow by half, and single indexes depart from them: brain type 24 gets
// 30720 for sound 7, 3840 for sound 6 and 11520 for the rest. Types above 255 are answered before
// BrainTypeOf is asked.
float CharactersManager::SoundDistance(int cType, int soundIndex) {
  if (cType > 255) return 7680;
  const int s = BrainTypeOf(cType);
  const int i = soundIndex;
  switch (s) {
    case 7: case 8: case 11: case 16: case 19: case 21: case 25:
      return i == 0 ? 20480.0f : i == 5 ? 2560.0f : 7680.0f;
    case 9:
      return i == 1 ? 20480.0f : 7680.0f;
    case 10: case 108:
      return i == 2 ? 20480.0f : 7680.0f;
    case 13: case 14:
      return i == 0 ? 15360.0f : 7680.0f;
    case 17: case 121:
      return i == 4 ? 20480.0f : i == 5 ? 2560.0f : 7680.0f;
    case 18:
      return i == 2 ? 20480.0f : i == 5 ? 2560.0f : 7680.0f;
    case 20:
      return i == 0 ? 20480.0f : i == 6 ? 2560.0f : 7680.0f;
    case 22: case 120:
      return i == 6 ? 20480.0f : i == 8 ? 2560.0f : 7680.0f;
    case 23: case 27: case 28: case 29: case 32: case 33:
    case 124: case 125: case 126: case 127: case 128: case 129: case 130:
      return i == 5 ? 30720.0f : i == 6 ? 3840.0f : 11520.0f;
    case 24:
      return i == 7 ? 30720.0f : i == 6 ? 3840.0f : 11520.0f;
    // The one case with four distances: sounds 2, 5 and 6 each have their own.
    case 26:
      return i == 2 ? 46080.0f : i == 5 ? 30720.0f : i == 6 ? 3840.0f : 17280.0f;
    case 107: case 116: case 117: case 118: case 119: case 122:
      return i == 5 ? 20480.0f : i == 6 ? 2560.0f : 7680.0f;
    case 123:
      return i == 4 ? 30720.0f : i == 5 ? 3840.0f : 11520.0f;
    default:
      return 7680;
  }
}
