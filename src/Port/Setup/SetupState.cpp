/*
 * Runs the check and the unpack of the offered files on one worker thread at a time and decides
 * between them what happens to each file. StartChecking fills the items, DecideItems judges them
 * after the join, and StartExtracting unpacks those decided Install. The worker writes into the
 * items while it runs and reports its end through an atomic, so the screen must join before it
 * reads plain fields or replaces the items.
 */
#include "Port/Setup/SetupState.h"

#include <SDL3/SDL.h>

#include <system_error>

#include "Port/Package/DataInstall.h"
#include "Port/App/GameTable.h"

namespace Port::SetupInternal {

namespace {

void CheckWorker(State* state) {
  for (std::size_t i = 0; i < state->items.size(); ++i) {
    SetupItem& item = *state->items[i];
    // The index in the path keeps the temporary files of two items apart.
    item.check = OpenApk(item.source, state->tempFolder + "/" + std::to_string(i));
  }
  // Stored last, so a nonzero value means every item has its check.
  state->checkDone.store(1);
}

void InstallWorker(State* state) {
  bool allSucceeded = true;
  for (std::size_t i = 0; i < state->items.size(); ++i) {
    SetupItem& item = *state->items[i];
    if (item.decision != Install) continue;
    state->installingIndex.store(static_cast<int>(i));
    const int rc = InstallGameData(item.check.path, item.destination, item.check.game, &state->dataLock);
    item.result.store(rc != 0 ? 2 : 1);
    if (item.result.load() != 1) allSucceeded = false;
    // The package copy is no longer needed, whether the install worked or not. Clearing the flag
    // keeps DeleteTemporaryCopies from deleting it again.
    if (item.check.ownsTemporaryFile && !item.check.path.empty()) SDL_RemovePath(item.check.path.c_str());
    item.check.ownsTemporaryFile = false;
  }
  state->installingIndex.store(-1);
  state->installResult.store(allSucceeded ? 1 : 2);
}

// Starts a worker; when no thread can be made the job runs here instead,
// so that the step still moves on.
void StartWorker(State& state, void (*job)(State*)) {
  try {
    state.worker = std::thread([job, &state] {
      job(&state);
      SDL_CleanupTLS();  // SDL's per-thread error text of this thread
    });
  } catch (const std::system_error&) {
    job(&state);
  }
}

}  // namespace

State::~State() { JoinWorker(*this); }

void JoinWorker(State& state) {
  if (state.worker.joinable()) state.worker.join();
}

void DeleteTemporaryCopies(State& state) {
  for (auto& item : state.items) {
    if (item->check.ownsTemporaryFile && !item->check.path.empty()) {
      SDL_RemovePath(item->check.path.c_str());
      item->check.ownsTemporaryFile = false;
    }
  }
}

void StartChecking(State& state, const std::vector<std::string>& paths) {
  // Assigning to a std::thread that still holds a thread ends the program, and the old worker may
  // still use the items.
  JoinWorker(state);
  DeleteTemporaryCopies(state);
  state.items.clear();
  for (const std::string& path : paths) {
    auto item = std::make_unique<SetupItem>();
    item->source = path;
    state.items.push_back(std::move(item));
  }
  state.step = Checking;
  state.checkDone.store(0);
  StartWorker(state, CheckWorker);
}

void DecideItems(State& state) {
  bool used[kGameCount] = {false, false};
  for (auto& owned : state.items) {
    SetupItem& item = *owned;
    item.decision = Unusable;
    item.otherGame = false;
    item.note.clear();
    const int game = item.check.game;
    // Also guards the index into used below.
    if (item.check.status == ApkStatus::Error || game < 0 || game >= kGameCount) {
      item.note = item.check.message;
      continue;
    }
    const std::string title = GetGameInfo(game).fullTitle;
    std::string prefix;
    if (state.requestedGame >= 0 && state.requestedGame != game) {
      item.otherGame = true;
      prefix = "This is the APK of " + title + ", not of " + GetGameInfo(state.requestedGame).fullTitle + ". ";
    }
    // The first file of a game wins: with two files of game 0, the second becomes Duplicate, even
    // if the first is only Installed.
    if (used[game]) {
      item.decision = Duplicate;
      item.note = prefix + "Another file of " + title + " is used.";
      continue;
    }
    used[game] = true;
    if (HasGameData(game)) {
      item.decision = Installed;
      item.note = prefix + title + " is already installed.";
      continue;
    }
    item.decision = Install;
    if (item.otherGame) {
      item.note = prefix + "It can be installed as " + title + ".";
    } else if (item.check.status == ApkStatus::Warning) {
      item.note = item.check.message;
    }
  }
}

void StartExtracting(State& state) {
  JoinWorker(state);
  for (auto& item : state.items) {
    if (item->decision != Install) continue;
    item->destination = ChooseDataFolder(item->check.game);
    item->result.store(0);
  }
  state.step = Unpacking;
  state.installResult.store(0);
  StartWorker(state, InstallWorker);
}

bool GoesOnByItself(const State& state) {
  // Without this an empty list would pass the loop and count as all good.
  if (state.items.empty()) return false;
  for (const auto& item : state.items) {
    if (item->decision != Install || item->otherGame || item->check.status != ApkStatus::Ok) return false;
  }
  return true;
}

// A heap copy of the shared_ptr keeps the picks alive until the callback deletes it.
void* NewDialogUserData(const State& state) { return new std::shared_ptr<DialogPicks>(state.picks); }

}  // namespace Port::SetupInternal
