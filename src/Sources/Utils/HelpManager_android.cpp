/*
 * Forwards the help screen's calls to the help bridge, if there is one, and builds the name of the
 * tutorial group from page and language.
 */
#include <string>

#include "Core/LocalizationManager.h"
#include "Core/Log.h"
#include "Port/Bridge/BridgeServices.h"
#include "Utils/HelpManager.h"

HelpManager* HelpManager::GetInstance() {
  static HelpManager* instance = new HelpManager();  // lives as long as the program
  return instance;
}

void HelpManager::showTutorial() {
  LOG_I("begin");
  if (HelpBridge* bridge = HelpBridge::Get()) bridge->ShowTutorial();
}

void HelpManager::HideTutorial() {
  if (HelpBridge* bridge = HelpBridge::Get()) bridge->HideTutorial();
}

void HelpManager::SetTutorialGroup(const char* page) {
  // "hunting" with the language "en" gives "hunting_en"; a null page gives "_en".
  const std::string group = std::string(page ? page : "") + "_" + LocalizationManager::GetInstance().language;
  if (HelpBridge* bridge = HelpBridge::Get()) bridge->SetTutorialGroup(group.c_str());
}
