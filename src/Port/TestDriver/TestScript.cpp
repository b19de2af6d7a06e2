#include "Port/TestDriver/TestScript.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Port/Net/Net.h"

namespace {

constexpr int kReleaseDelay = 3;  // frames from a press entry to its release

bool IsPositionedTouch(const char* command) {
  return !std::strcmp(command, "down") || !std::strcmp(command, "move") || !std::strcmp(command, "up") ||
         !std::strcmp(command, "tap");
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// atoi's reading (blanks, a sign, the leading digits; 0 without any),
// without its undefined overflow.
int ReadInt(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

TestScript::Entry MakeEntry(std::int32_t frame, const char* command, float x, float y, const char* args) {
  TestScript::Entry entry;
  entry.frame = frame;
  entry.command = command;
  entry.x = x;
  entry.y = y;
  entry.args = args;
  return entry;
}

}  // namespace

TestScript::TestScript(SDL_Window* window, Port::InputState& input) : window_(window), input_(input) {}

TestScript::~TestScript() = default;

bool TestScript::Load(const char* path) {
  std::FILE* file = path ? std::fopen(path, "r") : nullptr;
  if (!file) return false;
  char line[512];
  while (std::fgets(line, sizeof line, file)) {
    if (char* comment = std::strchr(line, '#')) *comment = '\0';
    long frameNumber = 0;
    char command[32] = {};
    char args[400] = {};
    if (std::sscanf(line, "%ld %31s %399[^\n]", &frameNumber, command, args) < 2) continue;
    const auto frame = static_cast<std::int32_t>(frameNumber);

    if (IsPositionedTouch(command)) {
      float x = 0, y = 0;
      if (std::sscanf(args, "%f %f", &x, &y) != 2) continue;
      if (!std::strcmp(command, "tap")) {
        entries_.push_back(MakeEntry(frame + kReleaseDelay, "up", x, y, ""));
        entries_.push_back(MakeEntry(frame, "down", x, y, ""));
      } else {
        entries_.push_back(MakeEntry(frame, command, x, y, ""));
      }
    } else if (!std::strcmp(command, "click")) {
      float x = 0, y = 0;
      if (std::sscanf(args, "%f %f", &x, &y) != 2) x = y = 0.5f;
      entries_.push_back(MakeEntry(frame + kReleaseDelay, "lup", x, y, ""));
      entries_.push_back(MakeEntry(frame, "ldown", x, y, ""));
    } else if (!std::strcmp(command, "key")) {
      entries_.push_back(MakeEntry(frame + kReleaseDelay, "keyup", 0, 0, args));
      entries_.push_back(MakeEntry(frame, "keydown", 0, 0, args));
    } else {
      entries_.push_back(MakeEntry(frame, command, 0, 0, args));
    }
  }
  std::fclose(file);
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
  return true;
}

void TestScript::RunFrame(std::uint32_t frame, bool& quit) {
  int width = 0, height = 0;
  if (window_) SDL_GetWindowSize(window_, &width, &height);
  for (const Entry& entry : entries_) {
    if (entry.frame != static_cast<std::int32_t>(frame)) continue;
    const float x = entry.x * static_cast<float>(width);
    const float y = entry.y * static_cast<float>(height);
    if (RunInputCommand(entry, x, y)) continue;
    if (entry.command == "quit") {
      quit = true;
    } else if (entry.command == "fps") {
      fpsCap_ = ReadInt(entry.args.c_str());
      fpsCapPending_ = true;
      std::fprintf(stderr, "veldrakken: frame %ld: fps cap %d\n", static_cast<long>(frame), fpsCap_);
    }
    // "shot" is taken by SaveShots after the frame is drawn; the creature,
    // aiming, content and network commands join with their subsystems, and
    // until then their names pass like any unknown one.
  }
  if (netEventLogOn_) LogNetEvents(frame);
  WatchStep();
  FreezeStep();
}

int TestScript::ResolveCharacter(const char* text) const {
  if (!text) return 0;
  if (text[0] == 'h' && IsDigit(text[1])) {
    const int hostIndex = ReadInt(text + 1);
    return Net::IsMirroring() ? Net::CreatureOfHostIndex(hostIndex) : hostIndex;
  }
  if (text[0] == 'p' && IsDigit(text[1])) return Net::StandInOf(ReadInt(text + 1));
  if (!std::strncmp(text, "last", 4)) return lastSpawned_;
  if (!std::strncmp(text, "prev", 4)) return previousSpawned_;
  return ReadInt(text);
}

bool TestScript::IsOn(const char* text) {
  return text && (text[0] == '1' || (text[0] == 'o' && text[1] == 'n'));
}

bool TestScript::TakeFpsCap(int& cap) {
  if (!fpsCapPending_) return false;
  cap = fpsCap_;
  fpsCapPending_ = false;
  return true;
}

void TestScript::SaveShots(std::uint32_t frame) {
  for (const Entry& entry : entries_) {
    if (entry.frame != static_cast<std::int32_t>(frame) || entry.command != "shot") continue;
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSizeInPixels(window_, &w, &h);
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    const std::size_t pitch = static_cast<std::size_t>(w) * 4;
    std::vector<std::uint8_t> pixels(pitch * static_cast<std::size_t>(h));
    std::vector<std::uint8_t> flipped(pixels.size());
    if (!pixels.empty()) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glPixelStorei(GL_PACK_ALIGNMENT, 4);
      glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      for (int row = 0; row < h; ++row) {
        std::memcpy(flipped.data() + pitch * static_cast<std::size_t>(row),
                    pixels.data() + pitch * static_cast<std::size_t>(h - 1 - row), pitch);
      }
      if (SDL_Surface* surface =
              SDL_CreateSurfaceFrom(w, h, SDL_PIXELFORMAT_ABGR8888, flipped.data(), static_cast<int>(pitch))) {
        SDL_SaveBMP(surface, entry.args.c_str());
        SDL_DestroySurface(surface);
      }
    }
    std::fprintf(stderr, "veldrakken: frame %ld -> %s\n", static_cast<long>(frame), entry.args.c_str());
  }
}
