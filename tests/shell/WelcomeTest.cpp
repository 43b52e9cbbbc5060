#include "shell/Welcome.h"

#include "ui_MainWin.h"
#include "ui_Welcome.h"

#include "common/AppGlobals.h"
#include "dialogs/prompt/Prompt.h"
#include "shell/MainWin.h"
#include "shell/WelcomePage.h"
#include "view/RenderView.h"
#include "view/TemplateFactory.h"

#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

namespace {

using ka::testing::ScriptedPrompts;

/// Receives the links the program hands to the system browser.
class BrowserStandIn : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // Must stay a slot taking one QUrl: QDesktopServices calls it by the name "open" given in
    // SetUp.
    void open(const QUrl& url) { opened.append(url); }
};

class WelcomeTest : public ::testing::Test
{
protected:
    // Set once before the suite's first window, because the web engine reads the variable when it
    // starts up.
    static void SetUpTestSuite()
    {
        // The page renderer refuses to run as root with its sandbox on.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // Clears first, so settings left by an interrupted run can't choose the panel. The pages must
    // exist and the address must be stored before a test constructs its window.
    void SetUp() override
    {
        Clear();
        ASSERT_TRUE(site.isValid());
        const char* pages[][2] = {{"newfeatures55.html", "New features page"},
                                  {"gettingstarted.html", "Getting started page"},
                                  {"tutorials.html", "Tutorials page"}};
        for (const auto& page : pages)
            Write(QLatin1String(page[0]),
                  QStringLiteral("<html><head><title>%1</title></head><body style='font-size:40px'><h1>%1</h1>"
                                 "<p>Fixture of the welcome screen.</p></body></html>")
                      .arg(QLatin1String(page[1]))
                      .toUtf8());
        // The folder address goes in without a file name; the window adds one per panel, so the
        // folder plus gettingstarted.html is the page first shown.
        settings()->setValue(QStringLiteral("Preferences/welcomeURL"), QUrl::fromLocalFile(site.path()).toString());
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    }
    void TearDown() override
    {
        // The handler holds a pointer to browser, a fixture member, so it is removed while that
        // object still exists.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        Clear();
    }
    // Removing a group name also removes the keys below it, such as Welcome/lastPanel and
    // Welcome/showagain.
    static void Clear()
    {
        settings()->remove(QStringLiteral("Welcome"));
        settings()->remove(QStringLiteral("Preferences/welcomeURL"));
        settings()->remove(QStringLiteral("MainWin"));
    }
    static QSettings* settings() { return ka::AppGlobals::Settings(); }
    // Opening with WriteOnly truncates, so a second call with the same name replaces the file. The
    // file is closed, and its buffer flushed, when the local QFile goes out of scope.
    void Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(site.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Call this straight after the action that starts a load, with no event processing between:
    // the spy sees only signals sent after its creation. It takes the first loadFinished and
    // returns its success flag, so both a failed load and 20 seconds of silence give false. The &&
    // keeps first() away from an empty list.
    static bool Loaded(ka::Welcome& welcome)
    {
        QSignalSpy loaded(welcome.WebView(), &QWebEngineView::loadFinished);
        return loaded.wait(20000) && loaded.first().first().toBool();
    }
    // Does nothing unless ZUNO_TEST_SHOTS names a folder, so ordinary runs skip the half-second
    // wait. The name comes without a suffix: "welcome-create" is saved as welcome-create.png in
    // that folder.
    static void Shot(QWidget& widget, const QString& name)
    {
        const QByteArray folder = qgetenv("ZUNO_TEST_SHOTS");
        if (folder.isEmpty())
            return;
        // From the display: the page is drawn by the web view's own surface.
        QTest::qWait(500);
        widget.screen()->grabWindow(widget.winId()).save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    QTemporaryDir site;
    BrowserStandIn browser;
};

TEST_F(WelcomeTest, OpensOnTheStoredPanelAndStoresTheLastOne)
{
    {
        // The window lives in its own block, so it is destroyed before the stored values are read
        // below.
        ka::Welcome welcome;
        welcome.show();
        EXPECT_TRUE(welcome.Form().getStartedButton->isChecked());
        EXPECT_FALSE(welcome.Form().showAgainCheckBox->isChecked());
        // isHidden() asks for the widget's own hidden flag, so the answer doesn't depend on
        // whether its parents are shown.
        EXPECT_TRUE(welcome.Form().createFrame->isHidden());
        ASSERT_TRUE(Loaded(welcome));
        EXPECT_EQ(welcome.WebView()->url(), QUrl::fromLocalFile(site.filePath(QStringLiteral("gettingstarted.html"))));
        EXPECT_EQ(welcome.WebView()->title(), QStringLiteral("Getting started page"));
        EXPECT_EQ(welcome.width(), 950);
        Shot(welcome, QStringLiteral("welcome-getting-started"));
        welcome.Form().newFeaturesButton->click();
        ASSERT_TRUE(Loaded(welcome));
        EXPECT_EQ(welcome.WebView()->title(), QStringLiteral("New features page"));
        Shot(welcome, QStringLiteral("welcome-new-features"));
        welcome.Form().tutorialsButton->click();
        ASSERT_TRUE(Loaded(welcome));
        EXPECT_EQ(welcome.WebView()->title(), QStringLiteral("Tutorials page"));
        Shot(welcome, QStringLiteral("welcome-tutorials"));
        // Create swaps the web view for a form inside the window, so there is no page load to wait
        // for here.
        welcome.Form().createButton->click();
        EXPECT_FALSE(welcome.Form().createFrame->isHidden());
        EXPECT_TRUE(welcome.WebView()->isHidden());
        Shot(welcome, QStringLiteral("welcome-create"));
        // The box has the opposite sense of its key: ticked is stored as showagain = false, and
        // with nothing stored it starts unticked.
        welcome.Form().showAgainCheckBox->setChecked(true);
        welcome.Form().okButton->click();
        EXPECT_EQ(welcome.result(), QDialog::Accepted);
    }
    // Panels are stored as numbers: leaving from Create gives 0, and the rows below pair 1 with
    // new features, 3 with tutorials and 7 with getting started.
    EXPECT_EQ(settings()->value(QStringLiteral("Welcome/lastPanel")).toInt(), 0);
    EXPECT_FALSE(settings()->value(QStringLiteral("Welcome/showagain")).toBool());

    struct Row
    {
        int stored;
        // A pointer to member names the button before any window exists; each pass applies it to
        // its own window's form.
        QPushButton* Ui::welcomeClass::*button;
    };
    const Row rows[] = {{7, &Ui::welcomeClass::getStartedButton},
                        {3, &Ui::welcomeClass::tutorialsButton},
                        {1, &Ui::welcomeClass::newFeaturesButton}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        settings()->setValue(QStringLiteral("Welcome/lastPanel"), row.stored);
        ka::Welcome welcome;
        // The window is not shown in this loop, so the stored panel must already be applied by the
        // constructor.
        EXPECT_TRUE((welcome.Form().*row.button)->isChecked());
        // Unticked is the state without a stored value, so a ticked box here shows that the first
        // window's choice was saved and read back.
        EXPECT_TRUE(welcome.Form().showAgainCheckBox->isChecked());
    }
}

TEST_F(WelcomeTest, AnAddressThatCannotBeReachedShowsTheLocalPage)
{
    // A port on the loopback address that nothing listens on: taken, then given up.
    quint16 port = 0;
    {
        // Port 0 lets the system pick a free port. The server closes at the end of the block,
        // after its number has been copied out.
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        port = server.serverPort();
    }
    settings()->setValue(QStringLiteral("Preferences/welcomeURL"),
                         QStringLiteral("http://127.0.0.1:%1/welcome").arg(port));
    ka::Welcome welcome;
    welcome.resize(950, 700);
    welcome.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&welcome));
    // Chromium's own error page, when shown, has the address for its title.
    EXPECT_TRUE(QTest::qWaitFor([&] { return welcome.WebView()->title() == QStringLiteral("Getting Started"); }, 20000))
        << welcome.WebView()->title().toStdString();
    QString text;
    // The text arrives later through the callback, which writes to the local variable by
    // reference; the wait below runs the event loop until it is filled.
    welcome.Page()->toPlainText([&text](const QString& plain) { text = plain; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 10000));
    EXPECT_TRUE(text.contains(QStringLiteral("http://127.0.0.1:%1/welcome/gettingstarted.html").arg(port)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("cannot be reached now"))) << text.toStdString();
    // The page sends the user to the panel buttons where they are: the row above the page.
    EXPECT_TRUE(text.contains(QStringLiteral("Choose Create in the top row"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("this panel again in the top row"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("on the left"))) << text.toStdString();
    for (const QPushButton* button : {welcome.Form().createButton, welcome.Form().getStartedButton}) {
        // Button and web view may have different parents, so both positions are mapped to the
        // window before they are compared. bottom() is top + height - 1: a button at 10 with
        // height 30 ends at 39.
        const QRect place(button->mapTo(&welcome, QPoint(0, 0)), button->size());
        EXPECT_LE(place.bottom(), welcome.WebView()->mapTo(&welcome, QPoint(0, 0)).y()) << "above the page";
    }
    Shot(welcome, QStringLiteral("welcome-offline"));
    welcome.screen()->grabWindow(welcome.winId()).save(QStringLiteral("/tmp/first-run-welcome-offline.png"));
    // Another panel tries its own address again and stands in for it the same way.
    welcome.Form().tutorialsButton->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return welcome.WebView()->title() == QStringLiteral("Tutorials"); }, 20000))
        << welcome.WebView()->title().toStdString();
}

