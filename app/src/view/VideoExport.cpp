#include "view/VideoExport.h"

#include "ui_VideoExport.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"

#include <QSettings>

namespace ka {

namespace {

const QString kVideoQualityKey = QStringLiteral("Video/Quality");
const QString kVideoFpsKey = QStringLiteral("Video/FPS");
const QString kVideoRenderStyleKey = QStringLiteral("Video/RenderStyle");
const QString kVideoSamplesKey = QStringLiteral("Video/RenderSamples");

/// A hand-edited index outside the box selects the first entry, so the dialog never returns an
/// index without a meaning.
void SelectVideoIndex(QComboBox* box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
}

} // namespace

VideoExport::VideoExport(bool hideRearFacingLabels, QWidget* parent)
    : QDialog(parent), hideRearFacing(hideRearFacingLabels), m_ui(std::make_unique<Ui_videoClass>())
{
    m_ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (Oem* oem = AppGlobals::Branding())
        setWindowIcon(oem->Image(1));
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::close);

    QSettings* settings = AppGlobals::Settings();
    QSettings fallback;
    if (!settings)
        settings = &fallback;
    SelectVideoIndex(m_ui->qualityComboBox, settings->value(kVideoQualityKey, 0).toInt());
    m_ui->fpsComboBox->setCurrentIndex(settings->value(kVideoFpsKey, 10).toInt() == 10 ? 0 : 1);
    SelectVideoIndex(m_ui->rendererComboBox, settings->value(kVideoRenderStyleKey, 0).toInt());
    SelectVideoIndex(m_ui->samplesComboBox, settings->value(kVideoSamplesKey, 0).toInt());
    m_ui->hideRearFacingCheckBox->setChecked(hideRearFacing);
    on_rendererComboBox_currentIndexChanged(m_ui->rendererComboBox->currentIndex());
}

VideoExport::~VideoExport() = default;

void VideoExport::on_saveButton_clicked()
{
    QSettings* settings = AppGlobals::Settings();
    QSettings fallback;
    if (!settings)
        settings = &fallback;
    quality = m_ui->qualityComboBox->currentIndex();
    settings->setValue(kVideoQualityKey, quality);
    framesPerSecond = m_ui->fpsComboBox->currentIndex() == 0 ? 10 : 30;
    settings->setValue(kVideoFpsKey, framesPerSecond);
    renderStyle = m_ui->rendererComboBox->currentIndex();
    settings->setValue(kVideoRenderStyleKey, renderStyle);
    samples = m_ui->samplesComboBox->currentText().toInt();
    settings->setValue(kVideoSamplesKey, m_ui->samplesComboBox->currentIndex());
    hideRearFacing = m_ui->hideRearFacingCheckBox->isChecked();
    accept();
}

void VideoExport::on_rendererComboBox_currentIndexChanged(int index)
{
    m_ui->samplesComboBox->setEnabled(index == 1);
    m_ui->hideRearFacingCheckBox->setEnabled(index == 1);
}

} // namespace ka
