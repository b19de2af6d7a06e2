// Stand-in for the platform-bridge signal holders until the application
// core builds them: the surface holder only, as the input mapping raises it.
#include <memory>

#include "Port/BridgeSignals.h"

namespace {
std::unique_ptr<SurfaceSignals> g_surface;
}

void SurfaceSignals::Create() {
  std::unique_ptr<SurfaceSignals> fresh(new SurfaceSignals);
  g_surface.swap(fresh);
}

void SurfaceSignals::Destroy() { g_surface.reset(); }

SurfaceSignals* SurfaceSignals::Get() { return g_surface.get(); }
