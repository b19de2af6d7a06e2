#pragma once
// The creature and hunt-state object: the parts the platform layer reads and
// the hunter's gear as the world pass draws it.

class CharactersManager {
 public:
  static CharactersManager* GetInstance();

  // The weapon in the hunter's hands, drawn at once.
  void Weapon_PushToRender();
  // The compass model, when the compass setting is on.
  void Compass_PushToRender();

  // The weapon slot in hand: an index, -1 none, 6 the photo camera.
  int m_currentWeapon = -1;
};

inline constexpr int kPhotoCameraSlot = 6;
