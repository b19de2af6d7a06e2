// The screen objects' life cycle in the menu's pass, the menus' item texts
// and the short formatter.
#include "Game/Menu/RenderableObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Game/Menu/Menu.h"
#include "Game/Menu/MenuTexts.h"

namespace {

// Records every call the pass and the render make, in order.
class Recorder : public RenderableObject {
 public:
  explicit Recorder(std::vector<std::string>& log, const char* name) : log_(log), name_(name) {}
  void OnActivate() override { log_.push_back(name_ + ":activate"); }
  void OnDeactivate() override { log_.push_back(name_ + ":deactivate"); }
  void OnUpdate(float dt) override {
    log_.push_back(name_ + ":update");
    lastDt = dt;
    if (onUpdate) onUpdate();
  }
  void Render() override { log_.push_back(name_ + ":render"); }
  float lastDt = 0;
  std::function<void()> onUpdate;

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

TEST(RenderableObjectTest, PassActivatesBeforeTheFirstUpdateAndDeactivatesOnceAfterHiding) {
  std::vector<std::string> log;
  Recorder object(log, "a");
  EXPECT_FALSE(object.shown);
  EXPECT_FALSE(object.active);
  EXPECT_EQ(object.position.x, 0);
  EXPECT_EQ(object.scale.y, 0);
  std::vector<RenderableObject*> list{&object};

  RenderableObjects_Process(list, 0.25f);
  RenderableObjects_Render(list);
  EXPECT_TRUE(log.empty());  // idle: nothing reaches it

  // Shown and hidden between two passes: no hook runs.
  object.SetShown(true);
  object.SetShown(false);
  RenderableObjects_Process(list, 0.25f);
  EXPECT_TRUE(log.empty());

  // A render before the first pass already draws; the pass activates first.
  object.SetShown(true);
  RenderableObjects_Render(list);
  RenderableObjects_Process(list, 0.25f);
  RenderableObjects_Process(list, 0.5f);
  EXPECT_EQ(log, (std::vector<std::string>{"a:render", "a:activate", "a:update", "a:update"}));
  EXPECT_TRUE(object.active);
  EXPECT_FLOAT_EQ(object.lastDt, 0.5f);

  // Hidden: one deactivation, then nothing; showing again is a new period.
  log.clear();
  object.SetShown(false);
  RenderableObjects_Render(list);
  RenderableObjects_Process(list, 0.1f);
  RenderableObjects_Process(list, 0.1f);
  object.SetShown(true);
  RenderableObjects_Process(list, 0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"a:deactivate", "a:activate", "a:update"}));
}

TEST(RenderableObjectTest, ObjectAppendedDuringThePassIsVisitedInTheSameFrame) {
  std::vector<std::string> log;
  Menu* menu = Menu::GetInstance();
  menu->renderableObjects.clear();
  Recorder first(log, "first"), late(log, "late");
  first.SetShown(true);
  late.SetShown(true);
  first.onUpdate = [&] {
    if (menu->renderableObjects.size() == 1) menu->AddRenderableObject(&late);
  };
  EXPECT_EQ(menu->AddRenderableObject(&first), &first);
  EXPECT_EQ(menu->AddRenderableObject(nullptr), nullptr);  // left out
  EXPECT_EQ(menu->renderableObjects.size(), 1u);
  RenderableObjects_Process(menu->renderableObjects, 0.1f);
  EXPECT_EQ(log, (std::vector<std::string>{"first:activate", "first:update", "late:activate", "late:update"}));
  menu->renderableObjects.clear();
}

TEST(MenuTextsTest, FormatterWritesNumbersAndNamesAndDropsOtherPercents) {
  struct Case {
    const char* format;
    const char* text;
    int number;
    const char* expected;
  } cases[] = {
      {"%s costs %d", "AREA", 250, "AREA costs 250"},
      {"100%%", "", 0, "100%"},
      {"50%x", "", 0, "50x"},
      {"%d", "", -3, "-3"},
      {"ends in %", "", 0, "ends in "},
      {"[%s]", "", 0, "[]"},
      {"%d$", "", -2147483647 - 1, "-2147483648$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    char out[64];
    std::memset(out, 'x', sizeof out);
    if (std::strstr(c.format, "%s") != nullptr)
      FormatText(out, c.format, c.text, c.number);
    else
      FormatText(out, c.format, c.number);
    EXPECT_STREQ(out, c.expected);
  }
}

TEST(MenuTextsTest, FormatterCutsTheResultToItsBuffer) {
  // The guard bytes after the buffer must survive a result that is longer.
  struct {
    char text[8];
    char guard[8];
  } buffer;
  std::memset(&buffer, '#', sizeof buffer);
  FormatText(buffer.text, "%s and %d", "Parasaurolophus", 123456);
  EXPECT_STREQ(buffer.text, "Parasau");
  for (char c : buffer.guard) EXPECT_EQ(c, '#');

  char one[1] = {'x'};
  FormatText(one, "%d", 5);
  EXPECT_EQ(one[0], 0);
  char exact[4];
  FormatText(exact, "%d", 123);
  EXPECT_STREQ(exact, "123");
}

TEST(MenuTextsTest, RecordHeadingIsTheNameInCapitalsAndAMoveEmptiesTheSource) {
  MenuTextRecord record(std::string("Deer"), std::string("A shy grazer."));
  EXPECT_EQ(record.name, "Deer");
  EXPECT_EQ(record.heading, "DEER");
  EXPECT_EQ(record.description, "A shy grazer.");
  // Latin-1 letters beyond a to z stay as they are in the C locale.
  MenuTextRecord accented(std::string("R\xe9gion d'\xe9t\xe9"), std::string());
  EXPECT_EQ(accented.heading, "R\xe9GION D'\xe9T\xe9");

  MenuTextRecord moved(std::move(record));
  EXPECT_EQ(moved.heading, "DEER");
  EXPECT_TRUE(record.name.empty());
  EXPECT_TRUE(record.heading.empty());
  EXPECT_TRUE(record.description.empty());
}

}  // namespace
