#pragma once
// What the data layer's files share among themselves.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "Port/Data/Data.h"

namespace Data {

// ReadNumber, for the loops that read many members (the tick's overlays).
inline double ReadMember(void* const* bases, const Field& field) {
  const char* p = static_cast<const char*>(bases[field.baseSlot]) + field.offset;
  // The definitions' fields are mostly floats and integers: those first.
  if (field.type == kFloat) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  if (field.type == kInt32) {
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  if (field.type == kBool) return *p != 0 ? 1.0 : 0.0;
  if (field.type == kByte) return static_cast<unsigned char>(*p);
  if (field.type == kUInt64) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<double>(v);
  }
  return 0.0;
}

// A row of a field table, of base slot 0 for both games, and the same
// with its bounds (a NaN bound: none).
inline Field Row(const char* name, const char* alias, std::uint8_t type, std::uint64_t offset, std::uint8_t access,
                 const char* note, const char* recomputed = nullptr) {
  Field f;
  f.name = name;
  f.alias = alias;
  f.type = type;
  f.offset = offset;
  f.access = access;
  f.note = note;
  f.recomputed = recomputed;
  return f;
}
inline Field Bounded(Field f, double min, double max) {
  f.min = min;
  f.max = max;
  return f;
}

// The table that Build fills, built on the first call.
template <void (*Build)(FieldTable&)>
const FieldTable& Built() {
  static const FieldTable table = [] {
    FieldTable t;
    Build(t);
    return t;
  }();
  return table;
}

// Undoes and forgets the entries whose key the test picks, newest first.
void RevertMatching(const std::function<bool(const std::string&)>& picks);
// Drops every species overlay (the last steps of UndoAll).
void ClearOverlays();

}  // namespace Data