TEST_F(WelcomeTest, PageStaysOnTheSiteAndOpensNoWindows)
{
    ka::Welcome welcome;
    welcome.show();
    ASSERT_TRUE(Loaded(welcome));
    const auto* web = welcome.Page()->settings();
    EXPECT_FALSE(web->testAttribute(QWebEngineSettings::PluginsEnabled));
    EXPECT_FALSE(web->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));
    // other.html is not written to the folder: the answer has to come from the address alone.
    EXPECT_TRUE(welcome.Page()->IsOnSite(QUrl::fromLocalFile(site.filePath(QStringLiteral("other.html")))));
    EXPECT_FALSE(welcome.Page()->IsOnSite(QUrl(QStringLiteral("https://elsewhere.invalid/"))));
    // A followed link to another host goes to the system browser; the page stays.
    welcome.Page()->runJavaScript(QStringLiteral("window.location.href='https://elsewhere.invalid/x?a=1';"));
    QTRY_COMPARE_WITH_TIMEOUT(browser.opened.size(), 1, 10000);
    EXPECT_EQ(browser.opened[0], QUrl(QStringLiteral("https://elsewhere.invalid/x?a=1")));
    welcome.Page()->runJavaScript(QStringLiteral("window.open('https://popup.invalid/');"));
    // A blocked popup gives no signal to wait for, so the test allows a fixed time for something
    // to go wrong. Had the popup been passed on, the https handler would have raised the count to
    // 2.
    QTest::qWait(500);
    EXPECT_EQ(welcome.WebView()->url(), QUrl::fromLocalFile(site.filePath(QStringLiteral("gettingstarted.html"))));
    EXPECT_EQ(browser.opened.size(), 1);
}

