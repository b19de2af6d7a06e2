#pragma once
// What the setup screen's pages say and offer, decided without a window:
// titles, the lit step, the verdict of a check with its button, the lines
// of a check card and of the unpack, the games offered at the end, the
// picture names and the unattended rules.

#include <string>
#include <vector>

#include "Port/Setup/SetupState.h"

namespace Port::SetupInternal {

inline constexpr const char* kStepLabels[4] = {"1  Your APK", "2  Check", "3  Unpack", "4  Play"};
// The index in kStepLabels of the label a step lights.
int LitStepLabel(int step);

std::string WindowTitle(int requestedGame);
// The game title of the head, in capitals, without the family name.
std::string HeaderTitle(int requestedGame);
const char* HeaderSuffix(bool addMode);
const char* DropZoneLabel(int requestedGame);
// The sentence of step 1 that says what is needed.
std::string NeededText(int requestedGame);
// What the first page says when the file dialog failed with SDL's reason:
// in the screen's own words, with the other ways to give the package.
std::string FileDialogErrorText(const std::string& reason);
// base + "_add" in add mode + "_" + step + ".bmp".
std::string ScreenshotName(const std::string& base, bool addMode, int step);
// The pieces of a "|" list, empty ones left out.
std::vector<std::string> SplitApkList(const std::string& value);

// The headline of the check results and the install button's label (empty
// when there is no install button).
struct Verdict {
  std::string headline;
  std::string installLabel;
};
Verdict CheckedVerdict(const State& state);

// Kinds of a status line: 0 ok, 1 warning, 2 error.
struct StatusLine {
  int kind = 0;
  std::string text;
};

enum NoteColour : int { NoteSalmon = 0, NoteAmber = 1, NoteGrey = 2 };

// The lines of a check card: the file line, the status lines and the note.
struct CardLines {
  std::string fileLine;
  std::vector<StatusLine> lines;
  std::string note;
  int noteColour = NoteGrey;
};
CardLines CheckCardLines(const SetupItem& item);

// The status line of an item during the unpack.
StatusLine UnpackStatusLine(const SetupItem& item);

struct Progress {
  float fraction = 0.0f;
  std::string overlay;
};
// result: the item's result; counted: the files of its staging folder (0
// when it is not the one being installed); expected: the game's file count.
Progress UnpackProgress(int result, int counted, int expected);

// The games offered at the end, in order.
std::vector<int> OfferedGames(const State& state, bool addMode);
// "Switch to X" in add mode, "Play X" otherwise.
std::string FinishButtonLabel(int game, bool addMode);
// The game the unattended Play starts: the one named by playValue (may be
// null) when it is offered, else the first offered game; -1 when none is.
int UnattendedPlayChoice(const std::vector<int>& offered, const char* playValue);

// The unattended rules after a presented frame (all steps but Done, whose
// rule runs with its buttons).
enum class UnattendedAction { None, EndWithoutGame, FeedApkList, Accept };
struct UnattendedInput {
  bool addMode = false;
  bool backSet = false;    // VELDRAKKEN_SETUP_BACK
  bool apkSet = false;     // VELDRAKKEN_SETUP_APK
  bool acceptSet = false;  // VELDRAKKEN_SETUP_ACCEPT
  int step = WaitingForFile;
  int framesShown = 0;     // counted with this frame
  int framesInStep = 0;
  bool apkFed = false;
  bool anyInstall = false; // some item is decided Install
};
UnattendedAction UnattendedRule(const UnattendedInput& in);

}  // namespace Port::SetupInternal
