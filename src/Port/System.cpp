/*
 * Takes its answers from the process's error descriptor and environment, looking afresh at each
 * call and keeping nothing between calls.
 */
#include "Port/System.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace Port::System {

bool ErrorStreamIsValid() {
  struct stat st {};
  if (fstat(STDERR_FILENO, &st) != 0) return false;
  return S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode);
}

bool AttachParentConsole() { return false; }

std::string RoamingAppDataFolder() {
  std::string folder;
  // A relative XDG_DATA_HOME is passed over like an unset one, and HOME decides instead.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    folder = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folder = std::string(home) + "/.local/share";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace Port::System
