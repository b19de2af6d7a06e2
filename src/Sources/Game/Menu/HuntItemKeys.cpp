// The short lower-case keys of the hunt items (areas, species, weapons)
// that the analytics identifiers and the purchase popups name them by.
#include <cstdio>
#include <cstring>

#include "Game/Menu/Menu.h"
#include "Port/Content/Content.h"

namespace {

// One table for both games: the second game's species indexes take these
// keys as they are.
constexpr const char* kSpeciesKeys[] = {
    "parasaurolophus", "ankylosaurus", "stegosaurus", "allosaurus",          "chasmosaurus", "velociraptor",
    "spinosaurus",     "ceratosaurus", "trex",        "pachycephallosaurus", "amargasaurus", "oviraptor",
    "troodon",         "utahraptor",   "carnotaurus", "gigantoraptor",       "coelophysis",  "iguanodon"};
constexpr const char* kWeaponKeys[] = {"pistol", "shotgun", "dbshotgun", "xbow", "rifle", "sniper", "camera", "revolver"};

template <int N>
const char* KeyAt(const char* const (&keys)[N], int index) {
  return index >= 0 && index < N ? keys[index] : "none";
}

}  // namespace

void Menu::GetItemKey(int kind, int index, char* out) {
  constexpr std::size_t kSize = kItemKeySize;
  if (out == nullptr) return;
  if (Content::AddedItemAtButton(kind, index, out)) {
    out[kSize - 1] = 0;
    return;
  }
  switch (kind) {
    case 0: std::snprintf(out, kSize, "area%d", index); break;
    case 1: std::snprintf(out, kSize, "%s", KeyAt(kSpeciesKeys, index)); break;
    case 2: std::snprintf(out, kSize, "%s", KeyAt(kWeaponKeys, index)); break;
    default: std::snprintf(out, kSize, "none"); break;
  }
}
