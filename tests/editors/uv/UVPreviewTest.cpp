#include "editors/points/SoftSelection.h"
#include "common/StatusMessages.h"
#include "editors/uv/UVPreview.h"
#include "gl/GLFormats.h"

#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOffscreenSurface>
#include <QOpenGLFunctions>
#include <QSignalSpy>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using ka::UVPreview;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/// A mesh of points with texture coordinates (channel 0) and triangles; the 3D positions are the UV
/// points unless given.
ka::Mesh MeshOf(const QVector<QPointF>& uvs, const QVector<uint>& triangles, QVector<QVector3D> positions = {})
{
    ka::Mesh mesh;
    QVector<QVector3D> channel;
    for (const QPointF& uv : uvs) {
        channel << QVector3D(float(uv.x()), float(uv.y()), 0);
        if (positions.size() < channel.size())
            positions << QVector3D(float(uv.x()), float(uv.y()), 0);
    }
    mesh.vertices = positions;
    mesh.normals = QVector<QVector3D>(positions.size(), QVector3D(0, 0, 1));
    mesh.textureCoords = {channel};
    for (int i = 0; i + 3 <= triangles.size(); i += 3)
        mesh.faces.AddTriangle(triangles[i], triangles[i + 1], triangles[i + 2]);
    return mesh;
}

/// UV coordinates of a point at label pixel (x, y) of a 100 × 100 label.
QPointF UV(double x, double y)
{
    return QPointF(x / 100.0, 1.0 - y / 100.0);
}

/// A square of four points at label pixels (20, 20) to (80, 80) and its centre (50, 50), as a fan of
/// four triangles about the centre.
ka::Mesh Square()
{
    return MeshOf({UV(20, 20), UV(80, 20), UV(80, 80), UV(20, 80), UV(50, 50)}, {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4});
}

const QVector<int> kSquareFaces{0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};

QImage Label(int w = 100, int h = 100, const QColor& colour = Qt::white)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

bool Near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string Describe(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()).toStdString();
}

// The label under its translucent grey cover: white (255) under (128, 128, 128, 192).
const QColor kCoveredWhite(159, 159, 159);
const QColor kClear(200, 200, 200);
const QColor kOrange(251, 197, 102);

QColor Over(const QColor& top, int alpha, const QColor& under)
{
    auto mix = [alpha](int t, int u) { return qRound((t * alpha + u * (255 - alpha)) / 255.0); };
    return QColor(mix(top.red(), under.red()), mix(top.green(), under.green()), mix(top.blue(), under.blue()));
}

class UVPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "the view needs an X display (run under xvfb-run on the xcb platform)";
    }

    void TearDown() override { view.reset(); }

    /// Shows the view at that size; a 140-pixel view over a 100-pixel label maps one UV pixel to one
    /// widget pixel, the label's corner at widget (20, 20).
    void Show(const ka::Mesh& mesh, const QImage& label = Label(), QSize size = QSize(140, 140))
    {
        view = std::make_unique<UVPreview>(mesh, label, ka::SurfaceFormat(false), nullptr);
        view->setMouseTracking(true);
        view->resize(size);
        QObject::connect(view.get(), &UVPreview::selectionChanged, [this] { events << QStringLiteral("selection"); });
        QObject::connect(view.get(), &UVPreview::selectionSetChanged, [this] { events << QStringLiteral("set"); });
        QObject::connect(view.get(), &UVPreview::storeUndoData, [this] { events << QStringLiteral("undo"); });
        QObject::connect(view.get(), &UVPreview::positionChanged,
                         [this](QPointF offset, float angle, int handle, bool accumulate, bool final) {
                             events << QStringLiteral("position");
                             reports.append({offset, angle, handle, accumulate, final});
                         });
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        Frame();
    }

    QImage Frame()
    {
        const QImage picture = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        view->makeCurrent();
        EXPECT_EQ(QOpenGLContext::currentContext()->functions()->glGetError(), GLenum(GL_NO_ERROR));
        view->doneCurrent();
        return picture;
    }

    /// The widget pixel over a scene point (UV pixels), through the view's camera.
    QPoint Widget(const QPointF& scene) const
    {
        const QRectF r = view->viewRect;
        const QPointF s = scene + view->panOffset;
        return QPoint(int(std::floor((s.x() - r.x()) / r.width() * view->width())),
                      int(std::floor((s.y() - r.y()) / r.height() * view->height())));
    }

    QColor At(const QImage& image, const QPointF& scene) const
    {
        const QPoint p = Widget(scene);
        return image.pixelColor(qBound(0, p.x(), image.width() - 1), qBound(0, p.y(), image.height() - 1));
    }

    void Click(const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(view.get(), Qt::LeftButton, modifiers, at);
    }

    // A move delivered at once: QTest's moves on a widget go through the window system's pointer,
    // whose events may arrive after the release that follows on a busy machine.
    void Move(const QPoint& at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, buttons, modifiers);
        QApplication::sendEvent(view.get(), &move);
    }

    void Drag(const QPoint& from, const QVector<QPoint>& steps, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Move(from, Qt::NoButton, modifiers);
        QTest::mousePress(view.get(), Qt::LeftButton, modifiers, from);
        for (const QPoint& p : steps)
            Move(p, Qt::LeftButton, modifiers);
        QTest::mouseRelease(view.get(), Qt::LeftButton, modifiers, steps.isEmpty() ? from : steps.last());
    }

    struct Report
    {
        QPointF offset;
        float angle;
        int handle;
        bool accumulate;
        bool final;
    };

    std::unique_ptr<UVPreview> view;
    QStringList events;
    QVector<Report> reports;
};

