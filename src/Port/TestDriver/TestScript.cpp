#include "Port/TestDriver/TestScript.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "Game/CharactersManager.h"
#include "Port/App/WindowOptions.h"
#include "Port/Net/Net.h"
#include "Port/System/Paths.h"

namespace {

constexpr int kReleaseDelay = 3;  // frames from a press entry to its release

bool IsPositionedTouch(const char* command) {
  return !std::strcmp(command, "down") || !std::strcmp(command, "move") || !std::strcmp(command, "up") ||
         !std::strcmp(command, "tap");
}

// A script is a small text file; anything larger is no script.
constexpr std::size_t kMaxScriptBytes = 1 << 20;
constexpr const char* kMaxScriptSize = "1 MiB";

// The frames an entry may run at: the driver compares the frame counter as
// a signed 32-bit number, so nothing beyond its largest value is ever due.
constexpr long long kLastFrame = INT32_MAX;
constexpr long long kFirstFrame = INT32_MIN;  // below 0: loaded, never due

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// atoi's reading (blanks, a sign, the leading digits; 0 without any),
// held to the int range instead of its undefined overflow.
int ReadInt(const char* text) {
  const long long value = std::strtoll(text, nullptr, 10);
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The script's whole text, or false with the reason on the error stream. A
// path that is not a regular file (a folder, a device, a pipe) is refused
// before it is opened, so nothing waits for a writer or reads without end.
bool ReadScriptText(const char* path, std::string& text) {
  std::error_code error;
  const std::filesystem::file_type type = std::filesystem::status(path, error).type();
  const bool found = !error && type != std::filesystem::file_type::not_found;
  if (found && type != std::filesystem::file_type::regular) {
    std::fprintf(stderr, "veldrakken: cannot read the script '%s': not a regular file\n",
                 Port::NativePath(path).c_str());
    return false;
  }
  errno = 0;
  std::FILE* file = std::fopen(path, "r");
  if (!file) {
    const int why = errno;
    std::fprintf(stderr, "veldrakken: cannot read the script '%s': %s\n", Port::NativePath(path).c_str(),
                 why ? std::strerror(why) : "it cannot be opened");
    return false;
  }
  // Text mode, as the lines were always read: a Windows line end is one
  // new line there.
  text.resize(kMaxScriptBytes + 1);
  const std::size_t got = std::fread(text.data(), 1, text.size(), file);
  std::fclose(file);
  if (got > kMaxScriptBytes) {
    std::fprintf(stderr, "veldrakken: cannot read the script '%s': larger than %s\n", Port::NativePath(path).c_str(),
                 kMaxScriptSize);
    text.clear();
    return false;
  }
  text.resize(got);
  return true;
}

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
  std::string text;
  if (!path || !ReadScriptText(path, text)) return false;
  LoadText(text);
  return true;
}

void TestScript::LoadText(const std::string& text) {
  // Line by line in pieces of at most 511 characters, each piece parsed as a
  // line of its own; `lineNumber` counts the file's own lines.
  int lineNumber = 0;
  bool lineStarts = true;
  for (std::size_t at = 0; at < text.size();) {
    char line[512];
    std::size_t length = 0;
    while (length < sizeof line - 1 && at < text.size()) {
      const char c = text[at++];
      line[length++] = c;
      if (c == '\n') break;
    }
    line[length] = '\0';
    if (lineStarts) ++lineNumber;
    lineStarts = line[length - 1] == '\n';

    if (char* comment = std::strchr(line, '#')) *comment = '\0';
    // The frame, the command word (at most 31 characters) and the rest.
    const char* number = line;
    while (std::isspace(static_cast<unsigned char>(*number))) ++number;
    char* afterNumber = nullptr;
    errno = 0;
    const long long frameNumber = std::strtoll(number, &afterNumber, 10);
    const bool outOfRange = errno == ERANGE;
    if (afterNumber == number) continue;
    char command[32] = {};
    char args[400] = {};
    if (std::sscanf(afterNumber, " %31s %399[^\n]", command, args) < 1) continue;

    // A press and its release 3 frames later both need a frame to run at.
    const bool expands = !std::strcmp(command, "tap") || !std::strcmp(command, "click") || !std::strcmp(command, "key");
    const long long lastFrame = expands ? kLastFrame - kReleaseDelay : kLastFrame;
    if (outOfRange || frameNumber > lastFrame || frameNumber < kFirstFrame) {
      const std::string written(number, static_cast<std::size_t>(afterNumber - number));
      std::fprintf(stderr, "veldrakken: script line %d: frame %s is outside %ld to %ld, line skipped\n", lineNumber,
                   written.c_str(), static_cast<long>(kFirstFrame), static_cast<long>(lastFrame));
      continue;
    }
    const auto frame = static_cast<std::int32_t>(frameNumber);

    if (!std::strcmp(command, "fps")) {
      // The rate as the command line takes it; what cannot be read is no rate.
      std::string rate = args;
      while (!rate.empty() && std::isspace(static_cast<unsigned char>(rate.back()))) rate.pop_back();
      long value = 0;
      if (!Port::ReadWholeNumber(rate.c_str(), Port::kMinFrameRate, Port::kMaxFrameRate, value)) {
        std::fprintf(stderr,
                     "veldrakken: script line %d: fps needs a whole number from %d to %d, not \"%s\", line skipped\n",
                     lineNumber, Port::kMinFrameRate, Port::kMaxFrameRate, rate.c_str());
        continue;
      }
    }
    if (IsPositionedTouch(command)) {
      float x = 0, y = 0;
      if (std::sscanf(args, "%f %f", &x, &y) != 2) {
        std::fprintf(stderr, "veldrakken: script line %d: %s needs a position X Y, not \"%s\", line skipped\n",
                     lineNumber, command, args);
        continue;
      }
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
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
  loaded_ = true;
}

void TestScript::RunFrame(std::uint32_t frame, bool& quit) {
  int width = 0, height = 0;
  if (window_) SDL_GetWindowSize(window_, &width, &height);
  for (const Entry& entry : entries_) {
    if (entry.frame != static_cast<std::int32_t>(frame)) continue;
    const float x = entry.x * static_cast<float>(width);
    const float y = entry.y * static_cast<float>(height);
    if (RunInputCommand(entry, x, y) || RunCreatureCommand(frame, entry) || RunAimingCommand(frame, entry)) continue;
    if (entry.command == "quit") {
      quit = true;
    } else if (entry.command == "fps") {
      fpsCap_ = ReadInt(entry.args.c_str());
      fpsCapPending_ = true;
      std::fprintf(stderr, "veldrakken: frame %ld: fps cap %d\n", static_cast<long>(frame), fpsCap_);
    } else if (entry.command == "content") {
      RunContentCommand(entry.args);
    } else if (entry.command.compare(0, 3, "net") == 0) {
      RunNetCommand(frame, entry);
    }
    // "shot" is taken by SaveShots after the frame is drawn.
  }
  // A press of the next frame: the pointer goes to its place in this one,
  // as a hand moves the mouse before it clicks. Dear ImGui takes a row or
  // a tab as hovered only when the pointer was over it the frame before.
  if (static_cast<std::int32_t>(frame) < INT32_MAX) {
    for (const Entry& entry : entries_) {
      if (entry.frame != static_cast<std::int32_t>(frame) + 1 || (entry.command != "ldown" && entry.command != "rdown"))
        continue;
      SDL_Event motion{};
      motion.type = SDL_EVENT_MOUSE_MOTION;
      motion.motion.x = entry.x * static_cast<float>(width);
      motion.motion.y = entry.y * static_cast<float>(height);
      events_.push_back(motion);
    }
  }
  if (netEventLogOn_) LogNetEvents(frame);
  WatchStep();
  FreezeStep();
}

int TestScript::ResolveCharacter(const char* text) const {
  if (!text) return -1;
  // One word: a number, h or p and a number, last... or prev...; anything
  // else names no character (rather than character 0).
  while (*text == ' ' || *text == '\t') ++text;
  std::size_t length = 0;
  while (text[length] && text[length] != ' ' && text[length] != '\t') ++length;
  for (std::size_t i = length; text[i]; ++i) {
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') return -1;
  }
  const std::string word(text, length);
  auto number = [](const std::string& digits) {
    if (digits.empty() || digits.size() > 10) return false;
    for (const char c : digits) {
      if (!IsDigit(c)) return false;
    }
    return true;
  };
  if (word.size() > 1 && word[0] == 'h' && number(word.substr(1))) {
    const int hostIndex = ReadInt(word.c_str() + 1);
    return Net::IsMirroring() ? Net::CreatureOfHostIndex(hostIndex) : hostIndex;
  }
  if (word.size() > 1 && word[0] == 'p' && number(word.substr(1))) return Net::StandInOf(ReadInt(word.c_str() + 1));
  if (word.compare(0, 4, "last") == 0) return lastSpawned_;
  if (word.compare(0, 4, "prev") == 0) return previousSpawned_;
  if (number(word) || (word.size() > 1 && word[0] == '-' && number(word.substr(1)))) return ReadInt(word.c_str());
  return -1;
}

int TestScript::CharacterOf(long frame, const std::string& command, const char* text, bool quiet) const {
  const int c = ResolveCharacter(text);
  const CharactersManager* cm = CharactersManager::GetInstance();
  if (c >= 0 && c < cm->m_charactersCount && c < kMaxCharacters) return c;
  if (!quiet) {
    std::string word = text ? text : "";
    while (!word.empty() && (word.back() == ' ' || word.back() == '\n' || word.back() == '\r')) word.pop_back();
    while (!word.empty() && word.front() == ' ') word.erase(word.begin());
    std::fprintf(stderr, "veldrakken: frame %ld: %s: no character %s\n", frame, command.c_str(), word.c_str());
  }
  return -1;
}

bool TestScript::IsOn(const char* text) {
  return text && (text[0] == '1' || (text[0] == 'o' && text[1] == 'n'));
}

bool TestScript::PollEvent(SDL_Event& event) {
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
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
    bool saved = true;
    std::string failure;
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
        saved = SDL_SaveBMP(surface, entry.args.c_str());
        if (!saved) failure = SDL_GetError();
        SDL_DestroySurface(surface);
      } else {
        saved = false;
        failure = SDL_GetError();
      }
    }
    // A picture that was not written is said so: a script's reader takes
    // the "->" line for a saved file.
    if (!saved) {
      std::fprintf(stderr, "veldrakken: frame %ld: cannot save %s: %s\n", static_cast<long>(frame),
                   Port::NativePath(entry.args).c_str(), failure.c_str());
      continue;
    }
    std::fprintf(stderr, "veldrakken: frame %ld -> %s\n", static_cast<long>(frame),
                 Port::NativePath(entry.args).c_str());
  }
}
