// The setup screen's decisions without a window: verdicts of the files,
// headlines and buttons, card and unpack lines, offered games, names and
// the unattended rules.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Port/App/GameTable.h"
#include "Port/Setup/SetupPages.h"
#include "Port/Setup/SetupState.h"
#include "Support/GameEnv.h"

namespace {

using namespace Port::SetupInternal;
using Port::ApkStatus;

// The full titles, as notes and cards show them. Button labels use a shorter form, for example
// "Install Fernmoor Chase", without the series name and the HD.
const std::string kFc = "Veldrakken: Fernmoor Chase HD";
const std::string kRf = "Veldrakken: Rimefall";

// A checked file: game -1 for another app, status as given.
std::unique_ptr<SetupItem> CheckedFile(int game, ApkStatus status = ApkStatus::Ok, const std::string& message = "") {
  auto item = std::make_unique<SetupItem>();
  // Two files of one game get the same path here, such as /downloads/file0.apk, so in these tests
  // a duplicate can be told by its game and not by a differing path.
  item->source = "/downloads/file" + std::to_string(game) + ".apk";
  item->check.status = status;
  item->check.message = message;
  item->check.game = game;
  item->check.path = item->source;
  // Another app has no entry in the game table, so for -1 the table is not asked and the id stays
  // empty.
  item->check.packageId = game >= 0 ? Port::GetGameInfo(game).packageId : "";
  item->check.versionName = "2.0.1";
  item->check.assetCount = game >= 0 ? Port::GetGameInfo(game).expectedFileCount : 0;
  return item;
}

// The three fields of an item that the tests compare after DecideItems, copied out so that an
// expected result can be written as a short braced row.
struct Decided {
  int decision;
  bool otherGame;
  std::string note;
};

// The decisions are written into the state itself and only then copied, in item order. The caller
// can therefore go on to ask GoesOnByItself or CheckedVerdict about the same state.
std::vector<Decided> Decide(State& state) {
  DecideItems(state);
  std::vector<Decided> out;
  for (const auto& item : state.items) out.push_back({item->decision, item->otherGame, item->note});
  return out;
}

void ExpectDecided(const std::vector<Decided>& got, const std::vector<Decided>& want) {
  // A wrong count ends this helper before the loop could index past the shorter list. It leaves
  // only the helper; the calling test goes on with its next check.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].decision, want[i].decision) << "item " << i;
    EXPECT_EQ(got[i].otherGame, want[i].otherGame) << "item " << i;
    EXPECT_EQ(got[i].note, want[i].note) << "item " << i;
  }
}

