// The content listing mod authors check: one row per species, weapon, map
// and equipment item, built-in and added, with the prices as the game
// charges them.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "Port/Content/Internal.h"

namespace Content {

namespace {

// The stored price times the kind's scale, in single precision, to the
// nearest whole credit (halves away from zero).
int Charged(int price, float scale) {
  const float x = static_cast<float>(price) * scale;
  return TruncatedInt(static_cast<double>(std::round(x)));
}

// One row, cut to 511 bytes; a cut row still ends its line.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void AppendRow(std::string& out, const char* format, ...) {
  char row[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(row, sizeof row, format, args);
  va_end(args);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) >= sizeof row) row[sizeof row - 2] = '\n';
  out += row;
}

const char* Origin(bool builtin) { return builtin ? "game" : "added"; }

}  // namespace

std::string DumpListing() {
  const Registry& r = GetRegistry();
  std::string out;
  for (const auto& s : r.species) {
    std::string by;
    for (const std::string& source : s->sources) by += (by.empty() ? "" : ", ") + source;
    if (!by.empty()) by = " by " + by;
    AppendRow(out, "species %-20s type %3d ai %-16s file %-14s button %3d price %5d %s%s\n", s->id.c_str(), s->type,
              s->ai.c_str(), s->file.c_str(), s->menuIndex, Charged(s->price, r.priceScale.species),
              Origin(s->builtin), by.c_str());
  }
  for (const auto& w : r.weapons) {
    AppendRow(out, "weapon  %-20s type %3d slot %d (%s) button %2d price %5d ammo %4d %s\n", w->id.c_str(), w->type,
              w->slot, w->base.c_str(), w->menuIndex, Charged(w->price, r.priceScale.weapons),
              Charged(w->ammoPrice, r.priceScale.ammo), Origin(w->builtin));
  }
  for (const auto& m : r.maps) {
    AppendRow(out, "map     %-20s terrain %-10s button %2d price %5d %s\n", m->id.c_str(), m->terrain.c_str(),
              m->menuIndex, Charged(m->price, r.priceScale.maps), Origin(m->builtin));
  }
  for (const auto& e : r.equipment) {
    AppendRow(out, "equip   %-20s price %5d bonus %4.0f%% sight x%.2f smell x%.2f%s%s %s%s\n", e->id.c_str(), e->price,
              static_cast<double>(e->scoreBonus), static_cast<double>(e->sight), static_cast<double>(e->smell),
              e->radar ? " radar" : "", e->tranquilizer ? " tranquilizer" : "", Origin(e->builtin),
              e->hidden ? " (hidden)" : "");
  }
  return out;
}

}  // namespace Content
