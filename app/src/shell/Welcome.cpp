#include "shell/Welcome.h"

#include "ui_Welcome.h"

#include "common/AppGlobals.h"
#include "common/Oem.h"
#include "dialogs/prompt/Prompt.h"
#include "shell/MainWin.h"
#include "shell/WelcomePage.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QNetworkProxyFactory>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace ka {

namespace {

// How long a panel's page may take before the window's own page stands in for it.
constexpr int kPageTimeoutMs = 15000;

QSettings* WelcomeSettings()
{
    return AppGlobals::Settings();
}

QVariant WelcomeSetting(const QString& key, const QVariant& fallback)
{
    QSettings* settings = WelcomeSettings();
    return settings ? settings->value(key, fallback) : fallback;
}

void SetWelcomeSetting(const QString& key, const QVariant& value)
{
    if (QSettings* settings = WelcomeSettings())
        settings->setValue(key, value);
}

} // namespace

Welcome::Welcome(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::welcomeClass>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowFlags(Qt::Tool);
    if (const Oem* oem = AppGlobals::Branding())
        setWindowIcon(oem->Image(1));

    ui->createFrame->hide();
    ui->showAgainCheckBox->setChecked(!WelcomeSetting(QStringLiteral("Welcome/showagain"), true).toBool());
    const int lastPanel = WelcomeSetting(QStringLiteral("Welcome/lastPanel"), GettingStartedPanel).toInt();

    QPalette white = palette();
    white.setColor(QPalette::All, QPalette::Window, Qt::white);
    setPalette(white);
    setBackgroundRole(QPalette::Window);

    m_panels = new QButtonGroup(this);
    m_panels->setExclusive(true);
    for (QAbstractButton* button :
         {ui->createButton, ui->newFeaturesButton, ui->getStartedButton, ui->tutorialsButton})
        m_panels->addButton(button);

    // A profile of the window's own: no cookies or cache of the site outlive the program.
    m_profile = new QWebEngineProfile(this);
    m_page = new WelcomePage(m_profile, SiteBase(), this);
    m_webView = new QWebEngineView(this);
    m_webView->setPage(m_page);
    QWebEngineScript script;
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setSourceCode(
        QStringLiteral("document.body.style.overflowX='hidden';document.body.style.overflowY='auto';"));
    m_page->scripts().insert(script);
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, &Welcome::downloadRequested);
    connect(ui->cancelButton, &QPushButton::clicked, this, &Welcome::downloadCancel);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    ui->cancelButton->hide();
    ui->statusLabel->hide();

    QNetworkProxyFactory::setUseSystemConfiguration(true);
    // Remote pages get scripts and images, but no plug-ins and no windows of their own.
    QWebEngineSettings* web = m_page->settings();
    web->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    web->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    web->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    web->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    web->setAttribute(QWebEngineSettings::Accelerated2dCanvasEnabled, true);
    // An address that cannot be reached shows the window's own page, never the engine's error page.
    web->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    m_loadTimer = new QTimer(this);
    m_loadTimer->setSingleShot(true);
    m_loadTimer->setInterval(kPageTimeoutMs);
    connect(m_webView, &QWebEngineView::loadFinished, this, &Welcome::pageLoaded);
    connect(m_loadTimer, &QTimer::timeout, this, [this] {
        m_webView->stop();
        ShowLocalPage();
    });

    ui->webLayout->addWidget(m_webView);

    if (lastPanel == CreatePanel) {
        ui->createButton->setChecked(true);
        on_createButton_clicked();
    } else {
        ShowWebPanel(lastPanel >= NewFeaturesPanel && lastPanel <= TutorialsPanel ? lastPanel : GettingStartedPanel);
    }
}

Welcome::~Welcome()
{
    // The page goes before its profile.
    delete m_webView;
    delete m_page;
}

QUrl Welcome::SiteBase()
{
    QUrl base(WelcomeSetting(QStringLiteral("Preferences/welcomeURL"), MainWin::ProductSite() + QStringLiteral("/welcome"))
                  .toString(),
              QUrl::StrictMode);
    if (!base.path().endsWith(QLatin1Char('/')))
        base.setPath(base.path() + QLatin1Char('/'));
    return base;
}