// --- mapping and camera -------------------------------------------------------------------------

TEST(UVPreviewRendererPoints, MapTextureCoordinatesToLabelPixels)
{
    const struct
    {
        QPointF uv;
        QVector3D expected;
    } cases[] = {
        {{0, 0}, {0, 300, 0}},           {{1, 1}, {200, 0, 0}},          {{kNaN, 0.5}, {0, 150, 0}},
        {{0.25, kNaN}, {50, 300, 0}},    {{0.5, 0.25}, {100, 225, 0}},
    };
    for (const auto& c : cases) {
        const ka::Mesh mesh = MeshOf({c.uv, {0, 0}, {1, 1}}, {0, 1, 2});
        const QVector<QVector3D> points = ka::UVPreviewRenderer::UVPointsOf(mesh, QSize(200, 300));
        ASSERT_EQ(points.size(), 3);
        EXPECT_EQ(points[0], c.expected) << c.uv.x() << ", " << c.uv.y();
    }
    // One point per vertex index up to the highest the faces use, whatever the channel holds.
    ka::Mesh sparse = MeshOf({{0.5, 0.5}}, {});
    sparse.faces.AddTriangle(0, 0, 6);
    EXPECT_EQ(ka::UVPreviewRenderer::UVPointsOf(sparse, QSize(10, 10)).size(), 7);
}

TEST_F(UVPreviewTest, FitsTheLabelAndKeepsTheScaleOnResize)
{
    Show(MeshOf({{0, 0}, {1, 0}, {1, 1}}, {0, 1, 2}), Label(1000, 1000), QSize(400, 300));
    EXPECT_NEAR(view->viewRect.x(), -186.6667, 1e-3);
    EXPECT_NEAR(view->viewRect.y(), -15.0, 1e-4);
    EXPECT_NEAR(view->viewRect.width(), 1373.3333, 1e-3);
    EXPECT_NEAR(view->viewRect.height(), 1030.0, 1e-3);
    EXPECT_FALSE(view->fitPending);
    const QPointF centre = view->viewRect.center();

    view->resize(800, 300);
    Frame();
    EXPECT_NEAR(view->viewRect.width(), 2 * 1373.3333, 1e-2);
    EXPECT_NEAR(view->viewRect.height(), 1030.0, 1e-3);
    EXPECT_NEAR(view->viewRect.center().x(), centre.x(), 1e-3);
    EXPECT_NEAR(view->viewRect.center().y(), centre.y(), 1e-3);
    // The view never takes the keyboard: the editor handles every key.
    EXPECT_EQ(view->focusPolicy(), Qt::NoFocus);
}

TEST_F(UVPreviewTest, ZoomsAboutTheCentre)
{
    Show(Square());
    view->viewRect = QRectF(0, 0, 100, 100);
    view->zoomFactor = 1.1f;
    Frame();
    EXPECT_NEAR(view->viewRect.x(), -5, 1e-4);
    EXPECT_NEAR(view->viewRect.y(), -5, 1e-4);
    EXPECT_NEAR(view->viewRect.width(), 110, 1e-4);
    EXPECT_NEAR(view->viewRect.height(), 110, 1e-4);
    EXPECT_EQ(view->zoomFactor, 1.0f);

    // Five zoom-out clicks, a frame after each, each about the centre.
    view->SetInteractionMode(UVPreview::ZoomOut);
    const QRectF before = view->viewRect;
    for (int i = 0; i < 5; ++i) {
        Click(QPoint(10 + 20 * i, 30));
        Frame();
    }
    EXPECT_NEAR(view->viewRect.width() / before.width(), std::pow(1.1, 5), 1e-4);
    EXPECT_NEAR(view->viewRect.height() / before.height(), std::pow(1.1, 5), 1e-4);
    EXPECT_NEAR(view->viewRect.center().x(), before.center().x(), 1e-3);
    EXPECT_NEAR(view->viewRect.center().y(), before.center().y(), 1e-3);
    view->SetInteractionMode(UVPreview::ZoomIn);
    Click(QPoint(70, 70));
    Frame();
    EXPECT_NEAR(view->viewRect.width() / before.width(), std::pow(1.1, 5) * 0.9, 1e-4);

    // A wheel notch away from the user shows 1.2 % more, in any mode.
    const double width = view->viewRect.width();
    QWheelEvent wheel(QPointF(70, 70), QPointF(view->mapToGlobal(QPoint(70, 70))), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.get(), &wheel);
    EXPECT_FLOAT_EQ(view->zoomFactor, 1.012f);
    Frame();
    EXPECT_NEAR(view->viewRect.width() / width, 1.012, 1e-5);
}

