/*
 * Ties the platform's signals to the game core for the life of one Application. The constructor
 * listens for the launch signal; its slot creates the bridge objects, connects their signals and
 * starts the base stage. From then on surface signals bring up the core stage, draw frames and
 * hand over touches, while lifecycle signals pause and resume. Shutdown takes it all down again,
 * the core first so that the final save still has its bridges.
 */
#include "Core/Application.h"

#include <epoxy/gl.h>

#include <utility>

#include "Core/AppCore.h"
#include "Core/FilesManager.h"
#include "Core/LocalizationManager.h"
#include "Core/TextureManager.h"
#include "Game/Game.h"
#include "Game/Menu/Menu.h"
#include "Game/Render.h"
#include "Port/Bridge/BridgeServices.h"
#include "Utils/HelpManager.h"

// 2 until the first pause, 1 from a pause on, and 0 once the game is in the foreground again or
// its surface has been rebuilt. OnSurfaceCreated uses it to tell the first surface from a
// replacement.
int SurfaceState = 2;
bool DeviceIsTablet = true;
bool SecondLaunchFlag = false;
bool TutorialVisible = false;
int TutorialGroup = 0;

namespace {

// A plain pointer on purpose: an exit() from inside a frame (Xlib's handler
// when the display goes away) must not run the shutdown, and with it the
// final save, while the statics it uses are being destroyed. Only Destroy
// and Create end an application.
Application*& Owner() {
  static Application* owner = nullptr;
  return owner;
}

using namespace com_brenk_fernchase_managers;

}  // namespace

void Application::Create() {
  Application* fresh = new Application();
  delete std::exchange(Owner(), fresh);
}

// The pointer is cleared before the deletion, so GetInstance gives null while the final save runs.
// A second call deletes null, which does nothing.
void Application::Destroy() { delete std::exchange(Owner(), nullptr); }

Application* Application::GetInstance() { return Owner(); }

Application::Application() {
  connections_.reserve(32);
  pendingTouches_.reserve(16);
  SurfaceState = 2;
  // Connected in the constructor, so Create must come before the launch signal is raised.
  connections_.push_back(FernChaseAndroid::ApplicationDidFinishLaunching.connect(
      [this](FernChaseAndroid::ApplicationDidFinishLaunchingData& data) {
        return FernChaseAndroid_OnApplicationDidFinishLaunching(data);
      }));
}

Application::~Application() { Shutdown(); }

// The order is fixed. File access comes first, and its failure returns false before any bridge is
// created. The bridge objects must exist before Connect, which fetches their pointers, and before
// the base stage begins to use managers.
bool Application::FernChaseAndroid_OnApplicationDidFinishLaunching(
    FernChaseAndroid::ApplicationDidFinishLaunchingData& data) {
  DeviceIsTablet = data.tabletLayout;
  SecondLaunchFlag = data.secondFlag;
  if (!FilesManager::GetInstance().Init(data.dataLocation.c_str())) return false;

  dataPath_ = data.userDataFolder;
  AppCore::GetInstance()->SetDataPath(dataPath_);

  AppLifecycleSignals::Create(data);
  CrashLogBridge::Create();
  GameServicesManager::Create();
  SpareBridge::Create();
  GamesCloudManager::Create();
  DifferentFeaturesManager::Create();
  HelpBridge::Create();
  WebViewBridge::Create();
  LoadingViewBridge::Create();
  LanguageBridge::Create();
  NetworkStateManager::Create();
  DailyRewardBridge::Create();
  ApplovinManager::Create();
  SurfaceSignals::Create();

  Connect();
  AppCore::GetInstance()->InitializeBaseGame();
  // InitializeBaseGame does its work only once, so a repeated launch asks for the interface to be
  // reloaded instead.
  if (initialized_) Game::GetInstance()->guiReloadRequested = true;
  initialized_ = true;
  return true;
}

