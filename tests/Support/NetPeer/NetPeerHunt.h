#pragma once
// vk_netpeer's hunt mode: the game's own hunt of the sample package in
// the process, shared with the other games of the session.
#include <functional>
#include <string>
#include <vector>

namespace vknetpeer {

// A creature the host puts at an offset from the client's hunter.
struct PlaceOption {
  int type = -1;
  float dx = 0, dz = 0;
};

struct HuntOptions {
  bool host = false;
  std::string area;
  std::vector<int> licence;
  bool sync = false;
  float away = 0;     // the own hunter this far east of his start
  PlaceOption place;  // host: once the client's first state has come
  bool alert = false;  // that creature alerted
  PlaceOption then;   // host: once the first is dead
  int shoot = -1;     // client: the type of mirror to shoot at
  double seconds = 60;
  std::function<bool()> start;  // hosts or joins; false when it failed
};

// The hunt until the time is up, the session ends or the game is done;
// the process's exit code.
int RunHunt(const HuntOptions& options);

}  // namespace vknetpeer
