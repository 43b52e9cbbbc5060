// First run, the start-up greetings and the update check of the main window.
#include "shell/MainWin.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "dialogs/prompt/Prompt.h"
#include "shell/Startup.h"
#include "shell/UpdateChecker.h"
#include "shell/WindowPlacement.h"
#include "shell/Welcome.h"
#include "view/RenderView.h"
#include "view/ZUNODragEvent.h"

#include <QCoreApplication>
#include <QDate>
#include <QDesktopServices>
#include <QNetworkProxy>
#include <QSettings>
#include <QTimer>

namespace ka {

namespace {

constexpr int kWelcomeDelayMs = 5000;
constexpr int kUpdateCheckDelayMs = 30000;

QSettings* UpdateSettings()
{
    return AppGlobals::Settings();
}

QString BrandingText(int index)
{
    const Oem* oem = AppGlobals::Branding();
    return oem ? oem->String(index) : QString();
}

QString SoftwareUpdateTitle()
{
    return MainWin::tr("Software Update Check");
}

} // namespace

QString MainWin::ProductSite()
{
    return QStringLiteral("https://www.%1").arg(BrandingText(Oem::CompanyDomain));
}

QString MainWin::UpdateServiceBase()
{
    QSettings* settings = UpdateSettings();
    const QString fallback = ProductSite() + QStringLiteral("/update");
    return settings ? settings->value(QStringLiteral("Preferences/updateURL"), fallback).toString() : fallback;
}

void MainWin::SetFirstShowTasks(bool on)
{
    m_firstShowTasks = on;
}

void MainWin::StartFirstShowTasks()
{
    if (!m_firstShowTasks)
        return;
    FirstRunSetup();
    if (m_firstShown)
        return;
    m_firstShown = true;
    QTimer::singleShot(kWelcomeDelayMs, this, &MainWin::ShowWelcomeMessages);
    QTimer::singleShot(kUpdateCheckDelayMs, this, &MainWin::CheckForUpdates);
}

void MainWin::FirstRunSetup()
{
    QSettings* settings = UpdateSettings();
    if (!settings || !settings->value(QStringLiteral("MainWin/firstRun"), true).toBool())
        return;
    // Stored first: showing the window maximised below delivers another show event.
    settings->setValue(QStringLiteral("MainWin/lastUpdateCheck"), QDate::currentDate());
    settings->setValue(QStringLiteral("MainWin/firstRun"), false);
    setMinimumSize(1024, 768);
    setMaximumSize(1024, 768);
    TabifyFirstLayout();
    move(pos() + QPoint(1, 0));
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    MaximiseOnScreen(*this);
    show();
    GiveDocksTheirFormsRoom(Docks(), true);
}

void MainWin::ShowWelcomeMessages()
{
    QSettings* settings = UpdateSettings();
    if (!settings)
        return;
    bool newVersion = false;
    const QString version = QLatin1String(kProgramVersion);
    if (settings->value(QStringLiteral("Welcome/LastVersionShow")).toString() != version) {
        settings->setValue(QStringLiteral("Welcome/LastVersionShow"), version);
        settings->setValue(QStringLiteral("Welcome/showagain"), true);
        newVersion = true;
    }
    const bool showAgain = settings->value(QStringLiteral("Welcome/showagain"), true).toBool();
    // A control that failed to start is reported instead of the greeting.
    if (ReportLightingRigFailure())
        return;
    if (newVersion || showAgain)
        on_actionWelcome_triggered();
}

bool MainWin::UpdateCheckDue(int policy, const QDate& lastCheck, const QDate& today)
{
    const qint64 days = lastCheck.daysTo(today);
    switch (policy) {
    case 1:
        return true;
    case 2:
        return days >= 1;
    case 3:
        return days >= 7;
    case 4:
        return days >= 31;
    default:
        return false;
    }
}

void MainWin::CheckForUpdates()
{
    QSettings* settings = UpdateSettings();
    if (!settings)
        return;
    const QDate last = settings->value(QStringLiteral("MainWin/lastUpdateCheck"), QDate(1, 1, 1)).toDate();
    const int policy = settings->value(QStringLiteral("Preferences/updatePolicy"), 1).toInt();
    if (UpdateCheckDue(policy, last.isValid() ? last : QDate(1, 1, 1), QDate::currentDate()))
        RunUpdateCheck(true);
}

void MainWin::on_actionCheck_For_Updates_triggered()
{
    RunUpdateCheck(false);
}

void MainWin::SetUpdateCheckTimeout(int timeoutMs)
{
    m_updateTimeoutMs = timeoutMs;
}

UpdateChecker& MainWin::UpdateCheck()
{
    if (!m_updateChecker) {
        m_updateChecker = std::make_unique<UpdateChecker>();
        connect(m_updateChecker.get(), &UpdateChecker::finished, this, &MainWin::updateCheckFinished);
    }
    return *m_updateChecker;
}

void MainWin::RunUpdateCheck(bool automatic)
{
    QSettings* settings = UpdateSettings();
    if (settings)
        settings->setValue(QStringLiteral("MainWin/lastUpdateCheck"), QDate::currentDate());
    if (m_updateState == UpdateDeclined) {
        if (!automatic
            && Prompt::Question(this, SoftwareUpdateTitle(),
                                tr("An update is available to install, would you like to install it when you exit "
                                   "the application?"),
                                PromptButton::Yes | PromptButton::No, PromptButton::No)
                   == PromptButton::Yes)
            AcceptUpdate();
        return;
    }
    if (m_updateState == UpdateOnExit) {
        if (!automatic)
            Prompt::Information(this, SoftwareUpdateTitle(),
                                tr("An update is available to install, please exit the application to install the "
                                   "update."));
        return;
    }
    // A check under way answers for this one too.
    if (UpdateCheck().IsRunning())
        return;
    const QSettings updateLink(QCoreApplication::applicationDirPath() + QStringLiteral("/../../../update.ini"),
                               QSettings::IniFormat);
    const QUrl url = UpdateChecker::RequestUrl(UpdateServiceBase(), BrandingText(Oem::ApplicationName),
                                               BrandingText(Oem::CompanyDomain), QLatin1String(kProgramVersion),
                                               updateLink.value(QStringLiteral("Update/version_id")).toString());
    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    if (settings && settings->value(QStringLiteral("License/UseProxy"), false).toBool())
        proxy = QNetworkProxy(QNetworkProxy::HttpProxy, settings->value(QStringLiteral("License/ProxyAddr")).toString(),
                              quint16(settings->value(QStringLiteral("License/ProxyPort")).toUInt()));
    m_updateCheckAutomatic = automatic;
    if (!url.isValid() || url.host().isEmpty()) {
        updateCheckFinished(UpdateChecker::Unreachable);
        return;
    }
    const QString refusal = UpdateChecker::RefusalFor(url);
    if (!refusal.isEmpty()) {
        if (!automatic)
            Prompt::Critical(this, SoftwareUpdateTitle(), refusal);
        return;
    }
    UpdateCheck().Start(url, QLatin1String(kProgramVersion), m_updateTimeoutMs, proxy);
}

void MainWin::AcceptUpdate()
{
    m_updateState = UpdateOnExit;
    // The installation's package manager installs the new version: its download page opens.
    QUrl page(UpdateServiceBase(), QUrl::StrictMode);
    page.setPath(page.path() + (page.path().endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
                 + QStringLiteral("download"));
    if (page.isValid() && (page.scheme() == QLatin1String("https") || page.scheme() == QLatin1String("http")))
        QDesktopServices::openUrl(page);
}

void MainWin::updateCheckFinished(int outcome)
{
    const bool automatic = m_updateCheckAutomatic;
    switch (outcome) {
    case UpdateChecker::NewerVersion:
        if (Prompt::Question(this, SoftwareUpdateTitle(),
                             tr("Software Update Check has found a newer version of software, would you like to "
                                "install it when you exit the application?"),
                             PromptButton::Yes | PromptButton::No, PromptButton::No)
            == PromptButton::Yes)
            AcceptUpdate();
        else
            m_updateState = UpdateDeclined;
        break;
    case UpdateChecker::UpToDate:
        if (!automatic)
            Prompt::Information(this, tr("Software Update Check: Software is up to date"),
                                tr("The application has checked for an update to your software and has determined "
                                   "your software is already the latest version")
                                    + QStringLiteral("\n\n")
                                    + tr("The frequency of software update checks can be changed in your "
                                         "preferences."));
        break;
    default:
        if (!automatic)
            Prompt::Critical(this, SoftwareUpdateTitle(),
                             tr("Unable to communicate with update server.  Check internet connection"));
        break;
    }
}

void MainWin::on_actionWelcome_triggered()
{
    if (!m_welcome) {
        m_welcome = new Welcome(this);
        connect(m_welcome, &QDialog::accepted, this, &MainWin::welcomeScreenClose);
        // Its form is taller than a laptop's screen: there it is shrunk onto the screen, its Close
        // button and show-again box in reach.
        PlaceWindowOver(*m_welcome, *this);
    }
    m_welcome->show();
    m_welcome->raise();
}

void MainWin::welcomeScreenClose()
{
    if (!m_welcome)
        return;
    if (m_welcome->ChosenCode() == Welcome::kNoChoice) {
        if (m_welcome->NewProjectChosen())
            on_actionNew_triggered();
    } else if (m_renderView) {
        QCoreApplication::postEvent(m_renderView,
                                    new ZUNODragEvent(m_welcome->ChosenCode(), QString(), QPointF(0, 0)));
    }
    m_welcome->ResetChoice();
}

} // namespace ka
