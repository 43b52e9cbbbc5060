#include "editors/points/PointEditorPreview.h"
#include "support/PointEditorTestMeshes.h"

#include "common/AppGlobals.h"
#include "common/AppSettings.h"
#include "gl/GLFormats.h"
#include "view/RenderView.h"
#include "support/GoldenImage.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPolygonF>
#include <QSettings>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace point_editor_picking_test {

using ka::Mesh;
using ka::PointEditorMeshState;
using ka::PointEditorPreview;
using point_editor_test_meshes::Grid;

constexpr int kSize = 400;

/// A unit cube centred on the origin with outward, counter-clockwise faces: with split seams every
/// face has its own four corners (24 vertices), otherwise the eight corners are shared.
Mesh Cube(bool splitSeams)
{
    const QVector3D corners[8] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                  {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                  {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
    const int quads[6][4] = {{4, 5, 6, 7}, {1, 0, 3, 2}, {5, 1, 2, 6}, {0, 4, 7, 3}, {7, 6, 2, 3}, {0, 1, 5, 4}};
    Mesh mesh;
    mesh.name = QStringLiteral("Cube");
    mesh.primitiveTypes = 4;
    if (!splitSeams)
        for (const QVector3D& c : corners) {
            mesh.vertices.append(c);
            mesh.normals.append(c.normalized());
        }
    for (const auto& q : quads) {
        uint at[4];
        for (int k = 0; k < 4; ++k) {
            if (splitSeams) {
                at[k] = uint(mesh.vertices.size());
                mesh.vertices.append(corners[q[k]]);
                mesh.normals.append(QVector3D::crossProduct(corners[q[1]] - corners[q[0]], corners[q[2]] - corners[q[1]])
                                        .normalized());
            } else {
                at[k] = uint(q[k]);
            }
        }
        mesh.faces.AddTriangle(at[0], at[1], at[2]);
        mesh.faces.AddTriangle(at[0], at[2], at[3]);
    }
    return mesh;
}

/// The closed box of the given side centred on the origin, each side a cells x cells grid whose
/// edge and corner vertices the neighbouring sides share; outward counter-clockwise triangles.
Mesh LatticeBox(int cells, float side)
{
    Mesh mesh;
    mesh.name = QStringLiteral("Box");
    mesh.primitiveTypes = 4;
    std::map<std::array<int, 3>, uint> index;
    auto at = [&](const std::array<int, 3>& k) {
        const auto found = index.find(k);
        if (found != index.end())
            return found->second;
        const uint i = uint(mesh.vertices.size());
        const QVector3D p(float(k[0]) / cells - 0.5f, float(k[1]) / cells - 0.5f, float(k[2]) / cells - 0.5f);
        mesh.vertices.append(p * side);
        mesh.normals.append(p.normalized());
        index.emplace(k, i);
        return i;
    };
    for (int axis = 0; axis < 3; ++axis)
        for (int level : {0, cells}) {
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            const bool outwardUW = level == cells; // u x w points along +axis
            for (int i = 0; i < cells; ++i)
                for (int j = 0; j < cells; ++j) {
                    uint q[4];
                    const int corners[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
                    for (int c = 0; c < 4; ++c) {
                        std::array<int, 3> k;
                        k[axis] = level;
                        k[u] = corners[c][0];
                        k[w] = corners[c][1];
                        q[c] = at(k);
                    }
                    if (!outwardUW)
                        std::swap(q[1], q[3]);
                    mesh.faces.AddTriangle(q[0], q[1], q[2]);
                    mesh.faces.AddTriangle(q[0], q[2], q[3]);
                }
        }
    return mesh;
}

QVector<int> Sorted(QVector<int> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

/// Unordered edges of a pair list; fails on an edge listed twice.
std::set<std::pair<int, int>> EdgeSet(const QVector<int>& pairs)
{
    std::set<std::pair<int, int>> edges;
    for (int j = 0; j + 1 < pairs.size(); j += 2) {
        const auto key = std::minmax(pairs[j], pairs[j + 1]);
        EXPECT_TRUE(edges.insert(key).second) << "edge " << pairs[j] << "-" << pairs[j + 1] << " listed twice";
    }
    return edges;
}

class PointEditorPickingTest : public ::testing::Test
{
protected:
    PointEditorPreview& Open(const Mesh& mesh)
    {
        records.resize(1);
        records[0].mesh = mesh;
        records[0].colour = QColor(192, 230, 255);
        preview = std::make_unique<PointEditorPreview>(&records, 0, ka::SurfaceFormat(false), nullptr);
        preview->backgroundColour = QColor(128, 128, 128, 255);
        preview->setMouseTracking(true);
        preview->resize(kSize, kSize);
        preview->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
        Frame();
        return *preview;
    }

    /// Draws a frame, which applies any pending fit or zoom.
    QImage Frame() { return preview->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }

    /// The window pixel of a scene point, worked out from the fitted window alone (front view).
    QPointF Exact(const QVector3D& p) const
    {
        const QRectF& w = preview->viewRect;
        const double x = p.x() + preview->modelOffset.x() + preview->pan.x();
        const double y = p.y() + preview->modelOffset.y() + preview->pan.y();
        return QPointF((x - w.x()) / w.width() * kSize, (y - w.y()) / w.height() * kSize);
    }
    QPoint Px(const QVector3D& p) const { return Exact(p).toPoint(); }
    QPoint Px(int vertex) const { return Px(records[0].mesh.vertices[vertex]); }
    double PixelsPerUnit() const { return kSize / preview->viewRect.width(); }

    void Click(const QPoint& pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(preview.get(), Qt::LeftButton, modifiers, pos);
    }

    /// Press, moves in steps and release, as a hand does it.
    void Drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              Qt::MouseButton button = Qt::LeftButton, int steps = 4, bool release = true)
    {
        QTest::mousePress(preview.get(), button, modifiers, from);
        for (int k = 1; k <= steps; ++k) {
            const QPoint at = from + (to - from) * k / steps;
            QMouseEvent move(QEvent::MouseMove, QPointF(at), button, button, modifiers);
            QApplication::sendEvent(preview.get(), &move);
        }
        if (release)
            QTest::mouseRelease(preview.get(), button, modifiers, to);
    }

    void Hover(const QPoint& pos)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(preview.get(), &move);
    }

    void Wheel(int delta)
    {
        const QPointF at(kSize / 2, kSize / 2);
        QWheelEvent wheel(at, preview->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(preview.get(), &wheel);
    }

    QVector<int> Points() const { return preview->renderer.SelectedPointIndices(); }

    void TearDown() override { preview.reset(); }

    QVector<PointEditorMeshState> records;
    std::unique_ptr<PointEditorPreview> preview;
};

TEST_F(PointEditorPickingTest, ClickSelectsThePointUnderThePointer)
{
    PointEditorPreview& view = Open(Grid());
    ASSERT_GT(PixelsPerUnit(), 25.0); // neighbours lie far beyond the 5-pixel pick radius
    int announced = 0;
    QObject::connect(&view, &PointEditorPreview::vertexSelectionChanged,
                     [&](QVector<int>&, QVector<QVector3D>&) { ++announced; });
    struct Step
    {
        QPoint pos;
        Qt::KeyboardModifiers modifiers;
        QVector<int> expected;
    };
    const Step steps[] = {
        {Px(37), Qt::NoModifier, {37}},
        {Px(38), Qt::ShiftModifier, {37, 38}},
        {Px(38) + QPoint(0, 2), Qt::ShiftModifier, {37, 38}}, // the same point again adds nothing
        {Px(37), Qt::ShiftModifier, {37, 38}},
        {Px(37), Qt::AltModifier, {38}},
        {Px(37), Qt::AltModifier, {38}}, // removing what is not selected changes nothing
        {QPoint(5, 5), Qt::NoModifier, {}},
        {Px(37) + QPoint(6, 0), Qt::NoModifier, {}},
        {Px(37) + QPoint(4, 0), Qt::NoModifier, {37}},
        {Px(60) + QPoint(0, -4), Qt::NoModifier, {60}},
    };
    int row = 0;
    for (const Step& step : steps) {
        Click(step.pos, step.modifiers);
        EXPECT_EQ(Points(), step.expected) << "row " << row;
        ASSERT_EQ(view.renderer.SelectedPointPositions().size(), Points().size());
        for (int k = 0; k < Points().size(); ++k)
            EXPECT_EQ(view.renderer.SelectedPointPositions()[k], records[0].mesh.vertices[Points()[k]]);
        ++row;
    }
    EXPECT_EQ(announced, row);
    // The gizmo sits on the selection and goes with it.
    EXPECT_TRUE(view.renderer.gizmoShown);
    EXPECT_EQ(view.GizmoCentre(), records[0].mesh.vertices[60]);
    Click(QPoint(5, 5));
    EXPECT_FALSE(view.renderer.gizmoShown);
}

TEST_F(PointEditorPickingTest, ClicksHitEveryVisibleVertexInRotatedViews)
{
    // Boxes of 0.5, 5 and 200 units, fitted and then zoomed in so vertices lie at the view's edges, in
    // rotated views: a click on a vertex's own pixel picks it, or the nearest to the viewer of the
    // vertices projecting onto that same spot; vertices with a neighbour closer than 3 px on
    // screen are left out. The expected window positions come from the view's parameters alone.
    struct View
    {
        float rx, ry, zoom;
    };
    const View views[] = {{30, 45, 1.0f}, {-20, 120, 1.0f}, {75, -60, 1.0f}, {33, 217, 0.6f}, {-52, 11, 0.5f}};
    for (float side : {0.5f, 5.0f, 200.0f}) {
        preview.reset();
        PointEditorPreview& view = Open(LatticeBox(6, side));
        const QVector<QVector3D>& v = records[0].mesh.vertices;
        for (const View& setting : views) {
            SCOPED_TRACE(testing::Message() << side << " mm, rotation " << setting.rx << ", " << setting.ry
                                            << ", zoom " << setting.zoom);
            view.rotationX = setting.rx;
            view.rotationY = setting.ry;
            view.fitRequested = true;
            Frame();
            view.zoomFactor = setting.zoom;
            Frame();
            QMatrix4x4 rotation;
            rotation.rotate(setting.rx, 1, 0, 0);
            rotation.rotate(setting.ry, 0, 1, 0);
            const QRectF& w = view.viewRect;
            struct Projected
            {
                double x, y, depth;
            };
            QVector<Projected> projected;
            for (const QVector3D& p : v) {
                const QVector3D r = rotation.map(p + view.modelOffset);
                projected.append({(double(r.x()) + view.pan.x() - w.x()) / w.width() * kSize,
                                  (double(r.y()) + view.pan.y() - w.y()) / w.height() * kSize, double(r.z())});
            }
            int tested = 0, nearEdge = 0, missed = 0;
            for (int i = 0; i < v.size(); ++i) {
                const Projected& a = projected[i];
                if (a.x < 1.0 || a.y < 1.0 || a.x > kSize - 2.0 || a.y > kSize - 2.0)
                    continue;
                int expected = i;
                bool crowded = false;
                for (int j = 0; j < v.size(); ++j) {
                    const double d = std::hypot(projected[j].x - a.x, projected[j].y - a.y);
                    if (j == i || d >= 3.0)
                        continue;
                    if (d > 1e-3)
                        crowded = true;
                    else if (projected[j].depth > projected[expected].depth)
                        expected = j;
                }
                if (crowded)
                    continue;
                ++tested;
                if (std::min({a.x, a.y, kSize - a.x, kSize - a.y}) < 30.0)
                    ++nearEdge;
                Click(QPoint(int(std::floor(a.x + 0.5)), int(std::floor(a.y + 0.5))));
                if (Points() != QVector<int>{expected} && ++missed <= 3)
                    ADD_FAILURE() << "vertex " << i << " at " << a.x << ", " << a.y << ": picked "
                                  << (Points().isEmpty() ? -1 : Points().first()) << ", expected " << expected;
            }
            EXPECT_EQ(missed, 0) << "of " << tested;
            EXPECT_GT(tested, setting.zoom < 1.0f ? 30 : 60);

            // Edges likewise: a click on an edge's projected midpoint, 3 px clear of every other
            // edge on screen, picks that edge.
            std::set<std::pair<int, int>> edges;
            const ka::FaceArray& faces = records[0].mesh.faces;
            for (int f = 0; f < faces.FaceCount(); ++f) {
                const uint* c = faces.Face(f);
                for (int k = 0; k < 3; ++k)
                    edges.insert(std::pair<int, int>(std::minmax(int(c[k]), int(c[(k + 1) % 3]))));
            }
            auto segmentDistance = [&](double x, double y, const std::pair<int, int>& e) {
                const Projected &p = projected[e.first], &q = projected[e.second];
                const double ux = q.x - p.x, uy = q.y - p.y, length2 = ux * ux + uy * uy;
                const double t = length2 > 0 ? std::clamp(((x - p.x) * ux + (y - p.y) * uy) / length2, 0.0, 1.0) : 0.0;
                return std::hypot(p.x + t * ux - x, p.y + t * uy - y);
            };
            view.selectionType = 1;
            int edgesTested = 0, edgesMissed = 0;
            for (const auto& e : edges) {
                const QPoint at(int(std::floor(0.5 * (projected[e.first].x + projected[e.second].x) + 0.5)),
                                int(std::floor(0.5 * (projected[e.first].y + projected[e.second].y) + 0.5)));
                if (at.x() < 1 || at.y() < 1 || at.x() > kSize - 2 || at.y() > kSize - 2)
                    continue;
                if (std::any_of(edges.begin(), edges.end(), [&](const std::pair<int, int>& other) {
                        return other != e && segmentDistance(at.x(), at.y(), other) < 3.0;
                    }))
                    continue;
                ++edgesTested;
                Click(at);
                const QVector<int> picked = view.renderer.SelectedEdgeIndices();
                if ((picked.size() != 2 || std::pair<int, int>(std::minmax(picked[0], picked[1])) != e) && ++edgesMissed <= 3)
                    ADD_FAILURE() << "edge " << e.first << "-" << e.second << " at " << at.x() << ", " << at.y();
            }
            view.selectionType = 0;
            EXPECT_EQ(edgesMissed, 0) << "of " << edgesTested;
            EXPECT_GT(edgesTested, 20);
            if (setting.zoom < 1.0f) {
                EXPECT_GT(nearEdge, 0);
            }
        }
    }
}

TEST_F(PointEditorPickingTest, BandsTakeExactlyWhatTheyCover)
{
    PointEditorPreview& view = Open(Grid());
    const Mesh& mesh = records[0].mesh;
    // Points: the left half, up to just short of the x = 0 column.
    Drag(QPoint(1, 1), QPoint(Px(QVector3D(-0.5f, 0, 0)).x(), kSize - 2));
    QVector<int> left;
    for (int v = 0; v < mesh.vertices.size(); ++v)
        if (mesh.vertices[v].x() < 0)
            left << v;
    EXPECT_EQ(Sorted(Points()), left);
    EXPECT_EQ(Points().size(), 55);
    // The same band again with Shift adds nothing twice.
    Drag(QPoint(1, 1), QPoint(Px(QVector3D(0.5f, 0, 0)).x(), kSize - 2), Qt::ShiftModifier);
    EXPECT_EQ(Points().size(), 66);
    const QVector<int> both = Points();
    EXPECT_EQ(QSet<int>(both.begin(), both.end()).size(), 66);
    // Alt takes the left half off again.
    Drag(QPoint(1, 1), QPoint(Px(QVector3D(-0.5f, 0, 0)).x(), kSize - 2), Qt::AltModifier);
    EXPECT_EQ(Points().size(), 11);
    for (int v : Points())
        EXPECT_EQ(mesh.vertices[v].x(), 0.0f);
    // A band under 6 pixels is a click.
    Drag(Px(37), Px(37) + QPoint(3, 3));
    EXPECT_EQ(Points(), QVector<int>({37}));

    // Faces: a band from inside cell (-2, 1) to inside cell (1, -2) takes every triangle it reaches,
    // each once, and none that lies beyond it.
    view.SetSelectionType(2);
    const QVector3D from(-1.3f, 1.6f, 0), to(1.6f, -1.3f, 0);
    Drag(Px(from), Px(to));
    Drag(Px(from), Px(to), Qt::ShiftModifier);
    const QVector<int> faces = view.renderer.SelectedFaceIndices();
    ASSERT_EQ(faces.size() % 3, 0);
    std::set<std::array<int, 3>> picked;
    for (int i = 0; i < faces.size(); i += 3) {
        std::array<int, 3> key{faces[i], faces[i + 1], faces[i + 2]};
        std::sort(key.begin(), key.end());
        EXPECT_TRUE(picked.insert(key).second);
    }
    const QRectF band = QRectF(Exact(from), Exact(to)).normalized();
    int wholly = 0;
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* c = mesh.faces.Face(f);
        std::array<int, 3> key{int(c[0]), int(c[1]), int(c[2])};
        std::sort(key.begin(), key.end());
        QPolygonF corners;
        int inside = 0;
        for (int k = 0; k < 3; ++k) {
            corners << Exact(mesh.vertices[c[k]]);
            inside += band.contains(corners.last()) ? 1 : 0;
        }
        const QRectF box = corners.boundingRect();
        if (inside == 3)
            ++wholly;
        if (inside == 3) {
            EXPECT_TRUE(picked.count(key)) << "triangle " << f << " lies inside the band";
        }
        // A triangle whose box the band does not reach cannot be hit.
        if (!box.intersects(band)) {
            EXPECT_FALSE(picked.count(key)) << "triangle " << f << " lies beyond the band";
        }
    }
    EXPECT_EQ(wholly, 8); // the four cells around the origin
    // The 16 cells reached, two triangles each, but for the upper triangle of the top left cell
    // and the lower one of the bottom right cell, which the band passes by.
    EXPECT_EQ(int(picked.size()), 30);
    EXPECT_FALSE(picked.count({{7 * 11 + 3, 8 * 11 + 3, 8 * 11 + 4}}));
    EXPECT_FALSE(picked.count({{3 * 11 + 6, 3 * 11 + 7, 4 * 11 + 7}}));
    EXPECT_EQ(view.renderer.SelectedPointIndices().size(), faces.size());

    // Edges: each once as a vertex pair, also after a second band with Shift.
    view.SetSelectionType(1);
    view.ClearSelection();
    Drag(Px(from), Px(to));
    Drag(Px(from), Px(to), Qt::ShiftModifier);
    const QVector<int> edges = view.renderer.SelectedEdgeIndices();
    const auto edgeSet = EdgeSet(edges);
    EXPECT_EQ(view.renderer.SelectedPointIndices(), edges);
    // The edges between the inner vertices (-1..1 on both axes) are all there.
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        const uint* c = mesh.faces.Face(f);
        for (int k = 0; k < 3; ++k) {
            const QVector3D a = mesh.vertices[c[k]], b = mesh.vertices[c[(k + 1) % 3]];
            auto inner = [](const QVector3D& p) { return std::abs(p.x()) <= 1 && std::abs(p.y()) <= 1; };
            if (inner(a) && inner(b)) {
                EXPECT_TRUE(edgeSet.count(std::minmax(int(c[k]), int(c[(k + 1) % 3]))));
            }
            if (std::abs(a.x()) > 2.5f && std::abs(b.x()) > 2.5f) {
                EXPECT_FALSE(edgeSet.count(std::minmax(int(c[k]), int(c[(k + 1) % 3]))));
            }
        }
    }

    // Select all in edge mode: every edge of the grid once (110 across, 110 up, 100 diagonals).
    view.SelectAll();
    EXPECT_EQ(EdgeSet(view.renderer.SelectedEdgeIndices()).size(), 320u);
    EXPECT_EQ(view.renderer.SelectedEdgeIndices().size(), 640);
    EXPECT_EQ(Points().size(), 121);

    // Inverting twice gives the start list in ascending order.
    view.SetSelectionType(0);
    view.ClearSelection();
    Click(Px(60));
    Click(Px(5), Qt::ShiftModifier);
    Click(Px(37), Qt::ShiftModifier);
    EXPECT_EQ(Points(), QVector<int>({60, 5, 37}));
    view.InvertSelection();
    EXPECT_EQ(Points().size(), 118);
    view.InvertSelection();
    EXPECT_EQ(Points(), QVector<int>({5, 37, 60}));
}

TEST_F(PointEditorPickingTest, BackFacesAndCoincidentCorners)
{
    PointEditorPreview& view = Open(Cube(false));
    view.ignoreBackFaces = true;
    Drag(QPoint(1, 1), QPoint(kSize - 2, kSize - 2));
    EXPECT_EQ(Sorted(Points()), QVector<int>({4, 5, 6, 7})); // the z = +0.5 face
    view.ignoreBackFaces = false;
    Drag(QPoint(1, 1), QPoint(kSize - 2, kSize - 2));
    EXPECT_EQ(Points().size(), 8);
    // The facing test itself, either winding.
    EXPECT_FALSE(view.IsBackFacing({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    EXPECT_TRUE(view.IsBackFacing({0, 0, 0}, {0, 1, 0}, {1, 0, 0}));

    // Split seams: a corner is three vertices; picking one brings its copies.
    preview.reset();
    Open(Cube(true));
    const Mesh& mesh = records[0].mesh;
    preview->SetSelectSimilar(true);
    Click(Px(QVector3D(0.5f, 0.5f, 0.5f)));
    ASSERT_EQ(Points().size(), 3);
    for (int v : Points())
        EXPECT_EQ(mesh.vertices[v], QVector3D(0.5f, 0.5f, 0.5f));
    QVector<int> points{0, 1};
    QVector<QVector3D> positions{mesh.vertices[0], mesh.vertices[1]};
    preview->AddCoincidentPoints(positions, points);
    ASSERT_EQ(points.size(), 6);
    EXPECT_EQ(QSet<int>(points.begin(), points.end()).size(), 6);
    for (int k = 0; k < points.size(); ++k)
        EXPECT_EQ(positions[k], mesh.vertices[points[k]]);
    EXPECT_EQ(mesh.vertices[points[2]], mesh.vertices[0]);
    EXPECT_EQ(mesh.vertices[points[5]], mesh.vertices[1]);
}

TEST_F(PointEditorPickingTest, GizmoHandlesAndDrags)
{
    PointEditorPreview& view = Open(Grid());
    Click(Px(60)); // the centre vertex at the origin
    Frame();       // the gizmo takes its size from the frame
    const float s = view.renderer.GizmoScale();
    ASSERT_GT(s, 0.1f);
    const QVector3D c = records[0].mesh.vertices[60];
    struct Case
    {
        QVector3D at;
        int handle;
    };
    const Case cases[] = {
        {c + QVector3D(s, 0, 0), 0},
        {c + QVector3D(0, s, 0), 1},
        {c + 0.25f * s * QVector3D(1, 1, 0), 3},
        {c, 6},
        {c + QVector3D(-2 * s, -2 * s, 0), 7},
    };
    for (const Case& k : cases) {
        Hover(Px(k.at));
        EXPECT_EQ(view.renderer.ActiveGizmoHandle(), k.handle) << k.at.x() << ", " << k.at.y();
    }

    // A move drag on the X arrow: one undo record, a step per move, one final call.
    int undo = 0;
    QVector<std::tuple<QVector3D, QVector3D, bool>> payloads;
    QObject::connect(&view, &PointEditorPreview::storeUndoData, [&] { ++undo; });
    QObject::connect(&view, &PointEditorPreview::positionChanged,
                     [&](const QVector3D& value, const QVector3D& axis, bool final) {
                         payloads.append({value, axis, final});
                     });
    Hover(Px(c + QVector3D(s, 0, 0)));
    Drag(Px(c + QVector3D(s, 0, 0)), Px(c + QVector3D(s, 0, 0)) + QPoint(40, 30), Qt::NoModifier, Qt::LeftButton, 4);
    EXPECT_EQ(undo, 1);
    ASSERT_EQ(payloads.size(), 5);
    float moved = 0.0f;
    for (int k = 0; k < 4; ++k) {
        EXPECT_FALSE(std::get<2>(payloads[k]));
        EXPECT_EQ(std::get<0>(payloads[k]).y(), 0.0f); // the X arrow moves along x only
        EXPECT_EQ(std::get<1>(payloads[k]), QVector3D());
        moved += std::get<0>(payloads[k]).x();
    }
    EXPECT_NEAR(moved, 40.0 / PixelsPerUnit(), 1.5 / PixelsPerUnit());
    EXPECT_EQ(std::get<0>(payloads[4]), QVector3D());
    EXPECT_EQ(std::get<1>(payloads[4]), QVector3D());
    EXPECT_TRUE(std::get<2>(payloads[4]));
    EXPECT_EQ(Points(), QVector<int>({60})); // a drag is no click

    // Rotate: the Z ring faces the viewer; every step's angle lies in (-180, 180].
    view.SetTransformMode(3);
    view.ResetPivot();
    Frame();
    payloads.clear();
    const float r = view.renderer.GizmoScale();
    Hover(Px(c + r * QVector3D(0.7071f, 0.7071f, 0)));
    ASSERT_EQ(view.renderer.ActiveGizmoHandle(), 2);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, Px(c + r * QVector3D(0.7071f, 0.7071f, 0)));
    const float angles[] = {80, 170, 185, 260, 350, 10};
    for (float a : angles) {
        const float rad = a * float(M_PI) / 180.0f;
        QMouseEvent move(QEvent::MouseMove, QPointF(Px(c + r * QVector3D(std::cos(rad), std::sin(rad), 0))),
                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
    }
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, Px(c + r * QVector3D(1, 0, 0)));
    ASSERT_EQ(payloads.size(), 7);
    float total = 0.0f;
    for (int k = 0; k < 6; ++k) {
        const float a = std::get<1>(payloads[k]).z();
        EXPECT_GT(a, -180.0f);
        EXPECT_LE(a, 180.0f);
        total += a;
    }
    // Counter-clockwise on screen is clockwise in the scene (y up): the Z angle is negated.
    EXPECT_NEAR(total, -(10.0f + 360.0f - 45.0f), 3.0f);
    EXPECT_EQ(std::get<1>(payloads[6]), QVector3D());

    // Scale on a flat mesh: no extent along z, and every factor stays finite.
    preview.reset();
    Mesh plane = Grid();
    Open(plane);
    preview->scaleUniform = true;
    preview->SetTransformMode(4);
    Click(Px(60));
    Frame();
    int scaleSteps = 0;
    QObject::connect(preview.get(), &PointEditorPreview::positionChanged,
                     [&](const QVector3D& value, const QVector3D&, bool final) {
                         EXPECT_TRUE(std::isfinite(value.x()) && std::isfinite(value.y()) && std::isfinite(value.z()));
                         if (final) {
                             EXPECT_EQ(value, QVector3D(1, 1, 1));
                         }
                         ++scaleSteps;
                     });
    Hover(Px(60));
    ASSERT_EQ(preview->renderer.ActiveGizmoHandle(), 2); // the Z arrow points at the viewer
    Drag(Px(60), Px(60) + QPoint(30, -20));
    EXPECT_EQ(scaleSteps, 5);
}

TEST_F(PointEditorPickingTest, GizmoOrientationStaysOrthonormal)
{
    struct Case
    {
        QVector<QVector3D> normals;
        QVector3D expectedNormal;
    };
    const Case cases[] = {
        {{{0, 1, 0}}, {0, 1, 0}},
        {{{0, -1, 0}}, {0, -1, 0}},
        {{{1, 0, 0}}, {1, 0, 0}},
        {{{0, 0, 1}, {0, 0, -1}}, {0, 0, 1}}, // cancelling normals keep the default frame
        {{{0, 1, 0}, {1, 0, 0}}, QVector3D(1, 1, 0).normalized()},
    };
    Mesh mesh = Grid();
    Open(mesh);
    int row = 0;
    for (const Case& k : cases) {
        for (int i = 0; i < k.normals.size(); ++i)
            records[0].mesh.normals[i] = k.normals[i];
        preview->ReloadMesh(0, false);
        QVector<int> points;
        QVector<QVector3D> positions;
        for (int i = 0; i < k.normals.size(); ++i) {
            points << i;
            positions << records[0].mesh.vertices[i];
        }
        preview->SetSelectionLists(positions, points, {}, {}, true, {}, false);
        preview->SetGizmoLocalOrientation(true);
        QVector3D n, x, y;
        preview->GizmoAxes(n, x, y);
        for (const QVector3D& axis : {n, x, y}) {
            EXPECT_TRUE(std::isfinite(axis.x()) && std::isfinite(axis.y()) && std::isfinite(axis.z())) << "row " << row;
            EXPECT_NEAR(axis.length(), 1.0, 1e-5) << "row " << row;
        }
        EXPECT_NEAR(QVector3D::dotProduct(n, x), 0.0, 1e-5) << "row " << row;
        EXPECT_NEAR(QVector3D::dotProduct(n, y), 0.0, 1e-5) << "row " << row;
        EXPECT_NEAR(QVector3D::dotProduct(x, y), 0.0, 1e-5) << "row " << row;
        EXPECT_NEAR((n - k.expectedNormal).length(), 0.0, 1e-5) << "row " << row;
        preview->SetGizmoLocalOrientation(false);
        ++row;
    }
}

TEST_F(PointEditorPickingTest, DrawingToolInput)
{
    PointEditorPreview& view = Open(Grid());
    // Add face: three free points away from the mesh, then a click on the first closes the polygon.
    view.SetToolMode(2);
    QVector<int> faceIndices;
    QVector<QVector3D> facePoints;
    int created = 0;
    QObject::connect(&view, &PointEditorPreview::createFace, [&](QVector<int>& indices, QVector<QVector3D>& points) {
        faceIndices = indices;
        facePoints = points;
        ++created;
    });
    const QPoint corners[3] = {{15, 15}, {385, 15}, {385, 385}};
    for (const QPoint& p : corners) {
        Hover(p);
        Click(p);
    }
    EXPECT_EQ(created, 0);
    Hover(corners[0] + QPoint(2, 1));
    Click(corners[0] + QPoint(2, 1));
    ASSERT_EQ(created, 1);
    EXPECT_EQ(faceIndices, QVector<int>({-2, -2, -2}));
    ASSERT_EQ(facePoints.size(), 3);
    for (int k = 0; k < 3; ++k) {
        const QRectF& w = view.viewRect;
        EXPECT_NEAR(facePoints[k].x(), w.x() + corners[k].x() * w.width() / kSize, 1e-3);
        EXPECT_NEAR(facePoints[k].y(), w.y() + corners[k].y() * w.height() / kSize, 1e-3);
        EXPECT_NEAR(facePoints[k].z(), 0.0, 1e-3);
    }
    EXPECT_TRUE(view.faceIndices.isEmpty());
    // A mesh vertex under the pointer joins with its own index.
    Hover(Px(37));
    EXPECT_EQ(view.hoverVertex, 37);
    Click(Px(37));
    EXPECT_EQ(view.faceIndices, QVector<int>({37}));
    Hover(Px(37) + QPoint(12, 12));
    EXPECT_EQ(view.hoverVertex, -1);

    // Turn edge and split edge: the ends of the edge under the pointer.
    for (int tool : {3, 6}) {
        view.SetToolMode(tool);
        QVector<QVector3D> edge;
        auto take = [&](QVector<QVector3D>& ends) { edge = ends; };
        const auto connection = tool == 3 ? QObject::connect(&view, &PointEditorPreview::turnFace, take)
                                          : QObject::connect(&view, &PointEditorPreview::splitEdge, take);
        Click((Px(37) + Px(38)) / 2);
        ASSERT_EQ(edge.size(), 2) << "tool " << tool;
        const std::set<std::pair<float, float>> ends{{edge[0].x(), edge[0].y()}, {edge[1].x(), edge[1].y()}};
        EXPECT_EQ(ends, (std::set<std::pair<float, float>>{{-1.0f, -2.0f}, {0.0f, -2.0f}}));
        QObject::disconnect(connection);
    }

    // On a finer mesh the pick looks only at the triangles near the pointer, with the same answer.
    preview.reset();
    Open(Grid(40, 0.25f));
    preview->SetToolMode(6);
    QVector<QVector3D> fine;
    QObject::connect(preview.get(), &PointEditorPreview::splitEdge, [&](QVector<QVector3D>& ends) { fine = ends; });
    for (const QVector3D& a : {QVector3D(-1.0f, -2.0f, 0), QVector3D(2.25f, 0.5f, 0), QVector3D(-4.75f, 4.5f, 0)}) {
        const QVector3D b = a + QVector3D(0.25f, 0, 0);
        fine.clear();
        Click((Px(a) + Px(b)) / 2);
        ASSERT_EQ(fine.size(), 2);
        EXPECT_EQ(std::set<float>({fine[0].x(), fine[1].x()}), std::set<float>({a.x(), b.x()}));
        EXPECT_EQ(fine[0].y(), a.y());
        EXPECT_EQ(fine[1].y(), a.y());
    }
    preview.reset();
    PointEditorPreview& coarse = Open(Grid());
    coarse.SetToolMode(4);
    // Cut shape: the outline closes near its first point; its points come projected through the
    // home camera.
    EXPECT_TRUE(coarse.rotationLocked);
    QVector<QVector3D> outline;
    QVector<QVector2D> projected;
    QObject::connect(&coarse, &PointEditorPreview::cutShape,
                     [&](const QVector<QVector3D>& points, const QVector<QVector2D>& screen) {
                         outline = points;
                         projected = screen;
                     });
    const QPoint shape[] = {{100, 100}, {300, 110}, {280, 300}, {102, 101}};
    for (const QPoint& p : shape)
        Click(p);
    ASSERT_EQ(outline.size(), 4);
    EXPECT_EQ(outline.last(), outline.first());
    ASSERT_EQ(projected.size(), 4);
    const QRect home = coarse.homeViewport;
    for (int k = 0; k < 4; ++k) {
        const QVector3D qt = outline[k].project(coarse.homeView, coarse.homeProjection, home);
        EXPECT_NEAR(projected[k].x(), qt.x(), 1e-4);
        EXPECT_NEAR(projected[k].y(), home.height() - qt.y(), 1e-4);
        if (k < 3) {
            EXPECT_NEAR(projected[k].x(), shape[k].x(), 1e-3);
            EXPECT_NEAR(projected[k].y(), shape[k].y(), 1e-3);
        }
    }
    EXPECT_TRUE(coarse.cutPoints.isEmpty());
    // Right-drag rotation is refused while a cut tool is active.
    const float rx = coarse.rotationX;
    Drag(QPoint(200, 200), QPoint(240, 230), Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(coarse.rotationX, rx);

    // Cut line: two points and the dock's end of the line.
    coarse.SetToolMode(5);
    QVector<QVector3D> line;
    QObject::connect(&coarse, &PointEditorPreview::cutLine,
                     [&](const QVector<QVector3D>& points, const QVector<QVector2D>&) { line = points; });
    Click(QPoint(50, 200));
    coarse.FinishCutLine();
    EXPECT_TRUE(line.isEmpty()); // one point is no line
    Click(QPoint(50, 200));
    Click(QPoint(350, 200));
    coarse.FinishDrawing();
    EXPECT_EQ(line.size(), 2);
}

TEST_F(PointEditorPickingTest, CameraByMouse)
{
    PointEditorPreview& view = Open(Grid());
    const QRectF fitted = view.viewRect;
    // As the main view: with "Mouse Wheel Up Zooms In" (the default) a notch away from the user
    // zooms in by a tenth, without it out; about the window's centre either way.
    Wheel(120);
    Frame();
    EXPECT_NEAR(view.viewRect.width(), fitted.width() / 1.1, 1e-4);
    EXPECT_NEAR(view.viewRect.center().x(), fitted.center().x(), 1e-5);
    EXPECT_LT(ka::RenderView::WheelZoomDirection(), 0.0f) << "the main view zooms in too";
    ka::AppGlobals::Settings()->setValue(QLatin1String(ka::kWheelUpZoomsInKey), false);
    Wheel(120);
    Wheel(120);
    Frame();
    EXPECT_NEAR(view.viewRect.width(), fitted.width() * 1.1, 1e-4);
    EXPECT_GT(ka::RenderView::WheelZoomDirection(), 0.0f);
    ka::AppGlobals::Settings()->remove(QLatin1String(ka::kWheelUpZoomsInKey));
    // A burst towards the user neither inverts nor collapses the view.
    for (int k = 0; k < 1000; ++k)
        Wheel(-120);
    Frame();
    EXPECT_GT(view.viewRect.width(), 0.0);
    EXPECT_LT(view.viewRect.height(), 0.0);
    EXPECT_TRUE(std::isfinite(view.viewRect.width()));
    EXPECT_GT(view.zoomFactor, 0.0f);

    // Pan: 400 dx width / W^2 across, 400 dy height / W^2 down.
    view.RequestViewFit();
    Frame();
    const QRectF w = view.viewRect;
    view.SetInteractionMode(1);
    Drag(QPoint(200, 200), QPoint(220, 210), Qt::NoModifier, Qt::LeftButton, 1);
    EXPECT_NEAR(view.pan.x(), 400.0 * 20 * w.width() / (kSize * kSize), 1e-5);
    EXPECT_NEAR(view.pan.y(), 400.0 * 10 * w.height() / (kSize * kSize), 1e-5);

    // Zoom area: the band is widened to the view's aspect and becomes the window.
    view.RequestViewFit();
    Frame();
    const QRectF before = view.viewRect;
    view.SetInteractionMode(4);
    Drag(QPoint(100, 150), QPoint(200, 170));
    // V, the visible window, runs from the first to the last pixel's corner: 399 of 400 pixels.
    const double sx = before.width() / kSize, sy = before.height() / kSize;
    const double vw = sx * (kSize - 1), vh = sy * (kSize - 1);
    const double w0 = 100, h0 = w0; // the view is square: the band becomes 100 x 100
    const double x0 = 100, y0 = 150 + (20 - h0) / 2;
    EXPECT_NEAR(view.viewRect.x(), before.x() + x0 / kSize * vw, 1e-4);
    EXPECT_NEAR(view.viewRect.y(), before.y() + y0 / kSize * vh, 1e-4);
    EXPECT_NEAR(view.viewRect.width(), w0 / kSize * vw, 1e-4);
    EXPECT_NEAR(view.viewRect.height(), h0 / kSize * vh, 1e-4);

    // Right-drag rotates one degree per pixel and, when locked to the main window, says so.
    view.SetInteractionMode(0);
    view.lockRotation = true;
    QVector<std::pair<float, float>> told;
    QObject::connect(&view, &PointEditorPreview::lockRotationtoMainWindow,
                     [&](float x, float y) { told.append({x, y}); });
    Drag(QPoint(200, 200), QPoint(230, 210), Qt::NoModifier, Qt::RightButton, 2);
    EXPECT_EQ(view.rotationX, 10.0f);
    EXPECT_EQ(view.rotationY, 30.0f);
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told.last(), std::make_pair(10.0f, 30.0f));
}

TEST_F(PointEditorPickingTest, ModesSoftSelectionAndReloadKeepTheStateSound)
{
    PointEditorPreview& view = Open(Grid());
    Click(Px(60));
    // A soft radius grows the selection along the mesh; no radius gives back the seeds alone.
    view.SetSoftSelectionRadius(1.5f);
    const QVector<int> grown = Points();
    // The seed, its four neighbours at 1 and the two along the cells' diagonals at 1.41.
    EXPECT_EQ(Sorted(grown), QVector<int>({48, 49, 59, 60, 61, 71, 72}));
    EXPECT_EQ(view.renderer.SelectedPointPositions().size(), grown.size());
    view.SetSoftSelectionRadius(0.0f);
    EXPECT_EQ(Points(), QVector<int>({60}));
    EXPECT_EQ(view.renderer.SelectedPointPositions(), QVector<QVector3D>({records[0].mesh.vertices[60]}));

    // Tool modes: a locked mode stays, the cut tools clear the selection and lock the rotation.
    view.toolModeLocked = true;
    view.SetToolMode(3);
    EXPECT_EQ(view.ToolMode(), 0);
    view.toolModeLocked = false;
    view.SetToolMode(4);
    EXPECT_TRUE(Points().isEmpty());
    EXPECT_TRUE(view.rotationLocked);
    view.SetToolMode(0);
    EXPECT_FALSE(view.rotationLocked);

    // Curve mode takes the centre it had before; an empty list is the origin even then.
    Click(Px(37));
    view.SetTransformMode(2);
    EXPECT_EQ(view.curveCentre, records[0].mesh.vertices[37]);
    EXPECT_EQ(view.SelectionCentre({}), QVector3D());
    view.SetTransformMode(0);

    // A reload beyond the records only clears and hides; ClearSelection says where the centre went.
    QVector<QVector3D> centres;
    QObject::connect(&view, &PointEditorPreview::selectionCentreChanged,
                     [&](const QVector3D& c) { centres.append(c); });
    view.ReloadMesh(5, true);
    EXPECT_TRUE(Points().isEmpty());
    EXPECT_FALSE(view.renderer.gizmoShown);
    EXPECT_EQ(view.renderer.vertices.size(), 121);
    Click(Px(37));
    centres.clear();
    view.ClearSelection();
    EXPECT_EQ(centres, QVector<QVector3D>({QVector3D()}));
}

TEST_F(PointEditorPickingTest, BandSelectionIsDrawnInTheSelectionColour)
{
    PointEditorPreview& view = Open(Grid());
    Drag(QPoint(1, 1), QPoint(Px(QVector3D(-0.5f, 0, 0)).x(), kSize - 2));
    ASSERT_EQ(Points().size(), 55);
    const QImage image = Frame();
    EXPECT_TRUE(ka::testing::MatchesGolden(image, QStringLiteral("editors/points"),
                                           QStringLiteral("band-selection"), 8, 40));
    // The selected points are red, the others blue, wherever a vertex is drawn.
    const QColor selected = image.pixelColor(Px(37));
    const QColor other = image.pixelColor(Px(38));
    EXPECT_GT(selected.red(), 150);
    EXPECT_LT(selected.blue(), 100);
    EXPECT_GT(other.blue(), 150);
    EXPECT_LT(other.red(), 100);

    // What the user sees mid-band: the band and the gizmo of the selection.
    Click(Px(60));
    QTest::mousePress(&view, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 40));
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 160), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&view, &move);
    EXPECT_TRUE(view.rubberBandShown);
    Frame().save(QDir::temp().filePath(QStringLiteral("point-editor-band-and-gizmo.png")));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::ShiftModifier, QPoint(150, 160));
    EXPECT_FALSE(view.renderer.marqueeShown);
}

} // namespace point_editor_picking_test
