#pragma once
// The credit balance bar of the hunt set-up: the colour of its counters.

#include "Core/Color.h"

class BalanceBar {
 public:
  // A counter's colour for its highlight factor: white at 0, towards green
  // (105, 242, 14) at 1 and towards blue at -1.
  static color::rgba<unsigned char> GetCounterColor(float factor);
};
