// The test driver's hands: touches go straight to the game's touch signals,
// everything else is queued as the zero-filled event a device would have
// sent, so that this frame's event loop hands it to the overlay and the
// input mapping like a real one. The queue is the script's own, not SDL's:
// a scripted run takes no input from the devices, and SDL would stamp its
// pushed events with the real clock.
#include <cstdio>
#include <cstdlib>

#include "Port/TestDriver/TestScript.h"

namespace {

SDL_Event Button(bool right, bool down, float x, float y) {
  SDL_Event event{};
  event.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
  event.button.button = right ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
  event.button.down = down;
  event.button.clicks = 0;
  event.button.x = x;
  event.button.y = y;
  return event;
}

SDL_Event Key(bool down, const char* name) {
  SDL_Event event{};
  event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
  // A name SDL does not know gives 0 for both, and the event goes out anyway.
  event.key.key = SDL_GetKeyFromName(name);
  event.key.scancode = SDL_GetScancodeFromName(name);
  event.key.down = down;
  event.key.repeat = false;
  return event;
}

}  // namespace

bool TestScript::RunInputCommand(const Entry& entry, float x, float y) {
  const std::string& command = entry.command;
  const char* args = entry.args.c_str();
  if (command == "down" || command == "move" || command == "up") {
    const int phase = command == "down" ? 0 : command == "move" ? 1 : 2;
    Port::InjectTouch(window_, phase, x, y);
  } else if (command == "ldown" || command == "lup" || command == "rdown" || command == "rup") {
    events_.push_back(Button(command[0] == 'r', command.size() == 5, x, y));
  } else if (command == "rel") {
    float dx = 0, dy = 0;
    std::sscanf(args, "%f %f", &dx, &dy);
    SDL_Event event{};
    event.type = SDL_EVENT_MOUSE_MOTION;
    event.motion.xrel = dx;
    event.motion.yrel = dy;
    events_.push_back(event);
  } else if (command == "wheel") {
    SDL_Event event{};
    event.type = SDL_EVENT_MOUSE_WHEEL;
    event.wheel.x = 0;
    event.wheel.y = static_cast<float>(std::atof(args));
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    events_.push_back(event);
  } else if (command == "keydown" || command == "keyup") {
    events_.push_back(Key(command == "keydown", args));
  } else if (command == "text") {
    SDL_Event event{};
    event.type = SDL_EVENT_TEXT_INPUT;
    event.text.text = args;  // the entry's own string, alive for the whole run
    events_.push_back(event);
  } else {
    return false;
  }
  return true;
}
