#pragma once
// The terrain of the loaded map.

class Terrain {
 public:
  static Terrain& GetInstance();

  // The detail level the setting "graphics_preset" asks for: 3 when the
  // setting is absent, 0 for 0, 3 for 1 and 2, 2 for any other value.
  // Readers of "grass_preset" use it when that setting is absent.
  int GetDetailLevel() const;

 private:
  Terrain() = default;
};
