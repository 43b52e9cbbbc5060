/*
 * Builds the dialog from its form and the optional branding, then lets key events change the
 * version text and the picture. Each picture change goes through SetPicture, which resizes the
 * dialog from the height recorded at construction.
 */
#include "shell/About.h"

#include "ui_About.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "shell/Credits.h"
#include "shell/Startup.h"

#include <QKeyEvent>

namespace ka {

About::About(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui_aboutClass>())
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const Oem* oem = AppGlobals::Branding();
    if (oem)
        setWindowIcon(oem->Image(1));
    setWindowTitle(tr("About ") + (oem ? oem->String(Oem::ApplicationName) : QString()));
    // Must be taken before the first SetPicture call, which fixes a new height computed from this
    // one.
    m_dialogHeight = height();
    m_versionText = tr("Version: ") + QLatin1String(kProgramVersion) + QLatin1Char(' ');
    m_buildText = QStringLiteral(" [ Build ") + QLatin1String(__DATE__) + QLatin1Char(' ') + QLatin1String(__TIME__)
                  + QLatin1Char(']');
    m_ui->versionLabel->setText(m_versionText);
    SetPicture(oem ? oem->Image(2) : m_ui->logoLabel->pixmap(Qt::ReturnByValue));
}

About::~About() = default;

void About::SetPicture(const QPixmap& picture)
{
    m_ui->logoLabel->setPixmap(picture);
    m_pictureHeight = picture.height();
    // Starts from the form's height each time, so repeated swaps do not add up: a 356 high form
    // with a 200 high picture gives 356 - 175 + 200 = 381.
    setFixedHeight(m_dialogHeight - kFormPictureHeight + m_pictureHeight);
}

void About::keyPressEvent(QKeyEvent* event)
{
    // No other key acts, Escape included: the dialog closes through "Ok" only.
    if (event->modifiers() == Qt::ShiftModifier)
        m_ui->versionLabel->setText(m_versionText + m_buildText);
}

void About::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_S
        && event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) {
        const Oem* oem = AppGlobals::Branding();
        SetPicture(m_showingVersionPicture ? (oem ? oem->Image(2) : QPixmap())
                                           : QPixmap(QStringLiteral(":/resource/verinfo")));
        updateGeometry();
        m_showingVersionPicture = !m_showingVersionPicture;
    }
    // Runs for any released key, which is what hides the build stamp again.
    m_ui->versionLabel->setText(m_versionText);
}

void About::on_creditsButton_clicked()
{
    Credits credits(nullptr);
    credits.exec();
}

} // namespace ka