// The order of the blocks matters: the first three need a sandbox without any game data, the last
// two need the second game installed. Each block has its own State, so only the sandbox is carried
// over.
TEST(SetupDecisions, FilesOfTheGamesAndTheirVerdicts) {
  vktest::GameEnv sandbox;
  // The tests hand this text in as the check's message. DecideItems either passes it on as the
  // note or puts its own note in its place.
  const std::string warning = "This is version 2.0.0, the port is made for 2.0.1.";

  {  // Any game: two good ones of each, nothing installed; the second of a game is a duplicate.
    State s;
    s.items.push_back(CheckedFile(0));
    s.items.push_back(CheckedFile(1));
    s.items.push_back(CheckedFile(0));
    ExpectDecided(Decide(s), {{Install, false, ""}, {Install, false, ""},
                              {Duplicate, false, "Another file of " + kFc + " is used."}});
    EXPECT_FALSE(GoesOnByItself(s)) << "the duplicate stops it";
    // Deciding again after the list has changed must give fresh results: with the third file gone,
    // two installs remain and nothing holds the screen back.
    s.items.pop_back();
    DecideItems(s);
    EXPECT_TRUE(GoesOnByItself(s));
    EXPECT_EQ(CheckedVerdict(s).installLabel, "Install both");
  }
  {  // Requested the first game, given the second's package (with a warning that is not shown).
    State s;
    s.requestedGame = 0;
    s.items.push_back(CheckedFile(1, ApkStatus::Warning, warning));
    ExpectDecided(Decide(s), {{Install, true,
                               "This is the APK of " + kRf + ", not of " + kFc + ". It can be installed as " + kRf +
                                   "."}});
    EXPECT_FALSE(GoesOnByItself(s));
    Verdict v = CheckedVerdict(s);
    EXPECT_EQ(v.headline, "This is another game");
    EXPECT_EQ(v.installLabel, "Install it as Rimefall");
  }
  {  // The requested game with a warning; an unusable file marks no game used.
    State s;
    // The requested game's file comes second on purpose, behind the unusable one, to show that the
    // file before it does not turn it into a duplicate.
    s.requestedGame = 0;
    s.items.push_back(CheckedFile(-1, ApkStatus::Error, "This is not a Brenk Games app."));
    s.items.push_back(CheckedFile(0, ApkStatus::Warning, warning));
    ExpectDecided(Decide(s), {{Unusable, false, "This is not a Brenk Games app."}, {Install, false, warning}});
    // The warning decides the headline although one file is unusable as well. Without a warning,
    // the same mix gives "Not every file can be used", as the table in the next test shows.
    Verdict v = CheckedVerdict(s);
    EXPECT_EQ(v.headline, "This copy may not work");
    EXPECT_EQ(v.installLabel, "Use it anyway");
  }

  // From here on the second game has data next to the program. The blocks above expect it to be
  // installable and would fail after this call.
  sandbox.InstallNextToProgram(1);
  {  // Installed game: the first file says so, a second one of it is a duplicate.
    State s;
    s.items.push_back(CheckedFile(1));
    s.items.push_back(CheckedFile(1));
    // An installed game's file also marks its game as used, so the second one is called a
    // duplicate and not installed once more. With nothing left to install, the button label is
    // empty.
    ExpectDecided(Decide(s), {{Installed, false, kRf + " is already installed."},
                              {Duplicate, false, "Another file of " + kRf + " is used."}});
    EXPECT_FALSE(GoesOnByItself(s));
    Verdict v = CheckedVerdict(s);
    EXPECT_EQ(v.headline, "Already installed");
    EXPECT_EQ(v.installLabel, "");
  }
  {  // Requested game 0, the installed other game's file.
    State s;
    s.requestedGame = 0;
    s.items.push_back(CheckedFile(1));
    // Both facts hold at once: the file is of the other game, and that game is there already. The
    // note joins the two sentences and leaves out the offer to install it.
    ExpectDecided(Decide(s), {{Installed, true,
                               "This is the APK of " + kRf + ", not of " + kFc + ". " + kRf + " is already installed."}});
  }
}

TEST(SetupDecisions, Headlines) {
  vktest::GameEnv sandbox;
  struct Case {
    std::vector<int> games;  // -1: an unusable file
    std::string headline;
    std::string button;
  };
  // The rows go from no file to mixed lists. An empty list takes the singular headline, and two
  // files of one game count as mixed, because the second is a duplicate that cannot be used. The
  // button names only the game that will be installed.
  const Case cases[] = {
      {{}, "This file cannot be used", ""},
      {{-1}, "This file cannot be used", ""},
      {{-1, -1}, "These files cannot be used", ""},
      {{0, 0}, "Not every file can be used", "Install Fernmoor Chase"},
      {{-1, 1}, "Not every file can be used", "Install Rimefall"},
  };
  for (const Case& c : cases) {
    State s;
    for (int g : c.games) s.items.push_back(g < 0 ? CheckedFile(-1, ApkStatus::Error, "no") : CheckedFile(g));
    DecideItems(s);
    Verdict v = CheckedVerdict(s);
    EXPECT_EQ(v.headline, c.headline) << c.games.size();
    EXPECT_EQ(v.installLabel, c.button) << c.headline;
  }
  // Installed and unusable files together: not "Already installed".
  sandbox.InstallNextToProgram(0);
  // One file is already installed and the other is unusable, so nothing can be installed and the
  // plural headline for unusable files is expected.
  State s;
  s.items.push_back(CheckedFile(0));
  s.items.push_back(CheckedFile(-1, ApkStatus::Error, "no"));
  DecideItems(s);
  EXPECT_EQ(CheckedVerdict(s).headline, "These files cannot be used");
}

