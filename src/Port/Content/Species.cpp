// Species definitions: the reader that adds and changes species from JSON,
// the character types they take, and the copy of a definition into the
// game's character information of its type.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "Game/CharactersManager.h"
#include "Port/App/GameTable.h"
#include "Port/Content/Internal.h"
#include "Port/Data/Numbers.h"

namespace Content {

namespace {

// Both ends of the range FreeType hands out. Lower types are reserved, and the bitmap in FreeType
// is sized from the upper end: 256 types in four words of 64 bits.
constexpr int kFirstAddedType = 36;
constexpr int kLastType = 255;

// Returns null so that a reader can store its message and leave in one statement; a caller that
// passes no error string loses only the message.
SpeciesDef* Fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return nullptr;
}

// The name goes through PrintableName because it may have been refused for the very control
// characters that would otherwise reach the log.
void RefuseName(const char* source, const char* what, const std::string& id, const char* member,
                const std::string& name) {
  Report(
      "content: %s: %s %s: %s '%s' refused: a file name holds no \"/\", \"\\\", \":\", \"..\" or control "
      "characters\n",
      source, what, id.c_str(), member, PrintableName(name).c_str());
}


// The members the reader knows, in the order of the table below.
enum SpeciesKey : std::size_t {
  // These values index both kSpeciesKeyNames and the array of found members in ReadSpecies, so a
  // new key needs its name at the same position in the table.
  kId, kCalls, kName, kAi, kCopy, kFile, kInfo, kCard, kScripted, kHealth, kMass, kSize, kRadius, kScore, kSmell,
  kHearing, kSight, kCarryHeight, kScale, kScaleMin, kScaleRange, kFlags, kHuntable, kDangerous, kFlying,
  kCallVariants, kHunt, kHidden, kOrder, kPrice, kIcon, kIconLocked, kIconColor, kMaps, kSpawnWeight, kSkipChance,
  kGroupChance, kGroup, kTrophyPriority, kSpeciesKeyCount
};

// The assertion below catches a missing name, since the last entry would then be empty. Two names
// in swapped order still compile, and each value would be read into the other's field.
constexpr std::array<std::string_view, kSpeciesKeyCount> kSpeciesKeyNames = {
    "id", "calls", "name", "ai", "copy", "file", "info", "card", "scripted", "health", "mass", "size", "radius",
    "score", "smell", "hearing", "sight", "carryHeight", "scale", "scaleMin", "scaleRange", "flags", "huntable",
    "dangerous", "flying", "callVariants", "hunt", "hidden", "order", "price", "icon", "iconLocked", "iconColor",
    "maps", "spawnWeight", "skipChance", "groupChance", "group", "trophyPriority",
};
// A name for every key.
static_assert(!kSpeciesKeyNames.back().empty());

// The keys of a species' card.
constexpr KeySet kCardKeys{"length", "weight", "diet", "danger"};

const MemberTable& SpeciesKeys() {
  static const MemberTable table(kSpeciesKeyNames.data(), kSpeciesKeyNames.size());
  return table;
}

int TruncatedFloat(float x) { return TruncatedInt(static_cast<double>(x)); }

}  // namespace

// Appending a null pointer to a std::string is undefined, so null gets a visible text instead.
Line& Line::Append(const char* text) {
  text_ += text != nullptr ? text : "(null)";
  return *this;
}

// Stops at the first zero byte, as "%s" would in Report: a five-byte string of "ab", a zero and
// "cd" adds only "ab".
Line& Line::operator<<(const std::string& text) {
  const void* end = std::memchr(text.data(), 0, text.size());
  text_.append(text.data(), end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text.data())
                                           : text.size());
  return *this;
}

// The longest int, -2147483648, takes 11 characters, so the 16 here are enough and the error code
// of to_chars needs no test.
Line& Line::operator<<(int number) {
  char digits[16];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
  text_.append(digits, end.ptr);
  return *this;
}

