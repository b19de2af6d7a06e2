// Script pages: the pages the mods define, the stack of open ones, their
// opening and closing with handlers and events, the back key, and the
// pause of a hunt while a page is over it.
#include <cstdio>
#include <functional>

#include "Game/Game.h"
#include "Game/GUIControls.h"
#include "Port/App/HuntPause.h"
#include "Port/Scripts/Runtime/Events.h"
#include "Port/Scripts/Helpers.h"
#include "Port/Scripts/Runtime/Hooks.h"
#include "Port/Scripts/Ui/Layer.h"
#include "Port/Scripts/Ui/Menus.h"
#include "Port/Scripts/Runtime/Runtime.h"
#include "Port/Scripts/Scripts.h"

namespace Scripts {

std::map<std::string, Page> pages;
std::vector<std::string> pageStack;
bool pageHold = false;

namespace {

// The hunt the hold was taken in: a hold never reaches into a later hunt.
std::int32_t holdHunt = 0;

bool IsModIndex(int mod) { return mod >= 0 && mod < static_cast<int>(mods.size()); }

Page* FindPage(const std::string& id) {
  const auto it = pages.find(id);
  return it == pages.end() ? nullptr : &it->second;
}

// A page handler with the page table as its argument, for the page's mod.
void CallPageHandler(const std::string& id, int Page::*handler, const char* label) {
  const Page* page = FindPage(id);
  if (!page || page->*handler == -2 || !state || !IsModIndex(page->mod)) return;
  CallWithArguments(page->*handler, RefArgument(page->tableRef), page->mod, label);
}

void OpenStep(const std::string& id) {
  const Page* page = FindPage(id);
  if (!page) return;
  std::erase(pageStack, id);
  pageStack.push_back(id);
  HoldGame(true);
  std::fprintf(stderr, "gameui: page %s open (%s)\n", id.c_str(),
               IsModIndex(page->mod) ? ModAt(page->mod).id.c_str() : "");
  CallPageHandler(id, &Page::onOpen, "a page's onOpen");
  if (state && HasHandlers("menu_open")) EmitPageEvent("menu_open", id);
}

void CloseStep(const std::string& id) {
  if (std::find(pageStack.begin(), pageStack.end(), id) == pageStack.end()) return;
  std::erase(pageStack, id);
  if (pageStack.empty()) HoldGame(false);
  CallPageHandler(id, &Page::onClose, "a page's onClose");
  if (state && HasHandlers("menu_close")) EmitPageEvent("menu_close", id);
}

}  // namespace

std::string TopPageName() { return pageStack.empty() ? std::string() : pageStack.back(); }

void RunWithFade(void (*step)(const std::string&), const std::string& id) {
  GUIControlManager* controls = GUIControlManager::GetInstance();
  if (controls->transitionTimeLeft > 0) {
    step(id);
    return;
  }
  static const U8 kBlack[3] = {0, 0, 0};
  // The step keeps its own copy of the id: the page may be gone when the
  // fade-out ends, and the step looks it up again.
  controls->StartTransition(97, 0.12f, 0.12f, kBlack, [step, id] { step(id); });
}

void OpenPage(std::string id, bool fade) {
  if (fade) {
    RunWithFade(OpenStep, id);
  } else {
    OpenStep(id);
  }
}

void ClosePage(std::string id, bool fade) {
  if (fade) {
    RunWithFade(CloseStep, id);
  } else {
    CloseStep(id);
  }
}

bool PageOnBack(const Page& page) {
  lua_State* L = state;
  if (page.onBack == -2 || !L || !IsModIndex(page.mod) || !lua_checkstack(L, 4)) return true;
  lua_rawgeti(L, LUA_REGISTRYINDEX, page.onBack);
  if (page.tableRef == -2) {
    lua_pushnil(L);
  } else {
    lua_rawgeti(L, LUA_REGISTRYINDEX, page.tableRef);
  }
  if (!ProtectedCall(L, 1, 1, page.mod, "a page's onBack")) return true;
  const bool close = lua_type(L, -1) != LUA_TBOOLEAN || lua_toboolean(L, -1) != 0;
  lua_pop(L, 1);
  return close;
}

bool PageBack() {
  if (pageStack.empty()) return false;
  const std::string id = pageStack.back();
  const Page* page = FindPage(id);
  if (!page || PageOnBack(*page)) ClosePage(id, true);
  return true;
}

void HoldGame(bool hold) {
  Game* game = Game::GetInstance();
  if (hold) {
    if (pageHold || game->currentStage != kGameStageGame || g_gamePaused) return;
    g_gamePaused = true;
    pageHold = true;
    holdHunt = HuntCount();
    return;
  }
  if (!pageHold) return;
  // The game menu (the hunt's or the trophy room's) keeps its own pause.
  if (game->currentStage == kGameStageGame && holdHunt == HuntCount() && !Port::IsGameMenuOpen()) {
    g_gamePaused = false;
  }
  pageHold = false;
}

void ReleasePage(Page& page, bool unref) {
  for (int Page::*ref : {&Page::onOpen, &Page::onClose, &Page::draw, &Page::onBack, &Page::tableRef}) {
    if (unref && state && page.*ref != -2) luaL_unref(state, LUA_REGISTRYINDEX, page.*ref);
    page.*ref = -2;
  }
  if (page.backControl >= 0 && page.backControl < GUIControlManager::GetInstance()->GetControlCount()) {
    ReleaseControl(page.backControl);
  }
  page.backControl = -1;
}

void EmitPageEvent(EventName event, const std::string& id) {
  lua_State* L = state;
  if (!L || !lua_checkstack(L, 4)) return;
  const int top = lua_gettop(L);
  NewEvent(L, event);
  lua_pushstring(L, id.c_str());
  lua_setfield(L, -2, "page");
  Dispatch(L, event);
  lua_settop(L, top);
}

}  // namespace Scripts

namespace Port {
bool HasPendingOverlayItems() { return !Scripts::pageStack.empty(); }
}  // namespace Port
