#pragma once
// The value a packed integer stands for in a GRIB2 field.

namespace grib {

// Y = (X * 2^E + R) * 10^-D, with the two factors worked out once.
struct ValueFormula {
  double reference;
  double binary_factor;
  double decimal_factor;
  double operator()(double x) const { return (x * binary_factor + reference) * decimal_factor; }
};

}  // namespace grib
