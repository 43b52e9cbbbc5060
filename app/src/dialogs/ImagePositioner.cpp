/*
 * Holds a picture's rectangle and opacity as members, shows them in the form's fields and
 * announces edits by signals. A user's edit goes from the field's slot into the members and out
 * again as a whole rectangle, while values set by code go from the members to the fields through
 * ShowRect. The flag m_updating keeps the two directions apart: while it is set, the slots return
 * without storing or announcing.
 */
#include "dialogs/ImagePositioner.h"

#include "ui_ImagePositioner.h"

#include "common/AppGlobals.h"
#include "common/Units.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"

#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSettings>

namespace ka {

namespace {
const char* const kImageFolderKey = "ImagePositioner/lastopenfolder";
constexpr int kImageInchDecimals = 3;
} // namespace

ImagePositioner::ImagePositioner(const QString& path, const QRectF& rect, int opacity, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui_imagePositionerClass>())
    , m_path(path)
    , m_x(rect.x())
    , m_y(rect.y())
    , m_width(rect.width())
    , m_height(rect.height())
    , m_opacity(opacity)
{
    m_ui->setupUi(this);
    PrepareDialogWindow(this);
    // The decimals are set before ShowRect fills the fields, because a spin box rounds a value to
    // the decimals it has when it gets it.
    if (SystemUnits() == UnitInches) {
        for (DoubleSpinBox* field :
             {m_ui->frontXSpinBox, m_ui->frontYSpinBox, m_ui->frontWidthSpinBox, m_ui->frontHeightSpinBox})
            field->setDecimals(kImageInchDecimals);
    }
    const QScopedValueRollback<bool> guard(m_updating, true);
    m_ui->frontImageLabel->setText(QFileInfo(m_path).fileName());
    ShowRect();
}

ImagePositioner::~ImagePositioner() = default;

void ImagePositioner::ShowRect()
{
    // The guard puts back the value it found, not false, so inside the constructor's own guard the
    // flag stays set. Without it a field being filled would copy what it shows back into its
    // member and announce a change the user did not make.
    const QScopedValueRollback<bool> guard(m_updating, true);
    m_ui->frontXSpinBox->SetMetricValue(m_x);
    m_ui->frontYSpinBox->SetMetricValue(m_y);
    m_ui->frontWidthSpinBox->SetMetricValue(m_width);
    m_ui->frontHeightSpinBox->SetMetricValue(m_height);
    m_ui->transparencySlider->setValue(m_opacity);
}

void ImagePositioner::SetImageRect(const QRectF& rect)
{
    m_x = rect.x();
    m_y = rect.y();
    m_width = rect.width();
    m_height = rect.height();
    ShowRect();
}

void ImagePositioner::on_frontXSpinBox_valueChanged(double)
{
    if (m_updating)
        return;
    // The slot's argument is in the unit shown; the member needs millimetres, so the value is read
    // through MetricValue.
    m_x = m_ui->frontXSpinBox->MetricValue();
    Q_EMIT bitmapPosChanged(QRectF(m_x, m_y, m_width, m_height));
}

void ImagePositioner::on_frontYSpinBox_valueChanged(double)
{
    if (m_updating)
        return;
    m_y = m_ui->frontYSpinBox->MetricValue();
    Q_EMIT bitmapPosChanged(QRectF(m_x, m_y, m_width, m_height));
}

// The references name m_width and m_height in either order, so the rectangle sent at the end holds
// both new sides. With 100 by 50 and a width of 150 typed, the factor is 1.5 and the height
// becomes 75. From 0 by 0, a width of 80 gives 80 by 0, then a height of 40 gives 80 by 40, and
// from there the ratio is kept again.
void ImagePositioner::KeepAspect(double changed, double& side, double& other, DoubleSpinBox* otherField)
{
    // A side of 0 has no ratio to keep: the other side stays rather than becoming infinite.
    if (side != 0.0)
        other = double(float(changed / side)) * other;
    // Stored only after the factor was taken, which needs the old length.
    side = changed;
    {
        // Otherwise the other field's slot would call KeepAspect with the roles swapped and change
        // the side being typed.
        const QScopedValueRollback<bool> guard(m_updating, true);
        otherField->SetMetricValue(other);
    }
    Q_EMIT bitmapPosChanged(QRectF(m_x, m_y, m_width, m_height));
}

void ImagePositioner::on_frontWidthSpinBox_valueChanged(double)
{
    if (m_updating)
        return;
    KeepAspect(m_ui->frontWidthSpinBox->MetricValue(), m_width, m_height, m_ui->frontHeightSpinBox);
}

void ImagePositioner::on_frontHeightSpinBox_valueChanged(double)
{
    if (m_updating)
        return;
    KeepAspect(m_ui->frontHeightSpinBox->MetricValue(), m_height, m_width, m_ui->frontWidthSpinBox);
}

QString ImagePositioner::Filter()
{
    return tr("Image Formats(*.jpg *.png)");
}

void ImagePositioner::on_addImageButton_clicked()
{
    if (m_updating)
        return;
    QSettings* settings = AppGlobals::Settings();
    const QString folder = settings ? settings->value(QLatin1String(kImageFolderKey)).toString() : QString();
    const QString path =
        Prompt::OpenFileName(this, tr("Select a Background Image"), folder, Filter());
    if (path.isEmpty())
        return;
    if (settings)
        settings->setValue(QLatin1String(kImageFolderKey), QFileInfo(path).absolutePath());
    m_path = path;
    m_ui->frontImageLabel->setText(QFileInfo(path).fileName());
    // Paints the new name at once, before receivers of the signals below start their work.
    m_ui->frontImageLabel->repaint();
    Q_EMIT bitmapChanged(m_path);
    // The caller may have placed the new picture through SetImageRect by now.
    Q_EMIT bitmapPosChanged(QRectF(m_x, m_y, m_width, m_height));
}

void ImagePositioner::on_clearImageButton_clicked()
{
    if (m_updating)
        return;
    // The members stay as they are, so a later edit still announces the last rectangle.
    Q_EMIT bitmapRemoved();
}

void ImagePositioner::on_transparencySlider_valueChanged(int value)
{
    if (m_updating)
        return;
    m_opacity = value;
    Q_EMIT bitmapOpacityChanged(m_opacity);
}

void ImagePositioner::accept()
{
    QDialog::accept();
}

} // namespace ka
