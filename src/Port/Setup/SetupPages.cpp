/*
 * Turns the setup's state into the texts, line kinds and choices its screen shows, and changes
 * nothing in that state. CheckedVerdict and CheckCardLines work from the finished check,
 * UnpackStatusLine and UnpackProgress from an item's result during the unpack. OfferedGames then
 * lists the games that can be started, and UnattendedPlayChoice picks from that list.
 * UnattendedRule only names the next action: the caller carries it out and keeps the frame
 * counters and apkFed current.
 */
#include "Port/Setup/SetupPages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Port/App/GameTable.h"

namespace Port::SetupInternal {

namespace {
// HeaderTitle cuts by this length without comparing the text, so it must stay equal to the prefix
// with its colon and space.
constexpr std::size_t kFamilyPrefixLength = 12;  // "Veldrakken: "

// Guards the lookups in the game table: -1, which stands for any game, is refused here.
bool IsGame(int game) { return game >= 0 && game < kGameCount; }
}  // namespace

// The result indexes the four kStepLabels, so it must stay within 0 to 3; every step not listed
// lights the last label.
int LitStepLabel(int step) {
  switch (step) {
    case WaitingForFile: return 0;
    case Checking:
    case Checked: return 1;
    case Unpacking:
    case UnpackFailed: return 2;
    default: return 3;
  }
}

std::string WindowTitle(int requestedGame) {
  if (!IsGame(requestedGame)) return "Veldrakken - setup";
  return std::string(GetGameInfo(requestedGame).fullTitle) + " - setup";
}

std::string HeaderTitle(int requestedGame) {
  if (!IsGame(requestedGame)) return "FERNMOOR CHASE HD  +  RIMEFALL";
  std::string title = GetGameInfo(requestedGame).fullTitle;
  // A title no longer than the prefix gives an empty text; "Veldrakken: Rimefall" would leave
  // "Rimefall", put in capitals below.
  title = title.size() > kFamilyPrefixLength ? title.substr(kFamilyPrefixLength) : std::string();
  for (char& c : title) {
    // Only the ASCII letters a to z are changed, so the bytes of any other character stay whole.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return title;
}

const char* HeaderSuffix(bool addMode) { return addMode ? "  PC port  -  add a game" : "  PC port  -  setup"; }

const char* DropZoneLabel(int requestedGame) {
  return requestedGame < 0 ? "Drop your APK here (or both)" : "Drop your APK here";
}

std::string NeededText(int requestedGame) {
  if (!IsGame(requestedGame)) {
    return "Needed once: the 2.0.1 APK of Veldrakken: Fernmoor Chase HD or of Veldrakken: Rimefall (drop both to "
           "install both). The games' pictures, sounds and maps belong to Brenk Games and do not come with this "
           "download; the port takes them from your APK.";
  }
  return std::string("Needed once: the 2.0.1 APK of ") + GetGameInfo(requestedGame).fullTitle +
         ". The game's pictures, sounds and maps belong to Brenk Games and do not come with this download; the "
         "port takes them from your APK.";
}

std::string FileDialogErrorText(const std::string& reason) {
  // The search runs on a lower-case copy, so the message can still show the reason as it was
  // given.
  std::string lower = reason;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool none = lower.find("unsupported") != std::string::npos || lower.find("not supported") != std::string::npos;
  std::string text = none ? "No file chooser is available on this system."
                          : "The file chooser could not be opened" + (reason.empty() ? "" : " (" + reason + ")") + ".";
  return text + " Drop the APK onto this window instead, or start the program with the APK's path "
                "(veldrakken PATH-TO-THE-APK).";
}

std::string ScreenshotName(const std::string& base, bool addMode, int step) {
  return base + (addMode ? "_add" : "") + "_" + std::to_string(step) + ".bmp";
}

// For "a||b" the pieces are "a" and "b": the second bar is found right at start, so nothing is
// added for it. An empty value gives an empty list.
std::vector<std::string> SplitApkList(const std::string& value) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t bar = value.find('|', start);
    // The last piece ends at the end of the text; start then becomes size + 1, which ends the
    // loop.
    if (bar == std::string::npos) bar = value.size();
    if (bar > start) pieces.push_back(value.substr(start, bar - start));
    start = bar + 1;
  }
  return pieces;
}

