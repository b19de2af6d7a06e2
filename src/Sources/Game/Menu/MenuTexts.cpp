/*
 * Prepares the texts of a menu item and fills values into localised sentences; FormatTextBounded
 * walks the format once and hands each piece to Append, which moves one shared write position and
 * drops what no longer fits.
 */
#include "Game/Menu/MenuTexts.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <utility>

MenuTextRecord::MenuTextRecord(const std::string& itemName, const std::string& itemDescription)
    : name(itemName), heading(itemName), description(itemDescription) {
  // toupper is undefined for negative values, so a byte above 127 in a signed char goes through
  // unsigned char first.
  for (char& c : heading) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

MenuTextRecord::MenuTextRecord(MenuTextRecord&& other) noexcept
    : name(std::move(other.name)), heading(std::move(other.heading)), description(std::move(other.description)) {
  // A moved-from string holds an unspecified value; clearing leaves the source record plainly
  // empty.
  other.name.clear();
  other.heading.clear();
  other.description.clear();
}

namespace {

// Appends text to dest while room is left for the terminating zero.
void Append(char* dest, std::size_t size, std::size_t& at, const char* text) {
  for (; *text != 0 && at + 1 < size; ++text) dest[at++] = *text;
}

}  // namespace

void FormatTextBounded(char* dest, std::size_t size, const char* format, ...) {
  if (dest == nullptr || size == 0) return;
  std::size_t at = 0;
  va_list values;
  va_start(values, format);
  for (const char* p = format; *p != 0; ++p) {
    if (*p != '%') {
      const char one[2] = {*p, 0};
      Append(dest, size, at, one);
      continue;
    }
    ++p;
    if (*p == 0) break;  // a closing single "%" ends the text
    if (*p == 'd') {
      char number[32];
      std::snprintf(number, sizeof number, "%d", va_arg(values, int));
      Append(dest, size, at, number);
    } else if (*p == 's') {
      const char* text = va_arg(values, const char*);
      if (text != nullptr) Append(dest, size, at, text);
    } else {
      // "%%" comes here and writes a single "%".
      const char one[2] = {*p, 0};
      Append(dest, size, at, one);
    }
  }
  va_end(values);
  // Append keeps at below size: size 4 holds three characters and the zero.
  dest[at] = 0;
}
