// The WeaponSlot's properties and methods: one of the hunter's eight
// weapon slots, its record in the characters manager (kept for the whole
// run), its weapon, and the hunt's list of carried slots. Giving a slot
// loads its weapon when it has no model (the content's weapon, else the
// slot's built-in file); taking one away picks the next slot in hand. All
// of it is the running hunt's state: nothing is journalled.
#include <cstdint>
#include <cstring>
#include <string>

#include "Game/CharactersManager.h"
#include "Game/GUIControls.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Port/Content/Content.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/World/Creatures.h"

namespace Scripts {

namespace {

// The weapon each slot is given when its own has neither a model nor a
// content definition that loads: its type and its character file.
struct BuiltinWeapon {
  int type;
  const char* file;
};
constexpr BuiltinWeapon kBuiltinWeapons[8] = {
    {0, "pistol"}, {1, "shotgun"}, {2, "dbsgun"}, {3, "x_bow"},
    {4, "rifle"},  {5, "sniper"},  {34, "pistol"}, {41, "revolver"},
};

CharactersManager* Characters() { return CharactersManager::GetInstance(); }

int HeldSlot(lua_State* L) {
  const int slot = *static_cast<const std::int32_t*>(luaL_checkudata(L, 1, kWeaponSlotType));
  if (slot < 0 || slot >= 8) luaL_error(L, "slot %d is not a weapon slot (0-7)", slot);
  return slot;
}

WeaponSlot& Record(int slot) { return Characters()->m_weaponSlots[slot]; }

// The character-info record of a weapon type, null outside the table.
CharacterInfo* WeaponRecord(int type) {
  if (type < 0 || type >= kMaxCharacterTypes) return nullptr;
  return &Characters()->m_characterInfos[type];
}

bool HasModel(int type) {
  const CharacterInfo* info = WeaponRecord(type);
  return info && info->modelIndex >= 0;
}

// The slot's place in the hunt's weapon list (its first 16 entries), -1
// when it is not carried.
int ListPlace(int slot) {
  const CharactersManager* cm = Characters();
  const int count = cm->m_playerWeaponsCount < 16 ? cm->m_playerWeaponsCount : 16;
  for (int i = 0; i < count; ++i) {
    if (cm->m_playerWeapons[i] == slot) return i;
  }
  return -1;
}

bool Carried(int slot) { return InHunt() && ListPlace(slot) >= 0; }

const char* StateName(int state) {
  static const char* const kNames[] = {"hidden", "ready", "firing", "reloading", "taking", "hiding"};
  return state >= 0 && state <= 5 ? kNames[state] : "?";
}

// Loads the slot's weapon when it has no model: the content's weapon, else
// the built-in file. A weapon that still has no model leaves both records
// as they were before the attempt (a file that is not there still resets
// a record's animation sounds), and the error is raised.
void LoadSlotWeapon(lua_State* L, int slot) {
  const int type = Record(slot).type;
  if (HasModel(type)) return;
  const BuiltinWeapon& builtin = kBuiltinWeapons[slot];
  CharacterInfo* own = WeaponRecord(type);
  CharacterInfo* fallback = WeaponRecord(builtin.type);
  bool failed = false;
  {
    const CharacterInfo ownBefore = own ? *own : CharacterInfo{};
    const CharacterInfo fallbackBefore = *fallback;
    if (!Content::LoadWeapon(slot) || !HasModel(type)) {
      Characters()->CharacterInfo_Load(builtin.type, builtin.file);
    }
    Data::ReapplyOverlays();
    if (!HasModel(type)) {
      *fallback = fallbackBefore;
      if (own) *own = ownBefore;
      failed = true;
    }
  }
  if (failed) luaL_error(L, "slot.available: the model of slot %d's weapon cannot be loaded", slot);
}

void GiveSlot(lua_State* L, int slot) {
  CharactersManager* cm = Characters();
  if (ListPlace(slot) >= 0) return;
  if (cm->m_playerWeaponsCount >= 8) luaL_error(L, "slot.available: the hunter carries 8 weapons already");
  LoadSlotWeapon(L, slot);
  cm->AddPlayerWeapon(slot);
  WeaponSlot& record = Record(slot);
  const CharacterInfo& weapon = *WeaponRecord(record.type);
  record.selected = 1;
  record.ammo = weapon.ammo;
  record.cooldown = 0;
  record.loaded = weapon.magazine < record.ammo ? weapon.magazine : record.ammo;
  record.state = 0;
  record.action = -1;
  if (cm->m_currentWeapon < 0) cm->m_currentWeapon = slot;
  RefreshWeaponButtons();
}

void TakeSlot(int slot) {
  CharactersManager* cm = Characters();
  const int place = ListPlace(slot);
  if (place < 0) return;
  for (int i = place; i + 1 < cm->m_playerWeaponsCount && i + 1 < 16; ++i) cm->m_playerWeapons[i] = cm->m_playerWeapons[i + 1];
  --cm->m_playerWeaponsCount;
  WeaponSlot& record = Record(slot);
  record.selected = 0;
  if (cm->m_nextWeapon == slot) cm->m_nextWeapon = -1;
  if (cm->m_currentWeapon == slot) {
    record.fTime = 0;
    record.state = 0;
    record.action = -1;
    cm->m_nextWeapon = -1;
    cm->m_currentWeapon = cm->m_playerWeaponsCount > 0 ? cm->m_playerWeapons[0] : -1;
  }
  RefreshWeaponButtons();
}

// A field write of the slot table at the value of index 3: checked,
// stored, and its after-write function run; not journalled.
void WriteSlotField(lua_State* L, int slot, const Data::Field& field, const char* label) {
  void* bases[] = {&Record(slot)};
  const double value = Data::CheckValue(L, 3, bases, field, label);
  Data::Write(bases, field, value);
  if (field.afterWrite) field.afterWrite(bases[field.baseSlot]);
}

int SlotTake(lua_State* L) {
  const int slot = HeldSlot(L);
  RequireHunt(L);
  if (ListPlace(slot) < 0) {
    return luaL_error(L, "slot:take: the hunter does not carry slot %d (slot.available = true gives it)", slot);
  }
  CharactersManager* cm = Characters();
  if (cm->m_currentWeapon == slot) {
    cm->TakeOutWeapon();
  } else {
    cm->SelectWeapon(slot);
  }
  return 0;
}

int SlotHide(lua_State* L) {
  const int slot = HeldSlot(L);
  RequireHunt(L);
  if (Characters()->m_currentWeapon == slot) Characters()->PutAwayWeapon();
  return 0;
}

int SlotReload(lua_State* L) {
  const int slot = HeldSlot(L);
  RequireHunt(L);
  WeaponSlot& record = Record(slot);
  const CharacterInfo* weapon = WeaponRecord(record.type);
  const bool reloads = Characters()->m_currentWeapon == slot && (record.state == 1 || record.state == 2) && weapon &&
                       record.loaded < record.ammo && record.loaded < weapon->magazine;
  if (reloads) record.loaded = 0;
  lua_pushboolean(L, reloads);
  return 1;
}

int SlotFire(lua_State* L) {
  const int slot = HeldSlot(L);
  RequireHunt(L);
  bool fired = false;
  if (Characters()->m_currentWeapon == slot) {
    const std::int32_t shots = Game::GetInstance()->m_shotsMade;
    Characters()->FireWeapon();
    fired = Game::GetInstance()->m_shotsMade != shots;
  }
  lua_pushboolean(L, fired);
  return 1;
}

int SlotFieldList(lua_State* L) {
  HeldSlot(L);
  Data::PushFields(L, Data::SlotFields());
  return 1;
}

int SlotGet(lua_State* L) {
  const int slot = HeldSlot(L);
  const Data::Field& field = CheckFieldName(L, 2, Data::SlotFields(), "slot:get");
  void* bases[] = {&Record(slot)};
  Data::PushValue(L, bases, field);
  return 1;
}

int SlotSet(lua_State* L) {
  const int slot = HeldSlot(L);
  RequireHunt(L);
  WriteSlotField(L, slot, CheckFieldName(L, 2, Data::SlotFields(), "slot:set"), "slot:set");
  return 0;
}

}  // namespace

const luaL_Reg kSlotMethods[] = {
    {"take", SlotTake}, {"hide", SlotHide}, {"reload", SlotReload}, {"fire", SlotFire},
    {"fields", SlotFieldList}, {"get", SlotGet}, {"set", SlotSet}, {nullptr, nullptr},
};

int Slot_Index(lua_State* L) {
  const int slot = HeldSlot(L);
  const char* key = luaL_checkstring(L, 2);
  if (FindMethod(L, key)) return 1;
  const WeaponSlot& record = Record(slot);
  if (std::strcmp(key, "id") == 0) {
    const std::string id = WeaponTypeName(record.type);
    lua_pushlstring(L, id.data(), id.size());
  } else if (std::strcmp(key, "slot") == 0) {
    lua_pushinteger(L, slot);
  } else if (std::strcmp(key, "state") == 0) {
    lua_pushstring(L, StateName(record.state));
  } else if (std::strcmp(key, "weapon") == 0) {
    PushWeaponDef(L, record.type);
  } else if (std::strcmp(key, "current") == 0) {
    lua_pushboolean(L, InHunt() && Characters()->m_currentWeapon == slot);
  } else if (std::strcmp(key, "magazine") == 0) {
    const CharacterInfo* weapon = WeaponRecord(record.type);
    if (weapon) {
      lua_pushinteger(L, weapon->magazine);
    } else {
      lua_pushnil(L);
    }
  } else if (std::strcmp(key, "available") == 0) {
    lua_pushboolean(L, Carried(slot));
  } else if (const Data::Field* field = Data::SlotFields().Find(key)) {
    void* bases[] = {&Characters()->m_weaponSlots[slot]};
    Data::PushValue(L, bases, *field);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int Slot_NewIndex(lua_State* L) {
  const int slot = HeldSlot(L);
  const char* key = luaL_checkstring(L, 2);
  RequireHunt(L);
  if (std::strcmp(key, "available") == 0) {
    if (lua_toboolean(L, 3)) {
      GiveSlot(L, slot);
    } else {
      TakeSlot(slot);
    }
    return 0;
  }
  if (const Data::Field* field = Data::SlotFields().Find(key)) {
    // A text on the stack, not a string object: the write's errors jump.
    WriteSlotField(L, slot, *field, lua_pushfstring(L, "slot.%s", key));
    return 0;
  }
  return luaL_error(L, "slot.%s cannot be set (slot:fields() lists the fields)", key);
}

int Slot_ToString(lua_State* L) {
  const int slot = *static_cast<const std::int32_t*>(luaL_checkudata(L, 1, kWeaponSlotType));
  const int type = slot >= 0 && slot < 8 ? Record(slot).type : -1;
  const std::string id = WeaponTypeName(type);
  lua_pushfstring(L, "WeaponSlot %d (%s)", slot, id.c_str());
  return 1;
}

int Slot_Eq(lua_State* L) {
  const void* a = luaL_testudata(L, 1, kWeaponSlotType);
  const void* b = luaL_testudata(L, 2, kWeaponSlotType);
  lua_pushboolean(L, a && b && *static_cast<const std::int32_t*>(a) == *static_cast<const std::int32_t*>(b));
  return 1;
}

void RefreshWeaponButtons() {
  GameGUI* gui = GameGUI::GetInstance();
  GUIControlManager* controls = GUIControlManager::GetInstance();
  const int carried = Characters()->m_playerWeaponsCount;
  for (int i = 0; i < GameGUI::kWeaponCells; ++i) controls->SetEnabled(gui->m_weaponCells[i], i < carried);
}

}  // namespace Scripts
