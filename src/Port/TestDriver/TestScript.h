#pragma once
// The scripted test driver (VELDRAKKEN_SCRIPT): a file of lines "frame
// command arguments" carried out frame by frame. The frame commands live
// here: "quit" ends the loop before the frame's events, "fps" caps the
// frame rate, "shot FILE" saves the frame about to be presented as a BMP.
// The input commands (TestScriptInput.cpp) queue the SDL events a device
// would have sent, which the same frame's event loop takes before SDL's own
// (PollEvent), or touch the game's touch signals directly. The creature
// and hunter commands (TestScriptCreatures.cpp) and the aiming, watching
// and hit map commands (TestScriptAiming.cpp) work through the developer
// creature tools. The network commands (TestScriptNet.cpp) host, join, send
// and look at the shared hunt, and from the first of them on every frame
// writes the session's events and the traced creatures.

#include <SDL3/SDL.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "Port/Input/Input.h"

namespace Net {
struct Event;
}

class Player;

class TestScript {
 public:
  struct Entry {
    std::int32_t frame = 0;
    std::string command;  // at most 31 characters, case-sensitive
    float x = 0;          // fraction of the window width
    float y = 0;          // fraction of the window height
    std::string args;     // at most 399 characters
  };

  // A creature held in place by "freeze".
  struct FrozenCharacter {
    std::int32_t character = 0;
    float x = 0, y = 0, z = 0;
    float alpha = 0;  // heading, radians
  };

  TestScript(SDL_Window* window, Port::InputState& input);
  ~TestScript();
  TestScript(const TestScript&) = delete;
  TestScript& operator=(const TestScript&) = delete;

  // Appends the file's entries; false when it cannot be read: it cannot
  // be opened, it is no regular file or it is larger than 1 MiB (each
  // written to the error stream), and nothing is added. A line whose frame
  // lies outside the signed 32-bit numbers the frames are compared as (for
  // "tap", "click" and "key" their release 3 frames later too) is skipped
  // with a line naming its line number; a frame below 0 loads and is never
  // due.
  bool Load(const char* path);
  // Appends the entries of a script's text, as Load does with a file's.
  void LoadText(const std::string& text);
  // A script was loaded: the run is driven by it.
  bool IsLoaded() const { return loaded_; }
  // The entries due at this frame, the pointer moved to where a button is
  // pressed in the next frame ("click", "ldown", "rdown"), then the net
  // event log, watch and freeze steps; "quit" sets the flag (never clears
  // it).
  void RunFrame(std::uint32_t frame, bool& quit);
  // A pending "fps" cap goes to `cap` and is cleared: true. Else false.
  bool TakeFpsCap(int& cap);
  // The next of the input events the entries of this frame queued: false
  // when there is none left.
  bool PollEvent(SDL_Event& event);
  // Saves the window for each "shot" entry due at this frame.
  void SaveShots(std::uint32_t frame);

  // A character reference of a command: "h<n>" the host's creature n (the
  // number itself unless this game mirrors the host), "p<n>" the stand-in
  // of peer n's hunter, "last..." and "prev..." the last and the previous
  // spawned character, a decimal number; -1 for any other text.
  int ResolveCharacter(const char* text) const;
  // The character the command's reference names, or -1 after a line
  // "no character <reference>" (unless quiet).
  int CharacterOf(long frame, const std::string& command, const char* text, bool quiet = false) const;
  // An on/off argument: true when it begins with "on" or "1".
  static bool IsOn(const char* text);

  const std::vector<Entry>& GetEntries() const { return entries_; }

  // Turns the hunter's view onto the character (its middle, 200 above its
  // feet without a model); nothing without a hunter, for an index outside
  // the slots or one closer than 1 across the ground.
  void LookAt(int character);

  // The test message of "netbig": byte i is (7 i + (i >> 8)) mod 256.
  static std::vector<std::uint8_t> NetBigBytes(std::size_t count);
  // The checksum both ends print of it: h = h * 31 + byte, from 0, 32 bits.
  static std::uint32_t NetChecksum(const std::uint8_t* bytes, std::size_t size);
  // A peer's text as a log line holds it: bytes below 0x20, 0x7F and the
  // backslash as "\xNN", so that it never ends or forges a line.
  static std::string EscapeNetText(const char* text, std::size_t size);
  // The log line of one session event, its newline included.
  static std::string NetEventLine(long frame, const Net::Event& event);

 private:
  // The input commands; false when the name is not one of them.
  bool RunInputCommand(const Entry& entry, float x, float y);
  // The creature and hunter commands, and the aiming, watching and hit
  // map ones; false when the name is not one of them.
  bool RunCreatureCommand(std::uint32_t frame, const Entry& entry);
  bool RunAimingCommand(std::uint32_t frame, const Entry& entry);
  // An entry whose name begins with "net": switches the net event log on,
  // then runs the command of that name, if there is one.
  void RunNetCommand(std::uint32_t frame, const Entry& entry);
  // "nettrace near N" and "nettrace ID [on|off]".
  void RunNetTrace(long frame, const char* args);
  // The living huntable creature nearest the hunter on the ground, -1 for
  // none.
  static int NearestHuntable(const Player& hunter);
  // "content report", "reload", "species JSON", "weapon JSON"
  // (TestScriptContent.cpp); other words do nothing.
  void RunContentCommand(const std::string& args);
  // The per-frame steps after the entries, in this order; each acts only on
  // what its commands set up.
  void LogNetEvents(std::uint32_t frame);
  void WatchStep();
  void FreezeStep();

  SDL_Window* window_;
  Port::InputState& input_;
  int fpsCap_ = 0;
  bool fpsCapPending_ = false;
  std::vector<Entry> entries_;
  bool loaded_ = false;
  std::deque<SDL_Event> events_;  // queued by the input commands
  std::vector<FrozenCharacter> frozen_;
  int aimedCharacter_ = -1;
  int watchedCharacter_ = -1;   // -1: none
  std::uint32_t watchedSerial_ = 0;  // the watched creature's, to know a slot taken again
  float watchDistance_ = 0;     // 0 or less: turn only
  int lastSpawned_ = -1;
  int previousSpawned_ = -1;    // what lastSpawned_ held before the last spawn
  bool netEventLogOn_ = false;
  std::vector<std::int32_t> tracedHostIndexes_;  // at most kMaxTraced, duplicates allowed

 public:
  static constexpr std::size_t kMaxTraced = 1024;
};
