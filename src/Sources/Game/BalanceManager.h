#pragma once
// The game's named balance values: credits, prices, species and weapon
// values, score bonuses and rewards. Module state, one table per process.

constexpr int kBalanceMaxEntries = 128;
constexpr int kBalanceNameSize = 32;  // 31 characters and the 0

struct BalanceEntry {
  char name[kBalanceNameSize];
  double value;
};

struct BalanceTable {
  int count;
  BalanceEntry entries[kBalanceMaxEntries];
};

// The table itself, in the order the names were first set; the content
// rules and the scripts read its rows directly.
BalanceTable& BalanceManager_GetTable();

// Empties the table, sets this game's defaults, then lets the content rules
// of the mods add and change values.
void BalanceManager_Init();
// The value of the name, -1 with a log line when the table lacks it.
double BalanceManager_GetValue(const char* name);
// Changes the name's value or appends it; a full table takes no new name.
void BalanceManager_SetValue(const char* name, double value);
// This game's default values again; other names keep theirs.
void BalanceManager_SetDefaults();
void BalanceManager_LoadDefaults();
// Name/value pairs from a text file ("NAME = 1" or "NAME 1" per pair).
void BalanceManager_LoadFile(const char* fileName);
