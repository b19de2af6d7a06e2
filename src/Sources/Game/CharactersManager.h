#pragma once
// Everything alive in a hunt: one record per character type (every species,
// weapon, the hunter, the ships and the supply bag) with its model,
// animations, sounds and parameters, and the 1024 creature slots of the
// running hunt with the hunt state around them.

#include <cstdint>
#include <vector>

#include "Core/Color.h"
#include "Core/Math.h"
#include "Core/ModelManager.h"
#include "Core/SoundManager.h"
#include "Game/CharacterAnimation.h"

constexpr int kMaxCharacterTypes = 256;
constexpr int kMaxCharacters = 1024;
constexpr int kMaxCharacterAnimations = 64;
constexpr int kMaxCharacterSounds = 64;
constexpr int kCharacterFileNameSize = 32;  // 31 characters and the 0

// Species flags.
enum : std::int32_t {
  kSpeciesHuntable = 1,
  kSpeciesDangerous = 2,
  kSpeciesFlyer = 4,
};

// One character type.
struct CharacterInfo {
  char name[32] = {};            // in the game's language (Latin-1)
  std::int32_t modelIndex = -1;  // model slot, -1 not loaded
  std::int32_t aniCount = 0;
  std::int32_t soundCount = 0;
  CharacterAnimation animations[kMaxCharacterAnimations];
  SoundId sounds[kMaxCharacterSounds] = {};
  std::int32_t animSound[kMaxCharacterAnimations] = {};  // index into sounds, -1 none

  // Species part.
  float health0 = 0;
  float mass = 0;
  float size = 0;
  float radius = 0;
  float score = 0;
  float smell = 1;
  float hearing = 0;
  float sight = 1;
  float carryHeight = 0;
  float scale0 = 1;
  float scaleA = 0;
  std::int32_t flags = 0;
  std::int32_t callVariants = 3;

  // Weapon part.
  float power = 0;
  float precision = 0;
  std::int32_t pellets = 1;
  float loudness = 0;
  float rate = 0;
  std::int32_t ammo = 0;
  std::int32_t magazine = 0;
  float aimFov = 70;
  float aimTime = 1;
};

// One creature slot.
struct Character {
  std::int32_t cType = 0;
  std::int32_t reserved04 = 0;  // -1 from the spawn on; the game never reads it
  std::int32_t visible = 0;
  bool inUse = false;
  std::int32_t locked = 0;
  Math::Vector3 pos;
  color::rgba<float> color{0, 0, 0, 0};
  float alpha = 0;  // heading, radians
  float beta = 0;   // body pitch
  float gamma = 0;  // body roll
  float scale = 0;
  float health = 0;
  std::int32_t phase = 0;
  float fTime = 0;
  std::int32_t prevPhase = 0;
  float prevPFTime = 0;
  float ppMorph = 0;
  float afraid = 0;
  std::int32_t state = 0;
  std::int32_t flags = 0;
  std::int32_t noFind = 0;
  std::int32_t stuck = 0;
  float tgx = 0, tgz = 0;
  float tgalpha = 0;
  float reserved78 = 0;  // 0 from the spawn on; the game never reads it
  float targetRoll = 0;
  float targetTime = 0;
  float cameraDistance = 0;
  float lookx = 0, lookz = 0;
  float turnRate = 0;
  float velocity = 0;
  std::int32_t skidTime = 0;
  float skidX = 0, skidZ = 0;
  std::int32_t bloodTimer = 0;
  std::int32_t bleeding = 0;
  RenderModelAniState aniState;
  std::int32_t soundSource = -1;
  std::int32_t spare = 0;  // the trophy room's trophy slot
  // Which creature the slot holds: a new number at every set-up, never 0,
  // so that a slot filled again is told apart from its former creature.
  std::uint32_t serial = 0;
};

// One of the hunter's eight weapon slots of a hunt.
struct WeaponSlot {
  std::int32_t type = 0;      // the weapon's character type
  std::int32_t selected = 0;  // taken into this hunt
  std::int32_t ammo = 0;      // rounds left, the loaded ones included
  std::int32_t loaded = 0;    // rounds loaded
  Math::Vector3 offset{};     // (0, a quarter of the head bob, 0)
  float modelYaw = 0, modelPitch = 0, modelRoll = 0;  // radians
  color::rgba<float> color{1, 1, 1, 1};
  std::int32_t phase = 0;  // 0 take out, 1 idle and fire, 2 hide, 3 reload
  float fTime = 0;         // seconds into the animation
  // 0 hidden, 1 ready, 2 firing, 3 reloading, 4 taking out, 5 putting away.
  std::int32_t state = 0;
  std::int32_t action = -1;  // the state that follows the running animation, -1 none
  float cooldown = 0;        // seconds before it can fire again
  float sway = 0;            // 0.2 growing to 4 while held
  float aimYaw = 0, aimPitch = 0;
  RenderModelAniState aniState;
  std::int32_t soundSource = -1;
};