TEST_F(UVPreviewTest, ZoomAreaKeepsTheWiderSideOfTheBand)
{
    Show(Square(), Label(), QSize(400, 400));
    const QRectF before = view->viewRect;
    // Widget pixels turn into UV pixels by the span from the first to the last pixel over the count.
    const double unit = before.width() / 400.0 * 399.0 / 400.0;
    view->SetInteractionMode(UVPreview::ZoomArea);
    Drag(QPoint(100, 100), {QPoint(150, 130), QPoint(200, 150)});
    EXPECT_NEAR(view->viewRect.width(), 100 * unit, 1e-3);
    EXPECT_NEAR(view->viewRect.height(), 100 * unit, 1e-3);
    EXPECT_NEAR(view->viewRect.center().x(), before.x() + 150 * unit, 1e-3);
    EXPECT_NEAR(view->viewRect.center().y(), before.y() + 125 * unit, 1e-3);
    EXPECT_FALSE(view->renderer.marqueeShown);

    // A band that ends back at its start has no area: the view stays as it was.
    const QRectF zoomed = view->viewRect;
    Drag(QPoint(100, 100), {QPoint(120, 100), QPoint(100, 100)});
    EXPECT_EQ(view->viewRect, zoomed);
}

TEST_F(UVPreviewTest, PanFollowsTheCursor)
{
    Show(Square());
    view->SetInteractionMode(UVPreview::Pan);
    const QPoint corner = Widget(QPointF(20, 20));
    Drag(QPoint(60, 60), {QPoint(70, 65), QPoint(75, 72)});
    // The pixel step is the span from the first to the last pixel over the pixel count.
    const double step = 139.0 / 140.0;
    EXPECT_NEAR(view->panOffset.x(), 15 * step, 1e-4);
    EXPECT_NEAR(view->panOffset.y(), 12 * step, 1e-4);
    const QImage picture = Frame();
    // The point drawn at the label's (20, 20) moved with the cursor.
    const QPoint moved = Widget(QPointF(20, 20));
    EXPECT_EQ(moved, corner + QPoint(14, 11));
    EXPECT_TRUE(Near(picture.pixelColor(moved), QColor(0, 0, 255))) << Describe(picture.pixelColor(moved));
    EXPECT_TRUE(Near(picture.pixelColor(corner), kCoveredWhite, 3)) << Describe(picture.pixelColor(corner));
    EXPECT_EQ(view->cursor().shape(), Qt::OpenHandCursor);
}

TEST_F(UVPreviewTest, CollapsedViewsAndWheelStormsKeepAFiniteView)
{
    Show(Square());
    for (int i = 0; i < 1000; ++i) {
        QWheelEvent wheel(QPointF(70, 70), QPointF(view->mapToGlobal(QPoint(70, 70))), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.get(), &wheel);
    }
    EXPECT_GT(view->zoomFactor, 0.0f);
    Frame();
    view->resize(0, 140);
    view->grabFramebuffer();
    view->resize(140, 0);
    view->grabFramebuffer();
    view->resize(140, 140);
    Frame();
    for (int i = 0; i < 1000; ++i) {
        QWheelEvent wheel(QPointF(70, 70), QPointF(view->mapToGlobal(QPoint(70, 70))), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.get(), &wheel);
    }
    Frame();
    const QRectF r = view->viewRect;
    for (double v : {r.x(), r.y(), r.width(), r.height()})
        EXPECT_TRUE(std::isfinite(v)) << v;
    EXPECT_GT(r.width(), 0.0);
    EXPECT_GT(r.height(), 0.0);
    EXPECT_GT(view->PickTolerance(), 0.0f);
}

// --- picking ------------------------------------------------------------------------------------

TEST_F(UVPreviewTest, ClicksPickTheNearestPointWithinTenPixels)
{
    // Points 1 and 2 coincide: the lower index wins the tie.
    Show(MeshOf({UV(20.5, 20.5), UV(60.5, 40.5), UV(60.5, 40.5), UV(80.5, 80.5)}, {0, 1, 3, 2, 3, 0}));
    ASSERT_NEAR(view->PickTolerance(), 10.0f, 1e-4);
    const QPoint p0 = Widget(QPointF(20.5, 20.5));
    const QPoint p1 = Widget(QPointF(60.5, 40.5));
    const QPoint p3 = Widget(QPointF(80.5, 80.5));
    const struct
    {
        QPoint at;
        Qt::KeyboardModifiers modifiers;
        QVector<int> selected;
    } clicks[] = {
        {p0 + QPoint(6, 6), Qt::NoModifier, {0}},
        {p1, Qt::NoModifier, {1}},
        {p3 + QPoint(-4, 3), Qt::ShiftModifier, {1, 3}},
        {p0, Qt::ShiftModifier, {1, 3, 0}},
        {p3, Qt::AltModifier, {1, 0}},
        {p0 + QPoint(9, 8), Qt::NoModifier, {}},
        {p1, Qt::ShiftModifier, {1}},
    };
    for (const auto& c : clicks) {
        events.clear();
        Click(c.at, c.modifiers);
        EXPECT_EQ(view->renderer.SelectedPoints(), c.selected) << c.at.x() << ", " << c.at.y();
        QVector<QVector3D> positions;
        for (int p : c.selected)
            positions << view->UVPositions()[p];
        EXPECT_EQ(view->renderer.SelectedPositions(), positions);
        EXPECT_EQ(events, QStringList{QStringLiteral("selection")});
    }

    // A press on empty space released within 5 pixels is a click: it clears and reports.
    events.clear();
    Drag(p0 + QPoint(20, 30), {p0 + QPoint(23, 33), p0 + QPoint(25, 35)});
    EXPECT_TRUE(view->renderer.SelectedPoints().isEmpty());
    EXPECT_EQ(events, QStringList{QStringLiteral("selection")});
}

