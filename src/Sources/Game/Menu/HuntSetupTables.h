#pragma once
// The hunt set-up's built-in items of both games: the balance-table stems
// of their prices and scores, by the index of their cells.

#include <string>

#include "Game/Menu/MenuTexts.h"
#include "Port/App/GameTable.h"

namespace hunt_setup {

inline constexpr const char* kFernmoorSpecies[18] = {
    "PARASAUROLOPHUS", "ANKYLOSAURUS", "STEGOSAURUS", "ALLOSAURUS",   "CHASMOSAURUS",        "VELOCIRAPTOR",
    "SPINOSAURUS",     "CERATOSAURUS", "T_REX",       "PACHYCEPHALLOSAURUS", "AMARGASAURUS", "OVIRAPTOR",
    "TROODON",         "UTAHRAPTOR",   "CARNOTAURUS", "GIGANTORAPTOR", "COELOPHYSIS",        "IGUANODON"};
inline constexpr const char* kRimefallSpecies[15] = {
    "BRONTOTERIY", "WILD_BOAR", "WOLF",       "RHINOCEROS", "DIATRYMA",      "DEER",   "SMILODON", "MAMMOTH",
    "BEAR",        "INDRICOTHERE", "HYAENODON", "BIGFOOT", "DOEDICURUS", "ANDREWSARCHUS", "TITANIS"};
// Index 6 is the photo camera, which has no price.
inline constexpr const char* kWeapons[8] = {"PISTOL", "SHOTGUN", "DBSHOTGUN", "XBOW",
                                            "RIFLE",  "SNIPER_RIFLE", nullptr, "REVOLVER"};

inline bool SecondGame() { return Port::GetCurrentGame() == 1; }
inline int AreaCount() { return SecondGame() ? 5 : 7; }
inline int SpeciesCount() { return SecondGame() ? 15 : 18; }
inline const char* SpeciesStem(int index) {
  if (index < 0 || index >= SpeciesCount()) return nullptr;
  return SecondGame() ? kRimefallSpecies[index] : kFernmoorSpecies[index];
}

// A localised text with the number for its first "%d"; any further "%d"
// or a "%s" has nothing to take and stays as written.
template <std::size_t N>
void FormatNumberText(char (&out)[N], const char* text, int value) {
  std::string format;
  bool numberUsed = false;
  for (const char* c = text; *c != 0; ++c) {
    if (*c != '%' || c[1] == 0) {
      format += *c;
      continue;
    }
    const char next = *++c;
    if (next == 'd' && !numberUsed) {
      numberUsed = true;
      format += "%d";
    } else if (next == 'd' || next == 's') {
      format += "%%";
      format += next;
    } else {
      format += '%';
      format += next;
    }
  }
  FormatText(out, format.c_str(), value);
}

}  // namespace hunt_setup
