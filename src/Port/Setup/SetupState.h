#pragma once
// What the setup screen's frames, its file dialog and its one worker thread
// share: the offered files with their check results and decisions, the
// step, the temporary folder and the hand-over of the file dialog's paths.
// Internal to the setup code (the screen, its widgets and pages).

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Port/Package/Apk.h"

struct SDL_Window;

namespace Port::SetupInternal {

enum SetupStep : int {
  WaitingForFile = 0,
  Checking = 1,
  Checked = 2,
  Unpacking = 3,
  UnpackFailed = 4,
  Done = 5,
};

enum ItemDecision : int {
  Unusable = 0,   // the check failed or found no known game
  Install = 1,    // to be unpacked
  Installed = 2,  // its game already has valid data
  Duplicate = 3,  // an earlier file of the same game is used
};

struct SetupItem {
  std::string source;        // as dropped or chosen (UTF-8)
  ApkCandidate check;        // Error and game -1 until checked
  int decision = Unusable;
  bool otherGame = false;    // of another game than the requested one
  std::string note;
  std::string destination;   // set when the install starts
  std::atomic<int> result{0};  // 0 not installed (yet), 1 installed, 2 failed
};

// The file dialog's hand-over. The dialog holds a reference of its own, so
// an answer that comes after the screen has closed lands here and is
// dropped with it, never in a freed State.
struct DialogPicks {
  std::mutex pickLock;                   // guards the two fields below
  std::string dialogError;
  std::vector<std::string> pickedPaths;  // chosen, not yet taken by the screen
};

struct State {
  int requestedGame = -1;
  SDL_Window* parentWindow = nullptr;
  std::string intro;
  int step = WaitingForFile;
  std::vector<std::unique_ptr<SetupItem>> items;
  std::string tempFolder;
  std::shared_ptr<DialogPicks> picks = std::make_shared<DialogPicks>();
  std::vector<std::string> droppedPaths;  // screen thread only
  std::atomic<int> checkDone{0};
  std::atomic<int> installResult{0};      // 1 all installed, 2 one failed
  std::atomic<int> installingIndex{-1};
  std::thread worker;
  std::mutex dataLock;                    // guards the staging folder being installed
  bool dragging = false;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  // Joins a worker that is still held; deletes no file.
  ~State();
};

// Replaces all items by new ones for the paths and starts the check worker.
void StartChecking(State& state, const std::vector<std::string>& paths);
// Chooses the destination of every item decided Install and starts the
// install worker.
void StartExtracting(State& state);
// Sets decision, otherGame and note of every item from its check.
void DecideItems(State& state);

// Joins the worker when it holds a thread.
void JoinWorker(State& state);
// Deletes the temporary package copy of every item that owns one.
void DeleteTemporaryCopies(State& state);
// The check ended with every item good, of the requested game: the unpack
// starts without asking.
bool GoesOnByItself(const State& state);

// The opaque user data for the system file dialog (a reference to the
// State's hand-over); OnFileDialogDone releases it.
void* NewDialogUserData(const State& state);

}  // namespace Port::SetupInternal