TEST_F(UVPreviewTest, RubberBandsCountFromSixPixels)
{
    Show(MeshOf({UV(30.5, 30.5), UV(34.5, 30.5), UV(90.5, 90.5)}, {0, 1, 2}));
    const QPoint start = Widget(QPointF(20, 22));
    // A band under 6 pixels is a click: the last one picks the point nearest to its release.
    const struct
    {
        QPoint move;
        bool moved;
        QVector<int> selected;
    } bands[] = {
        {QPoint(6, 0), true, {}},
        {QPoint(0, 6), true, {}},
        {QPoint(16, 10), true, {0, 1}},
        {QPoint(-10, -10), true, {}},
        {QPoint(5, 5), false, {0}},
    };
    for (const auto& b : bands) {
        events.clear();
        QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, start);
        Move(start + b.move, Qt::LeftButton);
        EXPECT_EQ(view->marqueeMoved, b.moved) << b.move.x() << ", " << b.move.y();
        EXPECT_EQ(view->renderer.marqueeShown, b.moved);
        QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, start + b.move);
        EXPECT_EQ(view->renderer.SelectedPoints(), b.selected);
        EXPECT_EQ(events, QStringList{QStringLiteral("selection")});
        EXPECT_FALSE(view->renderer.marqueeShown);
        EXPECT_FALSE(view->marqueeMoved);
    }

    // Shift adds what the band holds and Alt takes it away.
    Click(Widget(QPointF(90.5, 90.5)));
    Drag(start, {start + QPoint(16, 10)}, Qt::ShiftModifier);
    EXPECT_EQ(view->renderer.SelectedPoints(), (QVector<int>{2, 0, 1}));
    Drag(start, {start + QPoint(12, 10)}, Qt::AltModifier);
    EXPECT_EQ(view->renderer.SelectedPoints(), (QVector<int>{2, 1}));
}

TEST_F(UVPreviewTest, FaceClicksToggleTheFirstFaceAndBandsTakeEachFaceOnce)
{
    // Faces 0 and 1 overlap around (40, 40); face 2 lies apart.
    Show(MeshOf({UV(20, 20), UV(60, 20), UV(20, 60), UV(30, 30), UV(70, 30), UV(30, 70), UV(75, 75), UV(90, 75),
                 UV(75, 90)},
                {0, 1, 2, 3, 4, 5, 6, 7, 8}));
    view->selectMode = 1;
    const QPoint overlap = Widget(QPointF(35.5, 35.5));
    Click(overlap);
    EXPECT_EQ(view->renderer.SelectedFaces(), (QVector<int>{0, 1, 2}));
    EXPECT_EQ(view->renderer.SelectedPoints(), (QVector<int>{0, 1, 2}));
    EXPECT_EQ(view->renderer.SelectedFaceIndexCount(), 3);
    // Over the selection in face mode, so a plain press there starts a drag; Shift clicks instead.
    EXPECT_TRUE(view->IsOverSelection(overlap));
    Click(overlap, Qt::ShiftModifier);
    EXPECT_TRUE(view->renderer.SelectedFaces().isEmpty()) << "a selected face is listed once; Shift takes it away";
    EXPECT_TRUE(view->renderer.SelectedPoints().isEmpty());
    Click(Widget(QPointF(80, 80)), Qt::ShiftModifier);
    Click(overlap, Qt::ShiftModifier);
    EXPECT_EQ(view->renderer.SelectedFaces(), (QVector<int>{6, 7, 8, 0, 1, 2}));
    Click(overlap, Qt::AltModifier);
    EXPECT_EQ(view->renderer.SelectedFaces(), (QVector<int>{6, 7, 8}));

    // A band touching both overlapping faces adds both; doing it again adds neither twice.
    for (int pass = 0; pass < 2; ++pass) {
        Drag(Widget(QPointF(38, 38)), {Widget(QPointF(45, 45))}, Qt::ShiftModifier);
        EXPECT_EQ(view->renderer.SelectedFaces(), (QVector<int>{6, 7, 8, 0, 1, 2, 3, 4, 5})) << "pass " << pass;
    }
    // A band inside a face, and one crossing only its edges, hit it too (a click on empty space first,
    // so that the press inside the selected face does not start a drag).
    Click(Widget(QPointF(95, 10)));
    EXPECT_TRUE(view->renderer.SelectedFaces().isEmpty());
    Drag(Widget(QPointF(78, 80)), {Widget(QPointF(79, 87))});
    EXPECT_EQ(view->renderer.SelectedFaces(), (QVector<int>{6, 7, 8}));
    Drag(Widget(QPointF(70, 82)), {Widget(QPointF(95, 84))});
    EXPECT_EQ(view->renderer.SelectedFaces(), (QVector<int>{6, 7, 8}));
    Drag(Widget(QPointF(5, 85)), {Widget(QPointF(15, 95))});
    EXPECT_TRUE(view->renderer.SelectedFaces().isEmpty());
}

