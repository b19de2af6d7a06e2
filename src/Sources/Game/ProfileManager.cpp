/*
 * Keeps the player's progress in memory, converts it to and from encrypted save records, and
 * exchanges it with the cloud as JSON. Item states share one flat array of words, and the current
 * game's row says where each kind starts and how many items it has. A record is copied first and
 * then decrypted in the copy; trophy room and item records fall back to defaults when that fails,
 * while the main record reports the failure to its caller. Cloud progress must be complete and
 * ahead of the local profile before it replaces anything, and the unlocked total is then recounted
 * from the item states.
 */
#include "Game/ProfileManager.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <limits>
#include <sstream>

#include "Core/JsonBox.h"
#include "Core/Log.h"
#include "Core/ProfileCipher.h"
#include "Game/BalanceManager.h"
#include "Game/SaveGameManager.h"
#include "Port/Content/Content.h"
#include "Port/App/GameTable.h"
#include "Utils/CloudManager.h"
#include "Utils/CrashReportManager.h"
#include "Port/Data/Numbers.h"

namespace {

// The position in the list is the rank, and a later position wins: type 16 has rank 0 and type 24,
// at the end, rank 17. Reordering the list changes which trophies win a slot.
constexpr std::int32_t kRanksA[] = {16, 17, 18, 25, 26, 19, 27, 32, 20, 33, 21, 28, 22, 29, 23, 30, 31, 24};
constexpr std::int32_t kRanksB[] = {116, 117, 118, 119, 120, 121, 125, 128, 122, 123, 130, 126, 129, 124, 127};

// The three kinds lie back to back, so the counts and first words must agree: 7 + 18 + 8 = 33 puts
// the single words at 33 to 35, and 36 words of 4 bytes make 144. In the second row 28 + 3 words
// make 124.
const ProfileGameRow kRows[2] = {
    {{7, 18, 8}, {0, 7, 25}, 33, 34, 35, 144, 17, kRanksA, int(std::size(kRanksA))},
    {{5, 15, 8}, {0, 5, 20}, 28, 29, 30, 124, 15, kRanksB, int(std::size(kRanksB))},
};

// The order must match the kind index used with itemCount and firstWord, because the same loop
// variable selects all three.
constexpr const char* kProgressKinds[3] = {"areas_status", "dinos_status", "weapons_status"};

// One shared null lives as long as the program, so the readers below can return a reference even
// when nothing is found.
const JsonBox::Value& NullValue() {
  static const JsonBox::Value value;
  return value;
}

// A member of an object, or null; never changes the value read.
const JsonBox::Value& Member(const JsonBox::Value& object, const char* key) {
  const JsonBox::Object& members = object.getObject();
  // A lookup with find adds nothing, whereas the index operator of a map would insert the missing
  // key.
  auto it = members.find(key);
  return it == members.end() ? NullValue() : it->second;
}

const JsonBox::Value& Element(const JsonBox::Value& array, std::size_t index) {
  const JsonBox::Array& elements = array.getArray();
  // An index past the end gives null instead of reading outside the array.
  return index < elements.size() ? elements[index] : NullValue();
}

// A member written as a double: an integer counts as the same value.
double ReadNumber(const JsonBox::Value& v) {
  if (v.isDouble()) return v.getDouble();
  if (v.isInteger()) return v.getInt();
  // Text, null and other kinds count as 0.
  return 0.0;
}

// An unsigned decimal text of at most 32 bits; 0 for anything else.
std::uint32_t ReadUnsignedText(const JsonBox::Value& v) {
  const std::string& text = v.getString();
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "12a", "-1", an empty text and 4294967296, which is one too
  // large, all give 0.
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// Works like the unsigned reader but accepts a minus sign: "-5" is -5, while "+5" gives 0.
std::int32_t ReadSignedText(const JsonBox::Value& v) {
  const std::string& text = v.getString();
  std::int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

bool IsNumber(const JsonBox::Value& v) { return v.isInteger() || v.isDouble(); }

bool HasMembers(const JsonBox::Value& object, std::initializer_list<const char*> keys,
                bool (*test)(const JsonBox::Value&)) {
  for (const char* key : keys) {
    // A missing key reads as null, so it fails these type tests just like a member of the wrong
    // type.
    if (!test(Member(object, key))) return false;
  }
  return true;
}

bool IsIntegerValue(const JsonBox::Value& v) { return v.isInteger(); }
bool IsStringValue(const JsonBox::Value& v) { return v.isString(); }

// An array of count objects, each with the integer members and number
// members named.
bool IsObjectArray(const JsonBox::Value& v, std::size_t count, std::initializer_list<const char*> integers,
                   std::initializer_list<const char*> numbers = {}) {
  // The count must match exactly; a longer array is refused as well as a shorter one.
  if (!v.isArray() || v.getArray().size() != count) return false;
  for (const JsonBox::Value& element : v.getArray()) {
    if (!element.isObject() || !HasMembers(element, integers, IsIntegerValue) ||
        !HasMembers(element, numbers, IsNumber)) {
      return false;
    }
  }
  return true;
}

// Cloud progress holds every member that getProgressJson writes, each of its
// type: anything less (an empty object, a score alone) would replace the
// player's profile with zeros.
bool IsCompleteProgress(const JsonBox::Value& cloudProgress, const ProfileGameRow& row) {
  const JsonBox::Value& progress = Member(cloudProgress, "progress");
  // The type is tested before any member is read from it.
  if (!progress.isObject()) return false;
  if (!HasMembers(progress,
                  {"timestamp", "score", "resupplies", "relocates", "arcade_score", "arcade_waves", "shots_made",
                   "shots_succeed"},
                  IsIntegerValue) ||
      !HasMembers(progress, {"arcade_time", "time_played", "path_traveled"}, IsNumber) ||
      !HasMembers(progress, {"areas_flags", "dinos_flags", "flags", "items_unlocked"}, IsStringValue)) {
    return false;
  }
  if (!IsObjectArray(Member(progress, "trophy_item"), kTrophySlotCount,
                     {"ctype", "weapon", "phase", "score", "isLocked"}, {"scale", "range"})) {
    return false;
  }
  for (int kind = 0; kind < 3; ++kind) {
    // The length expected is that of the current game, so progress from a game with 5 areas is
    // refused where 7 are needed.
    if (!IsObjectArray(Member(progress, kProgressKinds[kind]), std::size_t(row.itemCount[kind]), {"locked"})) {
      return false;
    }
  }
  return true;
}

// The lock flag is not part of this slot; it sits in the trophy room record under the same index.
void ClearTrophySlot(TrophyItem& slot) {
  slot.ctype = -1;
  slot.weapon = -1;
  slot.phase = -1;
  slot.score = -1;
  slot.scale = 0.0f;
  slot.range = 0.0f;
}

}  // namespace

// Any value other than 1 selects the first row, so a row is returned for every game number.
const ProfileGameRow& GetProfileGameRow(int game) { return kRows[game == 1 ? 1 : 0]; }
const ProfileGameRow& CurrentProfileRow() { return GetProfileGameRow(Port::GetCurrentGame()); }

ProfileRecordShape ItemsStatusShape() {
  const ProfileGameRow& row = CurrentProfileRow();
  // The check word is given as a word index and turned into a byte offset here: word 35, for
  // example, starts at byte 140.
  return {row.itemsRecordSize, row.itemsRecordUnits, std::uint32_t(row.checkWord * 4)};
}

// The instance is made on the first call and never deleted, so it stays usable while other objects
// are torn down at exit.
ProfileManager* ProfileManager::GetInstance() {
  static ProfileManager* instance = new ProfileManager();
  return instance;
}

ProfileManager::ProfileManager() {
  std::memset(&playerProfile, 0, sizeof playerProfile);
  std::memset(&trophyProfile, 0, sizeof trophyProfile);
  std::memset(&itemsStatus, 0, sizeof itemsStatus);
  std::memset(trophySnapshot, 0, sizeof trophySnapshot);
  // ResetProfile below marks slots empty through ctype alone, so the -1 in the other fields is set
  // only here.
  for (TrophyItem& slot : playerProfile.trophies) ClearTrophySlot(slot);
  for (TrophyRoomItem& item : trophyProfile.items) item.ctype = -1;
  for (int kind = 0; kind < 3; ++kind) ItemStatus(kind, 0) = 1;
  profileValid = true;
  ResetProfile();
}

// Returns a reference, so callers can write through it. The index must lie within the kind's
// count: in the first game, index 7 of kind 0 would already be the first word of kind 1.
std::int32_t& ProfileManager::ItemStatus(int kind, int index) {
  return itemsStatus.words[CurrentProfileRow().firstWord[kind] + index];
}

std::int32_t& ProfileManager::ItemsUnlocked() { return itemsStatus.words[CurrentProfileRow().itemsUnlockedWord]; }

std::int32_t& ProfileManager::ItemsFlags() { return itemsStatus.words[CurrentProfileRow().flagsWord]; }

// A new player owns the first item of each kind and nothing else. Clearing the whole structure
// also zeroes the flags and the unlocked total, which fits, as first items are not counted.
void ProfileManager::SetDefaultItemsStatus(PlayerProfileItemsStatus& status) {
  std::memset(&status, 0, sizeof status);
  const ProfileGameRow& row = CurrentProfileRow();
  for (int kind = 0; kind < 3; ++kind) status.words[row.firstWord[kind]] = 1;
}

void ProfileManager::ResetProfile() {
  timestamp = 0;
  // A mod's balance value of any size starts him within the credits' bound.
  playerProfile.score = Data::CreditsOf(BalanceManager_GetValue("DEFAULT_CREDITS"));
  playerProfile.arcadeScore = 0;
  playerProfile.arcadeWaves = 0;
  playerProfile.arcadeTime = 0.0f;
  playerProfile.timePlayed = 0.0f;
  playerProfile.pathTraveled = 0.0f;
  playerProfile.shotsMade = 0;
  playerProfile.shotsSucceed = 0;
  playerProfile.areasFlags = 0;
  playerProfile.dinosFlags = 0;
  playerProfile.relocates = 1;
  playerProfile.resupplies = 1;
  // A negative ctype is what marks a slot as empty; the slot's other fields keep their old values
  // and have no meaning until it is filled.
  for (TrophyItem& slot : playerProfile.trophies) slot.ctype = -1;
  for (TrophyRoomItem& item : trophyProfile.items) {
    item.ctype = -1;
    // Locks must go too, since trySetProgress passes over a locked slot and would leave it empty.
    item.isLocked = 0;
  }
  playerProfile.formatMark = 2;
  playerProfile.check = 0;
  SetDefaultItemsStatus(itemsStatus);
  profileValid = true;
}

// Brings each count into 0 up to its limit and leaves values already inside alone: -5 relocations
// become 0, and 1500000 become 999999. It has to run after the counts are read from outside.
void ProfileManager::HoldCounts() {
  struct Count {
    const char* name;
    // A pointer into the live profile, so the correction below reaches the profile and not a copy.
    std::int32_t* value;
    std::int32_t most;
  } counts[] = {{"credits", &playerProfile.score, Data::kMostCredits},
                {"relocations", &playerProfile.relocates, 999999},
                {"resupplies", &playerProfile.resupplies, 999999}};
  for (const Count& c : counts) {
    if (*c.value >= 0 && *c.value <= c.most) continue;
    const std::int32_t held = *c.value < 0 ? 0 : c.most;
    LOG_W("profile: the saved %s %d are read as %d", c.name, *c.value, held);
    *c.value = held;
  }
}

// Indexes past the game's own items belong to added content, which is held as licences and not in
// the item words. That path saves the game but neither recounts the total nor sends progress to
// the cloud.
void ProfileManager::Unlock(int kind, int index) {
  if (index >= CurrentProfileRow().itemCount[kind]) {
    Content::GrantLicence(kind, index);
    SaveGameManager::GetInstance()->SaveGame();
    return;
  }
  // A negative index is ignored without saving, as it would point before the kind's first word.
  if (index < 0) return;
  ItemStatus(kind, index) = 1;
  // The recount comes before both saves so that the stored total agrees with the item states.
  CountUnlockedItems();
  SaveGameManager::GetInstance()->SaveGame();
  CloudManager::GetInstance()->SaveProgress();
}

// The split between own items and licences is the same as in Unlock, so an item is looked up where
// it was granted. Only a state of exactly 1 counts as unlocked.
bool ProfileManager::IsUnlocked(int kind, int index) {
  if (index >= CurrentProfileRow().itemCount[kind]) return Content::HasLicence(kind, index);
  if (index < 0) return false;
  return ItemStatus(kind, index) == 1;
}

void ProfileManager::UnlockArea(int index) { Unlock(kProfileArea, index); }
void ProfileManager::UnlockDino(int index) { Unlock(kProfileSpecies, index); }
void ProfileManager::UnlockWeapon(int index) { Unlock(kProfileWeapon, index); }
bool ProfileManager::IsAreaUnlocked(int index) { return IsUnlocked(kProfileArea, index); }
bool ProfileManager::IsDinoUnlocked(int index) { return IsUnlocked(kProfileSpecies, index); }
bool ProfileManager::IsWeaponUnlocked(int index) { return IsUnlocked(kProfileWeapon, index); }

// Recomputes the total from the states instead of adding one, so unlocking the same item twice
// does not count it twice.
void ProfileManager::CountUnlockedItems() {
  const ProfileGameRow& row = CurrentProfileRow();
  int count = 0;
  for (int kind = 0; kind < 3; ++kind) {
    // Starts at 1 because everyone owns the first item: a fresh profile has a total of 0, and a
    // full one in the first game has 6 + 17 + 7 = 30.
    for (int i = 1; i < row.itemCount[kind]; ++i) {
      if (ItemStatus(kind, i) == 1) ++count;
    }
  }
  ItemsUnlocked() = count;
}

// Types missing from the game's list get their rank from the content layer, and both kinds of rank
// are compared on one scale.
int ProfileManager::TrophyRank(int ctype) const {
  const ProfileGameRow& row = CurrentProfileRow();
  for (int i = 0; i < row.trophyRankCount; ++i) {
    if (row.trophyRanks[i] == ctype) return i;
  }
  return Content::TrophyPriority(ctype);
}

// Does a new trophy (type a, score b, scale x) outrank one of type c, score d, scale e?
bool ProfileManager::Outranks(int a, int b, float x, int c, int d, float e) const {
  // An empty type never outranks anything, and any real type outranks an empty one. The order of
  // the two tests matters: empty against empty is false.
  if (a < 0) return false;
  if (c < 0) return true;
  const int rankA = TrophyRank(a), rankC = TrophyRank(c);
  // Rank decides first, then score, then scale, so a higher score never beats a better rank. A
  // complete tie gives false.
  if (rankA != rankC) return rankA > rankC;
  if (b != d) return b > d;
  return x > e;
}

// Gives the slot for a new trophy, or -1 when it gets none. The lowest empty slot is taken first,
// without comparing ranks.
int ProfileManager::FindTrophySlot(int ctype, int score, float scale) {
  for (int i = 0; i < kTrophySlotCount; ++i) {
    if (playerProfile.trophies[i].ctype < 0) return i;
  }
  int candidate = -1;
  for (int i = 0; i < kTrophySlotCount; ++i) {
    // A locked trophy is never offered for replacement.
    if (trophyProfile.items[i].isLocked == 1) continue;
    if (candidate < 0) {
      candidate = i;
      continue;
    }
    const TrophyItem& slot = playerProfile.trophies[i];
    const TrophyItem& best = playerProfile.trophies[candidate];
    if (Outranks(slot.ctype, slot.score, slot.scale, best.ctype, best.score, best.scale)) candidate = i;
  }
  // Reached when every slot is full and locked.
  if (candidate < 0) return -1;
  const TrophyItem& best = playerProfile.trophies[candidate];
  return Outranks(ctype, score, scale, best.ctype, best.score, best.scale) ? candidate : -1;
}

// Copies the room's items as they stand now, lock flags included, so later changes leave the
// snapshot alone.
void ProfileManager::SnapshotProfile() { std::memcpy(trophySnapshot, trophyProfile.items, sizeof trophySnapshot); }

int ProfileManager::UpdateTimestamp() {
  // The mask keeps the value within 31 bits, so it cannot turn negative in the signed field;
  // trySetProgress ignores timestamps that are not above zero.
  timestamp = static_cast<std::int32_t>(static_cast<std::uint64_t>(std::time(nullptr)) & 0x7FFFFFFFu);
  return timestamp;
}

// ---------------------------------------------------------------- records

bool ProfileManager::getPlayerProfileDecrypted(PlayerProfile* out, const void* data, std::uint32_t size) {
  // A record longer than the structure is accepted and its tail ignored; a shorter one is refused
  // before anything is copied.
  if (out == nullptr || data == nullptr || size < sizeof(PlayerProfile)) return false;
  std::memcpy(out, data, sizeof(PlayerProfile));
  // Decryption works in place on the copy, leaving the source bytes intact. After a failure the
  // output no longer holds a usable profile, so the caller has to check the result.
  if (!DecryptProfileRecord(out, kPlayerProfileShape.size, kPlayerProfileShape.units,
                            kPlayerProfileShape.checkOffset)) {
    LOG_I("not valid profile !\n");
    return false;
  }
  return true;
}

void ProfileManager::getPlayerTrophyProfileDecrypted(PlayerTrophyProfile* out, const void* data, std::uint32_t size) {
  if (out == nullptr) return;
  bool valid = false;
  if (data != nullptr && size >= sizeof(PlayerTrophyProfile)) {
    std::memcpy(out, data, sizeof(PlayerTrophyProfile));
    valid = DecryptProfileRecord(out, kTrophyProfileShape.size, kTrophyProfileShape.units,
                                 kTrophyProfileShape.checkOffset);
  }
  // Nothing is returned to the caller: a missing, short or invalid record simply becomes an empty
  // trophy room with no locks.
  if (!valid) {
    LOG_I("not valid profile !\n");
    for (TrophyRoomItem& item : out->items) {
      item.ctype = -1;
      item.isLocked = 0;
    }
  }
}

void ProfileManager::getPlayerProfileItemsStatusDecrypted(PlayerProfileItemsStatus* out, const void* data,
                                                          std::uint32_t size) {
  if (out == nullptr) return;
  const ProfileRecordShape shape = ItemsStatusShape();
  bool valid = false;
  // The size needed depends on the current game, so the right game must be selected before a
  // record is read.
  if (data != nullptr && size >= shape.size) {
    // The structure can be larger than this game's record, so it is zeroed first and no old words
    // remain beyond the copied part.
    std::memset(out, 0, sizeof *out);
    std::memcpy(out, data, shape.size);
    valid = DecryptProfileRecord(out, shape.size, shape.units, shape.checkOffset);
  }
  if (!valid) {
    LOG_I("not valid profile !\n");
    // The fallback overwrites the damaged bytes completely, so the caller gets a usable starting
    // state.
    SetDefaultItemsStatus(*out);
  }
}

void ProfileManager::getPlayerProfileEncrypted(const PlayerProfile& profile, PlayerProfile* out) {
  if (out == nullptr) return;
  // The encryption runs on the copy, so the live profile stays readable while the game goes on.
  std::memcpy(out, &profile, sizeof profile);
  EncryptProfileRecord(out, kPlayerProfileShape.size, kPlayerProfileShape.units, kPlayerProfileShape.checkOffset);
}

void ProfileManager::getPlayerTrophyProfileEncrypted(const PlayerTrophyProfile& profile, PlayerTrophyProfile* out) {
  if (out == nullptr) return;
  std::memcpy(out, &profile, sizeof profile);
  EncryptProfileRecord(out, kTrophyProfileShape.size, kTrophyProfileShape.units, kTrophyProfileShape.checkOffset);
}

void ProfileManager::getPlayerProfileItemsStatusEncrypted(const PlayerProfileItemsStatus& status,
                                                          PlayerProfileItemsStatus* out) {
  if (out == nullptr) return;
  const ProfileRecordShape shape = ItemsStatusShape();
  std::memcpy(out, &status, sizeof status);
  // Only the current game's part of the copy is encrypted, with the same shape that the reader
  // uses.
  EncryptProfileRecord(out, shape.size, shape.units, shape.checkOffset);
}

// Decrypts the caller's record in place. On null or failure it resets the whole current profile,
// not just the old record, so it belongs before newer data is loaded.
bool ProfileManager::decryptOldPlayerProfile(OldPlayerProfile* old) {
  if (old == nullptr ||
      !DecryptProfileRecord(old, kOldProfileShape.size, kOldProfileShape.units, kOldProfileShape.checkOffset)) {
    ResetProfile();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- cloud progress

std::string ProfileManager::getProgressJson() {
  // The time is taken first because it is written into the text below. Calling this therefore also
  // changes the stored timestamp.
  UpdateTimestamp();
  const PlayerProfile& p = playerProfile;
  JsonBox::Value root;
  // A reference into root, so the members set below land in the tree that is written at the end.
  JsonBox::Value& progress = root["progress"];
  progress["timestamp"] = JsonBox::Value(timestamp);
  progress["score"] = JsonBox::Value(p.score);
  progress["resupplies"] = JsonBox::Value(p.resupplies);
  progress["relocates"] = JsonBox::Value(p.relocates);
  progress["arcade_score"] = JsonBox::Value(p.arcadeScore);
  progress["arcade_waves"] = JsonBox::Value(p.arcadeWaves);
  progress["arcade_time"] = JsonBox::Value(double(p.arcadeTime));
  progress["time_played"] = JsonBox::Value(double(p.timePlayed));
  progress["path_traveled"] = JsonBox::Value(double(p.pathTraveled));
  progress["shots_made"] = JsonBox::Value(p.shotsMade);
  progress["shots_succeed"] = JsonBox::Value(p.shotsSucceed);
  // Flags travel as text because an unsigned 32-bit value such as 4294967295 does not fit a signed
  // integer member.
  progress["areas_flags"] = JsonBox::Value(std::to_string(p.areasFlags));
  progress["dinos_flags"] = JsonBox::Value(std::to_string(p.dinosFlags));

  JsonBox::Array trophies;
  for (int i = 0; i < kTrophySlotCount; ++i) {
    const TrophyItem& slot = p.trophies[i];
    JsonBox::Object item;
    item["ctype"] = JsonBox::Value(slot.ctype);
    item["weapon"] = JsonBox::Value(slot.weapon);
    item["phase"] = JsonBox::Value(slot.phase);
    item["score"] = JsonBox::Value(slot.score);
    item["scale"] = JsonBox::Value(double(slot.scale));
    item["range"] = JsonBox::Value(double(slot.range));
    // The lock comes from the room record and the rest from the profile; the two arrays are paired
    // by index.
    item["isLocked"] = JsonBox::Value(trophyProfile.items[i].isLocked);
    trophies.push_back(JsonBox::Value(item));
  }
  progress["trophy_item"] = JsonBox::Value(trophies);
  // The cast writes the plain bit pattern: a word of -1 becomes "4294967295", and the reader turns
  // it back into the same bits.
  progress["flags"] = JsonBox::Value(std::to_string(static_cast<std::uint32_t>(ItemsFlags())));
  progress["items_unlocked"] = JsonBox::Value(std::to_string(ItemsUnlocked()));

  const ProfileGameRow& row = CurrentProfileRow();
  for (int kind = 0; kind < 3; ++kind) {
    JsonBox::Array states;
    for (int i = 0; i < row.itemCount[kind]; ++i) {
      JsonBox::Object state;
      // Despite the member's name, 1 here means unlocked; trySetProgress reads it the same way, so
      // the two must change together.
      state["locked"] = JsonBox::Value(ItemStatus(kind, i));
      states.push_back(JsonBox::Value(state));
    }
    progress[kProgressKinds[kind]] = JsonBox::Value(states);
  }

  // Nine significant digits read back as the same float (six would turn
  // 123456.703 seconds into 123457).
  std::ostringstream out;
  out.precision(std::numeric_limits<float>::max_digits10);
  root.writeToStream(out, false, false);
  return out.str();
}

bool ProfileManager::checkIfProgressDataCanBeLoaded(JsonBox::Value& cloudProgress) const {
  // Completeness is tested before anything else, so even an invalid local profile is not replaced
  // by partial data.
  if (!IsCompleteProgress(cloudProgress, CurrentProfileRow())) {
    LOG_W("Cloud progress is incomplete - not taken");
    return false;
  }
  // With no valid local profile there is nothing to compare, and any complete progress is taken.
  if (!profileValid) {
    LOG_I("Local profile was not valid - override from cloud");
    return true;
  }
  const JsonBox::Value& progress = Member(cloudProgress, "progress");
  const int cloudScore = Member(progress, "score").getInt();
  const int cloudItems = ReadSignedText(Member(progress, "items_unlocked"));
  const float cloudTime = static_cast<float>(ReadNumber(Member(progress, "time_played")));
  // Read straight from the words because this method is const and the accessor returns a writable
  // reference.
  const int localItems = itemsStatus.words[CurrentProfileRow().itemsUnlockedWord];

  auto itemsRule = [&] {
    // The comparisons in all three rules are strict, so equal progress keeps the local profile.
    if (localItems < cloudItems) {
      LOG_I("cloud %d vs %d items - override from cloud", cloudItems, localItems);
      return true;
    }
    return false;
  };
  auto timeRule = [&] {
    if (cloudTime > playerProfile.timePlayed) {
      LOG_I("cloud %f vs %f time played - override from cloud", double(cloudTime), double(playerProfile.timePlayed));
      return true;
    }
    return false;
  };
  auto scoreRule = [&] {
    if (playerProfile.score < cloudScore) {
      LOG_I("cloud %d vs %d score - override from cloud", cloudScore, playerProfile.score);
      return true;
    }
    return false;
  };
  // One rule is enough, so the cloud can win while behind elsewhere: 9001 seconds against 9000
  // replaces the profile even with a lower score. Game 1 leaves the item count out.
  if (Port::GetCurrentGame() == 1) return scoreRule() || timeRule();
  return itemsRule() || timeRule() || scoreRule();
}

// Replaces the profile in memory only when the checks pass; until then nothing is touched. No save
// is made here.
bool ProfileManager::trySetProgress(JsonBox::Value& cloudProgress) {
  LOG_I("parsing JSON");
  if (!checkIfProgressDataCanBeLoaded(cloudProgress)) {
    LOG_I("Profile was NOT overridden from cloud");
    return false;
  }
  const JsonBox::Value& progress = Member(cloudProgress, "progress");
  const JsonBox::Value& cloudTimestamp = Member(progress, "timestamp");
  // A zero or negative time keeps the local timestamp.
  if (cloudTimestamp.isInteger() && cloudTimestamp.getInt() > 0) timestamp = cloudTimestamp.getInt();

  const int score = Member(progress, "score").getInt();
  const int relocates = Member(progress, "relocates").getInt();
  const int resupplies = Member(progress, "resupplies").getInt();
  LOG_I("JSON score = %d", score);
  LOG_I("JSON relocates = %d", relocates);
  LOG_I("JSON resupplies = %d", resupplies);

  PlayerProfile& p = playerProfile;
  p.score = score;
  p.relocates = relocates;
  p.resupplies = resupplies;
  // Runs once all three counts are in place, so a cloud value of -1 credits ends as 0 before
  // anyone uses it.
  HoldCounts();
  p.arcadeScore = Member(progress, "arcade_score").getInt();
  p.arcadeWaves = Member(progress, "arcade_waves").getInt();
  p.arcadeTime = static_cast<float>(ReadNumber(Member(progress, "arcade_time")));
  p.timePlayed = static_cast<float>(ReadNumber(Member(progress, "time_played")));
  p.pathTraveled = static_cast<float>(ReadNumber(Member(progress, "path_traveled")));
  p.shotsMade = Member(progress, "shots_made").getInt();
  p.shotsSucceed = Member(progress, "shots_succeed").getInt();
  p.areasFlags = ReadUnsignedText(Member(progress, "areas_flags"));
  p.dinosFlags = ReadUnsignedText(Member(progress, "dinos_flags"));

  const JsonBox::Value& trophies = Member(progress, "trophy_item");
  for (int i = 0; i < kTrophySlotCount; ++i) {
    TrophyRoomItem& room = trophyProfile.items[i];
    if (room.isLocked != 0) continue;  // a trophy locked here keeps its place
    const JsonBox::Value& element = Element(trophies, std::size_t(i));
    TrophyItem& slot = p.trophies[i];
    // All of the slot's fields are taken together, so a trophy is never a mixture of local and
    // cloud values.
    slot.ctype = Member(element, "ctype").getInt();
    slot.weapon = Member(element, "weapon").getInt();
    slot.phase = Member(element, "phase").getInt();
    slot.score = Member(element, "score").getInt();
    slot.scale = static_cast<float>(ReadNumber(Member(element, "scale")));
    slot.range = static_cast<float>(ReadNumber(Member(element, "range")));
    // The lock comes last and follows the cloud; any value but 1 leaves the slot open.
    room.isLocked = Member(element, "isLocked").getInt() == 1 ? 1 : 0;
  }

  const std::string& flagsText = Member(progress, "flags").getString();
  std::uint32_t flags = 0;
  if (!flagsText.empty()) {
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // otherwise be mistaken for one here.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(flagsText.c_str(), &end, 10);
    // No digits were read. Like the overflow below, this is reported and leaves the flags at 0,
    // while the rest of the progress is still taken.
    if (end == flagsText.c_str()) {
      CrashReportManager::GetInstance()->LogNonFatal("ProfileManager", "trySetProgress",
                                                     "src/Sources/Game/ProfileManager", __LINE__,
                                                     "flags is not a number");
    } else if (errno == ERANGE) {
      CrashReportManager::GetInstance()->LogNonFatal("ProfileManager", "trySetProgress",
                                                     "src/Sources/Game/ProfileManager", __LINE__,
                                                     "flags is out of range");
    } else {
      // The cast keeps the low 32 bits, so "4294967295" returns as the word of -1 that was
      // written.
      flags = static_cast<std::uint32_t>(value);
    }
  }
  ItemsFlags() = static_cast<std::int32_t>(flags);

  ItemsUnlocked() = ReadSignedText(Member(progress, "items_unlocked"));
  const ProfileGameRow& row = CurrentProfileRow();
  for (int kind = 0; kind < 3; ++kind) {
    const JsonBox::Value& states = Member(progress, kProgressKinds[kind]);
    for (int i = 0; i < row.itemCount[kind]; ++i) {
      // States are reduced to 0 or 1, since IsUnlocked and the recount compare with exactly 1.
      ItemStatus(kind, i) = Member(Element(states, std::size_t(i)), "locked").getInt() == 1 ? 1 : 0;
    }
    // Every profile keeps the first item of each kind, so a hunt can always start.
    ItemStatus(kind, 0) = 1;
  }

  // From now on the cloud has to be ahead to replace this profile again.
  profileValid = true;
  LOG_I("Profile was overridden from cloud");
  // The recount has the last word over the total read above: if the text says 12 but only 10
  // states are set, 10 is kept. It must follow the loop that fills the states.
  CountUnlockedItems();
  return true;
}
