/*
 * Fills the two size boxes from the stored settings when built, and on accept copies them back
 * into the members and the store; cancelling leaves both as they were.
 */
#include "materials/editors/PageSettings.h"

#include "common/AppGlobals.h"
#include "common/Units.h"
#include "dialogs/DialogWindow.h"

#include <QSettings>

namespace ka {

namespace {
const char* const kPageWidthKey = "PatternEditor/pageWidth";
const char* const kPageHeightKey = "PatternEditor/pageHeight";
constexpr float kDefaultPageSettingsSide = 200.0f;
constexpr int kPageInchDecimals = 3;
} // namespace

PageSettings::PageSettings(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    PrepareDialogWindow(this);
    // The decimals are set before the values, because a spin box rounds a value to the decimals it
    // has at that moment.
    if (SystemUnits() == UnitInches) {
        widthSpinBox->setDecimals(kPageInchDecimals);
        heightSpinBox->setDecimals(kPageInchDecimals);
    }
    // Without a settings store the members keep their defaults of 200 mm.
    if (const QSettings* settings = AppGlobals::Settings()) {
        pageWidth = settings->value(QLatin1String(kPageWidthKey), kDefaultPageSettingsSide).toFloat();
        pageHeight = settings->value(QLatin1String(kPageHeightKey), kDefaultPageSettingsSide).toFloat();
    }
    widthSpinBox->SetMetricValue(pageWidth);
    heightSpinBox->SetMetricValue(pageHeight);
}

void PageSettings::accept()
{
    pageWidth = float(widthSpinBox->MetricValue());
    pageHeight = float(heightSpinBox->MetricValue());
    if (QSettings* settings = AppGlobals::Settings()) {
        settings->setValue(QLatin1String(kPageWidthKey), pageWidth);
        settings->setValue(QLatin1String(kPageHeightKey), pageHeight);
    }
    QDialog::accept();
}

} // namespace ka
