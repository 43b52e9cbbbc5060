#include "dialogs/MainStatusBar.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

#include <thread>

namespace {

TEST(MainStatusBarTest, MessagesFromAWorkerReachTheStatusBar)
{
    ka::MainStatusBar channel;
    QMainWindow window;
    // Before a window is attached, messages are dropped for good.
    std::thread([&] { channel.SetMessage(QStringLiteral("too early"), 0); }).join();
    QCoreApplication::processEvents();
    channel.SetMainWindow(&window);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty());

    std::thread([&] { channel.SetMessage(QStringLiteral("Importing box.obj Please wait..."), 0); }).join();
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty()) << "shown only when the event is delivered";
    QCoreApplication::processEvents();
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Importing box.obj Please wait..."));

    std::thread([&] { channel.SetMessage(QString(), 0); }).join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty()) << "an empty text clears";

    channel.SetMessage(QStringLiteral("Import finished."), 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Import finished."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.statusBar()->currentMessage().isEmpty(); }, 10000))
        << "the time-out ends the text";
}

TEST(MainStatusBarTest, HighPriorityEventsOvertakeQueuedOnes)
{
    ka::MainStatusBar channel;
    QMainWindow window;
    channel.SetMainWindow(&window);
    QString seenWhenNormalRan;
    QMetaObject::invokeMethod(&window, [&] { seenWhenNormalRan = window.statusBar()->currentMessage(); },
                              Qt::QueuedConnection);
    channel.SetMessage(QStringLiteral("first"), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(seenWhenNormalRan, QStringLiteral("first"));
}

// A text shown with no time-out stands: the passing texts of materials baked for the view go
// under it while the bar still shows it; any other text replaces it, and with it gone passing
// texts show again.
TEST(MainStatusBarTest, PassingTextsGoUnderAStandingText)
{
    ka::MainStatusBar channel;
    QMainWindow window;
    channel.SetMainWindow(&window);
    QStatusBar& bar = *window.statusBar();
    const QString refusal = QStringLiteral("Sending data to Zuno failed for Box - second: the page. \"Box - second\" "
                                           "keeps the artwork it had.");
    const QString baking = QStringLiteral("Generating materials please wait...");
    const QString baked = QStringLiteral("Generating materials finished successfully");
    enum Road
    {
        Direct,  // the main window's own slot
        Channel, // SetMessage from a worker
        Passing, // SetPassingMessage from a worker
        Tip,     // a status tip Qt shows itself
    };
    const struct
    {
        Road road;
        QString text;
        int timeoutMs;
        QString shown;
    } steps[] = {
        {Direct, refusal, 0, refusal},
        {Passing, baking, 0, refusal},
        {Passing, baked, 3000, refusal},
        {Channel, QStringLiteral("Import finished."), 3000, QStringLiteral("Import finished.")},
        {Passing, baking, 0, baking},
        {Passing, baked, 3000, baked},
        {Direct, refusal, 0, refusal},
        {Direct, QString(), 0, QString()},
        {Passing, baking, 0, baking},
        {Channel, QStringLiteral("Export to Material Editor is not available"), 0,
         QStringLiteral("Export to Material Editor is not available")},
        {Passing, baked, 3000, QStringLiteral("Export to Material Editor is not available")},
        {Direct, refusal, 0, refusal},
        {Direct, QStringLiteral("Artwork updated successfully"), 3000, QStringLiteral("Artwork updated successfully")},
        {Passing, baked, 3000, baked},
        {Direct, refusal, 0, refusal},
        {Tip, QStringLiteral("Open a project"), 0, QStringLiteral("Open a project")},
        {Passing, baked, 3000, baked},
    };
    int step = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(step++);
        switch (s.road) {
        case Direct:
            ka::ShowStatusText(bar, s.text, s.timeoutMs);
            break;
        case Channel:
            std::thread([&] { channel.SetMessage(s.text, s.timeoutMs); }).join();
            break;
        case Passing:
            std::thread([&] { channel.SetPassingMessage(s.text, s.timeoutMs); }).join();
            break;
        case Tip:
            bar.showMessage(s.text);
            break;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(bar.currentMessage().toStdString(), s.shown.toStdString());
    }
}

TEST(MainStatusBarTest, TypeIsRegisteredOnce)
{
    const int type = SetMessageEvent::Type();
    ka::MainStatusBar another;
    EXPECT_EQ(SetMessageEvent::Type(), type);
    EXPECT_GT(type, int(QEvent::User));
    EXPECT_LE(type, int(QEvent::MaxUser));
}

} // namespace
