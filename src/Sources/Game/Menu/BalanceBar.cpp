#include "Game/Menu/BalanceBar.h"

#include <cmath>

color::rgba<unsigned char> BalanceBar::GetCounterColor(float factor) {
  using Byte = unsigned char;
  if (factor > 0) {
    const float rest = 1 - factor;
    return {static_cast<Byte>(105 + static_cast<int>(150 * rest)), static_cast<Byte>(242 + static_cast<int>(13 * rest)),
            static_cast<Byte>(14 + static_cast<int>(241 * rest)), 255};
  }
  if (factor < 0) {
    const Byte level = static_cast<Byte>(static_cast<int>(255 * (1 - std::fabs(factor))));
    return {level, level, 255, 255};
  }
  return {255, 255, 255, 255};
}
