// The network services that are the same on every system: the clock,
// addresses as text, the texts taken from datagrams, the generator and the
// tokens, and the budget of the lines a peer's datagrams cause.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "Port/Net/Socket.h"

namespace Net {

namespace {

// While set, Now() reads through this pointer at each call, so the double it shows must live until
// the clock is given back.
const double* g_testClock = nullptr;
std::uint32_t g_bindAddress = 0;
bool g_socketLibraryStarted = false;
int g_socketLibraryStarts = 0;
int (*g_socketLibraryStart)() = nullptr;
std::uint32_t (*g_tokenDraw)() = nullptr;

}  // namespace

bool StartWinsock(std::string& error) {
  // Only a success sets this flag. Calls answered by it make no attempt, so they do not raise the
  // count that WinsockStartCalls returns.
  if (g_socketLibraryStarted) return true;
  ++g_socketLibraryStarts;
  const int result = g_socketLibraryStart ? g_socketLibraryStart() : StartSocketLibrary();
  if (result != 0) {
    error = "WSAStartup failed (" + std::to_string(result) + ")";
    return false;
  }
  g_socketLibraryStarted = true;  // never shut down: the run ends with it
  return true;
}

int WinsockStartCalls() { return g_socketLibraryStarts; }

void SetSocketLibraryStartForTest(int (*start)()) {
  // The count of starts is kept, so a test has to compare it with its value from before.
  g_socketLibraryStart = start;
  g_socketLibraryStarted = false;
}

double Now() {
  if (g_testClock) return *g_testClock;
  // Set on the first call that reaches it, before `now` is read, so the difference is never
  // negative. Calls answered by a test clock do not set it. Whole nanoseconds are subtracted
  // first, so a long uptime costs no precision in the double.
  static const std::int64_t start = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count();
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  return static_cast<double>(now - start) / 1e9;
}

void SetClockForTest(const double* seconds) { g_testClock = seconds; }

std::string FormatAddress(const Address& address) {
  char text[32];
  // The shift binds before the mask: for 0x7F000001 the four parts are 127, 0, 0 and 1.
  std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", static_cast<unsigned>(address.address >> 24),
                static_cast<unsigned>(address.address >> 16 & 0xFF), static_cast<unsigned>(address.address >> 8 & 0xFF),
                static_cast<unsigned>(address.address & 0xFF), static_cast<unsigned>(address.port));
  return text;
}

std::string BindErrorText(std::uint16_t port, bool inUse, bool refused) {
  // Port 0 asks for any free port, so there is no number worth naming when none is left.
  if (port == 0 && inUse) return "no free UDP port";
  const std::string name = "UDP port " + std::to_string(port);
  if (inUse) return name + " is in use by another program";
  if (refused) return name + " is not open to this program (the system refused it)";
  // SocketErrorText reads the stored error of this thread, so the caller has to store the bind's
  // code before it calls here.
  return "cannot use " + name + ": " + SocketErrorText();
}

void SetBindAddressForTest(std::uint32_t address) { g_bindAddress = address; }
std::uint32_t BindAddress() { return g_bindAddress; }

// --- Texts ------------------------------------------------------------------