TEST_F(WelcomeTest, DownloadIsSavedWhereTheSaveDialogSays)
{
    QByteArray bytes;
    // The pattern steps by 7 modulo 256 from 3: 3, 10, 17, up to 255 at i = 36, then 6. As 7 is
    // odd, every byte value occurs, zero and line-end bytes included, so a text conversion or a
    // cut would show in the comparison.
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i * 7 + 3));
    Write(QStringLiteral("sample.bin"), bytes);
    QTemporaryDir target;
    // Differs from the source name and contains a space, so the status text below shows that the
    // chosen name is used, not sample.bin.
    const QString saved = target.filePath(QStringLiteral("chosen name.bin"));
    ka::Welcome welcome;
    welcome.show();
    ASSERT_TRUE(Loaded(welcome));
    // The answer is queued before the download starts, since the save dialog is asked for while
    // the event loop runs.
    ScriptedPrompts::Instance().AnswerFiles({saved});
    welcome.Page()->download(QUrl::fromLocalFile(site.filePath(QStringLiteral("sample.bin"))));
    QTRY_VERIFY_WITH_TIMEOUT(welcome.Form().statusLabel->text().startsWith(QStringLiteral("Finished")), 20000);
    EXPECT_EQ(welcome.Form().statusLabel->text(), QStringLiteral("Finished chosen name.bin"));
    EXPECT_TRUE(welcome.Form().cancelButton->isHidden());
    EXPECT_FALSE(welcome.DownloadRunning());
    ASSERT_EQ(ScriptedPrompts::Instance().FileRequests().size(), 1);
    EXPECT_EQ(ScriptedPrompts::Instance().FileRequests()[0].caption, QStringLiteral("Save"));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    // Only the folder of the chosen file is remembered, without the file name.
    EXPECT_EQ(settings()->value(QStringLiteral("Welcome/lastsavefolder")).toString(), target.path());

    // A cancelled save dialog cancels the download.
    ScriptedPrompts::Instance().AnswerFiles({});
    welcome.Page()->download(QUrl::fromLocalFile(site.filePath(QStringLiteral("sample.bin"))));
    // The request list keeps growing across answers, so the second dialog makes the count 2.
    QTRY_COMPARE_WITH_TIMEOUT(ScriptedPrompts::Instance().FileRequests().size(), 2, 10000);
    EXPECT_FALSE(welcome.DownloadRunning());
}