TEST_F(UVPreviewTest, WholeSelectionOperations)
{
    Show(Square());
    const int n = view->UVPositions().size();
    QVector<int> all;
    for (int i = 0; i < n; ++i)
        all << i;
    view->selectMode = 1;
    events.clear();
    view->InvertSelection();
    EXPECT_EQ(view->renderer.SelectedPoints(), all);
    EXPECT_EQ(view->renderer.SelectedFaces(), kSquareFaces);
    view->InvertSelection();
    EXPECT_TRUE(view->renderer.SelectedPoints().isEmpty());
    EXPECT_TRUE(view->renderer.SelectedFaces().isEmpty());
    view->SelectAll();
    EXPECT_EQ(view->renderer.SelectedPositions(), view->UVPositions());
    EXPECT_EQ(view->renderer.SelectedFaces(), kSquareFaces);
    EXPECT_EQ(events, (QStringList{QStringLiteral("selection"), QStringLiteral("selection"), QStringLiteral("selection")}));
    view->selectMode = 0;
    view->SetSelection({1, 3}, {});
    view->InvertSelection();
    EXPECT_EQ(view->renderer.SelectedPoints(), (QVector<int>{0, 2, 4}));
    EXPECT_TRUE(view->renderer.SelectedFaces().isEmpty());

    // Stored sets report as sets; indices outside the points and repeated faces are dropped.
    events.clear();
    view->SelectSet({2, -1, 0, 99}, {0, 2, 3, 0, 2, 3, 0, 1, 7});
    EXPECT_EQ(view->renderer.SelectedPoints(), (QVector<int>{2, 0}));
    EXPECT_EQ(view->renderer.SelectedPositions(), (QVector<QVector3D>{view->UVPositions()[2], view->UVPositions()[0]}));
    EXPECT_EQ(view->renderer.SelectedFaces(), (QVector<int>{0, 2, 3}));
    view->ClearSelection();
    EXPECT_TRUE(view->renderer.SelectedPoints().isEmpty());
    EXPECT_EQ(events, (QStringList{QStringLiteral("set"), QStringLiteral("set")}));
    EXPECT_EQ(view->SelectionCentre(), QVector3D());
    EXPECT_FALSE(view->SelectionBounds().valid);

    // Moved positions come back from the editor; records beyond the selection or the points are ignored.
    view->SetSelection({1, 2}, {});
    const QVector<QVector3D> before = view->UVPositions();
    view->SetUVPositions({{1, QVector3D(85, 25, 0)}, {2, QVector3D(86, 86, 0)}, {3, QVector3D(1, 1, 0)}}, {1, 2}, {},
                         {});
    QVector<QVector3D> expected = before;
    expected[1] = QVector3D(85, 25, 0);
    expected[2] = QVector3D(86, 86, 0);
    EXPECT_EQ(view->UVPositions(), expected);
    EXPECT_EQ(view->renderer.SelectedPositions(), (QVector<QVector3D>{expected[1], expected[2]}));
    EXPECT_EQ(view->SelectionCentre(), QVector3D(85.5f, 55.5f, 0));
    view->SetUVPositions({{-4, QVector3D(1, 1, 0)}, {1000, QVector3D(1, 1, 0)}}, {1, 77}, {}, {});
    EXPECT_EQ(view->UVPositions(), expected);
    EXPECT_EQ(view->renderer.SelectedPoints(), QVector<int>{1});
}

// --- drags --------------------------------------------------------------------------------------

TEST_F(UVPreviewTest, DragsReportOffsetsAfterTheUndoRecord)
{
    Show(Square());
    view->SetSelection({1}, {});
    const QPoint p1 = Widget(QPointF(80, 20));
    events.clear();
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, p1);
    EXPECT_TRUE(view->dragging);
    EXPECT_FALSE(view->marqueeArmed);
    Move(p1 + QPoint(5, 3), Qt::LeftButton);
    Move(p1 + QPoint(2, 10), Qt::LeftButton);
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, p1 + QPoint(2, 10));
    EXPECT_EQ(events, (QStringList{QStringLiteral("undo"), QStringLiteral("position"), QStringLiteral("position"),
                                   QStringLiteral("position")}));
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports[0].offset, QPointF(5, 3));
    EXPECT_EQ(reports[1].offset, QPointF(-3, 7));
    EXPECT_EQ(reports[2].offset, QPointF(0, 0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(reports[i].accumulate);
        EXPECT_EQ(reports[i].final, i == 2);
        EXPECT_EQ(reports[i].handle, 0);
    }
    EXPECT_FALSE(view->dragging);
    // The view moves nothing itself.
    EXPECT_EQ(view->UVPositions()[1], QVector3D(80, 20, 0));

    // With Shift the same press arms the rubber band; its release appends the point again.
    events.clear();
    Click(p1, Qt::ShiftModifier);
    EXPECT_EQ(events, QStringList{QStringLiteral("selection")});
    EXPECT_EQ(view->renderer.SelectedPoints(), (QVector<int>{1, 1}));

    // A right press changes nothing.
    const QRectF rect = view->viewRect;
    events.clear();
    QTest::mousePress(view.get(), Qt::RightButton, Qt::NoModifier, Widget(QPointF(50, 90)));
    QTest::mouseRelease(view.get(), Qt::RightButton, Qt::NoModifier, Widget(QPointF(50, 90)));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(view->buttonDown);
    EXPECT_EQ(view->viewRect, rect);
    EXPECT_EQ(view->renderer.SelectedPoints(), (QVector<int>{1, 1}));
}

