#pragma once
// The scripted test driver (VELDRAKKEN_SCRIPT): a file of lines "frame
// command arguments" carried out frame by frame. The frame commands live
// here: "quit" ends the loop before the frame's events, "fps" caps the
// frame rate, "shot FILE" saves the frame about to be presented as a BMP.

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Port/Input.h"

class TestScript {
 public:
  struct Entry {
    std::int32_t frame = 0;
    std::string command;  // at most 31 characters, case-sensitive
    float x = 0;          // fraction of the window width
    float y = 0;          // fraction of the window height
    std::string args;     // at most 399 characters
  };

  TestScript(SDL_Window* window, Port::InputState& input);
  ~TestScript();
  TestScript(const TestScript&) = delete;
  TestScript& operator=(const TestScript&) = delete;

  // Appends the file's entries; false when it cannot be opened.
  bool Load(const char* path);
  // The entries due at this frame; "quit" sets the flag (never clears it).
  void RunFrame(std::uint32_t frame, bool& quit);
  // A pending "fps" cap goes to `cap` and is cleared: true. Else false.
  bool TakeFpsCap(int& cap);
  // Saves the window for each "shot" entry due at this frame.
  void SaveShots(std::uint32_t frame);

  const std::vector<Entry>& GetEntries() const { return entries_; }

 private:
  SDL_Window* window_;
  Port::InputState& input_;
  int fpsCap_ = 0;
  bool fpsCapPending_ = false;
  std::vector<Entry> entries_;
};
