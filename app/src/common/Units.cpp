#include "common/Units.h"

#include "common/AppGlobals.h"

#include <QSettings>

namespace ka {

namespace {

const char* const kSystemUnitsKey = "Preferences/systemUnits";

int ReadSystemUnits()
{
    QSettings* settings = AppGlobals::Settings();
    return settings ? settings->value(QLatin1String(kSystemUnitsKey), 0).toInt() : 0;
}

} // namespace

int SystemUnits()
{
    return ReadSystemUnits();
}

QString FormatLength(float mm)
{
    const int units = ReadSystemUnits();
    if (units == 1) {
        const float inches = mm / kMillimetresPerInch;
        return QString::number(double(inches), 'f', 2) + QLatin1String(" in");
    }
    if (units == -1) {
        if (QSettings* settings = AppGlobals::Settings())
            settings->setValue(QLatin1String(kSystemUnitsKey), 0);
    }
    return QString::number(double(mm), 'f', 2) + QLatin1String(" mm");
}

float ConvertUnits(int fromUnit, int toUnit, float dpi, float value)
{
    const float d = dpi;
    // Every operation is rounded to single precision, in the order divide first, then multiply.
    float v = value;
    switch (fromUnit) {
    case UnitMillimetres:
        switch (toUnit) {
        case UnitMillimetres: return v;
        case UnitInches: v = v / kMillimetresPerInch; return v;
        case UnitPixels: v = v / kMillimetresPerInch; v = v * d; return v;
        default: return value;
        }
    case UnitInches:
        switch (toUnit) {
        case UnitMillimetres: v = v / kInchesPerMillimetre; return v;
        case UnitInches: return v;
        case UnitPixels: v = v * d; return v;
        default: return value;
        }
    case UnitPixels:
        switch (toUnit) {
        case UnitMillimetres: v = v / d; v = v / kInchesPerMillimetre; return v;
        case UnitInches: v = v / d; return v;
        case UnitPixels: return v;
        default: return value;
        }
    default:
        return value;
    }
}

} // namespace ka
