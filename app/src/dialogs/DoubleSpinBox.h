#pragma once

#include <QDoubleSpinBox>

namespace ka {

/// \brief The field of every length the user types: the number shown is in the user's units
/// ("Preferences/systemUnits": 1 inches, anything else millimetres), the program reads millimetres.
///
/// Range, decimals and suffix are the form's: they apply to the number shown.
class DoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit DoubleSpinBox(QWidget* parent = nullptr);

    /// The shown value in millimetres (converted from inches when the user works in inches).
    double MetricValue() const;
    /// Shows a length given in millimetres in the user's units of the moment.
    void SetMetricValue(double mm);
};

} // namespace ka
