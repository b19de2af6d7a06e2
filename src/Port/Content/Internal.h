#pragma once
// What the content rules' files share beyond Content.h.

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Core/Log.h"
#include "Port/Content/Content.h"
#include "Port/Content/KeySet.h"

class SelectButton;

namespace Content {

// Each reader's tables of the keys it takes (ReaderKeys).
void AddSpeciesKeyTables(std::vector<ReaderKeyTable>& tables);
void AddWeaponKeyTables(std::vector<ReaderKeyTable>& tables);
void AddMapKeyTables(std::vector<ReaderKeyTable>& tables);
void AddEquipmentKeyTables(std::vector<ReaderKeyTable>& tables);
void AddRulesKeyTables(std::vector<ReaderKeyTable>& tables);

// The hunt menu's kind of a list (0 areas, 1 species, anything else 2,
// weapons) and the menu's cells of it.
int MenuListKind(int kind);
std::vector<SelectButton*>& MenuCellsOf(int kind);

// The text (UTF-8) as the game's 8-bit name of a character type: its
// first 31 bytes; an empty text leaves the name as it was.
void CopyNameToInfo(char (&name)[32], const Text& text);
// "file" of a species or weapon into `file`, the ".cat" ending (lower
// case, after at least one byte) removed: true when read. A name that is no
// plain file name is refused with a line, and `file` stays.
bool ReadFileName(const JsonValue& definition, const char* source, const char* what, const std::string& id,
                  std::string& file);
// The same of the "file" member's value already found (null: none).
bool ReadFileName(const JsonValue* value, const char* source, const char* what, const std::string& id,
                  std::string& file);
// A new load says every negative price again.
void ForgetNegativePrices();
// What a species or weapon definition just read asks of the game's balance
// table: Content::PublishPrices. While the mods' content loads nothing
// else writes the table and every other price is published already, so
// its own prices are all that is written, which leaves the table the same.
void PublishPricesAfter(const SpeciesDef* s);
void PublishPricesAfter(const WeaponDef* w);
// True while Content::LoadRules reads the mods' content (after its first
// Content::SyncWithGame).
bool ModContentLoading();
// The refresh of a species or weapon read while the mods' content loads
// waits: the Content::SyncWithGame that ends the load refreshes every
// definition, and a refresh of a definition gives the same whether or not
// an earlier one ran, with two exceptions a later definition can bring
// about. The call variants the refresh reads back follow the calls, so a
// refresh before "calls" replace them keeps the variants of the old calls;
// and the refresh writes the name into the game's information of its
// type, which for an added type keeps the last name written, so a refresh
// before an empty "name" keeps the old one there. RefreshWaiting refreshes
// a waiting definition, and the readers ask it where these keys come, of
// the definition changed and of the template a new species copies; the
// rules file asks it of all (RefreshAllWaiting) before its prices. So
// everything ends as a refresh right after each reading left it.
// SyncWithGame forgets them all.
void RefreshLater(SpeciesDef* s);
void RefreshLater(WeaponDef* w);
void RefreshWaiting(SpeciesDef* s);
void RefreshWaiting(WeaponDef* w);
void RefreshAllWaiting();
// The first character type 36 to 255 that Content::IsTypeTaken calls
// free, from 36 up or (highest) from 255 down; -1 when none is.
int FreeType(bool highest);
// A line of the content rules' error stream, formatted as printf does.
// While a ReportBatch lives on the calling thread it joins the batch's
// lines, else it is written at once.
void Report(const char* format, ...) LOG_FORMAT(1, 2);
// The lines of one mod's content load go out in one write when the batch
// ends, in the order they were made (Report and Line::Write alike): a write
// of the error stream costs more than reading a definition. A batch made
// inside another adds its lines to the outer one.
class ReportBatch {
 public:
  ReportBatch();
  ~ReportBatch();
  ReportBatch(const ReportBatch&) = delete;
  ReportBatch& operator=(const ReportBatch&) = delete;

 private:
  std::string lines_;
  bool outermost_;
};
// One line of the error stream from its pieces, each written as printf's
// "%s" or "%d" would (a text up to its first zero byte), in one write; the
// readers' lines of every definition go through it, since formatting them
// by printf costs more than the rest of a change.
class Line {
 public:
  Line() { text_.reserve(160); }
  // A C string (null written as "(null)"); a template, so that a literal
  // takes the overload below.
  template <typename T, std::enable_if_t<std::is_same_v<T, const char*> || std::is_same_v<T, char*>, int> = 0>
  Line& operator<<(T text) {
    return Append(text);
  }
  Line& operator<<(const std::string& text);
  // A literal: its length is known where it is written.
  template <std::size_t N>
  Line& operator<<(const char (&literal)[N]) {
    text_.append(literal, N - 1);
    return *this;
  }
  Line& operator<<(int number);
  // Writes the line, ending it with "\n".
  void Write();

 private:
  Line& Append(const char* text);

  std::string text_;
};
// Where a number of a definition or a rules object comes from, for the
// line of a refused one.
struct NumberPlace {
  const char* source;  // the mod's name, "script:<mod>" or "script"
  const char* what;    // "species", "weapon", "map", "equipment", "rules"
  const char* id;      // the definition's id; null or "" for the rules
  const char* key;     // the member, "health", "score.multiplier"
};
// While one lives on the calling thread, the lines of refused numbers name
// this file of the mod's content (its label, "species/a.json").
class ReadingFile {
 public:
  explicit ReadingFile(const std::string& label);
  ~ReadingFile();
  ReadingFile(const ReadingFile&) = delete;
  ReadingFile& operator=(const ReadingFile&) = delete;

 private:
  const std::string* before_;
};
// "content: <source>: <file>: <what> <id>: <key> <why>, not taken".
void ReportRefused(const NumberPlace& place, const char* why);
// A Number member within min..max (a NaN bound: none beyond the kind's own
// range) into out: true. A Number outside is refused with its line and out
// is kept; another kind (or none) answers false without a line. An int is
// rounded half away from zero before its range is tested.
bool TakeFloat(const JsonValue* value, const NumberPlace& place, double min, double max, float& out);
bool TakeInt(const JsonValue* value, const NumberPlace& place, double min, double max, int& out);
// ReadRange's range when both its numbers lie within min..max; a number
// outside is refused with its line and the range is kept.
bool TakeRange(const JsonValue* value, const NumberPlace& place, double min, double max,
               std::pair<float, float>& range);
// A balance value of that name within its range (BalanceBounds): true, else
// the line and false.
bool TakeBalanceMember(const char* name, double value, const NumberPlace& place);
// A name as a line shows it: control bytes as "?".
std::string PrintableName(const std::string& name);
// Held to the int range, toward zero (NaN gives 0).
int TruncatedInt(double x);

}  // namespace Content
