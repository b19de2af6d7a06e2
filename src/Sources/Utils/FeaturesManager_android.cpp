/*
 * Hands gallery, screenshot and daily-reward requests to their bridges, and does nothing when the
 * bridge does not exist. Control comes back one way, through the galleryClosed signal connected in
 * the constructor, which ends in OnGalleryClosed.
 */
#include <ctime>
#include <string>

#include "Core/Log.h"
#include "Game/Game.h"
#include "Game/Menu/GameGUI.h"
#include "Port/Bridge/BridgeServices.h"
#include "Utils/FeaturesManager.h"

using com_brenk_fernchase_managers::DifferentFeaturesManager;

FeaturesManager* FeaturesManager::GetInstance() {
  static FeaturesManager* instance = new FeaturesManagerAndroid();  // lives as long as the program
  return instance;
}

FeaturesManagerAndroid::FeaturesManagerAndroid() {
  if (DifferentFeaturesManager* bridge = DifferentFeaturesManager::Get())
    connections_.push_back(bridge->galleryClosed.connect([this] { OnGalleryClosed(); }));
}

FeaturesManagerAndroid::~FeaturesManagerAndroid() {
  // The slot holds this, so it must be cut before the object is gone.
  for (boost::signals2::connection& connection : connections_) connection.disconnect();
}

void FeaturesManagerAndroid::ShowGallery() {
  if (DifferentFeaturesManager* bridge = DifferentFeaturesManager::Get()) bridge->showGallery();
}

void FeaturesManagerAndroid::HideGallery() {
  if (DifferentFeaturesManager* bridge = DifferentFeaturesManager::Get()) bridge->HideGallery();
}

void FeaturesManagerAndroid::SaveScreenshotToFile(const void* rgbaPixels, int width, int height, int byteCount) {
  LOG_I("begin");
  // The name is the time in whole seconds: 1700000000 gives "1700000000.png". The string lives
  // only until this method returns.
  const std::string name = std::to_string(static_cast<long>(std::time(nullptr))) + ".png";
  if (DifferentFeaturesManager* bridge = DifferentFeaturesManager::Get())
    bridge->SaveScreenshot(width, height, rgbaPixels, static_cast<unsigned>(byteCount), name.c_str());
}

// The bridge decides whether a reward is due, and the game grants it.
void FeaturesManagerAndroid::CheckDailyReward() {
  DailyRewardBridge* bridge = DailyRewardBridge::Get();
  if (bridge == nullptr) return;
  if (bridge->IsDailyRewardAvailable()) Game::GetInstance()->GrantDailyReward();
}

void FeaturesManagerAndroid::OnDailyRewardPopupClosed() {
  if (DifferentFeaturesManager* bridge = DifferentFeaturesManager::Get()) bridge->DailyRewardPopupClosed();
}

// Leaves a flag for the in-hunt interface to pick up, then tells the bridge to hide the gallery,
// even when the bridge's own signal led here.
void FeaturesManagerAndroid::OnGalleryClosed() {
  GameGUI::GetInstance()->m_galleryClosed = true;
  HideGallery();
}
