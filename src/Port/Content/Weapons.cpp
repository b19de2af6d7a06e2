// Weapon definitions: the reader that adds and changes weapons from JSON,
// and the copy of a definition into the game's character information.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "Game/CharactersManager.h"
#include "Port/Content/Internal.h"
#include "Port/Data/Numbers.h"

namespace Content {

namespace {

// Turns one weapon's JSON object into a WeaponDef in the registry and later copies that definition
// into the game's character record. ReadWeapon looks up the object's members through the key
// table, changes the weapon with that id or builds a new one from a template, and sets a bit in
// the definition's changed mask for most members it takes. ApplyWeaponInfo reads that mask to
// decide which members of a built-in weapon to overwrite. It does nothing until the registry is
// loaded. Failures go through Fail, which hands back null and fills the error text when the caller
// gave one.
WeaponDef* Fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return nullptr;
}

// The members the reader knows, in the order of the table below.
enum WeaponKey : std::size_t {
  kId, kName, kBase, kCopy, kFile, kInfo, kPower, kPrecision, kPellets, kLoudness, kRate, kAmmo, kMagazine, kAimFov,
  kAimTime, kPrice, kAmmoPrice, kHidden, kOrder, kIcon, kIconLocked, kIconColor, kWeaponKeyCount
};

// Indexed by WeaponKey, so the order must match the enum. A name in the wrong place still
// compiles, and its JSON value would then be read as another member.
constexpr std::array<std::string_view, kWeaponKeyCount> kWeaponKeyNames = {
    "id", "name", "base", "copy", "file", "info", "power", "precision", "pellets", "loudness", "rate", "ammo",
    "magazine", "aimFov", "aimTime", "price", "ammoPrice", "hidden", "order", "icon", "iconLocked", "iconColor",
};
// A name for every key.
static_assert(!kWeaponKeyNames.back().empty());

// Built on the first call. The table is given a pointer into the constant array above, which lives
// as long as the program.
const MemberTable& WeaponKeys() {
  static const MemberTable table(kWeaponKeyNames.data(), kWeaponKeyNames.size());
  return table;
}

}  // namespace

void AddWeaponKeyTables(std::vector<ReaderKeyTable>& tables) { tables.push_back({"weapon", kWeaponKeyNames}); }