TEST(SetupDecisions, CheckCardLines) {
  struct Case {
    const char* what;
    int game;
    std::string version;
    int assets;
    int missing;
    int matching, found;
    // The number is the line's kind: 0 for a fact that is in order, 1 for one that differs from
    // what the port is made for, 2 for one that speaks against the file.
    std::vector<std::pair<int, std::string>> lines;
  };
  const std::string gameLine = kFc + " (com.brenk.fernchasehd)";
  // The rows sit on the edges. 2.0.10 begins with 2.0.1 and still counts as another version, so
  // the whole text is compared. 1400 files pass where 1399 do not. With 3 key files missing, even
  // 1500 files get kind 2, and the line about matching key files is dropped.
  const Case cases[] = {
      {"complete", 0, "2.0.1", 1532, 0, 22, 22,
       {{0, gameLine}, {0, "Version 2.0.1"}, {0, "1532 game files"}, {0, "22 of 22 key files match version 2.0.1"}}},
      {"other version, changed", 0, "2.0.10", 1400, 0, 21, 22,
       {{0, gameLine}, {1, "Version 2.0.10  (the port is made for 2.0.1)"}, {0, "1400 game files"},
        {1, "21 of 22 key files match version 2.0.1"}}},
      {"no version, too few", 0, "", 1399, 0, 0, 0,
       {{0, gameLine}, {1, "Version unknown  (the port is made for 2.0.1)"}, {2, "1399 game files"},
        {0, "0 of 0 key files match version 2.0.1"}}},
      {"key files missing", 0, "2.0", 1500, 3, 0, 0,
       {{0, gameLine}, {1, "Version 2.0  (the port is made for 2.0.1)"},
        {2, "1500 game files, 3 needed ones missing"}}},
  };
  for (const Case& c : cases) {
    SetupItem item;
    item.source = "/x/a.apk";
    item.check.path = "/x/a.apk";
    item.check.game = c.game;
    item.check.packageId = "com.brenk.fernchasehd";
    item.check.versionName = c.version;
    item.check.assetCount = c.assets;
    // The same name is repeated because the card shows only how many are missing, not which.
    item.check.missingKeyFiles.assign(c.missing, "areas/area1.man");
    item.check.keyFilesMatching = c.matching;
    item.check.keyFilesFound = c.found;
    CardLines card = CheckCardLines(item);
    EXPECT_EQ(card.fileLine, "/x/a.apk") << c.what;
    // The lines are indexed below, so a card with too few of them has to stop the test here.
    ASSERT_EQ(card.lines.size(), c.lines.size()) << c.what;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(card.lines[i].kind, c.lines[i].first) << c.what << " line " << i;
      EXPECT_EQ(card.lines[i].text, c.lines[i].second) << c.what << " line " << i;
    }
  }

  // Another app, a bundle, a file that was no zip; the note's colour follows the decision.
  SetupItem other;
  // The game is left unset, so the package id alone chooses the line: with an id the card names
  // the other app, and once the id is cleared it says "Not a Brenk Games app". The file line shows
  // the bundle the user gave, not the temporary copy that was checked.
  other.source = "/x/b.xapk";
  other.check.path = "/tmp/0/bundle-game.apk";
  other.check.fromBundle = true;
  other.check.packageId = "org.example.app";
  other.note = "This is not a Brenk Games app.";
  CardLines card = CheckCardLines(other);
  EXPECT_EQ(card.fileLine, "/x/b.xapk  (a bundle: its game APK was checked)");
  ASSERT_EQ(card.lines.size(), 1u);
  EXPECT_EQ(card.lines[0].kind, 2);
  EXPECT_EQ(card.lines[0].text, "Another game: org.example.app");
  EXPECT_EQ(card.note, other.note);
  EXPECT_EQ(card.noteColour, NoteSalmon);
  other.check.packageId.clear();
  EXPECT_EQ(CheckCardLines(other).lines[0].text, "Not a Brenk Games app");

  SetupItem notZip;
  // The check is left untouched here, without even a path, so the card has no lines and the note
  // alone explains the file.
  notZip.source = "/x/c.txt";
  notZip.note = "This file is not an APK.";
  card = CheckCardLines(notZip);
  EXPECT_TRUE(card.lines.empty());
  EXPECT_EQ(card.note, "This file is not an APK.");
  // Only the decision changes from here on; the note stays the same, which shows that its colour
  // does not depend on its text.
  notZip.decision = Install;
  EXPECT_EQ(CheckCardLines(notZip).noteColour, NoteAmber);
  notZip.decision = Duplicate;
  EXPECT_EQ(CheckCardLines(notZip).noteColour, NoteGrey);
}

