#pragma once

#include <QString>

namespace ka {

/// The single-precision factors every conversion uses (bit patterns 0x41CB3333 and 0x3D214285):
/// inches to millimetres divide by the second, not multiply by the first, as stored lengths expect.
constexpr float kMillimetresPerInch = 25.4f;
constexpr float kInchesPerMillimetre = 0.03937008f;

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
/// Unknown codes on either side return value unchanged. The resolution is a float: print
/// resolutions such as 72.5 pixels per inch must not be truncated.
float ConvertUnits(int fromUnit, int toUnit, float dpi, float value);

} // namespace ka
