#pragma once
// The platform side of the game's drawing surface. On the phone the
// activity raised these; here the main loop and the input mapping raise
// them and the Application listens. Signals are raised and connected on
// the main thread only and take no lock.

#include <boost/signals2/dummy_mutex.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/signals2/signal_type.hpp>

// A bridge signal: last-value combiner (an empty optional when nothing is
// connected), int groups, boost::function slots, no lock.
template <class Signature>
using BridgeSignal = typename boost::signals2::signal_type<
    Signature, boost::signals2::keywords::mutex_type<boost::signals2::dummy_mutex>>::type;

// The surface holder; lives from the launch until the program ends.
class SurfaceSignals {
 public:
  static void Create();
  static void Destroy();
  static SurfaceSignals* Get();

  BridgeSignal<void(int, int)> created;
  BridgeSignal<void()> lost;
  BridgeSignal<void()> drawFrame;
  BridgeSignal<void(int, int)> sizeChanged;
  BridgeSignal<void(int, int)> touch;
  BridgeSignal<void()> touchesBegan;
  BridgeSignal<void()> touchesMoved;
  BridgeSignal<void()> touchesEnded;
  BridgeSignal<void()> touchesCancelled;
};
