#pragma once
// Colour values of the game code: three- and four-channel colours over a
// channel type, and the channel conversion between channel types.

#include <cstdint>
#include <type_traits>

namespace color {

template <typename T>
struct rgb {
  T r{}, g{}, b{};
};

template <typename T>
struct rgba {
  T r{}, g{}, b{}, a{};
};

// The value range of a channel type: bytes 0..255, floating point 0..1.
template <typename T>
struct channel_bounds;

template <>
struct channel_bounds<unsigned char> {
  static constexpr long double minimum = 0.0L;
  static constexpr long double maximum = 255.0L;
  static constexpr long double range = 255.0L;
};

template <>
struct channel_bounds<float> {
  static constexpr long double minimum = 0.0L;
  static constexpr long double maximum = 1.0L;
  static constexpr long double range = 1.0L;
};

template <>
struct channel_bounds<double> {
  static constexpr long double minimum = 0.0L;
  static constexpr long double maximum = 1.0L;
  static constexpr long double range = 1.0L;
};

namespace detail {

template <typename D, typename S>
inline D ConvertChannel(S value) {
  using SB = channel_bounds<S>;
  using DB = channel_bounds<D>;
  long double v = static_cast<long double>(value);
  long double result = (v - SB::minimum) / SB::range * DB::range + DB::minimum;
  if constexpr (std::is_integral_v<D>) {
    // Truncated toward zero, then stored as the channel type.
    return static_cast<D>(static_cast<long long>(result));
  } else {
    return static_cast<D>(result);
  }
}

}  // namespace detail

// Writes r, g and b of the destination from r, g and b of the source,
// rescaled from the source's channel range to the destination's. A
// four-channel destination keeps its alpha. No clamping.
template <template <typename> class DC, typename D, template <typename> class SC, typename S>
inline void convert(DC<D>& destination, const SC<S>& source) {
  destination.r = detail::ConvertChannel<D>(source.r);
  destination.g = detail::ConvertChannel<D>(source.g);
  destination.b = detail::ConvertChannel<D>(source.b);
}

}  // namespace color
