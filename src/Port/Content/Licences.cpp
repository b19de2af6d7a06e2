// Prices with the rules' price scales, the price setters, and the
// licences: the game's own items in the profile, added ones by id in the
// content rules' licence sets; the trophy rank of a species.
#include <cmath>
#include <cstdio>

#include "Game/ProfileManager.h"
#include "Port/Content/Internal.h"

namespace Content {

namespace {

// The profile's kind (0 areas, 1 species, 2 weapons) of a Content::Kind.
int ProfileKind(int kind) { return kind == kSpecies ? kProfileSpecies : kind == kWeapon ? kProfileWeapon : kProfileArea; }

// Menu kinds have their own numbering: 0 maps, 1 species, anything else weapons. The reference
// leads into the shared Licences object, so an insert or erase through it changes the licences
// themselves.
std::set<std::string>& SetOfMenuKind(int menuKind) {
  Licences& l = GetLicences();
  return menuKind == 0 ? l.maps : menuKind == 1 ? l.species : l.weapons;
}

// The definition of the kind and id: its hunt-menu button and its id.
struct Definition {
  bool found = false;
  int menuIndex = -1;
  // Points at the definition's own id, not a copy, so it must be used before the registry is
  // emptied or reloaded.
  const std::string* id = nullptr;
};

Definition Find(int kind, const char* id) {
  // One generic lambda serves the three definition types, since each has a menuIndex and an id. A
  // null definition keeps the defaults: not found, button -1.
  auto of = [](const auto* def) {
    Definition d;
    if (def != nullptr) d = Definition{true, def->menuIndex, &def->id};
    return d;
  };
  switch (kind) {
    case kSpecies: return of(FindSpecies(id));
    case kWeapon: return of(FindWeapon(id));
    case kMap: return of(FindMap(id));
    default: return {};
  }
}

// Gives the numbering SetOfMenuKind takes. Unknown kinds fall to 0 as maps do, so a caller has to
// reject them first, as SetUnlocked does through Find.
int MenuKindOf(int kind) { return kind == kSpecies ? 1 : kind == kWeapon ? 2 : 0; }

}  // namespace

Licences& GetLicences() {
  static Licences licences;
  return licences;
}

// A price of 15 at scale 1.5 is 22.5 and becomes 23; -15 becomes -23. The range checks come before
// the cast, because casting a float outside the int range is undefined.
int ScalePrice(int price, float scale) {
  const float scaled = static_cast<float>(price) * scale;
  const float rounded = std::round(scaled);  // halves away from zero
  // Only a NaN differs from itself; it becomes price 0.
  if (!(rounded == rounded)) return 0;
  // The float literal is really 2147483648, the first value an int cannot hold, so >= catches
  // exactly the floats that are too large.
  if (rounded >= 2147483647.0f) return 2147483647;
  if (rounded <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(rounded);
}

// The stored price stays unscaled and the scale is applied at each read, so a changed scale takes
// effect at once. An unknown id or kind gives -1.
int Price(int kind, const char* id) {
  const Registry& r = GetRegistry();
  switch (kind) {
    case kSpecies: {
      const SpeciesDef* s = FindSpecies(id);
      return s != nullptr ? ScalePrice(s->price, r.priceScale.species) : -1;
    }
    case kWeapon: {
      const WeaponDef* w = FindWeapon(id);
      return w != nullptr ? ScalePrice(w->price, r.priceScale.weapons) : -1;
    }
    case kMap: {
      const MapDef* m = FindMap(id);
      return m != nullptr ? ScalePrice(m->price, r.priceScale.maps) : -1;
    }
    default: return -1;
  }
}

int AmmoPrice(const char* id) {
  const WeaponDef* w = FindWeapon(id);
  return w != nullptr ? ScalePrice(w->ammoPrice, GetRegistry().priceScale.ammo) : -1;
}

// Takes the unscaled price: 100 set here reads back from Price as 150 at scale 1.5. An unknown id
// or kind returns before anything is published or the revision moves.
bool SetPrice(int kind, const char* id, int price) {
  switch (kind) {
    case kSpecies: {
      SpeciesDef* s = FindSpecies(id);
      if (s == nullptr) return false;
      s->price = price;
      s->changed |= kSpeciesPrice;
      break;
    }
    case kWeapon: {
      WeaponDef* w = FindWeapon(id);
      if (w == nullptr) return false;
      w->price = price;
      w->changed |= kWeaponPrice;
      break;
    }
    case kMap: {
      MapDef* m = FindMap(id);
      if (m == nullptr) return false;
      m->price = price;
      // The bit SyncWithGame tests: once set, a built-in map keeps this price instead of having it
      // refreshed.
      m->changed |= 0x01;
      break;
    }
    default: return false;
  }
  PublishPrices();
  BumpRevision();
  return true;
}

bool SetAmmoPrice(const char* id, int price) {
  WeaponDef* w = FindWeapon(id);
  if (w == nullptr) return false;
  w->ammoPrice = price;
  w->changed |= kWeaponAmmoPrice;
  PublishPrices();
  BumpRevision();
  return true;
}

// The outputs are written only on a match and may be null. A negative index stands for no button
// and is refused first, as it could otherwise match a definition without one.
const std::string* ItemAtButton(int menuKind, int index, int* price, int* kind) {
  if (index < 0) return nullptr;
  const Registry& r = GetRegistry();
  auto found = [&](const auto& def, int scaled, int k) {
    if (price != nullptr) *price = scaled;
    if (kind != nullptr) *kind = k;
    return &def.id;
  };
  if (menuKind == 0) {
    for (const auto& m : r.maps) {
      if (m->menuIndex == index) return found(*m, ScalePrice(m->price, r.priceScale.maps), kMap);
    }
  } else if (menuKind == 1) {
    for (const auto& s : r.species) {
      // A species outside the hunt is passed over even when its button number matches.
      if (s->menuIndex == index && s->hunt) return found(*s, ScalePrice(s->price, r.priceScale.species), kSpecies);
    }
  } else {
    for (const auto& w : r.weapons) {
      if (w->menuIndex == index) return found(*w, ScalePrice(w->price, r.priceScale.weapons), kWeapon);
    }
  }
  return nullptr;
}

const char* KindName(int kind) {
  switch (kind) {
    case kSpecies: return "species";
    case kWeapon: return "weapon";
    case kMap: return "map";
    default: return "?";
  }
}

bool HasLicence(int menuKind, int index) {
  int price = 0;
  const std::string* id = ItemAtButton(menuKind, index, &price, nullptr);
  if (id == nullptr) return false;
  // A free item needs no entry in the licence sets; the price tested is the scaled one.
  if (price <= 0) return true;
  return SetOfMenuKind(menuKind).count(*id) != 0;
}

void GrantLicence(int menuKind, int index) {
  int kind = 0;
  const std::string* id = ItemAtButton(menuKind, index, nullptr, &kind);
  if (id == nullptr) return;
  // Nothing is charged here, and granting twice leaves a single entry.
  SetOfMenuKind(menuKind).insert(*id);
  std::fprintf(stderr, "content: licence %s %s\n", KindName(kind), id->c_str());
}

bool IsUnlocked(int kind, const char* id) {
  const Definition d = Find(kind, id);
  if (!d.found) return false;
  const int index = d.menuIndex;
  ProfileManager* profile = ProfileManager::GetInstance();
  const int own = CurrentProfileRow().itemCount[ProfileKind(kind)];
  switch (kind) {
    case kSpecies:
      if (index < 0) return false;
      // The profile answers for the buttons it has room for, the licence sets for those after
      // them: with 10 items of its own, button 9 is asked of the profile and button 10 of
      // HasLicence.
      return index < own ? profile->IsDinoUnlocked(index) : HasLicence(1, index);
    case kWeapon: return index < own ? profile->IsWeaponUnlocked(index) : HasLicence(2, index);
    default: return index < own ? profile->IsAreaUnlocked(index) : HasLicence(0, index);
  }
}

void SetUnlocked(int kind, const char* id, bool flag) {
  const Definition d = Find(kind, id);
  if (!d.found || d.menuIndex < 0) return;
  const int profileKind = ProfileKind(kind);
  if (d.menuIndex < CurrentProfileRow().itemCount[profileKind]) {
    ProfileManager* profile = ProfileManager::GetInstance();
    profile->ItemStatus(profileKind, d.menuIndex) = flag ? 1 : 0;
    // The count follows from the statuses, so it is taken after the status is written.
    profile->CountUnlockedItems();
  } else if (flag) {
    SetOfMenuKind(MenuKindOf(kind)).insert(*d.id);
  } else {
    // Taking the entry away does not lock a free item: HasLicence answers true on its price before
    // it looks at the set.
    SetOfMenuKind(MenuKindOf(kind)).erase(*d.id);
  }
  BumpRevision();
}

int TrophyPriority(int type) {
  const SpeciesDef* s = SpeciesByType(type);
  if (s == nullptr) return -1;
  // Negative priorities are raised to 0, which leaves -1 to mean that no species has this type.
  return s->trophyPriority < 0 ? 0 : s->trophyPriority;
}

}  // namespace Content