TEST(SetupDecisions, UnpackLinesAndProgress) {
  SetupItem item;
  item.check.game = 1;
  item.check.versionName = "2.0.1";
  item.check.assetCount = 1189;
  item.check.keyFilesMatching = 19;
  item.check.keyFilesFound = 19;
  StatusLine line = UnpackStatusLine(item);
  EXPECT_EQ(line.text, "Veldrakken: Rimefall 2.0.1: 1189 game files, 19 / 19 key files verified");
  EXPECT_EQ(line.kind, 0);
  // One key file fewer, 18 of 19, raises the line to kind 1. The failed result stored next raises
  // it to 2, so a failure outranks a mismatch.
  item.check.keyFilesMatching = 18;
  EXPECT_EQ(UnpackStatusLine(item).kind, 1);
  item.result.store(2);
  EXPECT_EQ(UnpackStatusLine(item).kind, 2);
  // Nothing verified (the key files' checksums unknown): no count of nothing.
  item.result.store(0);
  item.check.keyFilesMatching = item.check.keyFilesFound = 0;
  line = UnpackStatusLine(item);
  EXPECT_EQ(line.text, "Veldrakken: Rimefall 2.0.1: 1189 game files");
  EXPECT_EQ(line.kind, 0);

  // The first argument is the item's result: 0 while it is not finished, 1 when it is installed, 2
  // when it failed.
  Progress p = UnpackProgress(0, 300, 1189);
  EXPECT_FLOAT_EQ(p.fraction, 300.0f / 1189.0f);
  EXPECT_EQ(p.overlay, "300 / 1189 files");
  // More files than expected, 1300 of 1189, must not push the bar beyond its end, so the fraction
  // stops at 1.
  p = UnpackProgress(0, 1300, 1189);
  EXPECT_FLOAT_EQ(p.fraction, 1.0f);
  // A finished item shows a full bar and "done" even with a count of 0; a failed one keeps its
  // count as text.
  p = UnpackProgress(1, 0, 1189);
  EXPECT_FLOAT_EQ(p.fraction, 1.0f);
  EXPECT_EQ(p.overlay, "done");
  EXPECT_EQ(UnpackProgress(2, 0, 1532).overlay, "0 / 1532 files");
}