TEST_F(UVPreviewTest, RotationStepsAreMeasuredFromThePressDirection)
{
    Show(Square());
    view->SetTransformMode(UVPreview::Rotate);
    view->SetSelection({0, 1, 2, 3}, {});
    ASSERT_EQ(view->SelectionCentre(), QVector3D(50, 50, 0));
    // Pressed on point 1's right neighbour direction: the press line runs from (50, 50) to (80, 20).
    Drag(Widget(QPointF(80, 20)), {Widget(QPointF(20, 20)), Widget(QPointF(20, 80)), Widget(QPointF(80, 80))});
    ASSERT_EQ(reports.size(), 4);
    EXPECT_NEAR(reports[0].angle, 90.0f, 0.5f);  // counter-clockwise on screen
    EXPECT_NEAR(reports[1].angle, 90.0f, 0.5f);
    EXPECT_NEAR(reports[2].angle, 90.0f, 0.5f);
    EXPECT_NEAR(reports[3].angle, 0.0f, 0.5f);
    // Clockwise first: from 0 to just under 360, then the unwrapped step back.
    reports.clear();
    Drag(Widget(QPointF(80, 20)), {Widget(QPointF(80, 80)), Widget(QPointF(20, 20))});
    ASSERT_EQ(reports.size(), 3);
    EXPECT_NEAR(reports[0].angle, 270.0f, 0.5f);
    EXPECT_NEAR(reports[1].angle, -180.0f, 0.5f);

    // A press on the centre point gives a null press line: every step is 0.
    view->SetSelection({0, 1, 2, 3, 4}, {});
    reports.clear();
    Drag(Widget(QPointF(50, 50)), {Widget(QPointF(70, 60)), Widget(QPointF(30, 90))});
    ASSERT_EQ(reports.size(), 3);
    for (const Report& r : reports)
        EXPECT_EQ(r.angle, 0.0f);
}

TEST_F(UVPreviewTest, TransformFrameHandles)
{
    Show(Square());
    view->SetTransformMode(UVPreview::FrameMove);
    EXPECT_EQ(view->HitTestTransformFrame(Widget(QPointF(50, 50))), 0) << "the frame starts empty";
    view->SetSelection({0, 1, 2, 3}, {});
    ASSERT_NEAR(view->renderer.HandleSize(), 15.0f, 1e-4);
    EXPECT_EQ(view->renderer.FrameRect(), QRectF(20, 20, 60, 60));
    const struct
    {
        QPointF at;
        int code;
    } hits[] = {
        {{10, 10}, 0}, {{21, 21}, 1}, {{79, 21}, 2}, {{21, 79}, 3}, {{79, 79}, 4},
        {{50, 21}, 5}, {{21, 50}, 6}, {{79, 50}, 7}, {{50, 79}, 8}, {{50, 50}, 9},
        {{40, 21}, 9}, {{81, 50}, 0},
    };
    for (const auto& h : hits)
        EXPECT_EQ(view->HitTestTransformFrame(Widget(h.at)), h.code) << h.at.x() << ", " << h.at.y();

    // Inside the frame but on no handle: a drag reporting handle 9.
    Drag(Widget(QPointF(40, 60)), {Widget(QPointF(45, 60))});
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0].handle, 9);
    EXPECT_EQ(reports[1].handle, 9);
    reports.clear();
    Drag(Widget(QPointF(79, 50)), {Widget(QPointF(85, 50))});
    ASSERT_EQ(reports.size(), 2);
    EXPECT_EQ(reports[0].handle, 7);

    // A frame smaller than two handles: the corners win.
    ka::Mesh small = MeshOf({UV(37.5, 37.5), UV(62.5, 37.5), UV(62.5, 62.5), UV(37.5, 62.5)}, {0, 1, 2, 0, 2, 3});
    view->SetMesh(small);
    view->SetSelection({0, 1, 2, 3}, {});
    EXPECT_EQ(view->renderer.FrameRect(), QRectF(37.5, 37.5, 25, 25));
    EXPECT_EQ(view->HitTestTransformFrame(Widget(QPointF(50, 50))), 1);
    EXPECT_EQ(view->HitTestTransformFrame(Widget(QPointF(60, 40))), 2);
    EXPECT_EQ(view->HitTestTransformFrame(Widget(QPointF(40, 60))), 3);
    EXPECT_EQ(view->HitTestTransformFrame(Widget(QPointF(60, 60))), 4);
}

// --- pixels -------------------------------------------------------------------------------------

TEST_F(UVPreviewTest, DrawsTheLabelOutlineAndSelectedFaces)
{
    // Half-pixel positions put every line in the middle of a pixel row or column.
    Show(MeshOf({UV(25.5, 25.5), UV(75.5, 25.5), UV(75.5, 75.5), UV(25.5, 75.5)}, {0, 1, 2, 0, 2, 3}));
    view->SetShowPoints(false);
    QImage picture = Frame();
    EXPECT_TRUE(Near(At(picture, QPointF(-10, -10)), kClear)) << Describe(At(picture, QPointF(-10, -10)));
    EXPECT_TRUE(Near(At(picture, QPointF(-10, 50)), kClear));
    EXPECT_TRUE(Near(At(picture, QPointF(50, 10)), kCoveredWhite, 3)) << Describe(At(picture, QPointF(50, 10)));
    EXPECT_TRUE(Near(At(picture, QPointF(0.5, 50)), Qt::black, 10)) << "the label's black border";
    for (const QPointF& onEdge : {QPointF(50, 25.5), QPointF(75.5, 50), QPointF(50, 75.5), QPointF(25.5, 50),
                                  QPointF(40.5, 40.5)})
        EXPECT_TRUE(Near(At(picture, onEdge), kOrange)) << onEdge.x() << ", " << onEdge.y() << " "
                                                          << Describe(At(picture, onEdge));
    EXPECT_TRUE(Near(At(picture, QPointF(60, 40)), kCoveredWhite, 3));

    view->selectMode = 1;
    view->SetSelection({0, 1, 2}, {0, 1, 2});
    picture = Frame();
    const QColor halfRed = Over(QColor(255, 0, 0), 127, kCoveredWhite);
    EXPECT_TRUE(Near(At(picture, QPointF(65, 35)), halfRed, 3)) << Describe(At(picture, QPointF(65, 35)));
    EXPECT_TRUE(Near(At(picture, QPointF(35, 65)), kCoveredWhite, 3));

    // The outline fades with the opacity, never below alpha 10.
    const struct
    {
        float opacity;
        int alpha;
    } opacities[] = {{1.0f, 255}, {0.995f, 255}, {0.5f, 127}, {0.1f, 25}, {0.02f, 10}};
    for (const auto& o : opacities) {
        view->SetTransparency(o.opacity);
        EXPECT_EQ(view->renderer.OutlineAlpha(), o.alpha) << o.opacity;
    }
    view->SetSelection({}, {});
    picture = Frame();
    EXPECT_TRUE(Near(At(picture, QPointF(50, 75.5)), Over(kOrange, 10, kCoveredWhite), 3))
        << Describe(At(picture, QPointF(50, 75.5)));
}