namespace {

constexpr std::size_t kNameBytes = 31;

// Bytes from 128 up pass, since they may belong to a UTF-8 sequence.
bool IsSkipped(std::uint8_t b) { return b < 32 || b == 127; }
bool IsContinuation(std::uint8_t b) { return b >= 0x80 && b <= 0xBF; }

// The length a sequence starting with this byte claims.
std::size_t ClaimedLength(std::uint8_t b) {
  // Goes by the first byte alone and checks nothing else; a continuation byte counts as 1, like
  // ASCII.
  if (b >= 0xF0) return 4;
  if (b >= 0xE0) return 3;
  if (b >= 0xC0) return 2;
  return 1;
}

// The length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
std::size_t WellFormedLength(std::string_view text, std::size_t i) {
  // Needs i below text.size(): at(0) has no bounds check, while `in` tests the end before it
  // reads.
  auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(text[i + k]); };
  auto in = [&](std::size_t k, std::uint8_t low, std::uint8_t high) {
    return i + k < text.size() && at(k) >= low && at(k) <= high;
  };
  const std::uint8_t b = at(0);
  if (b < 0x80) return 1;
  // C0 and C1 could only start overlong forms of ASCII, so they fall through to 0.
  if (b >= 0xC2 && b <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
  // A second byte below A0 would be an overlong form of a character under U+0800.
  if (b == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
  if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
  // A second byte above 9F would give a surrogate, U+D800 to U+DFFF.
  if (b == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
  // From 90 up, which shuts out overlong forms of characters below U+10000; F4 below stops at 8F
  // to stay within U+10FFFF.
  if (b == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  if (b >= 0xF1 && b <= 0xF3) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  if (b == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
  return 0;
}

// Takes a length WellFormedLength returned, never 0, which would run into the four-byte case. E2
// 80 AE gives 0x2000 | 0 | 0x2E = U+202E, a direction control.
std::uint32_t CodePoint(std::string_view text, std::size_t i, std::size_t length) {
  const auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[i + k])); };
  switch (length) {
    case 1: return b(0);
    case 2: return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    case 3: return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    default: return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
  }
}

bool IsRemovedCharacter(std::uint32_t c) {
  // The C1 controls arrive as two bytes, C2 80 to C2 9F, so the byte test in IsSkipped cannot
  // catch them.
  return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string CleanPlayerName(const std::uint8_t* bytes, std::size_t count, const std::string& fallback) {
  std::string name;
  // Skipped bytes do not count towards the 31. The cut may fall inside a character: after 30
  // letters, C3 A9 leaves only C3, which the loop below takes off again.
  for (std::size_t i = 0; i < count && name.size() < kNameBytes; ++i) {
    if (!IsSkipped(bytes[i])) name.push_back(static_cast<char>(bytes[i]));
  }
  // A trailing incomplete sequence goes, again while one is left.
  while (!name.empty()) {
    std::size_t start = name.size() - 1;
    while (start > 0 && IsContinuation(static_cast<std::uint8_t>(name[start]))) --start;
    if (IsContinuation(static_cast<std::uint8_t>(name[start]))) start = 0;
    if (name.size() - start >= ClaimedLength(static_cast<std::uint8_t>(name[start]))) break;
    // Shortens the name by at least one byte, so the loop ends. "a" E2 C3 loses C3 first, then E2,
    // and "a" stays.
    name.resize(start);
  }
  return name.empty() ? fallback : name;
}

std::string CleanPlayerName(const std::string& name, const std::string& fallback) {
  return CleanPlayerName(reinterpret_cast<const std::uint8_t*>(name.data()), name.size(), fallback);
}

std::string CleanWireText(const std::uint8_t* bytes, std::size_t count, std::size_t limit,
                          const std::string& fallback) {
  // Control bytes go first, so a sequence they had split is joined before it is judged: C3 01 A9
  // becomes C3 A9, one character.
  std::string kept;
  kept.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (!IsSkipped(bytes[i])) kept.push_back(static_cast<char>(bytes[i]));
  }
  std::string out;
  std::size_t i = 0;
  while (i < kept.size()) {
    const std::size_t length = WellFormedLength(kept, i);
    std::string_view piece;
    if (length == 0) {
      // A sequence its start byte opens that the text ends before is cut,
      // as in a player's name; any other stray byte shows as "?".
      const auto start = static_cast<std::uint8_t>(kept[i]);
      // In "a" E2 82 the start byte claims 3 bytes, 2 are left and the rest is a continuation
      // byte, so the output ends at "a". In E2 41 the second byte is no continuation, so the
      // result is "?A".
      bool tail = start >= 0xC0 && i + ClaimedLength(start) > kept.size();
      for (std::size_t k = i + 1; tail && k < kept.size(); ++k) {
        tail = IsContinuation(static_cast<std::uint8_t>(kept[k]));
      }
      if (tail) break;
      piece = "?";
      // One byte only, so that a good character right after the stray byte is still found.
      i += 1;
    } else {
      const std::uint32_t c = CodePoint(kept, i, length);
      piece = std::string_view(kept).substr(i, length);
      i += length;
      // `i` has already moved on, and the character takes nothing from the limit.
      if (IsRemovedCharacter(c)) continue;
    }
    // A character goes in whole or the text ends: with a limit of 4, "abc" and a two-byte
    // character give "abc".
    if (out.size() + piece.size() > limit) break;
    out.append(piece);
  }
  // The fallback is returned as it is, neither filtered nor cut to the limit.
  return out.empty() ? fallback : out;
}

std::string CleanWireText(const std::string& text, std::size_t limit, const std::string& fallback) {
  return CleanWireText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), limit, fallback);
}

