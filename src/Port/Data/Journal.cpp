// The change journal: one entry per thing the scripts changed in the game's
// definitions and settings, with the text of its first value, the mods that
// changed it and the undo that puts it back. An undo never destroys what
// the game or someone else set later: a value restores only while it still
// holds what the scripts set last, and a per-map change only while its map
// is loaded. The live flag keeps the undo of the program's end (after the
// application object is gone) from touching released game state.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include <lua.hpp>

#include "Core/Application.h"
#include "Game/Terrain/Terrain.h"
#include "Port/Data/Data.h"
#include "Port/Data/Internal.h"
#include "Port/Scripts/Runtime/Runtime.h"

namespace Data {

namespace {

struct JournalState {
  std::vector<JournalEntry> entries;
  std::map<std::string, std::size_t> index;
  // For keys of JournalValue: the value the scripts set last, shared with
  // the entry's undo, which may outlive the map's entry.
  std::map<std::string, std::shared_ptr<double>> remembered;
  bool live = true;
  int mapLoads = 0;
};

JournalState& State() {
  static JournalState state;
  return state;
}

void RebuildIndex(JournalState& s) {
  s.index.clear();
  for (std::size_t i = 0; i < s.entries.size(); ++i) s.index[s.entries[i].what] = i;
}

// The entry of the key notes what its undo writes.
void NoteTarget(JournalState& s, const std::string& key, const void* p, std::uint64_t size) {
  auto found = s.index.find(key);
  if (found == s.index.end()) return;
  s.entries[found->second].target = p;
  s.entries[found->second].targetSize = size;
}

template <typename T>
void JournalValueOf(const std::string& key, T* p, T value, bool perMap) {
  JournalState& s = State();
  const std::string k = JournalKey(key, perMap);
  auto found = s.remembered.find(k);
  if (found != s.remembered.end() && s.index.count(k) != 0) {
    *found->second = static_cast<double>(value);
    Journal(k, "", nullptr);
  } else {
    const T old = *p;
    const int mapLoad = s.mapLoads;
    auto set = std::make_shared<double>(static_cast<double>(value));
    s.remembered[k] = set;
    Journal(k, FormatNumber(static_cast<double>(old)), [p, old, set, perMap, mapLoad] {
      const JournalState& now = State();
      if (!now.live) return;
      // NaN is never equal: a value set to NaN is never restored.
      if (!(static_cast<double>(*p) == *set)) return;
      if (perMap && now.mapLoads != mapLoad) return;
      *p = old;
    });
    NoteTarget(s, k, p, sizeof(T));
  }
  *p = value;
  found = s.remembered.find(k);
  if (found != s.remembered.end()) *found->second = static_cast<double>(value);
}

template <typename T>
void WriteTrackedOf(const std::string& key, T* p, T value, bool perMap) {
  *p = value;
  JournalState& s = State();
  auto found = s.remembered.find(JournalKey(key, perMap));
  if (found != s.remembered.end()) *found->second = static_cast<double>(*p);
}

// Undoes and forgets the entries the test picks, newest first.
template <typename Picks>
void RevertWhere(Picks picks) {
  JournalState& s = State();
  std::vector<JournalEntry> taken, kept;
  for (JournalEntry& e : s.entries) (picks(e) ? taken : kept).push_back(std::move(e));
  s.entries = std::move(kept);
  RebuildIndex(s);
  for (auto e = taken.rbegin(); e != taken.rend(); ++e) {
    if (e->undo) e->undo();
    s.remembered.erase(e->what);
  }
}

std::uint8_t SkyByte(float v) {
  const float x = v * 255;
  if (!(x > 0)) return 0;  // NaN too
  if (x >= 255) return 255;
  return static_cast<std::uint8_t>(x);
}

}  // namespace

void RevertMatching(const std::function<bool(const std::string&)>& picks) {
  RevertWhere([&picks](const JournalEntry& e) { return picks(e.what); });
}

const std::vector<JournalEntry>& JournalEntries() { return State().entries; }

int MapLoadCount() { return State().mapLoads; }
void CountMapLoad() { ++State().mapLoads; }

std::string JournalKey(const std::string& key, bool perMap) {
  if (!perMap) return key;
  return key + " (map load " + std::to_string(State().mapLoads) + ")";
}

bool IsJournalled(const std::string& key) { return State().index.count(key) != 0; }

void Journal(const std::string& key, const std::string& formerValueText, std::function<void()> undo) {
  JournalState& s = State();
  const int mod = Scripts::CurrentMod();
  auto found = s.index.find(key);
  if (found != s.index.end()) {
    std::vector<int>& mods = s.entries[found->second].mods;
    for (int m : mods) {
      if (m == mod) return;
    }
    mods.push_back(mod);
    return;
  }
  s.index[key] = s.entries.size();
  s.entries.push_back({key, formerValueText, {mod}, std::move(undo)});
}

template <typename T>
void JournalValue(const std::string& key, T* p, T value, bool perMap) {
  JournalValueOf(key, p, value, perMap);
}
template void JournalValue<float>(const std::string&, float*, float, bool);
template void JournalValue<int>(const std::string&, int*, int, bool);
template void JournalValue<double>(const std::string&, double*, double, bool);

template <typename T>
void WriteTracked(const std::string& key, T* p, T value, bool perMap) {
  WriteTrackedOf(key, p, value, perMap);
}
template void WriteTracked<float>(const std::string&, float*, float, bool);
template void WriteTracked<int>(const std::string&, int*, int, bool);

void JournalDerived(const std::string& key, std::function<void()> undo) {
  const std::string k = JournalKey(key, true);
  if (IsJournalled(k)) return;
  const int mapLoad = MapLoadCount();
  Journal(k, "(derived)", [undo = std::move(undo), mapLoad] {
    if (OverlaysEnabled() && MapLoadCount() == mapLoad) undo();
  });
}

void JournalBytes(const std::string& key, void* p, std::uint64_t size, bool perMap) {
  const std::string k = JournalKey(key, perMap);
  if (IsJournalled(k)) {
    Journal(k, "", nullptr);
    return;
  }
  auto copy = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(size));
  if (size != 0) std::memcpy(copy->data(), p, copy->size());
  const int mapLoad = MapLoadCount();
  char original[40];
  std::snprintf(original, sizeof original, "(%llu bytes)", static_cast<unsigned long long>(size));
  Journal(k, original, [p, copy, perMap, mapLoad] {
    if (!OverlaysEnabled() || (perMap && MapLoadCount() != mapLoad)) return;
    if (!copy->empty()) std::memcpy(p, copy->data(), copy->size());
  });
  NoteTarget(State(), k, p, size);
}

