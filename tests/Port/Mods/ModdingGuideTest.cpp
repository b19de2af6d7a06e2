// The modding guide's pages as a reader follows them: every link between
// them leads to a page (and to an anchor of it) that is there, and every
// page is reached from the front page.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Support/ModdingGuide.h"

namespace {

// Loads the pages into a map by name, gathers the ids of each, then checks the links and keeps
// those with an existing page as edges of a graph. A breadth-first walk of that graph from
// index.html finds the pages no link reaches. Problems collect in one list, so a single run
// reports them all.
TEST(ModdingGuide, EveryLinkLeadsToAPageAndAnchorThatIsThereAndEveryPageIsReachedFromTheFrontPage) {
  std::map<std::string, std::string> pages;
  for (vktest::GuidePage& page : vktest::GuidePages()) pages[page.name] = std::move(page.html);
  // With no pages loaded the loops below would find no problem and the test would pass.
  ASSERT_TRUE(pages.count("index.html")) << vktest::GuideFolder();

  std::vector<std::string> problems;
  // Filled for all pages before any link is checked, as a link may lead to a page later in the
  // map.
  std::map<std::string, std::set<std::string>> ids;
  for (const auto& [name, html] : pages) {
    for (const std::string& id : vktest::Ids(html)) ids[name].insert(id);
  }
  std::map<std::string, std::set<std::string>> linksTo;
  for (const auto& [name, html] : pages) {
    for (const std::string& link : vktest::Links(html)) {
      if (link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0 || link.rfind("mailto:", 0) == 0) {
        continue;
      }
      const std::size_t hash = link.find('#');
      const std::string target = hash == std::string::npos ? link : link.substr(0, hash);
      const std::string anchor = hash == std::string::npos ? "" : link.substr(hash + 1);
      // "a.html#b" gives page a.html and anchor b; "#b" has an empty target and means the page it
      // stands on.
      const std::string page = target.empty() ? name : target;
      if (!pages.count(page)) {
        problems.push_back(name + " links to " + link + ": there is no page " + page);
        continue;
      }
      if (!anchor.empty() && !ids[page].count(anchor)) {
        problems.push_back(name + " links to " + link + ": " + page + " has no id \"" + anchor + "\"");
      }
      // A link whose anchor is missing still counts as reaching its page.
      linksTo[name].insert(page);
    }
  }
  std::set<std::string> reached = {"index.html"};
  std::deque<std::string> next = {"index.html"};
  while (!next.empty()) {
    const std::string page = next.front();
    next.pop_front();
    for (const std::string& target : linksTo[page]) {
      // Only a page's first insertion queues it, so pages linking to each other in a circle don't
      // keep the walk going.
      if (reached.insert(target).second) next.push_back(target);
    }
  }
  for (const auto& [name, html] : pages) {
    if (!reached.count(name)) problems.push_back(name + " is reached by no link from index.html");
  }
  std::string text;
  for (const std::string& problem : problems) text += "\n  " + problem;
  EXPECT_TRUE(problems.empty()) << text;
}

}  // namespace
