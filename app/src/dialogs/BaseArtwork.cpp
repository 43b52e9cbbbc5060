#include "dialogs/BaseArtwork.h"

#include "ui_BaseArtwork.h"

#include "common/Units.h"
#include "dialogs/DialogWindow.h"

namespace ka {

BaseArtwork::BaseArtwork(const QSharedPointer<Document>& document, float suggestedWidth, float suggestedHeight,
                         bool noneAllowed, int count, bool flag, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui_baseArtworkClass>())
    , m_document(document)
    , m_count(count)
    , m_flag(flag)
{
    // The slots connected by name already run while the form sets its values; the members
    // then start from the form's.
    m_ui->setupUi(this);
    PrepareDialogWindow(this);
    setResult(QDialog::Rejected);
    width = suggestedWidth;
    height = suggestedHeight;
    gap = 0.0f;
    if (SystemUnits() == UnitInches) {
        for (DoubleSpinBox* box : {m_ui->artworkWidthSpinBox, m_ui->artworkHeightSpinBox, m_ui->gapSpinBox})
            box->setSuffix(QStringLiteral(" in"));
        // A hundredth of an inch, in the millimetres the field's range is kept in.
        const double hundredth = double(ConvertUnits(UnitInches, UnitMillimetres, 72, 0.01f));
        m_ui->artworkWidthSpinBox->SetMetricMinimum(hundredth);
        m_ui->artworkHeightSpinBox->SetMetricMinimum(hundredth);
    }
    m_ui->artworkWidthSpinBox->SetMetricValue(suggestedWidth);
    m_ui->artworkHeightSpinBox->SetMetricValue(suggestedHeight);
    if (!noneAllowed) {
        m_ui->cylinderRadio->setChecked(true);
        m_ui->noneRadio->setChecked(false);
        m_ui->noneRadio->setEnabled(false);
    }
    on_doublePlanarRadio_toggled(m_ui->doublePlanarRadio->isChecked());
    m_ui->gapSpinBox->SetMetricValue(0.0);
}

BaseArtwork::~BaseArtwork() = default;

void BaseArtwork::on_artworkWidthSpinBox_valueChanged(double)
{
    width = float(m_ui->artworkWidthSpinBox->MetricValue());
}

void BaseArtwork::on_artworkHeightSpinBox_valueChanged(double)
{
    height = float(m_ui->artworkHeightSpinBox->MetricValue());
}

void BaseArtwork::on_doublePlanarRadio_toggled(bool checked)
{
    m_ui->gapLabel->setEnabled(checked);
    m_ui->gapSpinBox->setEnabled(checked);
}

void BaseArtwork::on_gapSpinBox_valueChanged(double)
{
    gap = float(m_ui->gapSpinBox->MetricValue());
}

void BaseArtwork::accept()
{
    if (m_ui->cylinderRadio->isChecked())
        mappingType = Cylindrical;
    else if (m_ui->planarRadio->isChecked())
        mappingType = FrontPlanar;
    else if (m_ui->boxRadio->isChecked())
        mappingType = Box;
    else if (m_ui->doublePlanarRadio->isChecked())
        mappingType = FrontBackPlanar;
    else
        mappingType = NoMapping;
    doubleSided = m_ui->doubleSidedCheckBox->isChecked();
    gap = float(m_ui->gapSpinBox->MetricValue());
    QDialog::accept();
}

} // namespace ka