TEST(SetupDecisions, OfferedGamesAndTheUnattendedPlay) {
  vktest::GameEnv sandbox;
  State s;
  // The requested game has no data yet, and a request alone does not make a game playable, so
  // nothing is offered and the unattended choice is -1.
  s.requestedGame = 1;
  EXPECT_TRUE(OfferedGames(s, false).empty()) << "no game with data";
  EXPECT_EQ(UnattendedPlayChoice({}, "fernmoor"), -1);

  // One game lies next to the program and the other in the saves folder; both places count as
  // having data.
  sandbox.InstallNextToProgram(0);
  sandbox.InstallInSaves(1);
  s.items.push_back(CheckedFile(0));
  s.items.back()->result.store(1);
  // The requested game leads although the other one was just installed. Once the request is taken
  // back below, the order is 0, 1.
  EXPECT_EQ(OfferedGames(s, false), (std::vector<int>{1, 0}));
  EXPECT_EQ(OfferedGames(s, true), (std::vector<int>{1})) << "add mode offers the requested game only";
  s.requestedGame = -1;
  EXPECT_EQ(OfferedGames(s, false), (std::vector<int>{0, 1}));
  EXPECT_EQ(FinishButtonLabel(0, false), "Play Fernmoor Chase");
  EXPECT_EQ(FinishButtonLabel(1, true), "Switch to Rimefall");

  // The wish may be a short form such as "rf" or a name, with or without a capital. A wish that is
  // not on offer, or none at all, falls back to the first game in the list, so the list's order
  // matters.
  EXPECT_EQ(UnattendedPlayChoice({0, 1}, "rf"), 1);
  EXPECT_EQ(UnattendedPlayChoice({0, 1}, "fernmoor"), 0);
  EXPECT_EQ(UnattendedPlayChoice({1}, "fernmoor"), 1) << "not offered: the first";
  EXPECT_EQ(UnattendedPlayChoice({1, 0}, nullptr), 1);
  EXPECT_EQ(UnattendedPlayChoice({1, 0}, "Rimefall"), 1);
}

TEST(SetupDecisions, TitlesNamesAndLists) {
  // -1 means that no single game was asked for, which gives the general title here and both names
  // in the header.
  EXPECT_EQ(WindowTitle(-1), "Veldrakken - setup");
  EXPECT_EQ(WindowTitle(1), "Veldrakken: Rimefall - setup");
  EXPECT_EQ(HeaderTitle(0), "FERNMOOR CHASE HD");
  EXPECT_EQ(HeaderTitle(1), "RIMEFALL");
  EXPECT_EQ(HeaderTitle(-1), "FERNMOOR CHASE HD  +  RIMEFALL");
  EXPECT_STREQ(HeaderSuffix(true), "  PC port  -  add a game");
  EXPECT_STREQ(HeaderSuffix(false), "  PC port  -  setup");
  EXPECT_STREQ(DropZoneLabel(-1), "Drop your APK here (or both)");
  EXPECT_STREQ(DropZoneLabel(0), "Drop your APK here");
  // rfind with position 0 can only match at the very start, so this pins the opening of the text
  // and leaves the rest free to change.
  EXPECT_EQ(NeededText(1).rfind("Needed once: the 2.0.1 APK of Veldrakken: Rimefall. The game's pictures", 0), 0u);
  // The name is built from the given base, "_add" in add mode, and the number, with folders in the
  // base kept.
  EXPECT_EQ(ScreenshotName("out/shot", false, 2), "out/shot_2.bmp");
  EXPECT_EQ(ScreenshotName("shot", true, 0), "shot_add_0.bmp");

  // Six steps share four labels: steps 1 and 2 light the same one, and so do 3 and 4. A new step
  // in between would shift this table.
  int lit[6];
  for (int step = 0; step < 6; ++step) lit[step] = LitStepLabel(step);
  EXPECT_EQ(std::vector<int>(lit, lit + 6), (std::vector<int>{0, 1, 1, 2, 2, 3}));

  using V = std::vector<std::string>;
  EXPECT_EQ(SplitApkList(""), V{});
  EXPECT_EQ(SplitApkList("|"), V{});
  EXPECT_EQ(SplitApkList("a.apk"), V{"a.apk"});
  // Empty parts are dropped at the start, in the middle and at the end, so stray separators never
  // become empty paths. Spaces inside a path are kept.
  EXPECT_EQ(SplitApkList("|a b.apk||c.xapk|"), (V{"a b.apk", "c.xapk"}));
}