// --- Random numbers ---------------------------------------------------------

std::mt19937& Generator() {
  static std::mt19937 generator = [] {
    std::random_device device;
    const std::uint64_t nanoseconds = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
    // The low 32 bits of the clock are mixed into the device's number; the upper half is masked
    // off.
    return std::mt19937(static_cast<std::uint32_t>((device() ^ nanoseconds) & 0xFFFFFFFFu));
  }();
  return generator;
}

// Generator() seeds itself first if this is its first use, and the given seed then replaces that
// state.
void SetGeneratorSeedForTest(std::uint32_t seed) { Generator().seed(seed); }

std::uint32_t RandomToken() {
  // Zero is drawn again, so a test's draw function that returned nothing but 0 would never let
  // this end.
  for (;;) {
    std::uint32_t value = 0;
    if (g_tokenDraw) {
      value = g_tokenDraw();
    } else if (!SystemRandom(&value, sizeof value)) {
      value = std::random_device()();
    }
    if (value != 0) return value;
  }
}

void SetTokenDrawsForTest(std::uint32_t (*draw)()) { g_tokenDraw = draw; }

// --- Lines a peer causes ----------------------------------------------------

namespace {

constexpr double kLineBurst = 50;
constexpr double kLinesASecond = 20;

// An allowance that time refills and each written line lowers by one; `held` counts the lines
// dropped since the last one written.
struct LineBudget {
  bool started = false;
  double lines = 0;  // lines it may write now
  double at = 0;     // when `lines` was last brought up to date
  unsigned long long held = 0;
};
std::array<LineBudget, 256> g_lineBudgets;

}  // namespace

void ResetPeerLogForTest() { g_lineBudgets.fill(LineBudget{}); }

void PeerLog(int peer, const std::string& line) {
  // The mask keeps the index in range for every int, so peers 256 apart, such as 0 and 256, share
  // a budget, and -1 uses slot 255.
  LineBudget& budget = g_lineBudgets[static_cast<std::size_t>(peer) & 0xFF];
  const double now = Now();
  if (!budget.started) {
    budget = LineBudget{true, kLineBurst, now, 0};
  } else if (now > budget.at) {
    // With 2 lines left, half a second adds 10 and makes 12; ten seconds would add 200, but the
    // cap holds it at 50.
    budget.lines = std::min(kLineBurst, budget.lines + (now - budget.at) * kLinesASecond);
    budget.at = now;
  } else if (now < budget.at) {
    // Without this there would be no refill until the clock had passed its old time again.
    budget.at = now;  // a clock set back
  }
  // Fractions are kept between calls, so an empty budget allows a line again after 0.05 seconds.
  if (budget.lines < 1) {
    ++budget.held;
    return;
  }
  budget.lines -= 1;
  // The notice waits for the next line that is let through, comes before it and costs no budget.
  if (budget.held) {
    std::fprintf(stderr, "net: peer %d: %llu lines not written (too many)\n", peer, budget.held);
    budget.held = 0;
  }
  // Written as plain text and not as a format, so a % in it stays a %.
  std::fputs(line.c_str(), stderr);
}

}  // namespace Net
