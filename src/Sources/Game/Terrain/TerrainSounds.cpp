// The map's sounds in a hunt: the looping ambient of the hunter's block,
// its random sounds around the hunter, and the underwater track.
#include <algorithm>

#include "Core/AppCore.h"
#include "Game/Game.h"
#include "Core/Random.h"
#include "Core/SoundManager.h"
#include "Game/Player.h"
#include "Game/Terrain/Terrain.h"
#include "Port/App/GameTable.h"

namespace {

// Per game: whether daytime-only random sounds are skipped at night.
constexpr bool kSkipDaytimeSoundsAtNight[] = {true, false};

// With draws from 0 to 32767 the result runs from 0 to 1, both ends included.
float UnitDraw() { return static_cast<float>(Random_Next()) / 32767.0f; }

}  // namespace

void MapSoundOutput::PlayAmbient(int sound, float volume) { SoundManager::GetInstance()->playAmbient(sound, volume); }
void MapSoundOutput::PlayMusic(int sound, float volume) { SoundManager::GetInstance()->playMusic(sound, volume); }
void MapSoundOutput::PlaySound(int sound, int source, const Math::Vector3* position, int headRelative, float volume) {
  SoundManager::GetInstance()->playSound(sound, source, position, headRelative, volume);
}

// Under water the track replaces both the ambient and the random sounds, and the random timer
// stands still. An output set in m_soundOutput takes the place of the sound manager.
void Terrain::UpdateAmbientSounds(const Player* hunter, int source) {
  if (!hunter) return;
  static MapSoundOutput soundManager;
  MapSoundOutput& out = m_soundOutput ? *m_soundOutput : soundManager;
  // Off the map the nearest block counts.
  const int cellX = std::clamp(static_cast<int>(std::clamp(hunter->x / 256.0f, -1.0f, 1024.0f)), 0, 1023);
  // Cells count up as world z goes down, hence the minus sign: z = -5000 gives 19.53, cell 19 and
  // block 9. The inner clamp comes before the cast so that a far-off position still fits an int.
  const int cellZ = std::clamp(static_cast<int>(std::clamp(-hunter->z / 256.0f, -1.0f, 1024.0f)), 0, 1023);
  const int bx = cellX / 2, bz = cellZ / 2;
  // A block is two cells wide, 512 to a side, and the ambient's index sits above the low four
  // bits.
  const int a = m_farRotationAmbientMap[bx * 512 + bz] >> 4;
  if (hunter->underwater) {
    out.PlayMusic(m_underwaterSound, 0.64f);
    return;
  }
  MapAmbient& ambient = m_ambients[a];
  out.PlayAmbient(ambient.soundId, ambient.volume);
  if (ambient.randomSoundsCount <= 0) return;
  ambient.randomTimer -= g_frameTime;
  if (ambient.randomTimer > 0) return;
  // The first entry sets the pause whichever sound is drawn: a frequency of 10 gives 15.
  ambient.randomTimer = static_cast<float>(ambient.randomSounds[0].frequency) * 1.5f;
  const int n = std::min(ambient.randomSoundsCount, 16);
  // A draw of 32767 would give n itself, and the remainder turns it into 0.
  auto draw = [n] { return static_cast<int>(static_cast<float>(Random_Next()) / 32767.0f * n) % n; };
  int i = draw();
  const int game = Port::GetCurrentGame();
  if (kSkipDaytimeSoundsAtNight[game == 1 ? 1 : 0] && m_timeOfDay == 2) {
    // After 15 redraws the last pick is played even if it is a daytime sound, so the loop ends
    // when the list holds nothing else.
    for (int draws = 1; draws < 16 && ambient.randomSounds[i].daytimeOnly; ++draws) i = draw();
  }
  const RandomSound& chosen = ambient.randomSounds[i];
  Math::Vector3 position;
  position.x = hunter->x + (UnitDraw() - 0.5f) * 4096.0f * 2.0f;
  position.y = hunter->y + (UnitDraw() - 0.5f) * 256.0f * 2.0f;
  position.z = hunter->z + (UnitDraw() - 0.5f) * 4096.0f * 2.0f;
  const int soundIndex = std::clamp(chosen.soundIndex, 0, kMaxSounds - 1);
  out.PlaySound(m_sounds[soundIndex].soundId, source, &position, 0, chosen.volume);
}
