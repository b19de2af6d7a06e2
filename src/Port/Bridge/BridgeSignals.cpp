/*
 * Keeps the life-cycle and surface signal holders in one static owning pointer each, which Create
 * fills, Get reads and Destroy empties. Get answers null before Create and after Destroy, so
 * callers outside that span must test it.
 */
#include "Port/Bridge/BridgeSignals.h"

#include <utility>

#include "Core/Log.h"
#include "Port/System/Paths.h"

BridgeSignal<bool(FernChaseAndroid::ApplicationDidFinishLaunchingData&)>
    FernChaseAndroid::ApplicationDidFinishLaunching;

namespace {
std::unique_ptr<AppLifecycleSignals> g_lifecycle;
std::unique_ptr<SurfaceSignals> g_surface;

// Stores the fresh holder first, then lets the older one go.
template <class T>
void Replace(std::unique_ptr<T>& owner, std::unique_ptr<T> fresh) {
  // The owner already points at the new holder while the old one is destroyed, so slot cleanup
  // that calls Get() never meets a half-deleted object.
  std::unique_ptr<T> old = std::exchange(owner, std::move(fresh));
  old.reset();
}
}  // namespace

void AppLifecycleSignals::Create(FernChaseAndroid::ApplicationDidFinishLaunchingData&) {
  Replace(g_lifecycle, std::make_unique<AppLifecycleSignals>());
}

// Moving out nulls the pointer before the holder is deleted, so Get() answers null meanwhile.
void AppLifecycleSignals::Destroy() { std::unique_ptr<AppLifecycleSignals> old = std::move(g_lifecycle); }

AppLifecycleSignals* AppLifecycleSignals::Get() { return g_lifecycle.get(); }

void AppLifecycleSignals::LogLifeCycle(const char* text) {
  __android_log_print(LOG_PRIORITY_DEBUG, "LifeCycle", "%s", text ? text : "");
}

// Goes with the "2.0.1-" in GetVersionName; change both together.
int AppLifecycleSignals::GetVersionCode() { return 201; }

std::string AppLifecycleSignals::GetVersionName() { return std::string("2.0.1-") + Port::GetPlatformName(); }

void SurfaceSignals::Create() { Replace(g_surface, std::make_unique<SurfaceSignals>()); }

void SurfaceSignals::Destroy() { std::unique_ptr<SurfaceSignals> old = std::move(g_surface); }

SurfaceSignals* SurfaceSignals::Get() { return g_surface.get(); }