// Counts the decisions first, then picks headline and button label separately, each by its own
// order of importance.
Verdict CheckedVerdict(const State& state) {
  int usable = 0;
  int installed = 0;
  int unusable = 0;
  bool anyOther = false;
  bool usableOther = false;
  bool usableWarning = false;
  int offerGame = -1;
  for (const auto& item : state.items) {
    if (item->otherGame) anyOther = true;
    if (item->decision == Installed) ++installed;
    if (item->decision == Unusable) ++unusable;
    // Everything below counts only items that can be installed; anyOther above also covers the
    // refused ones.
    if (item->decision != Install) continue;
    ++usable;
    if (item->otherGame) usableOther = true;
    if (item->check.status == ApkStatus::Warning) usableWarning = true;
    offerGame = item->check.game;
  }

  Verdict verdict;
  // The first case that fits wins, so a package of another game hides a warning about the same
  // package.
  if (anyOther) {
    verdict.headline = "This is another game";
  } else if (usableWarning) {
    verdict.headline = "This copy may not work";
  } else if (usable > 0) {
    verdict.headline = "Not every file can be used";
  } else if (installed > 0 && unusable == 0) {
    verdict.headline = "Already installed";
  } else {
    verdict.headline = state.items.size() > 1 ? "These files cannot be used" : "This file cannot be used";
  }

  // offerGame is set only when something is usable, so the game table must not be asked outside
  // this block.
  if (usable > 0) {
    const char* shortTitle = GetGameInfo(offerGame).shortTitle;
    // Tested before the warning: a single usable package of another game that also has a warning
    // reads "Install it as", not "Use it anyway".
    if (usable == 1 && usableOther) {
      verdict.installLabel = std::string("Install it as ") + shortTitle;
    } else if (usableWarning) {
      verdict.installLabel = "Use it anyway";
    } else if (usable == 1) {
      verdict.installLabel = std::string("Install ") + shortTitle;
    } else {
      verdict.installLabel = "Install both";
    }
  }
  return verdict;
}

CardLines CheckCardLines(const SetupItem& item) {
  CardLines card;
  const ApkCandidate& check = item.check;
  card.fileLine = item.source + (check.fromBundle ? "  (a bundle: its game APK was checked)" : "");
  // With no path there is no package to describe, and the card keeps just its file line and note.
  if (!check.path.empty()) {
    if (!IsGame(check.game)) {
      card.lines.push_back({2, check.packageId.empty() ? std::string("Not a Brenk Games app")
                                                       : "Another game: " + check.packageId});
    } else {
      const GameInfo& info = GetGameInfo(check.game);
      card.lines.push_back({item.otherGame ? 1 : 0, std::string(info.fullTitle) + " (" + check.packageId + ")"});
      const bool rightVersion = check.versionName == "2.0.1";
      card.lines.push_back({rightVersion ? 0 : 1,
                            "Version " + (check.versionName.empty() ? std::string("unknown") : check.versionName) +
                                (rightVersion ? "" : "  (the port is made for 2.0.1)")});
      std::string assets = std::to_string(check.assetCount) + " game files";
      int assetKind = 0;
      // Missing key files make this line an error even when the total is high enough; too few
      // files do so on their own.
      if (!check.missingKeyFiles.empty()) {
        assets += ", " + std::to_string(check.missingKeyFiles.size()) + " needed ones missing";
        assetKind = 2;
      } else if (check.assetCount < info.minAssetCount) {
        assetKind = 2;
      }
      card.lines.push_back({assetKind, assets});
      // The count of matches is shown only when no key file is missing; 4 of 5 matching gives a
      // warning line.
      if (check.missingKeyFiles.empty()) {
        card.lines.push_back({check.keyFilesMatching != check.keyFilesFound ? 1 : 0,
                              std::to_string(check.keyFilesMatching) + " of " + std::to_string(check.keyFilesFound) +
                                  " key files match version 2.0.1"});
      }
    }
  }
  card.note = item.note;
  card.noteColour = item.decision == Unusable ? NoteSalmon : item.decision == Install ? NoteAmber : NoteGrey;
  return card;
}