// The drop ship and the supply ship.
struct ShipRecord {
  Math::Vector3 pos{};
  Math::Vector3 target{};
  Math::Vector3 start{};  // where it came from; the drop ship leaves back towards it
  float heading = 0;       // radians; its direction is (cos, sin) in (x, z)
  float targetHeading = 0;
  float speed = 0;  // one unit moves 62.5 world units per second
  float turnRate = 0;
  float carryHeight = 0;
  // Drop ship: -1 idle, 0 approaching, 3 lowering, 2 lifting, 1 leaving;
  // supply ship: -1 none, 0 approaching, 1 dropped.
  std::int32_t state = -1;
  std::int32_t carrying = -1;  // character index, -1 none
  float cableTime = 0;
  std::int32_t sources[2] = {-1, -1};
};

class CharactersManager {
 public:
  static constexpr int kMaxCharacterInfos = kMaxCharacterTypes;
  static constexpr int kMaxCharacters = ::kMaxCharacters;

  static CharactersManager* GetInstance();
  ~CharactersManager();
  CharactersManager(const CharactersManager&) = delete;
  CharactersManager& operator=(const CharactersManager&) = delete;

  // Slots.
  void Character_Add(int* outIndex, int cType, Math::Vector3* pos);
  void InitCharacter(int index, int cType, Math::Vector3* pos);
  void PlaceCharacter(int index, Math::Vector3* pos, float heading);
  void ClearCharacters();
  void InitCharacterSounds();
  void ReleaseCharacters();
  void InitCharacterInfos();

  // Character files.
  void CharacterInfo_Load(int cType, const char* name);
  void CharacterInfo_Release(int cType);
  float SoundDistance(int cType, int soundIndex);

  // Parameter tables.
  void InitFernmoorSpeciesInfo(int type);
  void InitRimefallSpeciesInfo(int type);
  void InitWeaponInfo(int type);

  // Animation and drawing.
  void Characters_Update(const Math::Camera& camera, const Math::Frustum& frustum);
  void Characters_PushToRender();
  void PlayAnimationSound(Character* c);

  // The weapon in the hunter's hands, drawn at once.
  void Weapon_PushToRender();
  // The compass in its screen corner, turned with the hunter's heading,
  // with the wind arrow; drawn at once.
  void Compass_PushToRender();
  // The wind arrow on the compass, with the matrix of its vertices.
  void Compass_DrawArrow(const float matrix[16]);

  // The hunter's gear, the ships and the call.
  void LoadCompass();
  void ReleaseCompass();
  void LoadCallSounds();
  void ReleaseCallSounds();
  void LoadMuzzleFlash();
  void ReleasePlayerWeapons();
  void Ship_InitSounds();
  void Ship_ReleaseSounds();
  void Supply_InitSounds();
  void Supply_ReleaseSounds();
  void UpdatePlayerWeapon();
  void Ship_Update();
  void Ship_PushToRender(const Math::Camera& camera, const Math::Frustum& frustum);
  void Supply_Update();
  void Supply_PushToRender(const Math::Camera& camera, const Math::Frustum& frustum);
  void UpdateCall();
  // New hunt and revive.
  void Ship_Reset();
  void Supply_Reset();
  void Supply_ResetPosition();
  void ResetCall();
  // The slot in hand, null when none.
  WeaponSlot* GetCurrentWeaponSlot();
  // Sets up a weapon slot for a weapon type, hidden and at rest.
  void InitWeaponSlot(int slot, int weaponType);
  // Asks the weapon in hand to come out or go away; answers the state it
  // had, or m_currentWeapon when nothing is in hand.
  int ToggleWeapon();
  // Starts the supply ship towards a point from 16384 units south-west of it.
  void Supply_SetCourse(const Math::Vector3& point);
  bool Supply_IsShipActive() const { return m_ship2.state >= 0; }
  bool Supply_IsBagAvailable() const { return m_supplyBagAvailable >= 0; }
  // The hunter is alive and the slot in hand is out (neither away nor
  // putting away); in observer mode only the photo camera counts.
  bool IsWeaponReady();
  // Weapon slots and firing.
  void ResetWeapons();
  void AnimateWeapon();
  void PlayWeaponSound(int slot);
  void FireWeapon();
  void SelectWeapon(int slot);
  int TakeOutWeapon();
  int PutAwayWeapon();
  int AddPlayerWeapon(int slot);

