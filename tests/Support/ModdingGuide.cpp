/*
 * Reads the guide's HTML and its Lua texts with small forward scans over strings instead of real
 * parsers. On the HTML side, CodeTexts cuts out element bodies and passes them through
 * ElementText, and MarkedTables applies CodeTexts to the first cell of each row. On the Lua side,
 * DottedNames, LocalNames and MethodNames search a copy in which WithoutStrings has blanked
 * strings and comments. The HTML readers stop at a tag that is never closed and return what they
 * have gathered so far.
 */
#include "Support/ModdingGuide.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace vktest {

namespace {

// The casts matter: std::isalpha and std::isalnum are undefined for negative values, which bytes
// above 127 become where char is signed.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The tag's name begins at `at` (after "<"): whether it is exactly `name`.
bool TagIs(const std::string& html, std::size_t at, const char* name) {
  const std::size_t n = std::char_traits<char>::length(name);
  if (html.compare(at, n, name) != 0) return false;
  // The character after the name decides, so "pre" matches "<pre>" and "<pre class" but not
  // "<prefix>". The end of the text counts as ">".
  const char next = at + n < html.size() ? html[at + n] : '>';
  return next == '>' || next == ' ' || next == '\n' || next == '/';
}

// The value of an attribute in a tag's text ("<table data-keys=\"map\">"),
// or none.
bool Attribute(const std::string& tag, const std::string& name, std::string& value) {
  for (std::size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    // Only a name after white space counts. Looking for "id" in <a data-id="x" id="y"> passes over
    // the first match, which follows a "-", and gives "y".
    if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1])) || end >= tag.size()) continue;
    if (tag.compare(end, 2, "=\"") == 0) {
      const std::size_t close = tag.find('"', end + 2);
      if (close == std::string::npos) return false;
      value = tag.substr(end + 2, close - end - 2);
      return true;
    }
    // An attribute without a value, as in <table data-events>, is found too and gives an empty
    // value.
    if (std::isspace(static_cast<unsigned char>(tag[end])) || tag[end] == '>' || tag[end] == '/') {
      value.clear();
      return true;
    }
  }
  return false;
}

// Lua's strings and comments, and the HTML's quoted texts, blanked out.
std::string WithoutStrings(const std::string& text) {
  // Characters are overwritten with spaces, not removed, so the words on either side of a string
  // do not run together.
  std::string out = text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // The blanking stops at the line's end and keeps the newline, which LocalNames needs to see
    // where a line starts.
    if (out[i] == '-' && i + 1 < out.size() && out[i + 1] == '-') {
      while (i < out.size() && out[i] != '\n') out[i++] = ' ';
      continue;
    }
    if (out[i] != '"' && out[i] != '\'') continue;
    const char quote = out[i];
    // An apostrophe inside a word ("the mod's") opens no string.
    if (quote == '\'' && i > 0 && IsNameChar(out[i - 1])) continue;
    // A backslash skips the character after it, so an escaped quote does not close the string.
    // That step can carry j past the end, hence the >= below. A quote without a partner on its
    // line stays as it is.
    std::size_t j = i + 1;
    while (j < out.size() && out[j] != quote && out[j] != '\n') j += out[j] == '\\' ? 2 : 1;
    if (j >= out.size() || out[j] != quote) continue;
    for (std::size_t k = i; k <= j; ++k) out[k] = ' ';
    i = j;
  }
  return out;
}

std::string ReadWhole(const std::filesystem::path& path) {
  // Binary mode keeps the line ends as they are in the file. A file that does not open gives an
  // empty text.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string GuideFolder() { return VKTEST_GUIDE_DIR; }

std::vector<GuidePage> GuidePages() {
  std::vector<GuidePage> pages;
  std::error_code ec;
  // With the error code given, a folder that cannot be opened yields no pages instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(GuideFolder(), ec)) {
    if (entry.path().extension() != ".html") continue;
    pages.push_back({entry.path().filename().string(), ReadWhole(entry.path())});
  }
  // Directory iteration has no set order; sorting by name makes the result the same on every
  // machine.
  std::sort(pages.begin(), pages.end(), [](const GuidePage& a, const GuidePage& b) { return a.name < b.name; });
  return pages;
}