// check.game must be a real game here, as it goes to the game table untested.
StatusLine UnpackStatusLine(const SetupItem& item) {
  const ApkCandidate& check = item.check;
  StatusLine line;
  line.text = std::string(GetGameInfo(check.game).fullTitle) + " " + check.versionName + ": " +
              std::to_string(check.assetCount) + " game files";
  // A package whose key files have no known checksums verifies none of
  // them: a count of nothing is left out.
  if (check.keyFilesFound > 0) {
    line.text += ", " + std::to_string(check.keyFilesMatching) + " / " + std::to_string(check.keyFilesFound) +
                 " key files verified";
  }
  // A result of 2 is an error whatever the checksums say. Otherwise the line is ok only for
  // version 2.0.1 with every found key file matching; 0 of 0 counts as matching.
  if (item.result.load() == 2) {
    line.kind = 2;
  } else {
    line.kind = (check.keyFilesMatching == check.keyFilesFound && check.versionName == "2.0.1") ? 0 : 1;
  }
  return line;
}

Progress UnpackProgress(int result, int counted, int expected) {
  // A finished item counts as complete, because counted may be 0 once its staging folder is no
  // longer the one being filled.
  const int n = result == 1 ? expected : counted;
  Progress progress;
  // 150 of 600 files give 0.25. More files than expected stop at 1.0, and an expected count of 0
  // gives 0 instead of a division by zero.
  progress.fraction = expected > 0 ? std::min(static_cast<float>(n) / static_cast<float>(expected), 1.0f) : 0.0f;
  if (result == 1) {
    progress.overlay = "done";
  } else {
    char text[64];
    std::snprintf(text, sizeof text, "%d / %d files", n, expected);
    progress.overlay = text;
  }
  return progress;
}

// The order of the offer calls is the order of the list: the requested game, those just unpacked,
// then the rest. With game 1 requested and both games' data present, the result is 1, 0; add mode
// stops after the requested game.
std::vector<int> OfferedGames(const State& state, bool addMode) {
  std::vector<int> offered;
  auto offer = [&](int game) {
    // The range test comes first, so a requested game of -1 never reaches HasGameData.
    if (!IsGame(game) || !HasGameData(game)) return;
    if (std::find(offered.begin(), offered.end(), game) != offered.end()) return;
    offered.push_back(game);
  };
  offer(state.requestedGame);
  if (!addMode) {
    for (const auto& item : state.items) {
      if (item->result.load() == 1) offer(item->check.game);
    }
    offer(0);
    offer(1);
  }
  return offered;
}

std::string FinishButtonLabel(int game, bool addMode) {
  return std::string(addMode ? "Switch to " : "Play ") + GetGameInfo(game).shortTitle;
}

// With 1, 0 offered, naming game 0 gives 0, and naming a game that is not offered gives 1.
int UnattendedPlayChoice(const std::vector<int>& offered, const char* playValue) {
  if (offered.empty()) return -1;
  const int named = ParseGameId(playValue);
  if (std::find(offered.begin(), offered.end(), named) != offered.end()) return named;
  return offered.front();
}

UnattendedAction UnattendedRule(const UnattendedInput& in) {
  // Stands before the apkSet test, so going back works with no package list given; it first
  // applies on frame 21.
  if (in.addMode && in.backSet && in.step == WaitingForFile && in.framesShown > 20) {
    return UnattendedAction::EndWithoutGame;
  }
  if (!in.apkSet) return UnattendedAction::None;
  switch (in.step) {
    case WaitingForFile:
      // apkFed keeps the list from being fed again on each later frame of this step.
      return (in.framesShown > 20 && !in.apkFed) ? UnattendedAction::FeedApkList : UnattendedAction::None;
    case Checked:
      // Accepting needs something to install and comes on the sixth frame of the step; without
      // either condition the run ends on frame 31.
      if (in.acceptSet && in.anyInstall) {
        return in.framesInStep > 5 ? UnattendedAction::Accept : UnattendedAction::None;
      }
      return in.framesInStep > 30 ? UnattendedAction::EndWithoutGame : UnattendedAction::None;
    case UnpackFailed:
      return in.framesInStep > 30 ? UnattendedAction::EndWithoutGame : UnattendedAction::None;
    default:
      return UnattendedAction::None;
  }
}

}  // namespace Port::SetupInternal
