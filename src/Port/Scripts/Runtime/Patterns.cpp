// string.find, string.match, string.gmatch and string.gsub with Lua's own
// pattern rules, but with the matcher's steps counted: the count hook
// never runs inside a C function, and a pattern such as ".-.-.-b" on a
// long text backtracks for hours. Every 65536 steps the matcher reads the
// clock and, past the running call's deadline, raises the time limit's
// error like the hook. The plain search counts its byte comparisons the
// same way. Nothing here holds an object with a destructor while it may
// raise (Lua errors unwind by longjmp).
#include <cctype>
#include <cstring>

#include "Port/Scripts/Runtime/Runtime.h"

namespace Scripts {

namespace {

// Matches Lua patterns by backtracking and replaces four functions of the string table.
// FindOrMatch, GMatchNext and GSub fill a MatchState, call Reprepare before each start position
// and then Match, which returns the end of the match or null. Match calls itself for what follows
// a capture or a repeat, and a failed branch undoes its captures on the way back. After a success
// the captures are read from the same state, before the next Reprepare clears them. Work is
// reported to Steps, which may raise the time limit's error.
constexpr char kEsc = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
// The nesting allowed for Match, which bounds the C stack: the 201st nested call raises "pattern
// too complex".
constexpr int kMaxCalls = 200;
constexpr int kMaxCaptures = 32;
// This and kPosition are marks kept in a capture's len; being negative, they cannot be mistaken
// for a real length.
constexpr std::ptrdiff_t kUnfinished = -1;
constexpr std::ptrdiff_t kPosition = -2;
constexpr std::uint64_t kStepsBetweenClockReads = 1u << 16;

// The ctype functions need 0 to 255: where char is signed, the byte 0xE9 would reach them as -23.
inline int Byte(char c) { return static_cast<unsigned char>(c); }

// Plain data with no destructor, so it may sit on the C stack across a longjmp or inside a Lua
// userdata. The pointers go into Lua's own strings, which must stay alive as long as the state is
// used.
struct MatchState {
  const char* srcInit;
  const char* srcEnd;
  const char* patternEnd;
  lua_State* L;
  int matchDepth;
  int level;
  std::uint64_t steps;
  struct {
    const char* init;
    std::ptrdiff_t len;
  } capture[kMaxCaptures];
};

void Steps(MatchState* ms, std::uint64_t n) {
  const std::uint64_t before = ms->steps;
  ms->steps += n;
  // Compares quotients, so a jump over the boundary is noticed: from 65000, adding 1000 gives
  // 66000, the quotient goes from 0 to 1 and the clock is read. A large n that crosses several
  // boundaries reads it once.
  if (before / kStepsBetweenClockReads != ms->steps / kStepsBetweenClockReads) CheckTimeLimit(ms->L);
}

const char* Match(MatchState* ms, const char* s, const char* p);

// Takes the digit as a character and returns an index from 0: '1' gives 0. "%0" gives -1 and is an
// error, as is a capture still open, whose length is not known yet.
int CheckCapture(MatchState* ms, int l) {
  l -= '1';
  if (l < 0 || l >= ms->level || ms->capture[l].len == kUnfinished) {
    return luaL_error(ms->L, "invalid capture index %%%d", l + 1);
  }
  return l;
}

int CaptureToClose(MatchState* ms) {
  // From the top down, so a ')' closes the innermost open capture: in "(a(b)c)" the first closes
  // index 1, the second index 0.
  for (int level = ms->level - 1; level >= 0; level--) {
    if (ms->capture[level].len == kUnfinished) return level;
  }
  return luaL_error(ms->L, "invalid pattern capture");
}

// Returns the position just past one single-character item, where a repeat sign may stand. It
// matches nothing; it only checks the item's form. Reads at patternEnd hit the zero that ends
// every Lua string.
const char* ClassEnd(MatchState* ms, const char* p) {
  switch (*p++) {
    case kEsc:
      if (p == ms->patternEnd) luaL_error(ms->L, "malformed pattern (ends with '%%')");
      return p + 1;
    case '[':
      if (*p == '^') p++;
      // The first character of the set is consumed before ']' is looked for, so "[]]" is a set
      // that holds ']'. An escaped "%]" does not close the set either.
      do {
        if (p == ms->patternEnd) luaL_error(ms->L, "malformed pattern (missing ']')");
        if (*(p++) == kEsc && p < ms->patternEnd) p++;
      } while (*p != ']');
      return p + 1;
    default:
      return p;
  }
}

bool MatchClass(int c, int cl) {
  bool res;
  switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c); break;
    case 'c': res = std::iscntrl(c); break;
    case 'd': res = std::isdigit(c); break;
    case 'g': res = std::isgraph(c); break;
    case 'l': res = std::islower(c); break;
    case 'p': res = std::ispunct(c); break;
    case 's': res = std::isspace(c); break;
    case 'u': res = std::isupper(c); break;
    case 'w': res = std::isalnum(c); break;
    case 'x': res = std::isxdigit(c); break;
    // Not a class letter: the character stands for itself, as '.' does in "%.".
    default: return cl == c;
  }
  // An upper-case letter is the complement: 'D' is looked up as 'd' and the result is turned
  // round.
  return std::isupper(cl) ? !res : res;
}