// Each failure returns before the registry gets a new entry. A number that is refused later does
// not fail the weapon: the remaining members are still read and the definition is returned.
WeaponDef* ReadWeapon(const JsonValue& d, const char* source, std::string* error) {
  const char* label = source != nullptr ? source : "";
  const JsonValue* v[kWeaponKeyCount];
  WeaponKeys().Find(d, v);
  std::string written;
  if (!ReadString(v[kId], written) || written.empty()) return Fail(error, "weapon without \"id\"");
  const std::string id = NormalizeId(written);
  Registry& r = GetRegistry();
  WeaponDef* w = FindWeapon(id.c_str());
  if (v[kName] != nullptr) RefreshWaiting(w);
  // Taken before w is pointed at the new definition, because the locked icon and the log line
  // below still need to know.
  const bool isNew = w == nullptr;
  if (isNew) {
    if (v[kBase] == nullptr && v[kCopy] == nullptr && v[kFile] == nullptr) {
      return Fail(error, "weapon " + id + ": no such weapon to change (new ones need \"base\", \"copy\" or \"file\")");
    }
    // The later read wins: "copy" overrides "base" as the template, and with "file" alone the
    // pistol stays. With base "pistol" and copy "rifle" the numbers come from the rifle, while the
    // slot is taken from the pistol further down.
    std::string templateName = "pistol";
    ReadString(v[kBase], templateName);
    ReadString(v[kCopy], templateName);
    const WeaponDef* base = FindWeapon(templateName.c_str());
    if (base == nullptr) return Fail(error, "weapon " + id + ": unknown \"base\" / \"copy\" '" + templateName + "'");
    const int type = FreeType(true);
    if (type < 0) return Fail(error, "weapon " + id + ": no free character slot");
    // Starts as a full copy, so members the JSON leaves out keep the template's values. The lines
    // below reset what must not be inherited: identity, sources, the built-in mark, type, change
    // bits and menu place.
    auto made = std::make_unique<WeaponDef>(*base);
    made->id = id;
    made->source = label;
    made->sources.clear();
    made->builtin = false;
    made->type = type;
    made->changed = 0;
    made->hidden = false;
    made->order = 0;
    made->menuIndex = r.weaponButtons++;
    // Taken before the move empties made. Moving the owning pointer leaves the definition at the
    // same address, so w stays valid.
    w = made.get();
    r.weapons.push_back(std::move(made));
    // Grows together with r.weapons, one entry for each new weapon.
    r.weaponBalanceNames.emplace_back();
  }
  AddSource(w->sources, label);

  std::string baseName;
  // A built-in weapon keeps its slot whatever "base" says. A name that FindWeapon does not know
  // leaves slot and base as they were.
  if (ReadString(v[kBase], baseName) && !w->builtin) {
    if (const WeaponDef* base = FindWeapon(baseName.c_str())) {
      w->slot = base->slot;
      // Keeps the chain one step long: when B is based on built-in A and C names B, C records A.
      w->base = base->builtin ? base->id : base->base;
    }
  }

  std::uint32_t& changed = w->changed;
  if (ReadText(v[kName], w->name)) changed |= kWeaponName | kWeaponShown;
  if (ReadText(v[kInfo], w->info)) changed |= kWeaponShown;
  if (ReadFileName(v[kFile], label, "weapon", id, w->file)) changed |= kWeaponFile;
  // Each number within what the game's weapon record can use; one outside
  // is refused with a line and the value before it stays.
  const auto place = [&](WeaponKey key) {
    // The texts are passed as plain pointers. That works for the key name because each view covers
    // a whole literal, which ends in a zero, and id outlives the calls.
    return NumberPlace{label, "weapon", id.c_str(), kWeaponKeyNames[key].data()};
  };
  const auto number = [&](WeaponKey key, double min, double max, float& field, std::uint32_t bits) {
    if (TakeFloat(v[key], place(key), min, max, field)) changed |= bits;
  };
  const auto whole = [&](WeaponKey key, double min, double max, int& field, std::uint32_t bits) {
    if (TakeInt(v[key], place(key), min, max, field)) changed |= bits;
  };
  number(kPower, 0, Data::kNoBound, w->power, kWeaponPower);
  // Only the upper end is bounded: 2.5 is refused, a negative value is taken.
  number(kPrecision, Data::kNoBound, 2, w->precision, kWeaponPrecision);
  // Unbounded here; ApplyWeaponInfo raises it to at least 1 when it fills the game's record. The
  // same holds for the magazine.
  whole(kPellets, Data::kNoBound, Data::kNoBound, w->pellets, kWeaponPellets);
  number(kLoudness, 0, Data::kNoBound, w->loudness, kWeaponLoudness);
  // The small minimum keeps zero out, here and for the aim time.
  number(kRate, 0.001, Data::kNoBound, w->rate, kWeaponRate);
  whole(kAmmo, Data::kNoBound, Data::kNoBound, w->ammo, kWeaponAmmo);
  whole(kMagazine, Data::kNoBound, Data::kNoBound, w->magazine, kWeaponMagazine);
  number(kAimFov, 1, 170, w->aimFov, kWeaponAimFov);
  number(kAimTime, 0.001, Data::kNoBound, w->aimTime, kWeaponAimTime);
  whole(kPrice, 0, Data::kMostCredits, w->price, kWeaponPrice);
  whole(kAmmoPrice, 0, Data::kMostCredits, w->ammoPrice, kWeaponAmmoPrice);
  if (ReadBool(v[kHidden], w->hidden)) changed |= kWeaponShown;
  if (ReadInt(v[kOrder], w->order)) changed |= kWeaponShown;
  if (ReadString(v[kIcon], w->icon)) changed |= kWeaponShown;
  const bool lockedRead = ReadString(v[kIconLocked], w->iconLocked);
  if (lockedRead) changed |= kWeaponShown;
  // Without this a new weapon with its own "icon" would show the template's locked icon. A change
  // to an existing weapon leaves its locked icon alone.
  if (isNew && !lockedRead && v[kIcon] != nullptr) w->iconLocked = w->icon;
  if (ReadIconColor(v[kIconColor], w->iconColor)) changed |= kWeaponShown;

  if (r.loaded) {
    RefreshLater(w);
    PublishPricesAfter(w);
  }
  BumpRevision();
  (Line() << "content: " << label << ": " << (isNew ? "new" : "changed") << " weapon " << id << " (type " << w->type
          << ", slot " << w->slot << " of " << w->base << ", file " << w->file << ".cat)")
      .Write();
  return w;
}

// The type is checked before it is used as an index into the character records, and a type that
// belongs to no weapon is left untouched.
void ApplyWeaponInfo(int type) {
  if (!GetRegistry().loaded || type < 0 || type >= kMaxCharacterTypes) return;
  const WeaponDef* w = WeaponByType(type);
  if (w == nullptr) return;
  // A new weapon's mask holds only what its JSON wrote, so the values copied from its template
  // would be missed; hence all bits. A built-in one with only its power changed gets just that
  // member written, and the rest of the record stays.
  const std::uint32_t bits = w->builtin ? w->changed : 0xFFFFFFFFu;
  if (bits == 0) return;
  CharacterInfo& info = CharactersManager::GetInstance()->m_characterInfos[type];
  if (bits & kWeaponName) CopyNameToInfo(info.name, w->name);
  if (bits & kWeaponPower) info.power = w->power;
  if (bits & kWeaponPrecision) info.precision = w->precision;
  // A definition holding 0 or -3 gives 1 in the record, while the definition keeps the number as
  // written.
  if (bits & kWeaponPellets) info.pellets = std::max(1, w->pellets);
  if (bits & kWeaponLoudness) info.loudness = w->loudness;
  if (bits & kWeaponRate) info.rate = w->rate;
  if (bits & kWeaponAmmo) info.ammo = w->ammo;
  if (bits & kWeaponMagazine) info.magazine = std::max(1, w->magazine);
  if (bits & kWeaponAimFov) info.aimFov = w->aimFov;
  if (bits & kWeaponAimTime) info.aimTime = w->aimTime;
}

}  // namespace Content