namespace {

// The lines of the batch that is open on this thread, if one is.
thread_local std::string* g_batchedLines = nullptr;

// Report and Line::Write both end here, so their lines keep their order whether a batch is open or
// not. The batch pointer is per thread: lines of other threads go straight to stderr.
void WriteReport(const char* text, std::size_t size) {
  if (g_batchedLines != nullptr) {
    g_batchedLines->append(text, size);
  } else {
    std::fwrite(text, 1, size, stderr);
  }
}

}  // namespace

// Formats into the stack buffer first and onto the heap only if that was too short. vsnprintf
// returns the length without the final zero, so 511 characters still fit and 512 take the second
// path. A format error gives a negative size and writes nothing.
void Report(const char* format, ...) {
  char small[512];
  std::va_list args;
  va_start(args, format);
  // The first vsnprintf uses up args, so the second pass needs its own copy, taken before that
  // call.
  std::va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (size >= 0 && static_cast<std::size_t>(size) < sizeof small) {
    WriteReport(small, static_cast<std::size_t>(size));
  } else if (size > 0) {
    std::string large(static_cast<std::size_t>(size) + 1, '\0');
    std::vsnprintf(large.data(), large.size(), format, again);
    WriteReport(large.data(), static_cast<std::size_t>(size));
  }
  va_end(again);
}

// Only the outermost batch of a thread installs its buffer. One opened inside it stays passive,
// and its lines land in the outer buffer in order.
ReportBatch::ReportBatch() : outermost_(g_batchedLines == nullptr) {
  if (outermost_) g_batchedLines = &lines_;
}

// The pointer is cleared before the buffer goes away, so later lines on this thread go to stderr
// again. It must run on the thread that opened the batch, because it clears that thread's pointer.
ReportBatch::~ReportBatch() {
  if (!outermost_) return;
  g_batchedLines = nullptr;
  if (!lines_.empty()) std::fwrite(lines_.data(), 1, lines_.size(), stderr);
}

// The newline becomes part of the text, so a second call would write the whole line again with
// another newline after it.
void Line::Write() {
  text_ += '\n';
  WriteReport(text_.data(), text_.size());
}

