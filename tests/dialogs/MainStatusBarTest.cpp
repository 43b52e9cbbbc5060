#include "dialogs/MainStatusBar.h"

#include <gtest/gtest.h>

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

TEST(MainStatusBarTest, TypeIsRegisteredOnce)
{
    const int type = SetMessageEvent::Type();
    ka::MainStatusBar another;
    EXPECT_EQ(SetMessageEvent::Type(), type);
    EXPECT_GT(type, int(QEvent::User));
    EXPECT_LE(type, int(QEvent::MaxUser));
}

} // namespace