TEST_F(WelcomeTest, ShortcutsReachTheMainWindow)
{
    {
        ka::MainWin window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The pallet dialog is recorded instead of run.
        const QString pallet = ka::TemplateFactory::KindNames().at(18);
        // The factory's table is shared by the whole process, so the present creator is kept and
        // put back at the end. The replacement also refers to the local list and must not outlive
        // it.
        const ka::TemplateFactory::Creator original = ka::TemplateFactory::Find(pallet);
        QList<ka::TemplateDialogRequest> opened;
        ka::TemplateFactory::Register(pallet, [&opened](const ka::TemplateDialogRequest& request) {
            opened.append(request);
            auto* dialog = new QDialog(request.parent);
            // Rejects the dialog on the next turn of the event loop, so a caller that runs it gets
            // control back without a user. With the dialog as context, the timer is dropped if the
            // dialog is deleted first.
            QTimer::singleShot(0, dialog, &QDialog::reject);
            return dialog;
        });
        window.Form().actionWelcome->trigger();
        ka::Welcome* welcome = window.WelcomeScreen();
        ASSERT_NE(welcome, nullptr);
        EXPECT_TRUE(welcome->isVisible());

        // Shrink film only explains itself.
        ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Ok);
        welcome->findChild<QToolButton*>(QStringLiteral("shrinkButton"))->click();
        EXPECT_TRUE(welcome->isVisible());
        ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
        EXPECT_EQ(ScriptedPrompts::Instance().Messages()[0].title, QStringLiteral("Using Shrink in ZUNO"));

        welcome->findChild<QToolButton*>(QStringLiteral("palletButton"))->click();
        EXPECT_FALSE(welcome->isVisible());
        // Polled because the dialog may be requested only after click() has returned.
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 5000);
        EXPECT_EQ(opened[0].document, window.CurrentDocument());
        EXPECT_EQ(welcome->ChosenCode(), ka::Welcome::kNoChoice);
        // The shortcut closed without storing the panel.
        EXPECT_FALSE(settings()->contains(QStringLiteral("Welcome/lastPanel")));

        // The same window comes back.
        window.Form().actionWelcome->trigger();
        // Comparing pointers shows that the main window reuses its welcome window after a shortcut
        // has closed it.
        EXPECT_EQ(window.WelcomeScreen(), welcome);
        EXPECT_TRUE(welcome->isVisible());
        // An empty creator means the name had no entry before, so the entry is removed instead of
        // being registered empty.
        if (original)
            ka::TemplateFactory::Register(pallet, original);
        else
            ka::TemplateFactory::Unregister(pallet);
    }
}

} // namespace

#include "WelcomeTest.moc"