// The slots capture this and the core as bare pointers. The core is never deleted, but this object
// is, so the connections are kept for Shutdown to cut.
void Application::Connect() {
  AppLifecycleSignals* life = AppLifecycleSignals::Get();
  SurfaceSignals* surface = SurfaceSignals::Get();
  AppCore* core = AppCore::GetInstance();
  auto keep = [this](const boost::signals2::connection& c) { connections_.push_back(c); };

  keep(life->pause.connect([core] {
    SurfaceState = 1;
    core->Pause();
  }));
  keep(life->foreground.connect([core] {
    // Only a paused state changes. A first start keeps 2, so its first surface is not taken for a
    // replacement.
    if (SurfaceState == 1) SurfaceState = 0;
    core->EnterForeground();
  }));
  keep(life->resume.connect([core] { core->Resume(); }));
  keep(life->background.connect([core] { core->EnterBackground(); }));
  keep(life->start.connect([] {}));
  keep(life->stop.connect([] {}));
  keep(life->destroy.connect([this] { Shutdown(); }));
  keep(life->back.connect([] { return Menu::GetInstance()->OnBackPressed(); }));
  keep(life->isInitialized.connect([core] { return core->IsGameInitialized(); }));
  keep(life->offline.connect(
      [] { Menu::GetInstance()->PushNotification(LocalizationManager::GetInstance().get("STR_OFFLINE")); }));
  keep(life->safeAreaInsets.connect([this](int a, int b, int c, int d) {
    insets_[0] = static_cast<float>(a) / VirtualScreenScale.y;
    insets_[1] = static_cast<float>(b) / VirtualScreenScale.y;
    insets_[2] = static_cast<float>(c) / VirtualScreenScale.x;
    insets_[3] = static_cast<float>(d) / VirtualScreenScale.x;
  }));

  keep(surface->created.connect([this](int w, int h) { OnSurfaceCreated(w, h); }));
  keep(surface->lost.connect([] { RenderPipeline::GetInstance()->Release(true); }));
  // Frames that come before the launch has succeeded, or after Shutdown, are ignored.
  keep(surface->drawFrame.connect([this] {
    if (initialized_) Frame();
  }));
  keep(surface->sizeChanged.connect([this, core](int w, int h) {
    surfaceWidth_ = w;
    surfaceHeight_ = h;
    core->UpdateScreenSize(static_cast<float>(w), static_cast<float>(h));
  }));
  // Points are gathered one by one until a began, moved or ended signal says what they mean. The y
  // axis is flipped to count from the bottom: on a surface 1080 high, y 100 becomes 980.
  keep(surface->touch.connect([this](int x, int y) {
    pendingTouches_.emplace_back(static_cast<float>(x), static_cast<float>(surfaceHeight_ - y));
  }));
  keep(surface->touchesBegan.connect([this, core] {
    core->TouchesBegan(pendingTouches_);
    pendingTouches_.clear();
  }));
  keep(surface->touchesMoved.connect([this, core] {
    core->TouchesMoved(pendingTouches_);
    pendingTouches_.clear();
  }));
  keep(surface->touchesEnded.connect([this, core] {
    core->TouchesEnded(pendingTouches_);
    pendingTouches_.clear();
  }));
  // The gathered points are dropped although the core does not receive them; otherwise they would
  // turn up in the next touch event.
  keep(surface->touchesCancelled.connect([this, core] {
    core->TouchesCancelled();
    pendingTouches_.clear();
  }));
}

void Application::OnSurfaceCreated(int width, int height) {
  // After a pause the new surface may come with a new GL context, in which the old textures and
  // targets are no longer valid. The old targets are released, the textures loaded again and the
  // targets rebuilt, in that order. A first surface has nothing to replace and skips this.
  if (SurfaceState == 1 || SurfaceState == 0) {
    SurfaceState = 0;
    RenderPipeline::GetInstance()->Release(true);
    TextureManager::GetInstance()->ReloadAllTextures();
    RenderPipeline::GetInstance()->CreateRenderTargets();
  }
  AppCore::GetInstance()->InitializeCore(static_cast<float>(width), static_cast<float>(height));
  // A fresh context starts with blending off, so this state is set for every new surface and not
  // just the first.
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  surfaceWidth_ = width;
  surfaceHeight_ = height;
}

// Updates before rendering, then passes the tutorial's state to the help view. The last values
// sent are remembered, so the help view is called on a change and not in every frame.
void Application::Frame() {
  AppCore* core = AppCore::GetInstance();
  core->Update();
  core->Render();

  if (TutorialVisible != lastTutorialVisible_) {
    if (TutorialVisible) HelpManager::GetInstance()->showTutorial();
    else HelpManager::GetInstance()->HideTutorial();
    lastTutorialVisible_ = TutorialVisible;
  }
  if (!TutorialVisible) {
    // Forgetting the group makes the next showing send it again, even when it is the same one.
    lastTutorialGroup_ = -1;
    return;
  }
  if (TutorialGroup == lastTutorialGroup_) return;
  static const char* const kGroups[] = {"controls", "hunting", "scoring", "dinopedia"};
  // Group 1 sends "hunting". A group outside 0 to 3 sends nothing, but is still remembered below,
  // so it is not tested again each frame.
  if (TutorialGroup >= 0 && TutorialGroup < 4) HelpManager::GetInstance()->SetTutorialGroup(kGroups[TutorialGroup]);
  lastTutorialGroup_ = TutorialGroup;
}

// Can run twice, from the destroy signal and again from the destructor. The flag is cleared first,
// so the save and the bridge teardown happen once, and a launch that never succeeded skips them
// and only drops its connections.
void Application::Shutdown() {
  if (initialized_) {
    initialized_ = false;
    AppCore::GetInstance()->Destroy();
    GameServicesManager::Destroy();
    SpareBridge::Destroy();
    GamesCloudManager::Destroy();
    DifferentFeaturesManager::Destroy();
    HelpBridge::Destroy();
    WebViewBridge::Destroy();
    LoadingViewBridge::Destroy();
    LanguageBridge::Destroy();
    DailyRewardBridge::Destroy();
    ApplovinManager::Destroy();
    AppLifecycleSignals::Destroy();
    CrashLogBridge::Destroy();
    FernChaseAndroid::ApplicationDidFinishLaunching.disconnect_all_slots();
  }
  for (boost::signals2::connection& c : connections_) {
    if (c.connected()) c.disconnect();
  }
  connections_.clear();
}

// A caller may pass null for a side it does not need. The values were converted with the screen
// scale in force when the insets were last reported; a later size change alone does not adjust
// them.
void Application::GetSafeAreaInsets(float* left, float* top, float* right, float* bottom) const {
  if (left) *left = insets_[0];
  if (top) *top = insets_[1];
  if (right) *right = insets_[2];
  if (bottom) *bottom = insets_[3];
}