std::string ElementText(const std::string& html) {
  std::string text;
  for (std::size_t i = 0; i < html.size(); ++i) {
    if (html[i] == '<') {
      const std::size_t end = html.find('>', i);
      if (end == std::string::npos) break;
      i = end;
      continue;
    }
    if (html[i] != '&') {
      text += html[i];
      continue;
    }
    // The nearest ";" may belong to later text. In "a & b; c" the candidate " b" is no entity, so
    // the "&" is kept and the scan goes on right behind it.
    const std::size_t end = html.find(';', i);
    const std::string entity = end == std::string::npos ? "" : html.substr(i + 1, end - i - 1);
    static const std::pair<const char*, const char*> kNamed[] = {
        {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"#39", "'"}, {"nbsp", " "}, {"apos", "'"}};
    bool known = false;
    for (const auto& [name, value] : kNamed) {
      if (entity == name) {
        text += value;
        known = true;
      }
    }
    if (!known && entity.size() > 1 && entity[0] == '#') {
      const long code = std::strtol(entity.c_str() + 1, nullptr, entity[1] == 'x' ? 16 : 10);
      // Only what the checks read: the rest stays a space.
      text += code > 0 && code < 128 ? static_cast<char>(code) : ' ';
      known = true;
    }
    if (known) {
      i = end;
    } else {
      text += '&';
    }
  }
  return text;
}

std::vector<CodeText> CodeTexts(const std::string& html) {
  std::vector<CodeText> codes;
  std::size_t at = 0;
  while ((at = html.find('<', at)) != std::string::npos) {
    const bool pre = TagIs(html, at + 1, "pre");
    if (!pre && !TagIs(html, at + 1, "code")) {
      ++at;
      continue;
    }
    const std::size_t open = html.find('>', at);
    if (open == std::string::npos) break;
    const std::string tag = html.substr(at, open - at + 1);
    // The first closing tag ends the element, so one nested in another of its own kind would be
    // cut short.
    const std::size_t close = html.find(pre ? "</pre>" : "</code>", open);
    if (close == std::string::npos) break;
    CodeText code;
    code.text = ElementText(html.substr(open + 1, close - open - 1));
    Attribute(tag, "class", code.cls);
    code.pre = pre;
    codes.push_back(std::move(code));
    // Going on from the closing tag skips whatever the element held, which is why a <code> inside
    // a <pre> gives no entry of its own.
    at = close;
  }
  return codes;
}

std::vector<MarkedTable> MarkedTables(const std::string& html, const std::string& attribute) {
  std::vector<MarkedTable> tables;
  std::size_t at = 0;
  while ((at = html.find("<table", at)) != std::string::npos) {
    const std::size_t open = html.find('>', at);
    const std::size_t close = html.find("</table>", at);
    if (open == std::string::npos || close == std::string::npos) break;
    MarkedTable table;
    if (Attribute(html.substr(at, open - at + 1), attribute, table.value)) {
      const std::string body = html.substr(open + 1, close - open - 1);
      std::size_t row = 0;
      while ((row = body.find("<tr", row)) != std::string::npos) {
        // A row reaches to the next "<tr" or, after the last one, to the end of the body: npos is
        // larger than the size, so std::min picks the size.
        const std::size_t next = std::min(body.find("<tr", row + 3), body.size());
        const std::string cells = body.substr(row, next - row);
        const std::size_t cell = cells.find("<td");
        if (cell != std::string::npos) {
          const std::size_t end = std::min(cells.find("</td>", cell), cells.size());
          std::vector<std::string> texts;
          for (CodeText& code : CodeTexts(cells.substr(cell, end - cell))) texts.push_back(std::move(code.text));
          // A first cell without code still adds an empty list, while a row with no <td> adds
          // nothing.
          table.firstCells.push_back(std::move(texts));
        }
        row = next;
      }
      tables.push_back(std::move(table));
    }
    // Tables without the attribute are passed over here as well, so the search always moves on.
    at = close;
  }
  return tables;
}

namespace {

// The values of the attribute in every tag of the kind ("" for any tag).
std::vector<std::string> AttributeValues(const std::string& html, const char* tag, const std::string& name) {
  std::vector<std::string> values;
  for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    if (*tag && !TagIs(html, at + 1, tag)) continue;
    const std::size_t end = html.find('>', at);
    if (end == std::string::npos) break;
    std::string value;
    // An attribute present without a value adds an empty string.
    if (Attribute(html.substr(at, end - at + 1), name, value)) values.push_back(value);
  }
  return values;
}

}  // namespace

std::vector<std::string> Links(const std::string& html) { return AttributeValues(html, "a", "href"); }

std::vector<std::string> Ids(const std::string& html) { return AttributeValues(html, "", "id"); }

std::vector<std::pair<std::string, std::string>> DottedNames(const std::string& text) {
  const std::string plain = WithoutStrings(text);
  std::vector<std::pair<std::string, std::string>> names;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (!IsNameStart(plain[i])) continue;
    // A name after "." or ":" continues a chain and starts none, so "a.b.c" gives only {"a", "b"}.
    if (i > 0 && (IsNameChar(plain[i - 1]) || plain[i - 1] == '.' || plain[i - 1] == ':')) continue;
    std::size_t j = i;
    while (j < plain.size() && IsNameChar(plain[j])) ++j;
    // The dot must be followed by a name, which rules out Lua's joining operator, as in "a..b".
    if (j + 1 < plain.size() && plain[j] == '.' && IsNameStart(plain[j + 1])) {
      std::size_t k = j + 1;
      while (k < plain.size() && IsNameChar(plain[k])) ++k;
      names.emplace_back(plain.substr(i, j - i), plain.substr(j + 1, k - j - 1));
    }
    // The loop's ++i then lands on the character that ended the name.
    i = j - 1;
  }
  return names;
}