TEST_F(UVPreviewTest, PointsShowTheirSoftWeights)
{
    // A strip of points 10 pixels apart along y = 50.5, joined by thin triangles.
    QVector<QPointF> uvs;
    QVector<uint> triangles;
    for (int i = 0; i < 7; ++i) {
        uvs << UV(20.5 + 10 * i, 50.5) << UV(20.5 + 10 * i, 60.5);
        if (i > 0) {
            const uint a = uint(2 * (i - 1)), b = uint(2 * i);
            triangles << a << b << b + 1 << a << b + 1 << a + 1;
        }
    }
    Show(MeshOf(uvs, triangles));
    view->SetSoftSelectionRadius(40.0f);
    view->SetSelection({0}, {});
    const QImage picture = Frame();
    const QVector<float>& weights = view->renderer.Weights();
    EXPECT_EQ(weights[0], 0.0f);
    EXPECT_NEAR(weights[2], 0.25f, 1e-5);
    EXPECT_NEAR(weights[4], 0.5f, 1e-5);
    EXPECT_EQ(weights[12], 1.0f);
    for (int i = 0; i < 7; ++i) {
        const QVector3D p = view->UVPositions()[2 * i];
        const QColor expected =
            weights[2 * i] < 1.0f
                ? QColor::fromRgbF(ka::SoftSelection::RampColour(weights[2 * i]).x(),
                                   ka::SoftSelection::RampColour(weights[2 * i]).y(),
                                   ka::SoftSelection::RampColour(weights[2 * i]).z())
                : QColor(0, 0, 255);
        const QColor seen = At(picture, QPointF(p.x(), p.y()));
        EXPECT_TRUE(Near(seen, expected, 3)) << "point " << 2 * i << " weight " << weights[2 * i] << " "
                                             << Describe(seen) << " expected " << Describe(expected);
    }

    // The points carry the opacity; hidden points are not drawn.
    view->SetTransparency(0.5f);
    QImage faded = Frame();
    const QPointF far(view->UVPositions()[12].x(), view->UVPositions()[12].y());
    // The last point ends its outline edges, whose last pixels are not drawn: the label lies under it.
    EXPECT_TRUE(Near(At(faded, far), Over(QColor(0, 0, 255), 128, kCoveredWhite), 3)) << Describe(At(faded, far));
    view->SetShowPoints(false);
    faded = Frame();
    EXPECT_FALSE(Near(At(faded, far), QColor(0, 0, 255), 60));
}

TEST_F(UVPreviewTest, TransformFrameAndSeamsAreDrawn)
{
    // Two triangles that share an edge on the surface but lie apart in UV space: vertices 3 and 4
    // sit at the 3D positions of 1 and 2.
    const QVector<QVector3D> positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    Show(MeshOf({UV(20.5, 20.5), UV(50.5, 20.5), UV(20.5, 50.5), UV(60.5, 90.5), UV(90.5, 60.5), UV(90.5, 90.5)},
                {0, 1, 2, 3, 4, 5}, positions));
    view->SetShowPoints(false);
    view->SetShowSeams(true);
    view->SetTransformMode(UVPreview::FrameMove);
    view->SetSelection({0}, {});
    QImage picture = Frame();
    const QColor green(0, 255, 0);
    EXPECT_TRUE(view->renderer.SeamEdges().isEmpty()) << "no face has two corners at vertex 0's position";
    EXPECT_FALSE(Near(At(picture, QPointF(22, 22)), green, 30)) << "no frame for one point";

    view->SetSelection({0, 1, 2}, {});
    picture = Frame();
    EXPECT_EQ(view->renderer.SeamEdges(), (QVector<int>{3, 4}));
    EXPECT_TRUE(Near(At(picture, QPointF(75.5, 75.5)), green)) << Describe(At(picture, QPointF(75.5, 75.5)));
    // The frame (20.5, 20.5)–(50.5, 50.5) with its eight filled handles of 15 pixels.
    const QRectF frame = view->renderer.FrameRect();
    EXPECT_EQ(frame, QRectF(20.5, 20.5, 30, 30));
    const double s = view->renderer.HandleSize();
    for (const QPointF& handle :
         {QPointF(frame.left() + s / 2, frame.top() + s / 2), QPointF(frame.right() - s / 2, frame.top() + s / 2),
          QPointF(frame.left() + s / 2, frame.bottom() - s / 2), QPointF(frame.right() - s / 2, frame.bottom() - s / 2)})
        EXPECT_TRUE(Near(At(picture, handle), green)) << handle.x() << ", " << handle.y();
    view->SetTransformMode(UVPreview::Move);
    picture = Frame();
    EXPECT_FALSE(Near(At(picture, QPointF(frame.left() + 3, frame.top() + 3)), green, 30));
    EXPECT_TRUE(Near(At(picture, QPointF(75.5, 75.5)), green));
    view->SetShowSeams(false);
    picture = Frame();
    EXPECT_TRUE(Near(At(picture, QPointF(75.5, 75.5)), kOrange)) << "the outline under the seam";
}

