// Weapon definitions: the reader that adds and changes weapons from JSON,
// and the copy of a definition into the game's character information.
#include <algorithm>
#include <cstdio>
#include <string>

#include "Game/CharactersManager.h"
#include "Port/Content/Internal.h"

namespace Content {

namespace {

WeaponDef* Fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return nullptr;
}

}  // namespace

WeaponDef* ReadWeapon(const JsonValue& d, const char* source, std::string* error) {
  const char* label = source != nullptr ? source : "";
  std::string written;
  if (!d.GetString("id", written) || written.empty()) return Fail(error, "weapon without \"id\"");
  const std::string id = NormalizeId(written);
  Registry& r = GetRegistry();
  WeaponDef* w = FindWeapon(id.c_str());
  if (d.Find("name") != nullptr) RefreshWaiting(w);
  const bool isNew = w == nullptr;
  if (isNew) {
    if (d.Find("base") == nullptr && d.Find("copy") == nullptr && d.Find("file") == nullptr) {
      return Fail(error, "weapon " + id + ": no such weapon to change (new ones need \"base\", \"copy\" or \"file\")");
    }
    std::string templateName = "pistol";
    d.GetString("base", templateName);
    d.GetString("copy", templateName);
    const WeaponDef* base = FindWeapon(templateName.c_str());
    if (base == nullptr) return Fail(error, "weapon " + id + ": unknown \"base\" / \"copy\" '" + templateName + "'");
    const int type = FreeType(true);
    if (type < 0) return Fail(error, "weapon " + id + ": no free character slot");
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
    w = made.get();
    r.weapons.push_back(std::move(made));
    r.weaponBalanceNames.emplace_back();
  }
  AddSource(w->sources, label);

  std::string baseName;
  if (d.GetString("base", baseName) && !w->builtin) {
    if (const WeaponDef* base = FindWeapon(baseName.c_str())) {
      w->slot = base->slot;
      w->base = base->builtin ? base->id : base->base;
    }
  }

  std::uint32_t& changed = w->changed;
  if (d.GetText("name", w->name)) changed |= kWeaponName | kWeaponShown;
  if (d.GetText("info", w->info)) changed |= kWeaponShown;
  if (ReadFileName(d, label, "weapon", id, w->file)) changed |= kWeaponFile;
  if (d.GetFloat("power", w->power)) changed |= kWeaponPower;
  if (d.GetFloat("precision", w->precision)) changed |= kWeaponPrecision;
  if (d.GetInt("pellets", w->pellets)) changed |= kWeaponPellets;
  if (d.GetFloat("loudness", w->loudness)) changed |= kWeaponLoudness;
  if (d.GetFloat("rate", w->rate)) changed |= kWeaponRate;
  if (d.GetInt("ammo", w->ammo)) changed |= kWeaponAmmo;
  if (d.GetInt("magazine", w->magazine)) changed |= kWeaponMagazine;
  if (d.GetFloat("aimFov", w->aimFov)) changed |= kWeaponAimFov;
  if (d.GetFloat("aimTime", w->aimTime)) changed |= kWeaponAimTime;
  if (d.GetInt("price", w->price)) changed |= kWeaponPrice;
  if (d.GetInt("ammoPrice", w->ammoPrice)) changed |= kWeaponAmmoPrice;
  if (d.GetBool("hidden", w->hidden)) changed |= kWeaponShown;
  if (d.GetInt("order", w->order)) changed |= kWeaponShown;
  if (d.GetString("icon", w->icon)) changed |= kWeaponShown;
  const bool lockedRead = d.GetString("iconLocked", w->iconLocked);
  if (lockedRead) changed |= kWeaponShown;
  if (isNew && !lockedRead && d.Find("icon") != nullptr) w->iconLocked = w->icon;
  if (d.GetIconColor(w->iconColor)) changed |= kWeaponShown;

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

void ApplyWeaponInfo(int type) {
  if (!GetRegistry().loaded || type < 0 || type >= kMaxCharacterTypes) return;
  const WeaponDef* w = WeaponByType(type);
  if (w == nullptr) return;
  const std::uint32_t bits = w->builtin ? w->changed : 0xFFFFFFFFu;
  if (bits == 0) return;
  CharacterInfo& info = CharactersManager::GetInstance()->m_characterInfos[type];
  if (bits & kWeaponName) CopyNameToInfo(info.name, w->name);
  if (bits & kWeaponPower) info.power = w->power;
  if (bits & kWeaponPrecision) info.precision = w->precision;
  if (bits & kWeaponPellets) info.pellets = std::max(1, w->pellets);
  if (bits & kWeaponLoudness) info.loudness = w->loudness;
  if (bits & kWeaponRate) info.rate = w->rate;
  if (bits & kWeaponAmmo) info.ammo = w->ammo;
  if (bits & kWeaponMagazine) info.magazine = std::max(1, w->magazine);
  if (bits & kWeaponAimFov) info.aimFov = w->aimFov;
  if (bits & kWeaponAimTime) info.aimTime = w->aimTime;
}

}  // namespace Content