// p at '[', ec at the closing ']'.
bool MatchBracketClass(int c, const char* p, const char* ec) {
  bool sig = true;
  if (*(p + 1) == '^') {
    sig = false;
    p++;
  }
  while (++p < ec) {
    if (*p == kEsc) {
      p++;
      if (MatchClass(c, Byte(*p))) return sig;
    } else if (*(p + 1) == '-' && p + 2 < ec) {
      // Taken only when a character follows the '-' before the closing ']': "[a-f]" is a range,
      // while "[a-]" holds 'a' and '-'.
      p += 2;
      if (Byte(*(p - 2)) <= c && c <= Byte(*p)) return sig;
    } else if (Byte(*p) == c) {
      return sig;
    }
  }
  return !sig;
}

bool SingleMatch(MatchState* ms, const char* s, const char* p, const char* ep) {
  // The end of the text matches no item, not even '.', which is what stops the loops of MaxExpand
  // and MinExpand.
  if (s >= ms->srcEnd) return false;
  const int c = Byte(*s);
  switch (*p) {
    case '.': return true;
    case kEsc: return MatchClass(c, Byte(*(p + 1)));
    case '[': return MatchBracketClass(c, p, ep - 1);
    default: return Byte(*p) == c;
  }
}

const char* MatchBalance(MatchState* ms, const char* s, const char* p) {
  if (p >= ms->patternEnd - 1) luaL_error(ms->L, "malformed pattern (missing arguments to '%%b')");
  if (s >= ms->srcEnd || *s != *p) return nullptr;
  const char b = *p, e = *(p + 1);
  int open = 1;
  const char* start = s;
  while (++s < ms->srcEnd) {
    // The closing character is tested first, so with two equal delimiters the next one ends the
    // match. For "%b()" on "(a(b)c)" open goes 1, 2, 1, 0, and the end after the last ')' is
    // returned.
    if (*s == e) {
      if (--open == 0) {
        Steps(ms, static_cast<std::uint64_t>(s - start));
        return s + 1;
      }
    } else if (*s == b) {
      open++;
    }
  }
  Steps(ms, static_cast<std::uint64_t>(s - start));
  return nullptr;
}

const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
  std::ptrdiff_t i = 0;
  while (SingleMatch(ms, s + i, p, ep)) i++;
  Steps(ms, static_cast<std::uint64_t>(i));
  // Gives back one repetition at a time, down to none: "a*ab" on "aaab" takes three, fails on the
  // rest "ab" at 'b', then matches with two. For '+' the caller has already passed the first
  // repetition.
  while (i >= 0) {
    if (const char* res = Match(ms, s + i, ep + 1)) return res;
    i--;
  }
  return nullptr;
}

const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
  for (;;) {
    // The rest of the pattern is tried first and one more character is taken only when it fails,
    // so the shortest run wins. The steps are counted by each Match call.
    if (const char* res = Match(ms, s, ep + 1)) return res;
    if (!SingleMatch(ms, s, p, ep)) return nullptr;
    s++;
  }
}

