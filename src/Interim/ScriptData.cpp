// Stand-in for the script data layer until it is built: the journal with
// its key index, the remembered values and the undo of everything, without
// mods (every entry belongs to "no mod") and without the overlays; the
// gameplay overrides block, which only tests write.
#include "Interim/ScriptData.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "Game/Terrain/Terrain.h"
#include "Port/Data/Data.h"
#include "Port/Scripts/Overrides.h"

namespace interim {
int g_mapLoadCount = 0;
bool g_overlaysEnabled = true;
}  // namespace interim

namespace {

struct Entry {
  std::string key;
  std::string original;
  std::function<void()> undo;
};

std::vector<Entry> g_journal;
std::map<std::string, std::size_t> g_index;
std::map<std::string, std::shared_ptr<double>> g_values;

template <typename T>
void JournalValueOf(const std::string& key, T* p, T value, bool perMap) {
  const std::string k = Data::JournalKey(key, perMap);
  auto found = g_values.find(k);
  if (found != g_values.end() && Data::IsJournalled(k)) {
    *found->second = static_cast<double>(value);
    Data::Journal(k, "", nullptr);
  } else {
    const T old = *p;
    const int n = Data::MapLoadCount();
    auto s = std::make_shared<double>(static_cast<double>(value));
    g_values[k] = s;
    Data::Journal(k, Data::FormatNumber(static_cast<double>(old)), [p, old, s, perMap, n] {
      if (!Data::OverlaysEnabled()) return;
      const double now = static_cast<double>(*p);
      if (std::isnan(now) || std::isnan(*s) || now != *s) return;
      if (perMap && Data::MapLoadCount() != n) return;
      *p = old;
    });
  }
  *p = value;
  found = g_values.find(k);
  if (found != g_values.end()) *found->second = static_cast<double>(value);
}

template <typename T>
void WriteTrackedOf(const std::string& key, T* p, T value, bool perMap) {
  *p = value;
  if (!perMap) return;
  auto found = g_values.find(Data::JournalKey(key, true));
  if (found != g_values.end()) *found->second = static_cast<double>(value);
}

}  // namespace

namespace interim {
std::vector<std::string> JournalKeys() {
  std::vector<std::string> keys;
  for (const Entry& e : g_journal) keys.push_back(e.key);
  return keys;
}
}  // namespace interim

namespace Data {

std::string FormatNumber(double x) {
  char text[64];
  if (std::fabs(x) < 1e15 && x == static_cast<double>(static_cast<long long>(x))) {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(x));
  } else {
    std::snprintf(text, sizeof text, "%.6g", x);
  }
  return text;
}

int MapLoadCount() { return interim::g_mapLoadCount; }
void CountMapLoad() { ++interim::g_mapLoadCount; }

std::string JournalKey(const std::string& key, bool perMap) {
  if (!perMap) return key;
  return key + " (map load " + std::to_string(MapLoadCount()) + ")";
}

bool IsJournalled(const std::string& key) { return g_index.count(key) != 0; }

void Journal(const std::string& key, const std::string& formerValueText, std::function<void()> undo) {
  if (IsJournalled(key)) return;
  g_index[key] = g_journal.size();
  g_journal.push_back({key, formerValueText, std::move(undo)});
}

template <typename T>
void JournalValue(const std::string& key, T* p, T value, bool perMap) {
  JournalValueOf(key, p, value, perMap);
}
template void JournalValue<float>(const std::string&, float*, float, bool);
template void JournalValue<int>(const std::string&, int*, int, bool);

void JournalDerived(const std::string& key, std::function<void()> undo) {
  const std::string k = JournalKey(key, true);
  if (IsJournalled(k)) return;
  const int n = MapLoadCount();
  Journal(k, "(derived)", [undo = std::move(undo), n] {
    if (OverlaysEnabled() && MapLoadCount() == n) undo();
  });
}

void JournalSkyColours() {
  Terrain* t = Terrain::GetInstance();
  if (!t->m_useSkySphere) return;
  const std::string k = JournalKey("weather sky colours", true);
  if (!IsJournalled(k)) {
    auto block = std::make_shared<std::vector<std::uint8_t>>(sizeof t->m_skyPlaneColors);
    std::memcpy(block->data(), t->m_skyPlaneColors, block->size());
    const int n = MapLoadCount();
    Journal(k, "(" + std::to_string(block->size()) + " bytes)", [t, block, n] {
      if (!OverlaysEnabled() || MapLoadCount() != n) return;
      std::memcpy(t->m_skyPlaneColors, block->data(), block->size());
    });
  }
  auto Byte = [](float v) -> std::uint8_t {
    const float x = v * 255;
    return x <= 0 ? 0 : x >= 255 ? 255 : static_cast<std::uint8_t>(x);
  };
  for (int e = 0; e < 18; ++e) {
    for (int c = 0; c < 3; ++c) t->m_skyPlaneColors[e][c] = Byte(t->m_skyPlaneColor[c]);
    t->m_skyPlaneColors[e][3] = e == 0 ? Byte(t->m_skyPlaneColor[3]) : 0;
  }
}

template <typename T>
void WriteTracked(const std::string& key, T* p, T value, bool perMap) {
  WriteTrackedOf(key, p, value, perMap);
}
template void WriteTracked<float>(const std::string&, float*, float, bool);
template void WriteTracked<int>(const std::string&, int*, int, bool);

bool OverlaysEnabled() { return interim::g_overlaysEnabled; }

Overrides& GetOverrides() {
  static Overrides overrides;
  return overrides;
}

void UndoAll() {
  std::vector<Entry> entries = std::move(g_journal);
  g_journal.clear();
  g_index.clear();
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
    if (e->undo) e->undo();
  }
  if (!entries.empty()) {
    std::fprintf(stderr, "scripts: %zu script change(s) of the game's definitions undone\n", entries.size());
  }
  g_values.clear();
}

// Without overlays there is nothing to apply again.
void ReapplyOverlays() {}

}  // namespace Data

namespace Overrides {
namespace {
float Replaced(float override, float value) { return override >= 0 ? override : value; }
}  // namespace

float HunterMultiplierA(float speed) { return speed * Data::GetOverrides().speed; }
float JumpMultiplier(float jumpPower) { return jumpPower * Data::GetOverrides().jumpPower; }
float HunterValueB(float gravity) { return Replaced(Data::GetOverrides().gravity, gravity); }
float HunterValueD(float eyeHeight) { return Replaced(Data::GetOverrides().eyeHeight, eyeHeight); }
float HunterValueE(float regenRate) { return Replaced(Data::GetOverrides().regenRate, regenRate); }
float HunterValueC(float drownRate) { return Replaced(Data::GetOverrides().drownRate, drownRate); }
float HunterValueA(float fogRate) { return Replaced(Data::GetOverrides().fogRate, fogRate); }
float MaxHealth(float maxHealth) {
  const float v = Data::GetOverrides().maxHealth;
  return v > 0 ? v : maxHealth;
}

// No script scales the weapons.
float CreatureMultiplier(float value) { return value; }
float CreatureFactor() { return 1; }
void ScaleInPlace(float&) {}

}  // namespace Overrides
