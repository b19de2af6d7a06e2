// The texts the network takes from datagrams: player names
// (Net::CleanPlayerName) and every name and reason of the wire
// (Net::CleanWireText). The first byte picks the limit of the wire text.
#include <string>

#include "Port/Net/Socket.h"
#include "Port/Net/Wire.h"
#include "Support/FuzzTarget.h"

// Runs one input through both cleaners and checks each result for its length, its characters and
// for staying the same when cleaned again. IsClean decodes UTF-8 by itself, so the wire cleaner is
// judged by code other than its own. An empty input is dropped, since the limit is picked from one
// byte.
VK_FUZZ_TARGET(NetText, 0)

namespace {

// Beside the ASCII controls these are the C1 controls, U+0080 to U+009F, and the characters that
// embed, override or isolate text direction.
bool IsControlOrDirection(std::uint32_t c) {
  return c < 32 || c == 127 || (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// Well-formed UTF-8 without control or direction characters.
bool IsClean(const std::string& text) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::uint8_t b = p[i];
    // C0 and C1 could only start overlong forms and F5 upwards only values past U+10FFFF, so they
    // get length 0, as a stray continuation byte does.
    std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    std::uint32_t c = n == 1 ? b : n == 2 ? b & 0x1Fu : n == 3 ? b & 0x0Fu : b & 0x07u;
    for (std::size_t k = 1; k < n; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      c = c << 6 | (p[i + k] & 0x3Fu);
    }
    // Overlong forms can pass the lead byte test: E0 80 80 decodes to 0, below the 0x800 a
    // three-byte form must reach.
    const std::uint32_t least = n == 1 ? 0 : n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || IsControlOrDirection(c)) return false;
    i += n;
  }
  return true;
}

void FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  vkfuzz::Reached();
  const std::size_t limit = data[0] % 2 ? Net::kReasonLimit : Net::kNameLimit;
  const std::uint8_t* text = data + 1;
  const std::size_t count = size - 1;

  const std::string name = Net::CleanPlayerName(text, count, "player");
  vkfuzz::Check(name.size() <= Net::kNameLimit, "a player's name is at most 31 bytes");
  for (char c : name) {
    vkfuzz::Check(static_cast<std::uint8_t>(c) >= 32 && c != 127, "a player's name holds no control byte");
  }
  vkfuzz::Check(Net::CleanPlayerName(name, "player") == name, "a player's name cleaned twice is the same");

  const std::string wire = Net::CleanWireText(text, count, limit, "left");
  vkfuzz::Check(wire.size() <= limit, "a wire text keeps within its limit");
  vkfuzz::Check(IsClean(wire), "a wire text is well-formed UTF-8 without control or direction characters");
  vkfuzz::Check(Net::CleanWireText(wire, limit, "left") == wire, "a wire text cleaned twice is the same");
  // Cut to a smaller limit, as an answer's text is, it is still clean.
  const std::string cut = Net::CutText(wire, limit / 2);
  // Half the limit may fall inside a multi-byte character; a part of one left at the end would
  // fail IsClean.
  vkfuzz::Check(cut.size() <= limit / 2 && IsClean(cut), "a clean text cut for the wire stays clean");
}

void FuzzSeeds(vkfuzz::Seeds& seeds) {
  seeds.Add("name", std::string("\x00", 1) + "Hunter");
  seeds.Add("long name", std::string("\x00", 1) + std::string(40, 'x'));
  // The 31 bytes a name may have end between the two bytes of the last character.
  seeds.Add("cut character", std::string("\x00", 1) + std::string(30, 'a') + "\xC3\xA9");
  seeds.Add("controls", std::string("\x01", 1) + "line one\nline two\t\x7F\x01");
  seeds.Add("broken utf-8", std::string("\x01", 1) + "a\x80 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82");
  // The literal is split because the first e of evil would otherwise join the hex escape before
  // it.
  seeds.Add("direction", std::string("\x01", 1) + "\xE2\x80\xAE" "evil\xE2\x81\xA6 \xC2\x85");
  seeds.Add("letters", std::string("\x00", 1) + "J\xC3\xA4ger \xE2\x82\xAC \xF0\x9F\xA6\x96");
  seeds.Add("long reason", std::string("\x01", 1) + std::string(254, 'r') + "\xC3\xA9" + std::string(44, 'r'));
}

}  // namespace