// The main loop advances one character at a time, even after a match, so a single line can feed
// several branches: "local function f(a, b)" adds f at "local", then a and b at "function".
std::set<std::string> LocalNames(const std::string& text) {
  const std::string plain = WithoutStrings(text);
  std::set<std::string> names;
  // The names of a list ("a, b") from the position on, up to anything else.
  const auto list = [&](std::size_t at) {
    while (at < plain.size()) {
      while (at < plain.size() && (plain[at] == ' ' || plain[at] == ',' || plain[at] == '\n')) ++at;
      if (at >= plain.size() || !IsNameStart(plain[at])) return;
      std::size_t end = at;
      while (end < plain.size() && IsNameChar(plain[end])) ++end;
      const std::string name = plain.substr(at, end - at);
      // These two words end a list, so neither is taken for a name, as in "for k, v in pairs(t)",
      // which gives k and v.
      if (name == "function" || name == "in") return;
      names.insert(name);
      at = end;
      while (at < plain.size() && plain[at] == ' ') ++at;
      if (at >= plain.size() || plain[at] != ',') return;
    }
  };
  const auto word = [&](std::size_t at, const std::string& w) {
    // Both neighbours are checked, so that "for" is not found in "before" nor "local" in "locals".
    return plain.compare(at, w.size(), w) == 0 && (at == 0 || !IsNameChar(plain[at - 1])) &&
           (at + w.size() >= plain.size() || !IsNameChar(plain[at + w.size()]));
  };
  for (std::size_t i = 0; i < plain.size(); ++i) {
    if (word(i, "local")) {
      std::size_t at = i + 5;
      while (at < plain.size() && plain[at] == ' ') ++at;
      if (word(at, "function")) at += 8;
      list(at);
    } else if (word(i, "for")) {
      list(i + 3);
    } else if (word(i, "function")) {
      // The parameters follow the next "(", whether or not the function has a name. Empty
      // parentheses add nothing, as ")" starts no name.
      const std::size_t open = plain.find('(', i);
      if (open != std::string::npos) list(open + 1);
    } else if ((i == 0 || plain[i - 1] == '\n') && IsNameStart(plain[i])) {
      std::size_t end = i;
      while (end < plain.size() && IsNameChar(plain[end])) ++end;
      std::size_t at = end;
      while (at < plain.size() && plain[at] == ' ') ++at;
      // A second "=" would make it a comparison. "a.b = 1" adds nothing either, since a "."
      // follows the first name.
      if (at + 1 < plain.size() && plain[at] == '=' && plain[at + 1] != '=') names.insert(plain.substr(i, end - i));
    }
  }
  return names;
}

std::vector<std::string> MethodNames(const std::string& text) {
  const std::string plain = WithoutStrings(text);
  std::vector<std::string> names;
  for (std::size_t i = 1; i + 1 < plain.size(); ++i) {
    if (plain[i] != ':' || !IsNameStart(plain[i + 1])) continue;
    const char before = plain[i - 1];
    // What stands before the colon must be able to end an expression, as in "c:kill", "get():kill"
    // or "list[1]:kill". This leaves out labels such as "::done::". A name used twice is listed
    // twice.
    if (!IsNameChar(before) && before != ')' && before != ']') continue;
    std::size_t k = i + 1;
    while (k < plain.size() && IsNameChar(plain[k])) ++k;
    names.push_back(plain.substr(i + 1, k - i - 1));
  }
  return names;
}

bool IsFileName(const std::string& text) {
  static const std::set<std::string> kExtensions = {"json", "lua", "txt", "html", "zip", "gltf", "glb", "png",
                                                    "tga",  "wav", "cat", "3dn",  "ani", "bmp",  "md",  "man",
                                                    "rst",  "mkv", "f32", "JSON", "TGA", "PNG", "exe"};
  const std::size_t dot = text.rfind('.');
  // Only the part after the last dot counts, and its case matters: "world.spawn" fails here,
  // "content/rules.json" passes.
  if (dot == std::string::npos || !kExtensions.count(text.substr(dot + 1))) return false;
  for (const char c : text) {
    // Beyond name characters only these may occur, so "*.wav" is accepted but "f(a.txt" is not,
    // because of the parenthesis.
    if (!IsNameChar(c) && std::string("./\\*- ").find(c) == std::string::npos) return false;
  }
  return true;
}

}  // namespace vktest