  // Shots, damage and kill scoring.
  void Shot();
  int TraceShot(Math::Vector3* start, Math::Vector3* end, int* outCharacter, std::int16_t* outFlags);
  bool TraceCharacterModel(int character, Math::Vector3* start, Math::Vector3* end, Math::Vector3* dir,
                           std::int16_t* outFlags);
  void KillScoring(int character);
  void KillCharacter(int character);

  // Drop ship and supply drop.
  void Ship_StartTask(int character);
  // Appends a body to the drop ship's task list; false (logged) when full.
  bool Ship_AddTask(int character);
  void Supply_Start(Math::Vector3* point);

  // Animal calls, decoys and hearing.
  void SetCurrentCall(int species);
  void UseDecoy();
  void HearNoise(Math::Vector3* point, float radius);

  // The living, active character nearest to the hunter camera's line of
  // sight within the distance and not hidden by the ground; -1 when none.
  int ScanLifeForms(float maxDistance);
  // The heading of a 2-D vector in radians, 0..2 pi.
  static float AngleOfVector(float x, float y);
  // The AI's mean of two headings: the half-way heading when they are less
  // than pi apart, else their difference wrapped into 0..2 pi.
  static float MeanAngle(float a, float b);

  // Line of sight: 1 when the ground blocks the straight line between the
  // points, else 0; with a counter, the map-object cover along the line (1
  // per object beside it, 2 for one of bound radius above 32).
  int TraceLineOfSight(const Math::Vector3* from, const Math::Vector3* to, int* cover);

  int GetCurrentCall() const { return m_currentCall; }

  CharacterInfo m_characterInfos[kMaxCharacterTypes];
  Character m_characters[kMaxCharacters];
  std::int32_t m_charactersCount = 0;
  std::int32_t m_currentWeapon = -1;  // the weapon slot in hand: an index, -1 none, 6 the photo camera
  std::int32_t m_nextWeapon = -1;
  std::int32_t m_currentCall = -1;  // character type - HUNTABLE_FIRST, -1 none
  float m_callTimer = 0;
  float m_callButtonFade = 0;
  float m_lastKillTime = 0;
  std::int32_t m_callAnswerCharacter = -1;
  float m_callAnswerTimer = 0;
  std::int32_t m_licensedSpecies[32] = {};
  std::int32_t m_licensedSpeciesCount = 0;
  std::int32_t m_playerWeapons[16] = {};
  std::int32_t m_playerWeaponsCount = 0;
  std::int32_t m_supplyInProgress = 0;
  WeaponSlot m_weaponSlots[8];
  ShipRecord m_ship;  // the drop ship
  std::int32_t m_shipTasksCount = 0;
  std::int32_t m_shipTasks[255] = {};  // bodies waiting for the drop ship
  ShipRecord m_ship2;  // the supply ship
  Math::Vector3 m_supplyBagPos{};
  float m_supplyBagRotation = 0;
  float m_supplyBagFallSpeed = 0;  // negative downwards
  std::int32_t m_supplyBagAvailable = -1;  // -1 no bag, 0 falling, 1 on the ground
  std::int32_t m_supplyBagSource = -1;
  // The compass: shown at start, toggled by the in-hunt interface.
  bool m_compassShown = true;
  // The muzzle flash of the revolver.
  std::int32_t m_muzzleFlashModel = -1;
  CharacterAnimation m_muzzleFlashAnimation;
  RenderModelAniState m_muzzleFlashAniState;
  // The call sounds, three variants per huntable species, -1 not loaded.
  SoundId m_callSounds[18][3] = {};
  std::int32_t m_callSource = -1;
  std::int32_t m_callAnswerSpecies = 0;
  float m_shipEngineTimer = 0;
  float m_supplyEngineTimer = 0;
  // The compass's wind arrow: four triangles.
  float m_compassArrow[12][3] = {};
  std::int16_t m_compassArrowTexCoords[12][2] = {};

 private:
  CharactersManager();
  void SetUpSlot(Character& c, int cType, const Math::Vector3& pos);
  void ApplySpeciesTable(int type);
  bool LoadAnimation(CharacterAnimation& animation, int cType, int index);
};

inline constexpr int kPhotoCameraSlot = 6;

// The first huntable species type of the running game: 16 or 116.
int HuntableFirst();

// Whether a map position suits a creature of the type.
bool IsGoodPlace(const Math::Vector3& position, int cType);
void UpdatePerception();
// A living creature's reaction to a wound of the hunter's or a remote
// player's shot: alarmed, alerted and, unless its brain is one that does
// not bleed, bleeding.
void ReactToWound(Character* victim);
void UpdateAI();
