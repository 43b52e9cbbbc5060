#include "docks/LumoDockWidget.h"

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>

namespace {

// A content widget that records what the dock tells it.
class VisibilityRecorder : public QWidget
{
    Q_OBJECT
public:
    QList<bool> calls;
public Q_SLOTS:
    void on_visibilityChanged(bool visible) { calls << visible; }
};

TEST(LumoDockTest, EmptyDockKeepsTitleAndHeight)
{
    ka::LumoDockWidget dock(nullptr, QStringLiteral("Given"), nullptr);
    EXPECT_EQ(dock.windowTitle(), QStringLiteral("Given"));
    EXPECT_EQ(dock.minimumHeight(), 250);
    EXPECT_EQ(dock.minimumWidth(), 250);
    EXPECT_EQ(dock.Content(), nullptr);
    EXPECT_EQ(dock.allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
}

TEST(LumoDockTest, ContentHearsShowAndHide)
{
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    auto* content = new VisibilityRecorder;
    auto* dock = new ka::LumoDockWidget(content, QStringLiteral("Lumo Renderer"), &window);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    EXPECT_EQ(content->parentWidget()->objectName(), QStringLiteral("previewWidget"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    content->calls.clear();
    dock->close();
    dock->show();
    EXPECT_EQ(content->calls, QList<bool>({false, true}));

    // Handing the content over takes it out without deleting it, and it hears nothing more.
    QWidget other;
    dock->SetContent(&other, QStringLiteral("OpenGL Renderer"));
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("OpenGL Renderer"));
    EXPECT_EQ(content->parent(), nullptr);
    content->calls.clear();
    dock->close();
    EXPECT_TRUE(content->calls.isEmpty());
    dock->SetContent(nullptr, QStringLiteral("x"));
    delete content;
}

} // namespace

#include "LumoDockTest.moc"
