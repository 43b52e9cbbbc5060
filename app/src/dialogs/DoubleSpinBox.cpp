#include "dialogs/DoubleSpinBox.h"

#include "common/Units.h"

namespace ka {

DoubleSpinBox::DoubleSpinBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
}

double DoubleSpinBox::MetricValue() const
{
    // The setting is read on every call, so a change in the preferences counts at once.
    if (SystemUnits() == UnitInches)
        return double(ConvertUnits(UnitInches, UnitMillimetres, 72, float(value())));
    return value();
}

void DoubleSpinBox::SetMetricValue(double mm)
{
    if (SystemUnits() == UnitInches)
        setValue(double(ConvertUnits(UnitMillimetres, UnitInches, 72, float(mm))));
    else
        setValue(mm);
}

} // namespace ka