TEST_F(UVPreviewTest, Golden)
{
    QImage label(100, 100, QImage::Format_RGB32);
    label.fill(QColor(40, 90, 200));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            label.setPixelColor(x, y, QColor(250, 240, 60));
    const QVector<QVector3D> positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    Show(MeshOf({UV(8.5, 8.5), UV(85.5, 15.5), UV(15.5, 75.5), UV(55.5, 92.5), UV(92.5, 55.5), UV(88.5, 88.5)},
                {0, 1, 2, 3, 4, 5}, positions),
         label);
    view->selectMode = 1;
    view->SetShowSeams(true);
    view->SetTransformMode(UVPreview::FrameMove);
    view->SetSelection({0, 1, 2}, {0, 1, 2});
    EXPECT_TRUE(ka::testing::MatchesGolden(Frame(), QStringLiteral("editors/uv"), QStringLiteral("uv_preview"), 3, 6));
}

// --- large meshes and idling --------------------------------------------------------------------

TEST_F(UVPreviewTest, HighVertexIndicesAndLongFaceListsDraw)
{
    QVector<QPointF> uvs(70000, QPointF(0.5, 0.5));
    QVector<uint> triangles;
    for (int i = 0; i < 20; ++i) {
        const uint a = uint(65536 + 3 * i);
        uvs[int(a)] = UV(10.5 + 4 * i, 20);
        uvs[int(a + 1)] = UV(12.5 + 4 * i, 20);
        uvs[int(a + 2)] = UV(10.5 + 4 * i, 80);
        triangles << a << a + 1 << a + 2;
    }
    Show(MeshOf(uvs, triangles));
    EXPECT_EQ(view->renderer.IndexElementSize(), 4);
    EXPECT_EQ(view->UVPositions().size(), 65536 + 3 * 20) << "one point per index up to the highest in use";
    QImage picture = Frame();
    EXPECT_TRUE(Near(At(picture, QPointF(10.5, 50)), kOrange)) << Describe(At(picture, QPointF(10.5, 50)));

    // Three times every face: the index buffer grows to the list.
    QVector<int> faces;
    for (int k = 0; k < 3; ++k)
        for (uint v : triangles)
            faces << int(v);
    view->makeCurrent();
    view->renderer.SetSelection(view->HandleSize(), {}, {}, faces, true, {}, false);
    view->doneCurrent();
    EXPECT_EQ(view->renderer.SelectedFaceIndexCount(), faces.size());
    picture = Frame();
    // Each listing draws once more at half alpha.
    const QColor thrice = Over(Qt::red, 127, Over(Qt::red, 127, Over(Qt::red, 127, kCoveredWhite)));
    EXPECT_TRUE(Near(At(picture, QPointF(11.2, 25.2)), thrice, 3)) << Describe(At(picture, QPointF(11.2, 25.2)));

    // A small mesh keeps 16-bit indices.
    view->SetMesh(Square());
    EXPECT_EQ(view->renderer.IndexElementSize(), 2);
    Frame();
}

// A failure of the drawing layer (here a label wider than the GPU's textures) reaches the user once
// as a status message and never leaves an event handler; the view keeps answering.
TEST_F(UVPreviewTest, DrawingFailuresAreReportedOnce)
{
    QStringList messages;
    ka::SetStatusMessageHandler([&messages](const QString& text, int) { messages << text; });
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext probe;
    ASSERT_TRUE(probe.create());
    ASSERT_TRUE(probe.makeCurrent(&surface));
    GLint largest = 0;
    probe.functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    probe.doneCurrent();
    ASSERT_GT(largest, 0);

    Show(Square(), Label(largest + 1, 2));
    Frame();
    Click(QPoint(70, 70));
    view->SelectAll();
    view->SetTransformMode(UVPreview::FrameMove);
    Frame();
    ka::SetStatusMessageHandler({});
    ASSERT_EQ(messages.size(), 1) << messages.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Unable to draw the UV editor view: "))) << messages[0].toStdString();
    EXPECT_TRUE(view->renderer.busy);
}

TEST_F(UVPreviewTest, AnIdleViewDrawsNothing)
{
    Show(Square());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->FrameCount() > 0; }, 10000));
    QTest::qWait(100);
    const int frames = view->FrameCount();
    QTest::qWait(1000);
    EXPECT_EQ(view->FrameCount(), frames);
    // A hover that changes nothing draws nothing either; a change draws.
    Move(QPoint(30, 30), Qt::NoButton);
    Move(QPoint(40, 35), Qt::NoButton);
    QTest::qWait(100);
    EXPECT_EQ(view->FrameCount(), frames);
    view->SelectAll();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->FrameCount() > frames; }, 10000));
}

} // namespace
