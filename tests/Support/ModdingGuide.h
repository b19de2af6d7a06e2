#pragma once
// The modding guide's pages (docs/*.html of the source tree) as the tests
// that hold them to the program read them: their code texts, the tables
// that mark what they list, and their links. The pages are plain HTML
// written by hand; the readers take what those pages use and no more.

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vktest {

// The folder of the guide's pages.
std::string GuideFolder();

struct GuidePage {
  std::string name;  // "index.html"
  std::string html;
};
// Every page of the guide, by name.
std::vector<GuidePage> GuidePages();

// The text of an element with the entities &lt; &gt; &amp; &quot; &#39;
// &nbsp; and &#N; decoded and the tags inside it dropped.
std::string ElementText(const std::string& html);

struct CodeText {
  std::string text;
  std::string cls;  // its class attribute, "" without one
  bool pre = false;  // a <pre> block rather than a <code> element
};
// Every <code> element and <pre> block of the page, in order (a <code>
// inside a <pre> is part of the block).
std::vector<CodeText> CodeTexts(const std::string& html);

// A table carrying the attribute (data-handle="Creature", data-keys="map",
// data-events): the attribute's value and the code texts of each row's
// first cell (the rows of headings have none).
struct MarkedTable {
  std::string value;
  std::vector<std::vector<std::string>> firstCells;
};
std::vector<MarkedTable> MarkedTables(const std::string& html, const std::string& attribute);

// The targets of every <a href="..."> and the ids of every element.
std::vector<std::string> Links(const std::string& html);
std::vector<std::string> Ids(const std::string& html);

// The dotted names a text uses, as the first two parts of each chain of
// names joined by "." ("world.weather:fog()" gives {"world", "weather"},
// "c:kill()" nothing), quoted strings and Lua comments left out.
std::vector<std::pair<std::string, std::string>> DottedNames(const std::string& text);
// The names a Lua text declares for itself: after "local" (a function's
// name too), a function's parameters, a for loop's variables, and a name
// assigned at the start of a line ("state = {}", "C = class(Base)").
std::set<std::string> LocalNames(const std::string& text);
// The method names of "x:name" chains in the text.
std::vector<std::string> MethodNames(const std::string& text);
// A code text that is a file's name ("mod.json", "content/rules.json").
bool IsFileName(const std::string& text);

}  // namespace vktest
