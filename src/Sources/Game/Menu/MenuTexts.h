#pragma once
// The texts of one item of the hunt set-up, and the menus' small formatter
// for putting numbers and names into localised sentences.

#include <cstddef>
#include <string>

struct MenuTextRecord {
  MenuTextRecord(const std::string& itemName, const std::string& itemDescription);
  MenuTextRecord(MenuTextRecord&& other) noexcept;
  MenuTextRecord(const MenuTextRecord&) = default;
  MenuTextRecord& operator=(const MenuTextRecord&) = default;
  MenuTextRecord& operator=(MenuTextRecord&&) = default;
  ~MenuTextRecord() = default;

  std::string name;         // as given
  std::string heading;      // the name upper-cased, byte by byte
  std::string description;
};

// Understands "%d" (an int) and "%s" (a text) only; "%" before any other
// character writes that character alone. The result is cut to the
// destination's size and always terminated.
void FormatTextBounded(char* dest, std::size_t size, const char* format, ...);

template <std::size_t N, typename... Values>
void FormatText(char (&dest)[N], const char* format, Values... values) {
  FormatTextBounded(dest, N, format, values...);
}
