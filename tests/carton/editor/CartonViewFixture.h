#pragma once

// A real view on a carton scene for the die-line item and scene tests: no frame or scroll bars,
// the scene rectangle exactly filling the viewport, so a scene point and its pixel map both ways
// exactly at every zoom.

#include "carton/editor/CartonScene.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <memory>

namespace ka::testing {

class CartonViewFixture : public ::testing::Test
{
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    void SetUp() override
    {
        scene = std::make_unique<CartonScene>();
        view = std::make_unique<QGraphicsView>();
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setBackgroundBrush(QColor(128, 128, 128));
        view->setScene(scene.get());
        view->resize(kWidth, kHeight);
        SetZoom(1.0);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    void TearDown() override
    {
        view.reset();
        scene.reset();
    }

    /// The view at zoom, showing the scene around the origin.
    void SetZoom(double zoom)
    {
        view->setTransform(QTransform::fromScale(zoom, zoom));
        view->setSceneRect(-kWidth / (2.0 * zoom), -kHeight / (2.0 * zoom), kWidth / zoom, kHeight / zoom);
        QApplication::processEvents();
    }

    /// The pixel of a scene point; the point must fall on a pixel exactly.
    QPoint Pixel(const QPointF& scenePoint) const
    {
        const QPoint p = view->mapFromScene(scenePoint);
        EXPECT_EQ(view->mapToScene(p), scenePoint) << "the scene point is no pixel of the view";
        return p;
    }

    void Mouse(QEvent::Type type, const QPointF& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               bool buttonHeld = true)
    {
        const QPoint p = Pixel(at);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || !buttonHeld ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, p, view->viewport()->mapToGlobal(p), button, held, modifiers);
        QApplication::sendEvent(view->viewport(), &event);
    }
    void Press(const QPointF& at, Qt::KeyboardModifiers m = Qt::NoModifier) { Mouse(QEvent::MouseButtonPress, at, m); }
    void Move(const QPointF& at) { Mouse(QEvent::MouseMove, at); }
    /// A move with no button held, as the mouse passes over items.
    void Hover(const QPointF& at) { Mouse(QEvent::MouseMove, at, Qt::NoModifier, false); }
    void Release(const QPointF& at, Qt::KeyboardModifiers m = Qt::NoModifier) { Mouse(QEvent::MouseButtonRelease, at, m); }
    void Click(const QPointF& at, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        Press(at, m);
        Release(at, m);
    }
    /// What the platform delivers for a double-click: press, release, double-click, release.
    void DoubleClick(const QPointF& at)
    {
        Click(at);
        Mouse(QEvent::MouseButtonDblClick, at);
        Release(at);
    }
    void Drag(const QPointF& from, const QPointF& to, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        Press(from, m);
        Move(to);
        Release(to, m);
    }

    QImage Grab() const { return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    std::unique_ptr<CartonScene> scene;
    std::unique_ptr<QGraphicsView> view;
};

/// The bounding box of the pixels for which match holds (null when none does).
template <typename Match>
QRect PixelBox(const QImage& image, Match match)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (match(QColor(image.pixel(x, y))))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

} // namespace ka::testing
