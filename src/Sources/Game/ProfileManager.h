#pragma once
// The player's profile: credits, items owned, statistics, the survival
// mode's best run, the trophy room and the unlock state of every built-in
// area, species and weapon. The three records are held byte for byte as the
// save file stores them (plain here, enciphered only in the file).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

namespace JsonBox {
class Value;
}

static_assert(std::endian::native == std::endian::little, "the profile records are little-endian byte layouts");

constexpr int kTrophySlotCount = 24;

struct TrophyItem {
  std::int32_t ctype;   // species type, -1 for an empty slot
  std::int32_t weapon;
  std::int32_t phase;
  std::int32_t score;
  float scale;
  float range;
};
static_assert(sizeof(TrophyItem) == 24);

struct PlayerProfile {
  std::int32_t score;  // the credit balance
  std::int32_t arcadeScore;
  std::int32_t arcadeWaves;
  std::int32_t relocates;
  std::int32_t resupplies;
  float arcadeTime;
  float timePlayed;
  float pathTraveled;
  std::int32_t shotsMade;
  std::int32_t shotsSucceed;
  std::uint32_t areasFlags;
  std::uint32_t dinosFlags;
  TrophyItem trophies[kTrophySlotCount];
  std::uint8_t formatMark;  // 2 after a reset or an import; carried
  std::uint8_t zero[3];
  std::uint32_t check;
};
static_assert(sizeof(PlayerProfile) == 632);
static_assert(offsetof(PlayerProfile, relocates) == 12);
static_assert(offsetof(PlayerProfile, arcadeTime) == 20);
static_assert(offsetof(PlayerProfile, pathTraveled) == 28);
static_assert(offsetof(PlayerProfile, areasFlags) == 40);
static_assert(offsetof(PlayerProfile, dinosFlags) == 44);
static_assert(offsetof(PlayerProfile, trophies) == 48);
static_assert(offsetof(PlayerProfile, formatMark) == 624);
static_assert(offsetof(PlayerProfile, check) == 628);

struct TrophyRoomItem {
  std::int32_t ctype;        // -1 none
  std::int32_t carried[5];   // kept through save and load, not interpreted
  std::int32_t isLocked;     // 1: no new trophy replaces this one
};
static_assert(sizeof(TrophyRoomItem) == 28);

struct PlayerTrophyProfile {
  TrophyRoomItem items[kTrophySlotCount];
  std::uint32_t check;
};
static_assert(sizeof(PlayerTrophyProfile) == 676);
static_assert(offsetof(PlayerTrophyProfile, check) == 672);

// One status word per built-in item, then itemsUnlocked, the reserved word
// "flags" and the check word. The first game's record has 36 words, the
// second game's 31; the words sit where the running game's row says.
struct PlayerProfileItemsStatus {
  std::int32_t words[36];
};
static_assert(sizeof(PlayerProfileItemsStatus) == 144);

// The old mobile profile record of the second game (VeldrakkenData.dt).
struct OldPlayerProfile {
  std::int32_t score;
  std::int32_t arcadeScore;
  std::int32_t arcadeWaves;
  float arcadeTime;
  float timePlayed;
  float pathTraveled;
  std::int32_t shotsMade;
  std::int32_t shotsSucceed;
  std::uint32_t areasFlags;
  std::uint32_t dinosFlags;
  TrophyItem trophies[kTrophySlotCount];  // species types 100 lower than today's
  std::uint8_t unused[4];
  std::uint32_t check;
};
static_assert(sizeof(OldPlayerProfile) == 624);
static_assert(offsetof(OldPlayerProfile, trophies) == 40);
static_assert(offsetof(OldPlayerProfile, unused) == 616);
static_assert(offsetof(OldPlayerProfile, check) == 620);

// Item kinds, as the content rules number them.
enum ProfileItemKind { kProfileArea = 0, kProfileSpecies = 1, kProfileWeapon = 2 };