QUrl Welcome::PanelUrl(int panel)
{
    static const char* const pages[] = {"newfeatures55.html", "gettingstarted.html", "tutorials.html"};
    if (panel < NewFeaturesPanel || panel > TutorialsPanel)
        panel = GettingStartedPanel;
    return SiteBase().resolved(QUrl(QLatin1String(pages[panel - NewFeaturesPanel])));
}

void Welcome::ShowWebPanel(int panel)
{
    QAbstractButton* buttons[] = {ui->newFeaturesButton, ui->getStartedButton, ui->tutorialsButton};
    buttons[panel - NewFeaturesPanel]->setChecked(true);
    if (ui->createFrame->isVisible() || !ui->createFrame->isHidden())
        ui->createFrame->hide();
    if (m_webView->isHidden())
        m_webView->show();
    m_panel = panel;
    m_localPage = false;
    m_panelShown = false;
    m_loadTimer->start();
    m_webView->load(PanelUrl(panel));
}

void Welcome::pageLoaded(bool ok)
{
    m_loadTimer->stop();
    // Only the panel's own page is stood in for: a link the page refuses later (one that leaves
    // for the browser) ends its load unfinished too, and the page stays.
    if (ok)
        m_panelShown = true;
    else if (!m_panelShown)
        ShowLocalPage();
}

void Welcome::ShowLocalPage()
{
    if (m_localPage)
        return;
    m_localPage = true;
    m_loadTimer->stop();
    m_webView->setHtml(LocalPageHtml(m_panel));
}

QString Welcome::LocalPageHtml(int panel)
{
    const Oem* oem = AppGlobals::Branding();
    const QString product = oem ? oem->String(Oem::ApplicationName) : QStringLiteral("Zuno");
    const QString titles[] = {tr("New Features"), tr("Getting Started"), tr("Tutorials")};
    const QString title = titles[qBound(int(NewFeaturesPanel), panel, int(TutorialsPanel)) - NewFeaturesPanel];
    const QString text =
        tr("<p>This page lives at <b>%1</b>, which cannot be reached now: the computer may be offline, or the "
           "address in the preferences may be wrong.</p>"
           "<p>Everything else in %2 works without it. Choose <b>Create</b> in the top row to start a new "
           "project or a pack from a template, or close this window to go to the main window.</p>"
           "<p>Choose this panel again in the top row to try once more.</p>")
            .arg(PanelUrl(panel).toString().toHtmlEscaped(), product.toHtmlEscaped());
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset='utf-8'><title>%1</title></head>"
                          "<body style='font-family:sans-serif;margin:32px;color:#333'><h2>%1</h2>%2</body></html>")
        .arg(title.toHtmlEscaped(), text);
}

void Welcome::on_createButton_clicked()
{
    m_webView->hide();
    ui->createFrame->show();
}

void Welcome::on_newFeaturesButton_clicked()
{
    ShowWebPanel(NewFeaturesPanel);
}

void Welcome::on_getStartedButton_clicked()
{
    ShowWebPanel(GettingStartedPanel);
}

void Welcome::on_tutorialsButton_clicked()
{
    ShowWebPanel(TutorialsPanel);
}

void Welcome::Choose(int code)
{
    m_code = code;
    // A shortcut closes without the panel, the show-again box or a download being looked at.
    QDialog::accept();
}

void Welcome::ResetChoice()
{
    m_code = kNoChoice;
    m_newProject = false;
}

void Welcome::on_newButton_clicked()
{
    m_newProject = true;
    QDialog::accept();
}

void Welcome::on_bottleButton_clicked() { Choose(4); }
void Welcome::on_pillowButton_clicked() { Choose(0); }
void Welcome::on_gussetButton_clicked() { Choose(3); }
void Welcome::on_quatroButton_clicked() { Choose(6); }
void Welcome::on_suPouchButton_clicked() { Choose(2); }
void Welcome::on_sachetButton_clicked() { Choose(1); }
void Welcome::on_mwBagButton_clicked() { Choose(21); }
void Welcome::on_paperButton_clicked() { Choose(5); }
void Welcome::on_diaperButton_clicked() { Choose(12); }
void Welcome::on_shapedBagButton_clicked() { Choose(24); }
void Welcome::on_cartonButton_clicked() { Choose(20); }
void Welcome::on_modellerButton_clicked() { Choose(23); }
void Welcome::on_shelfButton_clicked() { Choose(8); }
void Welcome::on_palletButton_clicked() { Choose(18); }
void Welcome::on_displayTrayButton_clicked() { Choose(13); }
void Welcome::on_bottleWrapButton_clicked() { Choose(14); }
void Welcome::on_tubeButton_clicked() { Choose(25); }

