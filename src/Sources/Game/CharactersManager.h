#pragma once
// The creature and hunt-state object (the parts the platform layer reads).

class CharactersManager {
 public:
  static CharactersManager* GetInstance();

  // The weapon slot in hand: an index, -1 none, 6 the photo camera.
  int m_currentWeapon = -1;
};

inline constexpr int kPhotoCameraSlot = 6;
