// The loft preview under Xvfb (Mesa): the default tube drawn with the head-light against a small
// golden picture and analytic pixel checks, the transparent background, the unbuilt preview, and
// the mouse and wheel turning and moving the view.

#include "document/Document.h"
#include "gl/GLFormats.h"
#include "gl/Viewport.h"
#include "model/Progress.h"
#include "scene/TimeLineFrame.h"
#include "templates/turned/LoftFixtures.h"
#include "templates/turned/Spinner3DObject.h"
#include "templates/turned/SpinnerPreview.h"
#include "templates/turned/TubeTemplate.h"

#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

using ka::SpinnerPreview;

constexpr int kPreviewSize = 96;
const QColor kPreviewClear(200, 200, 200);

int PreviewDifferingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

void SendPreviewMouse(QWidget& widget, QEvent::Type type, const QPoint& at, Qt::MouseButton button)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton),
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void TurnPreviewWheel(QWidget& widget, int delta)
{
    const QPoint at(kPreviewSize / 2, kPreviewSize / 2);
    QWheelEvent event(QPointF(at), QPointF(widget.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

TEST(SpinnerPreview, DrawsTheDefaultTube)
{
    auto document = QSharedPointer<ka::Document>::create(false);
    ka::TubeTemplate tube(document, QString());
    SpinnerPreview preview({}, {}, 100, true, ka::SurfaceFormat(false), nullptr);
    preview.resize(kPreviewSize, kPreviewSize);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));

    // Never built: the clear colour only, the camera at its resting distance.
    const QImage empty = preview.grabFramebuffer();
    ASSERT_EQ(empty.size(), QSize(kPreviewSize, kPreviewSize));
    int other = 0;
    for (int y = 0; y < kPreviewSize; ++y)
        for (int x = 0; x < kPreviewSize; ++x)
            other += QColor(empty.pixel(x, y)) != kPreviewClear;
    EXPECT_EQ(other, 0);
    EXPECT_FLOAT_EQ(preview.Distance(), 300.0f);

    preview.SetShapes(tube.Stations(), true, ka::DefaultProgress());
    EXPECT_EQ(preview.Shapes().size(), tube.ExpandedStations().size());
    const QImage image = preview.grabFramebuffer();
    // The fit brings the tube's radius to 124.5 units.
    const ka::AABoundingBox& b = preview.Mesh().bounds;
    ASSERT_TRUE(b.valid);
    const QVector3D extent = b.maxima - b.minima;
    const float radius = std::max(extent.x(), extent.y()) * 0.1f + 0.5f * extent.length();
    EXPECT_NEAR(preview.Scale().x() * radius, 124.5f, 1e-3f);
    EXPECT_NEAR(preview.Centre().y(), 85.0f, 1e-3f);

    // Facing the viewer at the middle: the base colour at nearly full light; the corners clear.
    const QColor centre(image.pixel(kPreviewSize / 2, kPreviewSize / 2));
    EXPECT_GT(centre.red(), 200);
    EXPECT_NEAR(centre.greenF() / centre.redF(), 197.0 / 251.0, 0.02);
    EXPECT_NEAR(centre.blueF() / centre.redF(), 102.0 / 251.0, 0.02);
    for (const QPoint corner : {QPoint(0, 0), QPoint(kPreviewSize - 1, 0), QPoint(0, kPreviewSize - 1), QPoint(kPreviewSize - 1, kPreviewSize - 1)})
        EXPECT_EQ(QColor(image.pixel(corner)), kPreviewClear);
    EXPECT_TRUE(ka::testing::MatchesGolden(image, QStringLiteral("templates/turned"), QStringLiteral("spinner-tube"), 6,
                                           12));

    // A transparent background where the render flags ask for it.
    preview.makeCurrent();
    {
        QOpenGLFramebufferObject target(kPreviewSize, kPreviewSize, QOpenGLFramebufferObject::CombinedDepthStencil);
        ASSERT_TRUE(target.bind());
        const QRect rect(0, 0, kPreviewSize, kPreviewSize);
        preview.DrawFrame(ka::Viewport(rect, rect, QPoint(), ka::Viewport::KeepAlpha), ka::TimeLineFrame());
        const QImage clear = target.toImage(false);
        target.release();
        EXPECT_EQ(qAlpha(clear.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(clear.pixel(kPreviewSize / 2, kPreviewSize / 2)), 255);
    }
    preview.doneCurrent();

    // A drag turns the view one degree per pixel; the wheel moves it 12 units a notch.
    SendPreviewMouse(preview, QEvent::MouseButtonPress, QPoint(40, 40), Qt::LeftButton);
    SendPreviewMouse(preview, QEvent::MouseMove, QPoint(70, 50), Qt::NoButton);
    SendPreviewMouse(preview, QEvent::MouseButtonRelease, QPoint(70, 50), Qt::LeftButton);
    EXPECT_FLOAT_EQ(preview.Pitch(), 10.0f);
    EXPECT_FLOAT_EQ(preview.Yaw(), 30.0f);
    const QImage turned = preview.grabFramebuffer();
    EXPECT_GT(PreviewDifferingPixels(image, turned), 100);
    const float distance = preview.Distance();
    TurnPreviewWheel(preview, 120);
    TurnPreviewWheel(preview, 120);
    EXPECT_FLOAT_EQ(preview.Distance(), distance + 24.0f);
    EXPECT_GT(PreviewDifferingPixels(turned, preview.grabFramebuffer()), 100);

    // A new stack keeps the turn unless asked to reset it; both fit the camera again.
    preview.SetShapes(tube.Stations(), false, ka::DefaultProgress());
    EXPECT_FLOAT_EQ(preview.Yaw(), 30.0f);
    preview.SetShapes(tube.Stations(), true, ka::DefaultProgress());
    EXPECT_FLOAT_EQ(preview.Pitch(), 0.0f);
    EXPECT_FLOAT_EQ(preview.Yaw(), 0.0f);
    EXPECT_EQ(PreviewDifferingPixels(image, preview.grabFramebuffer()), 0);
}

// A section without width gets a hair of one before the loft is built.
TEST(SpinnerPreview, FlatSectionsGetAWidth)
{
    auto bottom = ka::testing::Ellipse(30, 20, 0, 40);
    auto top = ka::testing::Ellipse(30, 20, 30, 40);
    top->width = 0.0f;
    SpinnerPreview preview({}, {}, 40, false, ka::SurfaceFormat(false), nullptr);
    preview.resize(kPreviewSize, kPreviewSize);
    preview.SetShapes({bottom.get(), top.get()}, true, ka::DefaultProgress());
    EXPECT_FLOAT_EQ(top->width, 0.01f);
    EXPECT_FLOAT_EQ(top->depth, 20.0f);
    EXPECT_NEAR(top->BoundingRect2D().width(), 0.01, 1e-4);
    // Built before the view had a context: the first frame uploads and draws it.
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const QImage image = preview.grabFramebuffer();
    EXPECT_NE(QColor(image.pixel(kPreviewSize / 2, kPreviewSize / 2)), kPreviewClear);
}

// The tube's loft computes geometry only: with the GPU disabled nothing is uploaded or drawn, and
// no GL call is made (no context is current here).
TEST(SpinnerPreview, DisabledLoftMakesNoGlCalls)
{
    auto bottom = ka::testing::Ellipse(30, 20, 0, 40);
    auto top = ka::testing::Ellipse(30, 20, 30, 40);
    ka::SweepMesh mesh;
    mesh.gpuDisabled = true;
    EXPECT_FALSE(mesh.Build({bottom.get(), top.get()}, false, ka::DefaultProgress())) << "nothing to upload";
    EXPECT_EQ(mesh.vertices.size(), 3);
    ASSERT_EQ(QOpenGLContext::currentContext(), nullptr);
    mesh.UploadAll();
    mesh.Draw();
    EXPECT_TRUE(mesh.vertexArrays.isEmpty());
    EXPECT_TRUE(mesh.program.isNull());
}

} // namespace
