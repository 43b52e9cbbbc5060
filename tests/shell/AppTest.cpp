#include "shell/App.h"
#include "model/core/Exception.h"
#include "common/Language.h"
#include "shell/MainWin.h"
#include "shell/Startup.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileOpenEvent>
#include <QTest>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

#include <stdexcept>

namespace {

ka::App* TheApp()
{
    return qobject_cast<ka::App*>(QCoreApplication::instance());
}

// Counts the open requests a main window receives, and swallows them.
class OpenRequestSpy : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::FileOpen)
            return false;
        files << static_cast<QFileOpenEvent*>(event)->file();
        return true;
    }
    QStringList files;
};

void SendOpenRequest(const QString& file)
{
    QFileOpenEvent event(file);
    QCoreApplication::sendEvent(TheApp(), &event);
}

TEST(AppTest, OpenRequestBeforeTheMainWindowIsDeliveredOnceItExists)
{
    ASSERT_NE(TheApp(), nullptr);
    ASSERT_EQ(ka::App::FindMainWindow(), nullptr);
    SendOpenRequest(QStringLiteral("/tmp/early.zun"));
    EXPECT_EQ(TheApp()->PendingFile(), QStringLiteral("/tmp/early.zun"));
    QTest::qWait(60); // several 20 ms retries with no window yet

    ka::MainWin window;
    OpenRequestSpy spy;
    window.installEventFilter(&spy);
    EXPECT_EQ(ka::App::FindMainWindow(), &window);
    QElapsedTimer clock;
    clock.start();
    // The retries run on 20 ms timers, which a loaded machine can hold back for a while.
    while (spy.files.isEmpty() && clock.elapsed() < 10000)
        QTest::qWait(5);
    EXPECT_EQ(spy.files, QStringList{QStringLiteral("/tmp/early.zun")});
    QTest::qWait(80);
    EXPECT_EQ(spy.files.size(), 1) << "delivered once";
}

TEST(AppTest, TwoEarlyRequestsBothDeliverTheSecondFile)
{
    SendOpenRequest(QStringLiteral("/tmp/first.zun"));
    SendOpenRequest(QStringLiteral("/tmp/second.zun"));
    ka::MainWin window;
    OpenRequestSpy spy;
    window.installEventFilter(&spy);
    // The retries run on 20 ms timers, which a loaded machine can hold back for a while.
    QElapsedTimer clock;
    clock.start();
    while (spy.files.size() < 2 && clock.elapsed() < 5000)
        QTest::qWait(5);
    QTest::qWait(80);
    EXPECT_EQ(spy.files, (QStringList{QStringLiteral("/tmp/second.zun"), QStringLiteral("/tmp/second.zun")}));
}

TEST(AppTest, OpenRequestWithAMainWindowGoesStraightToIt)
{
    ka::MainWin window;
    OpenRequestSpy spy;
    window.installEventFilter(&spy);
    SendOpenRequest(QStringLiteral("/tmp/direct.zun"));
    EXPECT_TRUE(TheApp()->PendingFile().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.files, QStringList{QStringLiteral("/tmp/direct.zun")});
}

TEST(AppTest, UnsavedChangesAreGuardedBeforeOpening)
{
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    ka::MainWin window;
    window.setWindowModified(true);

    prompts.AnswerMessage(ka::PromptButton::Cancel);
    QFileOpenEvent refused(QStringLiteral("/tmp/other.zun"));
    EXPECT_TRUE(QCoreApplication::sendEvent(&window, &refused));
    EXPECT_TRUE(refused.isAccepted());
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Open Project"));
    EXPECT_EQ(prompts.Messages()[0].text,
              QStringLiteral("The current project has unsaved changes.  Do you wish to save them before opening "
                             "another project?"));
    EXPECT_EQ(prompts.Messages()[0].buttons,
              ka::PromptButton::Save | ka::PromptButton::Discard | ka::PromptButton::Cancel);
    EXPECT_TRUE(window.isWindowModified()) << "the project is untouched";

    prompts.AnswerMessage(ka::PromptButton::Discard);
    prompts.AnswerMessage(ka::PromptButton::Ok); // the file is then handed to LoadFile, which reports
    QFileOpenEvent accepted(QStringLiteral("/tmp/other.zun"));
    QCoreApplication::sendEvent(&window, &accepted);
    ASSERT_EQ(prompts.Messages().size(), 3);
    EXPECT_TRUE(prompts.Messages()[2].text.contains(QStringLiteral("other.zun")));
}

TEST(AppTest, TranslatorsInstallOnlyFromLoadableFiles)
{
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("qm"));
    EXPECT_FALSE(TheApp()->InstallTranslator(folder + QStringLiteral("/missing.qm")));
    QFile junk(folder + QStringLiteral("/junk.qm"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a translation");
    junk.close();
    EXPECT_FALSE(TheApp()->InstallTranslator(junk.fileName()));
    // Qt's own German translation, as shipped with Qt, installs and translates.
    const QString qtGerman = QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm");
    if (!QFile::exists(qtGerman))
        GTEST_SKIP() << "Qt translations not installed";
    EXPECT_TRUE(TheApp()->InstallTranslator(qtGerman));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

TEST(AppTest, StartupInstallsTheStoredLanguage)
{
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("startup-lang"));
    QDir().mkpath(folder + QStringLiteral("/Language"));
    ASSERT_TRUE(ka::WriteStartupLanguage(folder, 2));
    ka::InstallTranslations(*TheApp(), folder);
    if (!QFile::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm")))
        GTEST_SKIP() << "Qt translations not installed";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

} // namespace

// A slot or handler that lets the program's exception escape into the event loop: its message is
// shown and the program carries on (the next event is still delivered).
TEST(AppTest, AnExceptionEscapingASlotIsShownAndTheProgramGoesOn)
{
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    prompts.AnswerMessage(ka::PromptButton::Ok);
    bool later = false;
    QTimer::singleShot(0, TheApp(), [] { throw ka::Exception(QStringLiteral("The loft cannot be built.")); });
    QTimer::singleShot(0, TheApp(), [&later] { later = true; });
    QTest::qWait(50);
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages().first().title, QStringLiteral("Unexpected Error"));
    EXPECT_TRUE(prompts.Messages().first().text.contains(QStringLiteral("The loft cannot be built.")));
    EXPECT_EQ(prompts.Messages().first().icon, ka::PromptIcon::Critical);
    EXPECT_TRUE(later) << "events after the failed one are still delivered";

    // Other exceptions too (a standard library error from a handler).
    prompts.AnswerMessage(ka::PromptButton::Ok);
    QTimer::singleShot(0, TheApp(), [] { throw std::runtime_error("vector too long"); });
    QTest::qWait(50);
    ASSERT_EQ(prompts.Messages().size(), 2);
    EXPECT_TRUE(prompts.Messages().last().text.contains(QStringLiteral("vector too long")));
}