// Works byte by byte and replaces only control characters; bytes from 0x80 up pass, which keeps
// UTF-8 names readable.
std::string PrintableName(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

// Refuses ".." anywhere, so "a..b" fails too. An empty name passes.
bool IsPlainFileName(const std::string& name) {
  if (name.find("..") != std::string::npos) return false;
  for (const char c : name) {
    // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20,
    // refusing every name with accented letters.
    const auto b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

bool ReadFileName(const JsonValue& definition, const char* source, const char* what, const std::string& id,
                  std::string& file) {
  return ReadFileName(definition.Find("file"), source, what, id, file);
}

// Returns true only when file was replaced; a missing or refused name leaves it as it was, which
// lets callers set their change bit from the result.
bool ReadFileName(const JsonValue* value, const char* source, const char* what, const std::string& id,
                  std::string& file) {
  std::string name;
  if (!ReadString(value, name)) return false;
  if (!IsPlainFileName(name)) {
    RefuseName(source, what, id, "the file", name);
    return false;
  }
  // Names are kept without the extension: "wolf.cat" becomes "wolf". The match is case-sensitive,
  // and a name that is just ".cat" is kept whole, since cutting it would leave nothing.
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cat") == 0) name.resize(name.size() - 4);
  file = name;
  return true;
}

// Converts before cutting, so each character is one byte and the cut at 31 cannot split one. The
// cleared array supplies the final zero. An empty text keeps the name already there.
void CopyNameToInfo(char (&name)[32], const Text& text) {
  const std::string s = Utf8ToLatin1(text.Get());
  if (s.empty()) return;
  std::memset(name, 0, sizeof name);
  std::memcpy(name, s.data(), std::min(s.size(), sizeof name - 1));
}

namespace {

// Type 40 is reserved in one game only, so the answer depends on the current game. Negative types
// count as reserved as well.
bool IsTypeReserved(int type) { return type < kFirstAddedType || type == 41 || (type == 40 && Port::GetCurrentGame() == 1); }

}  // namespace

// Species and weapons draw from the same numbers, so a type used by either is taken for both.
bool IsTypeTaken(int type) {
  if (IsTypeReserved(type)) return true;
  const Registry& r = GetRegistry();
  for (const auto& s : r.species) {
    if (s->type == type) return true;
  }
  for (const auto& w : r.weapons) {
    if (w->type == type) return true;
  }
  return false;
}

// Returns the lowest or highest type that is neither reserved nor used by a species or weapon, or
// -1 when none is left. With 36 to 39 in use, the lowest is 42 in game 1, where 40 and 41 are
// reserved, and 40 otherwise. With nothing added, the highest is 255.
int FreeType(bool highest) {
  // The types taken, the reserved ones among them, 64 a word.
  std::array<std::uint64_t, (kLastType + 1) / 64> taken{};
  // The range test keeps a definition without a type (-1) from indexing outside the bitmap.
  auto take = [&taken](int type) {
    if (type >= 0 && type <= kLastType) taken[static_cast<std::size_t>(type) / 64] |= std::uint64_t{1} << (type % 64);
  };
  // This bound must grow if IsTypeReserved ever names a type above 41; otherwise FreeType would
  // hand out a type that IsTypeTaken reports as taken.
  for (int type = 0; type <= 41; ++type) {  // none above is reserved
    if (IsTypeReserved(type)) take(type);
  }
  const Registry& r = GetRegistry();
  for (const auto& s : r.species) take(s->type);
  for (const auto& w : r.weapons) take(w->type);
  if (highest) {
    for (std::size_t word = taken.size(); word-- > 0;) {
      const std::uint64_t free = ~taken[word];
      if (free != 0) {
        // The leading zeros of the inverted word count the taken types at its top: with only 255
        // taken in the last word there is one, giving 192 + 63 - 1 = 254.
        const int type = static_cast<int>(word * 64) + 63 - std::countl_zero(free);
        return type >= kFirstAddedType ? type : -1;
      }
    }
    return -1;
  }
  for (std::size_t word = kFirstAddedType / 64; word < taken.size(); ++word) {
    if (~taken[word] != 0) return static_cast<int>(word * 64) + std::countr_zero(~taken[word]);
  }
  return -1;
}

void AddSpeciesKeyTables(std::vector<ReaderKeyTable>& tables) {
  tables.push_back({"species", kSpeciesKeyNames});
  tables.push_back({"species.card", kCardKeys.All()});
}

// Changes the species with this id or adds a new one, then reads each key that is present and
// records in "changed" what ApplySpeciesInfo has to copy. Failures return before a species is
// added or a member is read into one; after that a bad value only keeps the old one. The registry
// owns the returned species.
SpeciesDef* ReadSpecies(const JsonValue& d, const char* source, std::string* error) {
  const char* label = source != nullptr ? source : "";
  const JsonValue* v[kSpeciesKeyCount];
  SpeciesKeys().Find(d, v);
  std::string written;
  if (!ReadString(v[kId], written) || written.empty()) return Fail(error, "species without \"id\"");
  const std::string id = NormalizeId(written);
  Registry& r = GetRegistry();
  SpeciesDef* s = FindSpecies(id.c_str());
  const bool newCalls = v[kCalls] != nullptr;
  // Has to come before the name and calls are overwritten below. For a new id the pointer is still
  // null here.
  if (newCalls || v[kName] != nullptr) RefreshWaiting(s);
  const bool isNew = s == nullptr;
  if (isNew) {
    // A change to an id that does not exist, such as a misspelled one, is refused here instead of
    // silently becoming a new species.
    if (v[kAi] == nullptr && v[kCopy] == nullptr && v[kFile] == nullptr) {
      return Fail(error, "species " + id + ": no such species to change (new ones need \"ai\", \"copy\" or \"file\")");
    }
    std::string templateName = Port::GetCurrentGame() == 1 ? "wolf" : "velociraptor";
    ReadString(v[kAi], templateName);
    // Read after "ai", so "copy" decides the template when both are given; "ai" then still sets
    // the behaviour further down. With only "file", the default of the game is the template.
    ReadString(v[kCopy], templateName);
    SpeciesDef* base = FindSpecies(templateName.c_str());
    if (base == nullptr) return Fail(error, "species " + id + ": unknown \"copy\" / \"ai\" '" + templateName + "'");
    if (newCalls) RefreshWaiting(base);
    const int type = FreeType(false);
    if (type < 0) return Fail(error, "species " + id + ": no free character slot");
    // Starts as a full copy of the template, so keys left out keep its values. What belongs to the
    // template alone, such as its id, type, change bits and menu place, is reset below.
    auto made = std::make_unique<SpeciesDef>(*base);
    made->id = id;
    made->source = label;
    made->sources.clear();
    made->builtin = false;
    made->type = type;
    made->hunt = true;
    made->hidden = false;
    made->order = 0;
    made->changed = 0;
    made->menuIndex = r.speciesButtons++;
    s = made.get();
    r.species.push_back(std::move(made));
    // speciesRuntime runs parallel to species and is looked up by the same index, so both lists
    // must grow together. ownInfo makes ApplySpeciesInfo write every member, since the game has no
    // record of its own for an added type.
    SpeciesRuntime runtime;
    runtime.ownInfo = true;
    r.speciesRuntime.push_back(std::move(runtime));
  }
  AddSource(s->sources, label);

  std::uint32_t& changed = s->changed;
  if (v[kName] != nullptr && ReadText(v[kName], s->name)) changed |= kSpeciesName | kSpeciesShown;
  if (v[kInfo] != nullptr && ReadText(v[kInfo], s->info)) changed |= kSpeciesShown;
  if (const JsonValue* card = v[kCard]; card != nullptr && card->IsObject()) {
    bool any = false;
    any |= card->GetText(kCardKeys("length"), s->length);
    any |= card->GetText(kCardKeys("weight"), s->weight);
    any |= card->GetText(kCardKeys("diet"), s->diet);
    any |= card->GetText(kCardKeys("danger"), s->danger);
    if (any) {
      changed |= kSpeciesShown;
      // An info text from the template or an earlier definition would not match the new card
      // values, so it is dropped unless this definition brings its own.
      if (v[kInfo] == nullptr) s->info = Text{};
    }
  }
  if (ReadFileName(v[kFile], label, "species", id, s->file)) changed |= kSpeciesFile;
  std::string ai;
  if (ReadString(v[kAi], ai)) {
    std::string lower = ai;
    // Only the copy is lowered, so the message below shows the name as written. "scripted" sets
    // the flag and leaves ai and aiType alone; a "scripted" key read afterwards can still override
    // it.
    if (LowerCase(lower) == "scripted") {
      s->scripted = true;
    } else if (const SpeciesDef* brain = FindSpecies(ai.c_str())) {
      // An added species passes on the ai it uses, not its own id: if A runs on "wolf" and B asks
      // for A, B gets "wolf".
      s->ai = brain->builtin ? brain->id : brain->ai;
      s->aiType = brain->aiType;
      changed |= kSpeciesAi;
    } else {
      Report("content: species %s: unknown ai '%s' (kept %s)\n", id.c_str(), ai.c_str(), s->ai.c_str());
    }
  }
  ReadBool(v[kScripted], s->scripted);
  // Each number within what the game's species record can use; one
  // outside is refused with a line and the value before it stays.
  const auto place = [&](SpeciesKey key) {
    // The name is passed on as a C string, which works because each table entry views a whole
    // string literal.
    return NumberPlace{label, "species", id.c_str(), kSpeciesKeyNames[key].data()};
  };
  const auto number = [&](SpeciesKey key, double min, double max, float& field, std::uint32_t bits) {
    if (TakeFloat(v[key], place(key), min, max, field)) changed |= bits;
  };
  const auto whole = [&](SpeciesKey key, double min, double max, int& field, std::uint32_t bits) {
    if (TakeInt(v[key], place(key), min, max, field)) changed |= bits;
  };
  number(kHealth, 0.001, Data::kNoBound, s->health, kSpeciesHealth);
  number(kMass, 0, Data::kNoBound, s->mass, kSpeciesMass);
  number(kSize, 0, Data::kNoBound, s->size, kSpeciesSize);
  number(kRadius, 0, Data::kNoBound, s->radius, kSpeciesRadius);
  number(kScore, 0, kMostTrophyScore, s->score, kSpeciesScore | kSpeciesShown);
  number(kSmell, 0.01, Data::kNoBound, s->smell, kSpeciesSmell | kSpeciesShown);
  number(kHearing, Data::kNoBound, Data::kNoBound, s->hearing, kSpeciesHearing | kSpeciesShown);
  number(kSight, 0.01, Data::kNoBound, s->sight, kSpeciesSight | kSpeciesShown);
  number(kCarryHeight, Data::kNoBound, Data::kNoBound, s->carryHeight, kSpeciesCarryHeight);
  std::pair<float, float> range;
  if (TakeRange(v[kScale], place(kScale), 0.01, Data::kNoBound, range)) {
    s->scaleMin = range.first;
    // Stored as a minimum and a width: [1, 1.5] becomes 1 and 0.5. The separate scaleMin and
    // scaleRange keys are read afterwards and override either part.
    s->scaleRange = range.second - range.first;
    changed |= kSpeciesScale;
  }
  number(kScaleMin, 0.01, Data::kNoBound, s->scaleMin, kSpeciesScale);
  number(kScaleRange, 0, Data::kNoBound, s->scaleRange, kSpeciesScale);
  whole(kFlags, Data::kNoBound, Data::kNoBound, s->flags, kSpeciesFlags);
  // Applied on top of "flags", one bit each: true sets it, false clears it, and an absent key
  // leaves it. "flags": 0 with "huntable": true leaves only that bit.
  const std::pair<std::size_t, int> flagKeys[] = {
      {kHuntable, kSpeciesHuntable}, {kDangerous, kSpeciesDangerous}, {kFlying, kSpeciesFlyer}};
  for (const auto& [key, bit] : flagKeys) {
    bool on = false;
    if (!ReadBool(v[key], on)) continue;
    s->flags = on ? (s->flags | bit) : (s->flags & ~bit);
    changed |= kSpeciesFlags;
  }
  whole(kCallVariants, Data::kNoBound, Data::kNoBound, s->callVariants, kSpeciesCallVariants);
  // A list of the wrong kind keeps what the species had, like any other key
  // of the wrong kind.
  std::vector<std::string> list;
  if (ReadStringList(v[kCalls], list)) {
    std::vector<std::string> calls;
    for (const std::string& call : list) {
      if (IsPlainFileName(call)) {
        calls.push_back(call);
      } else {
        RefuseName(label, "species", id, "the call", call);
      }
    }
    // Refused names are dropped and the rest kept. If all were refused, the empty list still
    // replaces the old calls.
    s->calls = std::move(calls);
    changed |= kSpeciesCalls;
  }
  if (ReadBool(v[kHunt], s->hunt)) changed |= kSpeciesShown;
  if (ReadBool(v[kHidden], s->hidden)) changed |= kSpeciesShown;
  if (ReadInt(v[kOrder], s->order)) changed |= kSpeciesShown;
  whole(kPrice, 0, Data::kMostCredits, s->price, kSpeciesPrice);
  if (ReadString(v[kIcon], s->icon)) changed |= kSpeciesShown;
  const bool lockedRead = ReadString(v[kIconLocked], s->iconLocked);
  if (lockedRead) changed |= kSpeciesShown;
  // Otherwise a new species with its own icon would show the template's icon while locked. An
  // existing species keeps the locked icon it had.
  if (isNew && !lockedRead && v[kIcon] != nullptr) s->iconLocked = s->icon;
  if (ReadIconColor(v[kIconColor], s->iconColor)) changed |= kSpeciesShown;
  if (ReadStringList(v[kMaps], list)) {
    for (std::string& map : list) map = NormalizeId(map);
    s->maps = std::move(list);
    changed |= kSpeciesMaps;
  }
  number(kSpawnWeight, Data::kNoBound, Data::kNoBound, s->spawnWeight, kSpeciesSpawn);
  number(kSkipChance, Data::kNoBound, Data::kNoBound, s->skipChance, kSpeciesSpawn);
  number(kGroupChance, Data::kNoBound, Data::kNoBound, s->groupChance, kSpeciesSpawn);
  if (TakeRange(v[kGroup], place(kGroup), Data::kNoBound, Data::kNoBound, range)) {
    // Fractions are cut, then the minimum is raised to 1 and the maximum to the minimum: [0.5,
    // 3.9] gives 1 to 3, and [0, 0.5] gives 1 to 1.
    s->groupMin = std::max(1, TruncatedFloat(range.first));
    s->groupMax = std::max(s->groupMin, TruncatedFloat(range.second));
    changed |= kSpeciesSpawn;
  }
  ReadInt(v[kTrophyPriority], s->trophyPriority);

  // Reached by species that had no menu place until "hunt" was turned on; a new one took its
  // number above. Turning "hunt" off later does not give the number back.
  if (s->hunt && s->menuIndex < 0) s->menuIndex = r.speciesButtons++;
  if (r.loaded) {
    RefreshLater(s);
    PublishPricesAfter(s);
  }
  BumpRevision();
  if (isNew) {
    (Line() << "content: " << label << ": new species " << id << " (type " << s->type << ", ai " << s->ai
            << ", file " << s->file << ".cat)")
        .Write();
  } else {
    (Line() << "content: " << label << ": species " << id << " (type " << s->type << ") changed").Write();
  }
  return s;
}

// Copies the definition into the game's record of the type. Does nothing before the registry is
// loaded, for a type outside the record array or for one no species holds.
void ApplySpeciesInfo(int type) {
  const Registry& r = GetRegistry();
  if (!r.loaded || type < 0 || type >= kMaxCharacterTypes) return;
  const SpeciesDef* s = nullptr;
  std::size_t position = 0;
  for (; position < r.species.size(); ++position) {
    if (r.species[position]->type == type) {
      s = r.species[position].get();
      break;
    }
  }
  if (s == nullptr) return;
  // An added species is written whole. Others write only the members a definition changed, so a
  // species with a new health keeps the game's own mass, senses and flags.
  const bool whole = position < r.speciesRuntime.size() && r.speciesRuntime[position].ownInfo;
  const std::uint32_t bits = whole ? 0xFFFFFFFFu : s->changed;
  if (bits == 0) return;
  CharacterInfo& info = CharactersManager::GetInstance()->m_characterInfos[type];
  if (bits & kSpeciesName) CopyNameToInfo(info.name, s->name);
  if (bits & kSpeciesHealth) info.health0 = s->health;
  if (bits & kSpeciesMass) info.mass = s->mass;
  if (bits & kSpeciesSize) info.size = s->size;
  if (bits & kSpeciesRadius) info.radius = s->radius;
  if (bits & kSpeciesScore) info.score = s->score;
  if (bits & kSpeciesSmell) info.smell = s->smell;
  if (bits & kSpeciesHearing) info.hearing = s->hearing;
  if (bits & kSpeciesSight) info.sight = s->sight;
  if (bits & kSpeciesCarryHeight) info.carryHeight = s->carryHeight;
  if (bits & kSpeciesScale) {
    info.scale0 = s->scaleMin;
    info.scaleA = s->scaleRange;
  }
  if (bits & kSpeciesFlags) info.flags = s->flags;
  if (bits & (kSpeciesCallVariants | kSpeciesCalls)) {
    // Named calls win over the number given, capped at 3: five calls give 3. Without calls,
    // callVariants is used if positive, else 1, so the count is never zero.
    info.callVariants = !s->calls.empty() ? static_cast<int>(std::min<std::size_t>(s->calls.size(), 3))
                        : s->callVariants > 0 ? s->callVariants
                                              : 1;
  }
}

}  // namespace Content
