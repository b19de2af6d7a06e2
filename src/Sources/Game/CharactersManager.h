#pragma once
// The creatures and the hunter's gear as the world pass draws them.

class CharactersManager {
 public:
  static CharactersManager* GetInstance();

  // The weapon in the hunter's hands, drawn at once.
  void Weapon_PushToRender();
  // The compass model, when the compass setting is on.
  void Compass_PushToRender();
};