const char* StartCapture(MatchState* ms, const char* s, const char* p, std::ptrdiff_t what) {
  if (ms->level >= kMaxCaptures) luaL_error(ms->L, "too many captures");
  ms->capture[ms->level].init = s;
  ms->capture[ms->level].len = what;
  ms->level++;
  const char* res = Match(ms, s, p);
  // The rest failed: the capture is dropped, so the caller's next alternative finds the levels as
  // they were.
  if (!res) ms->level--;
  return res;
}

const char* EndCapture(MatchState* ms, const char* s, const char* p) {
  const int l = CaptureToClose(ms);
  ms->capture[l].len = s - ms->capture[l].init;
  const char* res = Match(ms, s, p);
  // Open again, because another attempt may close this capture at a different place.
  if (!res) ms->capture[l].len = kUnfinished;
  return res;
}

const char* MatchCapture(MatchState* ms, const char* s, int l) {
  l = CheckCapture(ms, l);
  const std::size_t len = static_cast<std::size_t>(ms->capture[l].len);
  Steps(ms, len);
  // The length is tested first, so memcmp stays inside the subject.
  if (static_cast<std::size_t>(ms->srcEnd - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0) return s + len;
  return nullptr;
}

const char* Match(MatchState* ms, const char* s, const char* p) {
  // One level of the budget per nested call, given back at the single return below. A raised error
  // skips that, and Reprepare sets the full budget again before each start.
  if (ms->matchDepth-- == 0) luaL_error(ms->L, "pattern too complex");
init:
  // Reached again by goto for each further item of the sequence: a long run of plain characters
  // costs steps but no nesting.
  Steps(ms, 1);
  if (p != ms->patternEnd) {
    switch (*p) {
      case '(':
        s = *(p + 1) == ')' ? StartCapture(ms, s, p + 2, kPosition) : StartCapture(ms, s, p + 1, kUnfinished);
        break;
      case ')':
        s = EndCapture(ms, s, p + 1);
        break;
      case '$':
        // '$' is an anchor only as the pattern's last character; elsewhere it matches itself.
        if (p + 1 != ms->patternEnd) goto single;
        s = s == ms->srcEnd ? s : nullptr;
        break;
      case kEsc:
        switch (*(p + 1)) {
          case 'b':
            s = MatchBalance(ms, s, p + 2);
            if (s) {
              p += 4;
              goto init;
            }
            break;
          case 'f': {
            p += 2;
            if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
            const char* ep = ClassEnd(ms, p);
            // Both ends of the text count as a zero byte. "%f[%w]" at the start of "the" compares
            // 0, outside the set, with 't', inside it, and so matches there without consuming
            // anything.
            const int previous = s == ms->srcInit ? 0 : Byte(*(s - 1));
            const int current = s < ms->srcEnd ? Byte(*s) : 0;
            if (!MatchBracketClass(previous, p, ep - 1) && MatchBracketClass(current, p, ep - 1)) {
              p = ep;
              goto init;
            }
            s = nullptr;
            break;
          }
          case '0': case '1': case '2': case '3': case '4':
          case '5': case '6': case '7': case '8': case '9':
            s = MatchCapture(ms, s, Byte(*(p + 1)));
            if (s) {
              p += 2;
              goto init;
            }
            break;
          default:
            goto single;
        }
        break;
      default:
      single: {
        const char* ep = ClassEnd(ms, p);
        if (!SingleMatch(ms, s, p, ep)) {
          // The item does not match here, but these repeats allow none of it: "a*b" on "b" goes on
          // with 'b' at the same place.
          if (*ep == '*' || *ep == '?' || *ep == '-') {
            p = ep + 1;
            goto init;
          }
          s = nullptr;
        } else {
          switch (*ep) {
            case '?': {
              // Tried with the character first; only when the rest then fails is the item skipped.
              if (const char* res = Match(ms, s + 1, ep + 1)) {
                s = res;
              } else {
                p = ep + 1;
                goto init;
              }
              break;
            }
            case '+': s = MaxExpand(ms, s + 1, p, ep); break;
            case '*': s = MaxExpand(ms, s, p, ep); break;
            case '-': s = MinExpand(ms, s, p, ep); break;
            default:
              s++;
              p = ep;
              goto init;
          }
        }
        break;
      }
    }
  }
  ms->matchDepth++;
  return s;
}

// Returns the length and sets the start of capture i. A position capture is different: its 1-based
// index is pushed on the Lua stack and kPosition returned, so callers must not push it again. With
// no captures, index 0 means the whole match from s to e.
std::ptrdiff_t GetOneCapture(MatchState* ms, int i, const char* s, const char* e, const char** cap) {
  if (i >= ms->level) {
    if (i != 0) luaL_error(ms->L, "invalid capture index %%%d", i + 1);
    *cap = s;
    return e - s;
  }
  const std::ptrdiff_t len = ms->capture[i].len;
  *cap = ms->capture[i].init;
  if (len == kUnfinished) luaL_error(ms->L, "unfinished capture");
  if (len == kPosition) lua_pushinteger(ms->L, (ms->capture[i].init - ms->srcInit) + 1);
  return len;
}

void PushOneCapture(MatchState* ms, int i, const char* s, const char* e) {
  const char* cap = nullptr;
  const std::ptrdiff_t len = GetOneCapture(ms, i, s, e, &cap);
  if (len != kPosition) lua_pushlstring(ms->L, cap, static_cast<std::size_t>(len));
}

int PushCaptures(MatchState* ms, const char* s, const char* e) {
  // A pattern without captures yields the whole match, except for find, which passes a null s and
  // gets no extra value.
  const int levels = ms->level == 0 && s ? 1 : ms->level;
  luaL_checkstack(ms->L, levels, "too many captures");
  for (int i = 0; i < levels; i++) PushOneCapture(ms, i, s, e);
  return levels;
}

bool NoSpecials(const char* p, std::size_t l) {
  std::size_t upto = 0;
  // strpbrk stops at a zero byte, so the search resumes behind each one: in "a\0." the second
  // round starts at 2 and finds the '.'.
  do {
    if (std::strpbrk(p + upto, kSpecials)) return false;
    upto += std::strlen(p + upto) + 1;
  } while (upto <= l);
  return true;
}

void Prepare(MatchState* ms, lua_State* L, const char* s, std::size_t ls, const char* p, std::size_t lp) {
  ms->L = L;
  ms->matchDepth = kMaxCalls;
  ms->srcInit = s;
  ms->srcEnd = s + ls;
  ms->patternEnd = p + lp;
  ms->steps = 0;
  ms->level = 0;
}

// Leaves steps alone: they add up over all start positions of a call, so many short attempts reach
// the clock too.
void Reprepare(MatchState* ms) {
  ms->level = 0;
  ms->matchDepth = kMaxCalls;
}

// A plain search, its comparisons counted.
const char* FindPlain(MatchState* ms, const char* s, std::size_t ls, const char* p, std::size_t lp) {
  if (lp == 0) return s;
  if (lp > ls) return nullptr;
  const char first = *p;
  // One past the last start where the needle still fits: 10 bytes and a needle of 3 give the
  // starts 0 to 7.
  const char* end = s + (ls - lp) + 1;
  while (s < end) {
    const char* at = static_cast<const char*>(std::memchr(s, first, static_cast<std::size_t>(end - s)));
    if (!at) return nullptr;
    Steps(ms, lp);
    if (std::memcmp(at + 1, p + 1, lp - 1) == 0) return at;
    s = at + 1;
  }
  return nullptr;
}

// Gives a 1-based start: -3 in 10 bytes is 8, and -20 is held at 1. A start past the end is passed
// on as it is, for the callers to handle.
std::size_t StartIndex(lua_Integer pos, std::size_t len) {
  if (pos > 0) return static_cast<std::size_t>(pos);
  if (pos == 0) return 1;
  if (pos < -static_cast<lua_Integer>(len)) return 1;
  return len + static_cast<std::size_t>(pos) + 1;
}

int FindOrMatch(lua_State* L, bool find) {
  std::size_t ls = 0, lp = 0;
  const char* s = luaL_checklstring(L, 1, &ls);
  const char* p = luaL_checklstring(L, 2, &lp);
  const std::size_t init = StartIndex(luaL_optinteger(L, 3, 1), ls) - 1;
  // A start equal to the length is allowed, since an empty match can still succeed at the end.
  if (init > ls) {
    luaL_pushfail(L);
    return 1;
  }
  MatchState ms;
  Prepare(&ms, L, s, ls, p, lp);
  // Without special characters the pattern can only match itself, so the cheaper plain search
  // gives the same answer.
  if (find && (lua_toboolean(L, 4) || NoSpecials(p, lp))) {
    if (const char* at = FindPlain(&ms, s + init, ls - init, p, lp)) {
      lua_pushinteger(L, (at - s) + 1);
      lua_pushinteger(L, static_cast<lua_Integer>((at - s) + lp));
      return 2;
    }
  } else {
    const char* s1 = s + init;
    const bool anchor = *p == '^';
    if (anchor) {
      p++;
      lp--;
    }
    Prepare(&ms, L, s, ls, p, lp);
    // The end of the text is a start as well: 3 bytes give up to 4 attempts. An anchored pattern
    // gets one.
    do {
      Reprepare(&ms);
      if (const char* res = Match(&ms, s1, p)) {
        if (find) {
          lua_pushinteger(L, (s1 - s) + 1);
          lua_pushinteger(L, res - s);
          return PushCaptures(&ms, nullptr, nullptr) + 2;
        }
        return PushCaptures(&ms, s1, res);
      }
    } while (s1++ < ms.srcEnd && !anchor);
  }
  luaL_pushfail(L);
  return 1;
}

int Find(lua_State* L) { return FindOrMatch(L, true); }
int MatchFunction(lua_State* L) { return FindOrMatch(L, false); }

struct GMatchState {
  const char* src;
  const char* p;
  const char* lastMatch;
  MatchState ms;
};

int GMatchNext(lua_State* L) {
  GMatchState* gm = static_cast<GMatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
  // Set on every call, since the iterator may be resumed from another coroutine than the one that
  // made it; errors and results must go to the caller's stack.
  gm->ms.L = L;
  gm->ms.steps = 0;
  for (const char* src = gm->src; src <= gm->ms.srcEnd; src++) {
    Reprepare(&gm->ms);
    const char* e = Match(&gm->ms, src, gm->p);
    // An empty match where the last one ended is skipped: "a*" on "ab" yields "a", then nothing at
    // 1, then the empty match at 2.
    if (e && e != gm->lastMatch) {
      gm->src = gm->lastMatch = e;
      return PushCaptures(&gm->ms, src, e);
    }
  }
  return 0;
}

int GMatch(lua_State* L) {
  std::size_t ls = 0, lp = 0;
  const char* s = luaL_checklstring(L, 1, &ls);
  const char* p = luaL_checklstring(L, 2, &lp);
  std::size_t init = StartIndex(luaL_optinteger(L, 3, 1), ls) - 1;
  lua_settop(L, 2);
  GMatchState* gm = static_cast<GMatchState*>(lua_newuserdatauv(L, sizeof(GMatchState), 0));
  // Places src beyond srcEnd, so the iterator's loop never runs and it ends at once.
  if (init > ls) init = ls + 1;
  Prepare(&gm->ms, L, s, ls, p, lp);
  gm->src = s + init;
  // A leading '^' is not removed here, so in gmatch it matches that character itself.
  gm->p = p;
  gm->lastMatch = nullptr;
  // The subject, the pattern and the userdata become upvalues 1 to 3; the first two keep alive the
  // strings that the state points into.
  lua_pushcclosure(L, GMatchNext, 3);
  return 1;
}

void AddString(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
  std::size_t l = 0;
  lua_State* L = ms->L;
  const char* news = lua_tolstring(L, 3, &l);
  const char* p;
  // Copies the stretch before each '%', then what the escape stands for. A '%' at the very end is
  // followed by the string's zero byte and raises the error below.
  while ((p = static_cast<const char*>(std::memchr(news, kEsc, l))) != nullptr) {
    luaL_addlstring(b, news, static_cast<std::size_t>(p - news));
    p++;
    if (*p == kEsc) {
      luaL_addchar(b, *p);
    } else if (*p == '0') {
      luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
    } else if (std::isdigit(Byte(*p))) {
      const char* cap = nullptr;
      const std::ptrdiff_t len = GetOneCapture(ms, *p - '1', s, e, &cap);
      if (len == kPosition) {
        // GetOneCapture left the position on the stack; luaL_addvalue takes it from there as text.
        luaL_addvalue(b);
      } else {
        luaL_addlstring(b, cap, static_cast<std::size_t>(len));
      }
    } else {
      luaL_error(L, "invalid use of '%c' in replacement string", kEsc);
    }
    l -= static_cast<std::size_t>(p + 1 - news);
    news = p + 1;
  }
  luaL_addlstring(b, news, l);
}

bool AddValue(MatchState* ms, luaL_Buffer* b, const char* s, const char* e, int type) {
  lua_State* L = ms->L;
  switch (type) {
    case LUA_TFUNCTION: {
      lua_pushvalue(L, 3);
      const int n = PushCaptures(ms, s, e);
      lua_call(L, n, 1);
      break;
    }
    case LUA_TTABLE:
      PushOneCapture(ms, 0, s, e);
      lua_gettable(L, 3);
      break;
    default:
      AddString(ms, b, s, e);
      return true;
  }
  // False or nil from the function or table keeps the matched text, and the returned false tells
  // GSub that nothing changed.
  if (!lua_toboolean(L, -1)) {
    lua_pop(L, 1);
    luaL_addlstring(b, s, static_cast<std::size_t>(e - s));
    return false;
  }
  if (!lua_isstring(L, -1)) {
    luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  }
  luaL_addvalue(b);
  return true;
}

int GSub(lua_State* L) {
  std::size_t srcl = 0, lp = 0;
  const char* src = luaL_checklstring(L, 1, &srcl);
  const char* p = luaL_checklstring(L, 2, &lp);
  const char* lastMatch = nullptr;
  const int type = lua_type(L, 3);
  // The default is no limit in practice: an empty pattern on 3 bytes matches in 4 places, the
  // length plus one.
  const lua_Integer maxN = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
  const bool anchor = *p == '^';
  lua_Integer n = 0;
  bool changed = false;
  luaL_argexpected(L, type == LUA_TNUMBER || type == LUA_TSTRING || type == LUA_TFUNCTION || type == LUA_TTABLE, 3,
                   "string/function/table");
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  if (anchor) {
    p++;
    lp--;
  }
  MatchState ms;
  Prepare(&ms, L, src, srcl, p, lp);
  while (n < maxN) {
    Reprepare(&ms);
    const char* e = Match(&ms, src, p);
    // As in gmatch, an empty match right after the last match does not count. Otherwise one byte
    // is copied and the search moves on, so the loop ends.
    if (e && e != lastMatch) {
      n++;
      changed = AddValue(&ms, &b, src, e, type) || changed;
      src = lastMatch = e;
    } else if (src < ms.srcEnd) {
      luaL_addchar(&b, *src++);
    } else {
      break;
    }
    if (anchor) break;
  }
  // Nothing was replaced, even if n is above 0: the subject itself is returned and the buffer is
  // left unused.
  if (!changed) {
    lua_pushvalue(L, 1);
  } else {
    // The tail that the loop did not reach, because of the limit or the anchor.
    luaL_addlstring(&b, src, static_cast<std::size_t>(ms.srcEnd - src));
    luaL_pushresult(&b);
  }
  lua_pushinteger(L, n);
  return 2;
}

}  // namespace

void InstallPatternFunctions(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"find", Find}, {"match", MatchFunction}, {"gmatch", GMatch}, {"gsub", GSub}, {nullptr, nullptr}};
  // The string library must be open already: its table is changed in place, so calls of the form
  // s:find() use these functions too.
  lua_getglobal(L, LUA_STRLIBNAME);
  luaL_setfuncs(L, kFunctions, 0);
  lua_pop(L, 1);
}

}  // namespace Scripts
