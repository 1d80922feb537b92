#pragma once
#include <cmath>

namespace Base {

// Nearest whole number, a tie going to the even neighbour (2.5 -> 2, 3.5 -> 4),
// whatever rounding mode the floating-point environment is in.
inline double RoundHalfToEven(double x) {
  if (!std::isfinite(x)) return x;
  const double down = std::floor(x);
  const double fraction = x - down;  // exact for every double
  if (fraction < 0.5) return down;
  if (fraction > 0.5) return down + 1.0;
  return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

// `value` rounded to `digits` decimal places (0 to 15) in double precision, a tie going
// to the even neighbour. Magnitudes of 1e16 and more have no decimals to round and
// are returned as they are.
inline double RoundToDecimals(double value, int digits) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (digits < 0) digits = 0;
  if (digits > 15) digits = 15;
  if (!(std::fabs(value) < 1e16)) return value;
  const double power = kPowers[digits];
  return RoundHalfToEven(value * power) / power;
}

}  // namespace Base