void JournalSkyColours() {
  Terrain* t = Terrain::GetInstance();
  if (!t->m_useSkySphere) return;
  static_assert(sizeof t->m_skyPlaneColors == 72);
  JournalBytes("weather sky colours", t->m_skyPlaneColors, sizeof t->m_skyPlaneColors, true);
  for (int e = 0; e < 18; ++e) {
    for (int c = 0; c < 3; ++c) t->m_skyPlaneColors[e][c] = SkyByte(t->m_skyPlaneColor[c]);
    t->m_skyPlaneColors[e][3] = e == 0 ? SkyByte(t->m_skyPlaneColor[3]) : 0;
  }
}

void Revert(const std::string& prefix) {
  RevertWhere([&prefix](const JournalEntry& e) { return e.what.compare(0, prefix.size(), prefix) == 0; });
}

void RevertKey(const std::string& key) {
  RevertWhere([&key](const JournalEntry& e) { return e.what == key; });
}

void RevertWithin(const void* p, std::uint64_t size) {
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  RevertWhere([&](const JournalEntry& e) {
    const auto at = reinterpret_cast<std::uintptr_t>(e.target);
    return e.target != nullptr && at >= begin && at - begin < size;
  });
}

bool OverlaysEnabled() { return State().live; }

void UndoAll() {
  JournalState& s = State();
  s.live = Application::GetInstance() != nullptr;
  std::vector<JournalEntry> taken = std::move(s.entries);
  s.entries.clear();
  s.index.clear();
  for (auto e = taken.rbegin(); e != taken.rend(); ++e) {
    if (e->undo) e->undo();
  }
  if (!taken.empty()) {
    std::fprintf(stderr, "scripts: %zu script change(s) of the game's definitions undone\n", taken.size());
  }
  s.remembered.clear();
  // After the undos, which look their overlay entries up.
  ClearOverlays();
  GetOverrides() = Overrides{};
  s.live = true;
}

void PushJournal(lua_State* L) {
  // A push may run a step of the collector, and with it a script's
  // finalizer that changes the journal: the entries are looked up again by
  // index for every push (a row whose entry went is left short), and no
  // C++ object lives across one.
  const std::vector<JournalEntry>& entries = State().entries;
  auto at = [&entries](std::size_t i) { return i < entries.size() ? &entries[i] : nullptr; };
  lua_createtable(L, static_cast<int>(entries.size()), 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    lua_createtable(L, 0, 3);
    lua_pushstring(L, at(i) ? at(i)->what.c_str() : "");
    lua_setfield(L, -2, "what");
    lua_pushstring(L, at(i) ? at(i)->original.c_str() : "");
    lua_setfield(L, -2, "original");
    lua_createtable(L, at(i) ? static_cast<int>(at(i)->mods.size()) : 0, 0);
    for (std::size_t m = 0; at(i) && m < at(i)->mods.size(); ++m) {
      lua_pushstring(L, Scripts::ModAt(at(i)->mods[m]).id.c_str());
      lua_rawseti(L, -2, static_cast<lua_Integer>(m + 1));
    }
    lua_setfield(L, -2, "mods");
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
}

}  // namespace Data