// What differs between the games' profiles.
struct ProfileGameRow {
  int itemCount[3];      // areas, species, weapons
  int firstWord[3];      // status word of item 0 of each kind
  int itemsUnlockedWord;
  int flagsWord;
  int checkWord;
  std::uint32_t itemsRecordSize;
  std::uint32_t itemsRecordUnits;
  const std::int32_t* trophyRanks;  // species types in rising rank
  int trophyRankCount;
};
const ProfileGameRow& GetProfileGameRow(int game);
const ProfileGameRow& CurrentProfileRow();

// Unit and check parameters of the enciphered records.
struct ProfileRecordShape {
  std::uint32_t size;
  std::uint32_t units;
  std::uint32_t checkOffset;
};
inline constexpr ProfileRecordShape kPlayerProfileShape{632, 78, 628};
inline constexpr ProfileRecordShape kTrophyProfileShape{676, 84, 672};
inline constexpr ProfileRecordShape kOldProfileShape{624, 77, 620};
ProfileRecordShape ItemsStatusShape();  // of the running game

class ProfileManager {
 public:
  static ProfileManager* GetInstance();

  void UnlockArea(int index);
  void UnlockDino(int index);
  void UnlockWeapon(int index);
  bool IsAreaUnlocked(int index);
  bool IsDinoUnlocked(int index);
  bool IsWeaponUnlocked(int index);
  void CountUnlockedItems();
  int FindTrophySlot(int ctype, int score, float scale);
  void ResetProfile();
  // The saved counts (credits 0 to 999,999,999, relocations and resupplies
  // 0 to 999,999) as a profile read from a file has them: one written with
  // a negative or a wrapped count by an earlier build is read as 0, one
  // beyond the bound as the bound, each with a line.
  void HoldCounts();
  void SnapshotProfile();
  int UpdateTimestamp();

  // Record readers: copy the record from data, then decipher it.
  static bool getPlayerProfileDecrypted(PlayerProfile* out, const void* data, std::uint32_t size);
  static void getPlayerTrophyProfileDecrypted(PlayerTrophyProfile* out, const void* data, std::uint32_t size);
  static void getPlayerProfileItemsStatusDecrypted(PlayerProfileItemsStatus* out, const void* data,
                                                   std::uint32_t size);
  // Record writers: copy the plain record into out, then encipher it.
  static void getPlayerProfileEncrypted(const PlayerProfile& profile, PlayerProfile* out);
  static void getPlayerTrophyProfileEncrypted(const PlayerTrophyProfile& profile, PlayerTrophyProfile* out);
  static void getPlayerProfileItemsStatusEncrypted(const PlayerProfileItemsStatus& status,
                                                   PlayerProfileItemsStatus* out);
  // The second game's import of its old mobile record, deciphered in place.
  bool decryptOldPlayerProfile(OldPlayerProfile* old);

  // Cloud progress.
  std::string getProgressJson();
  bool checkIfProgressDataCanBeLoaded(JsonBox::Value& cloudProgress) const;
  bool trySetProgress(JsonBox::Value& cloudProgress);

  // Status words of the running game's layout.
  std::int32_t& ItemStatus(int kind, int index);
  std::int32_t& ItemsUnlocked();
  std::int32_t& ItemsFlags();
  // Default item states: the first item of each kind unlocked.
  static void SetDefaultItemsStatus(PlayerProfileItemsStatus& status);

  PlayerProfile playerProfile;
  PlayerTrophyProfile trophyProfile;
  PlayerProfileItemsStatus itemsStatus;
  std::int32_t timestamp = 0;
  bool profileValid = false;
  TrophyRoomItem trophySnapshot[kTrophySlotCount];

 private:
  ProfileManager();
  void Unlock(int kind, int index);
  bool IsUnlocked(int kind, int index);
  int TrophyRank(int ctype) const;
  bool Outranks(int a, int b, float x, int c, int d, float e) const;
};
