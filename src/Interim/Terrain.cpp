// Stand-in for the terrain until it is built: only the detail level that
// the settings' readers need.
#include "Game/Terrain/Terrain.h"

#include "Core/SettingsManager.h"

Terrain& Terrain::GetInstance() {
  static Terrain* instance = new Terrain();
  return *instance;
}

int Terrain::GetDetailLevel() const {
  const SettingsManager& settings = SettingsManager::GetInstance();
  if (!settings.HasSetting("graphics_preset")) return 3;
  switch (settings.GetInt("graphics_preset", 1)) {
    case 0: return 0;
    case 1:
    case 2: return 3;
    default: return 2;
  }
}
