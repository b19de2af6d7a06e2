// Stand-in for the particle system until it is built: the snow density
// that the map description sets.
#include "Core/ParticleSystem.h"

ParticleSystem& ParticleSystem::GetInstance() {
  static ParticleSystem* instance = new ParticleSystem();
  return *instance;
}