void Welcome::on_shrinkButton_clicked()
{
    Prompt::Warning(this, tr("Using Shrink in ZUNO"),
                    tr("Shrink requires other items to shrink around so cannot be created on its own.\n\nFirst create "
                       "the items you would like to place your shrink wrap around, select them all, then drag shrink "
                       "from the 'Templates' panel into the scene to shrink."));
}

void Welcome::accept()
{
    if (m_download) {
        if (Prompt::Question(this, tr("Close"),
                             tr("Download in progress, would you like to close the window and cancel the download?"))
            != PromptButton::Yes)
            return;
        downloadCancel(false);
    }
    int panel = GettingStartedPanel;
    if (ui->tutorialsButton->isChecked())
        panel = TutorialsPanel;
    else if (ui->getStartedButton->isChecked())
        panel = GettingStartedPanel;
    else if (ui->newFeaturesButton->isChecked())
        panel = NewFeaturesPanel;
    else if (ui->createButton->isChecked())
        panel = CreatePanel;
    SetWelcomeSetting(QStringLiteral("Welcome/lastPanel"), panel);
    SetWelcomeSetting(QStringLiteral("Welcome/showagain"), !ui->showAgainCheckBox->isChecked());
    QDialog::accept();
}

QString Welcome::DownloadName() const
{
    return QFileInfo(m_downloadPath).fileName();
}

void Welcome::downloadRequested(QWebEngineDownloadItem* item)
{
    if (!item)
        return;
    if (m_download) {
        Prompt::Critical(this, tr("Unable to download"), tr("Error, download already in progress."));
        item->cancel();
        return;
    }
    QString folder = WelcomeSetting(QStringLiteral("Welcome/lastsavefolder"), QString()).toString();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString proposed = QDir(folder).filePath(QFileInfo(item->downloadFileName()).fileName());
    const QString path = Prompt::SaveFileName(this, tr("Save"), proposed, tr("All Files (*.*)"));
    if (path.isEmpty()) {
        item->cancel();
        return;
    }
    m_download = item;
    m_downloadPath = path;
    const QFileInfo target(path);
    item->setDownloadDirectory(target.absolutePath());
    item->setDownloadFileName(target.fileName());
    SetWelcomeSetting(QStringLiteral("Welcome/lastsavefolder"), target.absolutePath());
    ui->cancelButton->show();
    ui->statusLabel->show();
    ui->statusLabel->setText(tr("Downloading : %1").arg(DownloadName()));
    connect(item, &QWebEngineDownloadItem::finished, this, &Welcome::downloadFinished);
    connect(item, &QWebEngineDownloadItem::downloadProgress, this, &Welcome::downloadProgress);
    item->accept();
}

void Welcome::downloadProgress(qlonglong received, qlonglong total)
{
    if (!m_download || total <= 0)
        return;
    const int percent = int(float(received) / float(total) * 100.0f);
    ui->statusLabel->setText(tr("Downloading : %1 %2%").arg(DownloadName()).arg(percent));
}

void Welcome::downloadFinished()
{
    if (!m_download)
        return;
    ui->statusLabel->setText(tr("Finished %1").arg(DownloadName()));
    ui->cancelButton->hide();
    m_download = nullptr;
}

void Welcome::downloadCancel(bool checked)
{
    Q_UNUSED(checked);
    if (Prompt::Question(this, tr("Cancel Download"), tr("Are you sure you want to cancel download of %1").arg(DownloadName()))
        != PromptButton::Yes)
        return;
    if (m_download)
        m_download->cancel();
    ui->statusLabel->hide();
    ui->cancelButton->hide();
    m_download = nullptr;
}

} // namespace ka
