#pragma once

#include <QString>

namespace ka {

/// Unit codes of ConvertUnits.
enum UnitCode
{
    UnitMillimetres = 0,
    UnitInches = 1,
    UnitPixels = 2,
};

/// The stored choice of "Preferences/systemUnits": 0 metric (the default), 1 imperial; returned as stored.
int SystemUnits();

/// A length in millimetres as display text in the system units, two decimals and " mm" or " in".
QString FormatLength(float mm);

/// Converts value between millimetres, inches and pixels (at dpi), in single precision.
/// Unknown codes on either side return value unchanged.
float ConvertUnits(int fromUnit, int toUnit, int dpi, float value);

} // namespace ka
