#pragma once
// The script data layer as the game code uses it: the map-load counter and
// the journal that undoes the scripts' changes to the game's live values.
// Main thread only.

#include <functional>
#include <string>

namespace Data {

// x as the scripts read a number in messages: a whole number below 1e15
// without a fraction ("20"), anything else with up to six significant
// digits ("0.5", "1e+20", "nan").
std::string FormatNumber(double x);

// How many maps have started loading since the program started.
int MapLoadCount();
// Raises the map-load count by one: the game calls it as each map (hunt
// areas and the trophy room alike) starts loading.
void CountMapLoad();
// key, or key + " (map load N)" when perMap.
std::string JournalKey(const std::string& key, bool perMap);
bool IsJournalled(const std::string& key);
// A new key gets an entry {key, former value, the current mod, undo}; a
// journalled key only gets the current mod added.
void Journal(const std::string& key, const std::string& formerValueText, std::function<void()> undo);
// Journals the change of *p (its present value the first time) and stores
// value into *p.
template <typename T>
void JournalValue(const std::string& key, T* p, T value, bool perMap);
// Per map load: the first time, an entry whose undo runs the action while
// the map-load count is still the same.
void JournalDerived(const std::string& key, std::function<void()> undo);
// With a sky sphere: journals the map's 18 sky colours under "weather sky
// colours" for this map load and rebuilds them from the sky-plane colour.
void JournalSkyColours();
// Stores value into *p; a journalled key remembers it as the value set, so
// that its undo still restores the value from before the first change.
template <typename T>
void WriteTracked(const std::string& key, T* p, T value, bool perMap);
// False only while the journal is undone after the application is gone.
bool OverlaysEnabled();
extern template void JournalValue<float>(const std::string&, float*, float, bool);
extern template void JournalValue<int>(const std::string&, int*, int, bool);
extern template void WriteTracked<float>(const std::string&, float*, float, bool);
extern template void WriteTracked<int>(const std::string&, int*, int, bool);

// Undoes every journalled change, last first, and forgets them.
void UndoAll();
// Applies every species overlay of the scripts again.
void ReapplyOverlays();

// The scripts' gameplay overrides that the hunter reads every frame: the
// multipliers default to 1; the values are off at -1 and replace the game's
// value when 0 or more (maxHealth only when above 0).
struct Overrides {
  float speed = 1;
  float runScale = 1;
  float jumpPower = 1;
  float gravity = -1;
  float eyeHeight = -1;
  float regenRate = -1;
  float drownRate = -1;
  float fogRate = -1;
  float maxHealth = -1;
};
Overrides& GetOverrides();

}  // namespace Data
