#pragma once
// The state that the game, player, camera, sound, keys and touch libraries
// keep for the game and the overlay: the on-screen messages, the text
// overrides' store, the script sound slots and sources and the touch
// buttons' making. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <lua.hpp>

namespace Scripts {

// ---- on-screen messages (game.message, ui.toast) ----

// Its times are on Dear ImGui's clock, which runs only in the overlay's
// frames and takes a whole pause into the next frame's step: they are set
// in the first frame that draws the message, so a message shown after a
// stretch without overlay frames still shows its full time.
struct ScreenMessage {
  std::string text;         // UTF-8, as the script gave it
  std::uint32_t color = 0;  // RGBA, red in the lowest byte
  double endTime = 0;       // the overlay clock's time at which it goes
  double startTime = 0;     // and at which it was first drawn
  double seconds = 0;       // how long it shows once drawn
  bool started = false;     // the two times are set
  // Its size as last measured, for the wrap width and font size it was
  // measured at (the text is laid out once, not in every frame).
  float measuredWrap = -1, measuredFont = -1;
  float width = 0, height = 0;
};
constexpr std::size_t kMaxScreenMessages = 6;
// Oldest first; a stop or reload leaves it alone.
extern std::vector<ScreenMessage> screenMessages;
// Appends a message shown for at least half a second (NaN counts as half
// a second); the oldest goes when more than six are queued.
void ShowMessage(const std::string& text, float seconds, std::uint32_t color);

// ---- texts ----

// The game's 8-bit text (ISO 8859-1) of a script's UTF-8 text, byte by
// byte: a two-byte form below 256 is its byte, anything else that is not
// ASCII one "?" (with the continuation bytes after it).
std::string TextToLatin1(const char* text, std::size_t size);
// The overrides' texts are kept for the whole run, each distinct text
// once, so that a pointer LocalizationManager::get handed out stays good
// after a later game.setText and a stop. At most this many bytes in all.
constexpr std::size_t kTextStoreLimit = 1u << 20;
// The kept copy of the text, or null when the store is full.
const char* KeepText(const std::string& text);
std::size_t KeptTextBytes();

// ---- sounds ----

// Sound slots the scripts may take of the sound manager's 512, and names
// (with their kind) the slot cache remembers.
constexpr int kMaxScriptSounds = 64;
constexpr std::size_t kMaxSoundNames = 256;
constexpr int kScriptSoundSources = 8;
// The slot of the name for flat (positional false) or positional sounds,
// loaded on its first use; -1 when it cannot be loaded. The distance of a
// positional sound is the first call's.
int LoadScriptSound(const char* name, bool positional, float distance);
// The next of the eight script sources, round robin, made on first use;
// -1 when the sound manager has none free.
int NextSoundSource();
// Forgets the cache and the sources (the tests' fresh sound manager).
void ResetScriptSounds();

// ---- the per-mod functions of keys and touch ----

// The scancode of an SDL key name; 0 (SDL_SCANCODE_UNKNOWN) for none.
int ScancodeOfName(const char* name);
// touch.button's body over the options table at index: the default key
// (-1 none) and label (null none), what names the messages. The new id.
int AddTouchButton(lua_State* L, int options, int mod, int defaultKey, const char* defaultLabel, const char* what);
// Puts keys.bind and touch.button of the mod into the keys and touch
// tables of the environment at index env.
void AddModInputFunctions(lua_State* L, int env, int mod);
// An integer of a number that may be NaN or beyond the int range: NaN 0,
// beyond the limits the limits, else cut toward zero.
int NumberToInt(double value);

// The shared libraries.
void RegisterGame(lua_State* L);
void RegisterPlayer(lua_State* L);
void RegisterCamera(lua_State* L);
void RegisterSound(lua_State* L);
void RegisterKeys(lua_State* L);

}  // namespace Scripts
