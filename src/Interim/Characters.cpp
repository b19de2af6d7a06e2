// Stand-in for the creatures and AI until they are built: no weapon in hand.
#include "Game/CharactersManager.h"

CharactersManager* CharactersManager::GetInstance() {
  static CharactersManager manager;
  return &manager;
}