// A machine without a file chooser is told so in the page's own words, with
// the two other ways to give the package; SDL's raw text is not shown.
TEST(SetupDecisions, AFailedFileDialogSaysWhatToDoInstead) {
  const std::string none = FileDialogErrorText(
      "File dialog driver unsupported (supported values for SDL_HINT_FILE_DIALOG_DRIVER are 'zenity' and 'portal')");
  EXPECT_EQ(none.rfind("No file chooser is available on this system. Drop the APK onto this window", 0), 0u) << none;
  EXPECT_NE(none.find("start the program with the APK's path"), std::string::npos) << none;
  // The word "driver" stands in SDL's message and not in the page's own, so its absence shows that
  // the raw text was left out.
  EXPECT_EQ(none.find("driver"), std::string::npos) << none;
  // Any other reason is quoted in brackets, followed by the same advice to drop the APK.
  const std::string other = FileDialogErrorText("no portal");
  EXPECT_EQ(other.rfind("The file chooser could not be opened (no portal). Drop the APK", 0), 0u) << other;
}

TEST(SetupDecisions, UnattendedRules) {
  using A = UnattendedAction;
  struct Case {
    const char* what;
    UnattendedInput in;
    A action;
  };
  // Builds an input with an APK list set and the other switches left as they are by default. The
  // second number counts the frames since the screen appeared, the third those since the current
  // step began.
  auto In = [](int step, int shown, int inStep) {
    UnattendedInput in;
    in.apkSet = true;
    in.step = step;
    in.framesShown = shown;
    in.framesInStep = inStep;
    return in;
  };
  // An APK list is set here too and would be fed at this same frame, so the row also shows that
  // going back comes first. With add mode off, the same input feeds the list.
  UnattendedInput back = In(WaitingForFile, 21, 20);
  back.addMode = back.backSet = true;
  UnattendedInput backEarly = back;
  backEarly.framesShown = 20;
  UnattendedInput backNotAdd = back;
  backNotAdd.addMode = false;
  // Long past the frame for feeding, but the list was handed over already; without this flag it
  // would be fed again on every later frame.
  UnattendedInput fed = In(WaitingForFile, 40, 39);
  fed.apkFed = true;
  UnattendedInput noApk = In(WaitingForFile, 40, 39);
  noApk.apkSet = false;
  // Accepting needs more than 5 frames in the step: 6 accepts, 5 still waits.
  UnattendedInput accept = In(Checked, 50, 6);
  accept.acceptSet = accept.anyInstall = true;
  UnattendedInput acceptEarly = accept;
  acceptEarly.framesInStep = 5;
  // Accepting is wanted but no item can be installed, so the run ends after more than 30 frames in
  // the step and does not wait for ever.
  UnattendedInput acceptNothing = In(Checked, 80, 31);
  acceptNothing.acceptSet = true;
  UnattendedInput acceptWaits = accept;
  acceptWaits.acceptSet = false;
  acceptWaits.framesInStep = 30;
  // Rows come in pairs around each limit: 20 and 21 frames shown for going back and feeding, 5 and
  // 6 in the step for accepting, 30 and 31 for giving up. Unpacking and Done have no limit, as
  // even 200 frames lead to no action.
  const Case cases[] = {
      {"back after 21 frames", back, A::EndWithoutGame},
      {"back waits", backEarly, A::None},
      {"back outside add mode", backNotAdd, A::FeedApkList},
      {"feed before", In(WaitingForFile, 20, 19), A::None},
      {"feed", In(WaitingForFile, 21, 20), A::FeedApkList},
      {"fed once", fed, A::None},
      {"no apk list", noApk, A::None},
      {"accept", accept, A::Accept},
      {"accept waits", acceptEarly, A::None},
      {"accept with nothing to install ends", acceptNothing, A::EndWithoutGame},
      {"checked waits", acceptWaits, A::None},
      {"checked ends", In(Checked, 80, 31), A::EndWithoutGame},
      {"failed waits", In(UnpackFailed, 80, 30), A::None},
      {"failed ends", In(UnpackFailed, 80, 31), A::EndWithoutGame},
      {"unpacking", In(Unpacking, 80, 200), A::None},
      {"done is drawn", In(Done, 80, 200), A::None},
  };
  for (const Case& c : cases) EXPECT_EQ(UnattendedRule(c.in), c.action) << c.what;
}

}  // namespace
