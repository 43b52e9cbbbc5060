#include "docks/Vantry.h"

#include "common/AppGlobals.h"
#include "common/CredentialStore.h"
#include "common/Oem.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/Preferences.h"
#include "dialogs/prompt/Prompt.h"
#include "docks/VantryViewRenderer.h"
#include "document/Document.h"

#include <QPixmap>
#include <QSettings>

namespace ka {

namespace {

const char* const kVantryPasswordItem = "Vantry/password";
constexpr float kZoomStep = 20.0f;

QSettings& VantryStore()
{
    return *AppGlobals::Settings();
}

QString VantrySupportAddress()
{
    const Oem* oem = AppGlobals::Branding();
    const QString domain = oem ? oem->String(Oem::CompanyDomain) : QString();
    return QStringLiteral("support@") + (domain.isEmpty() ? QStringLiteral("zuno.invalid") : domain);
}

} // namespace

Vantry::Vantry(const QSharedPointer<Document>& document, const QString& modelNameProposal, bool animationAllowed,
               VantryViewRenderer* preview, QWidget* parent)
    : QDialog(parent), m_document(document), m_preview(preview)
{
    m_ui.setupUi(this);
    PrepareDialogWindow(this);
    // Taller than a laptop's screen as drawn: its page scrolls there.
    FitDialogOnScreen(this);

    QSettings& settings = VantryStore();
    userName = settings.value(QStringLiteral("Vantry/username")).toString();
    ReadRememberedPassword(CredentialStore::Current(), settings, QLatin1String(kVantryPasswordItem), &password);
    remember = settings.value(QStringLiteral("Vantry/remember"), true).toBool();
    const QString server = settings.value(QStringLiteral("Preferences/VantryURL")).toString();

    m_ui.usernameLineEdit->setMaxLength(20);
    m_ui.passwordLineEdit->setMaxLength(20);
    m_ui.modelLineEdit->setMaxLength(60);
    m_ui.jobIDLineEdit->setMaxLength(60);
    m_ui.customerLineEdit->setMaxLength(60);

    m_ui.usernameLineEdit->setText(userName);
    m_ui.passwordLineEdit->setText(password);
    m_ui.rememberCheckBox->setChecked(remember);
    m_ui.modelLineEdit->setText(modelNameProposal);
    m_ui.exportAnimationCheckBox->setChecked(false);
    m_ui.exportAnimationCheckBox->setEnabled(animationAllowed);
    m_ui.serverLocationLabel->setText(server);

    // The stored choices go in before the slots bound by name could store them again.
    {
        const QSignalBlocker rendererBlock(m_ui.rendererComboBox);
        const QSignalBlocker samplesBlock(m_ui.samplesComboBox);
        m_ui.rendererComboBox->setCurrentIndex(settings.value(QStringLiteral("Vantry/outputRender"), 0).toInt());
        renderer = std::max(m_ui.rendererComboBox->currentIndex(), 0);
        const int stored = m_ui.samplesComboBox->findText(
            QString::number(settings.value(QStringLiteral("Vantry/numSamples"), 128).toInt()), Qt::MatchExactly | Qt::MatchCaseSensitive);
        m_ui.samplesComboBox->setCurrentIndex(stored >= 0 ? stored : 2);
    }
    const bool rayTracer = renderer == 1;
    m_ui.samplesComboBox->setEnabled(rayTracer);
    if (settings.value(QStringLiteral("Vantry/outputRenderRes"), 0).toInt() == 0)
        m_ui.renderStandardRadio->setChecked(true);
    else
        m_ui.renderHighRadio->setChecked(true);
    rtOutputOption = settings.value(QStringLiteral("Vantry/renderOption"), 0).toInt();
    QRadioButton* const options[] = {m_ui.rtStandardRadio, m_ui.rtSpinRadio, m_ui.rtAnimRadio, m_ui.rtImageRadio};
    if (rtOutputOption >= 0 && rtOutputOption < 4)
        options[rtOutputOption]->setChecked(true);
    m_ui.rtOptionsGroup->setEnabled(rayTracer);

    m_zoomAtOpen = m_document ? m_document->CameraZoom() : 0.0f;
    RenderPreview();
    m_ui.hideRearFacingCheckBox->setChecked(m_document && m_document->hideRearFacingRTElements);
    m_ui.hideRearFacingCheckBox->setEnabled(rayTracer);
}

Vantry::~Vantry() = default;

void Vantry::reject()
{
    if (m_document && m_document->CameraZoom() != m_zoomAtOpen) {
        m_document->SetCameraZoom(m_zoomAtOpen);
        RenderPreview();
    }
    QDialog::reject();
}

void Vantry::on_sendButton_clicked()
{
    userName = m_ui.usernameLineEdit->text();
    password = m_ui.passwordLineEdit->text();
    remember = m_ui.rememberCheckBox->isChecked();
    modelName = m_ui.modelLineEdit->text();
    jobId = m_ui.jobIDLineEdit->text();
    customer = m_ui.customerLineEdit->text();
    exportAnimation = m_ui.exportAnimationCheckBox->isChecked();
    exportSpin = m_ui.spinAnimCheckBox->isChecked();
    renderer = m_ui.rendererComboBox->currentIndex();
    samples = m_ui.samplesComboBox->currentText().toInt();
    standardResolution = m_ui.renderStandardRadio->isChecked();
    hideRearFacing = m_ui.hideRearFacingCheckBox->isChecked();
    rtOutputOption = 0;
    if (m_ui.rtSpinRadio->isChecked())
        rtOutputOption = 1;
    if (m_ui.rtAnimRadio->isChecked())
        rtOutputOption = 2;
    if (m_ui.rtImageRadio->isChecked())
        rtOutputOption = 3;

    if (userName.isEmpty() || password.isEmpty() || modelName.isEmpty()) {
        Prompt::Warning(this, tr("Export Error"),
                        tr("Please supply a valid username, password and model name in order to upload this job to "
                           "vantry.\n\nIf you do not have a usename or password please contact %1.")
                            .arg(VantrySupportAddress()));
        return;
    }

    QSettings& settings = VantryStore();
    settings.setValue(QStringLiteral("Vantry/username"), remember ? userName : QString());
    settings.setValue(QStringLiteral("Vantry/remember"), remember);
    Preferences::KeepPassword(this, QLatin1String(kVantryPasswordItem), password, remember);
    settings.setValue(QStringLiteral("Vantry/outputRender"), renderer);
    settings.setValue(QStringLiteral("Vantry/numSamples"), samples);
    settings.setValue(QStringLiteral("Vantry/renderOption"), rtOutputOption);
    settings.setValue(QStringLiteral("Vantry/outputRenderRes"), standardResolution ? 0 : 1);
    accept();
}

void Vantry::on_zoomInButton_clicked()
{
    Zoom(-kZoomStep);
}

void Vantry::on_zoomOutButton_clicked()
{
    Zoom(kZoomStep);
}

void Vantry::Zoom(float step)
{
    if (!m_document)
        return;
    m_document->SetCameraZoom(m_document->CameraZoom() + step);
    RenderPreview();
}

void Vantry::on_exportAnimationCheckBox_stateChanged(int)
{
    if (m_ui.exportAnimationCheckBox->isChecked()) {
        m_ui.spinAnimCheckBox->setChecked(false);
        m_ui.spinAnimCheckBox->setEnabled(false);
    } else {
        m_ui.spinAnimCheckBox->setEnabled(true);
    }
}

void Vantry::on_rendererComboBox_currentIndexChanged(int index)
{
    m_ui.samplesComboBox->setEnabled(index == 1);
}

void Vantry::on_samplesComboBox_currentIndexChanged(int)
{
    VantryStore().setValue(QStringLiteral("Vantry/numSamples"), m_ui.samplesComboBox->currentText().toInt());
}

void Vantry::RenderPreview()
{
    if (!m_document || m_preview == nullptr)
        return;
    const QImage picture = m_preview->Render(m_document->CurrentFrame());
    if (!picture.isNull())
        m_ui.previewLabel->setPixmap(QPixmap::fromImage(picture));
}

} // namespace ka
