#pragma once
// The drawing surface's side of the platform bridge: the main loop and the
// input mapping raise these signals, the application object listens.
// One holder per build under a static owning pointer.

#include <boost/signals2/dummy_mutex.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/signals2/signal_type.hpp>

template <typename Signature>
using BridgeSignal = typename boost::signals2::signal_type<
    Signature, boost::signals2::keywords::mutex_type<boost::signals2::dummy_mutex>>::type;

class SurfaceSignals {
 public:
  BridgeSignal<void(int, int)> created;
  BridgeSignal<void()> lost;
  BridgeSignal<void()> drawFrame;
  BridgeSignal<void(int, int)> sizeChanged;
  BridgeSignal<void(int, int)> touch;  // one touch point, right before its phase
  BridgeSignal<void()> touchesBegan;
  BridgeSignal<void()> touchesMoved;
  BridgeSignal<void()> touchesEnded;
  BridgeSignal<void()> touchesCancelled;

  // Makes a new holder current and deletes the previous one.
  static void Create();
  // Deletes the current holder; none is current afterwards.
  static void Destroy();
  // The current holder, null when none exists.
  static SurfaceSignals* GetInstance();
};
