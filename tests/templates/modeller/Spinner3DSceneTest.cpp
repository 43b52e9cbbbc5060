// The modeller's editing scene driven by synthetic mouse and drag events: the add tool, the rubber
// band, arcs, the delayed position report, connection lengths, the connection probe and the drop
// of library shapes with its marker.

#include "common/CustomEvents.h"
#include "common/ZUNOShapeDropEvent.h"
#include "templates/modeller/DropIcon.h"
#include "templates/modeller/Spinner3DScene.h"
#include "templates/turned/DrawPoint.h"

#include "support/ResourceCost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using ka::DrawPoint;
using ka::DrawType;
using ka::Spinner3DScene;

namespace {

constexpr QEvent::Type Press = QEvent::GraphicsSceneMousePress;
constexpr QEvent::Type Move = QEvent::GraphicsSceneMouseMove;
constexpr QEvent::Type Release = QEvent::GraphicsSceneMouseRelease;

void SendMouse(QGraphicsScene& scene, QEvent::Type type, const QPointF& at)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(at);
    event.setButton(type == Move ? Qt::NoButton : Qt::LeftButton);
    event.setButtons(type == Release ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton));
    QApplication::sendEvent(&scene, &event);
}

/// The default stack as the front view shows it: two sections 20 wide at heights 0 and 100.
void TwoSections(Spinner3DScene& scene, DrawType firstType = DrawType::Line, int firstStyle = 0)
{
    scene.AddPoint(firstType, firstStyle, false, QString(), false, -10.0f, 0.0f, firstType == DrawType::Arc ? 500.0f : 0.0f,
                   20.0f, 0.0f);
    scene.AddPoint(DrawType::Line, 0, false, QString(), false, -10.0f, 100.0f, 0.0f, 20.0f, 0.0f);
}

/// Records the shape drops the scene posts to its parent.
class DropReceiver : public QObject
{
public:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::Type(ka::ZUNOShapeDropEventType))
            return QObject::event(event);
        const auto* drop = static_cast<const ka::ZUNOShapeDropEvent*>(event);
        drops.append({drop->Position(), drop->Segment(), drop->Parameter(), drop->Distance(), drop->AtEnd(), drop->Text()});
        return true;
    }
    struct Drop
    {
        QPointF position;
        int index;
        float fraction;
        float distance;
        bool replace;
        QString text;
    };
    QVector<Drop> drops;
};

void SendDrag(QGraphicsScene& scene, QEvent::Type type, const QPointF& at, const QString& text, bool plain = true)
{
    QMimeData data;
    if (plain)
        data.setText(text);
    else
        data.setData(QStringLiteral("application/x-other"), text.toUtf8());
    QGraphicsSceneDragDropEvent event(type);
    event.setScenePos(at);
    event.setMimeData(&data);
    event.setPossibleActions(Qt::MoveAction);
    event.setProposedAction(Qt::MoveAction);
    QApplication::sendEvent(&scene, &event);
}

TEST(Spinner3DScene, TheAddToolAppendsOnTheAxisOrInsertsOnAConnection)
{
    struct Case
    {
        const char* name;
        bool stack;
        QPointF click;
        int index;          // where the new point lands
        QPointF position;   // its position
        float barWidth;
    };
    const Case cases[] = {
        {"a click right of -5 lands on the axis", false, QPointF(-3.0, 40.0), 0, QPointF(0.0, 40.0), 0.0f},
        {"a click far left keeps its x", false, QPointF(-30.0, 40.0), 0, QPointF(-30.0, 40.0), 60.0f},
        {"a click near the connection inserts on it", true, QPointF(-11.0, 50.0), 1, QPointF(-10.0, 50.0), 20.0f},
        {"a click away from it appends", true, QPointF(-40.0, 50.0), 2, QPointF(-40.0, 50.0), 80.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spinner3DScene scene;
        if (c.stack)
            TwoSections(scene);
        const int before = scene.Points().size();
        QSignalSpy press(&scene, &Spinner3DScene::undoMousePress);
        QSignalSpy release(&scene, &Spinner3DScene::undoMouseRelease);
        scene.SetMode(Spinner3DScene::ModeAddPoint);
        SendMouse(scene, Press, c.click);
        SendMouse(scene, Release, c.click);
        ASSERT_EQ(scene.Points().size(), before + 1);
        const DrawPoint* p = scene.Points()[c.index];
        EXPECT_EQ(p->Position(), c.position);
        EXPECT_FLOAT_EQ(p->barWidth, c.barWidth);
        EXPECT_TRUE(p->selected);
        ASSERT_EQ(press.size(), 1);
        EXPECT_EQ(press[0][0].toString(), QStringLiteral("Add Point"));
        EXPECT_EQ(press[0][1].toInt(), 1);
        EXPECT_EQ(release.size(), 1);
        // Every point but the last ends its connection on the next point's bar.
        for (int i = 0; i + 1 < scene.Points().size(); ++i)
            EXPECT_EQ(scene.Points()[i]->Position() + scene.Points()[i]->Handle(), scene.Points()[i + 1]->Position());
        EXPECT_FALSE(scene.Points().last()->HasHandle());
    }
}

TEST(Spinner3DScene, ARubberBandSelectsOnlyOnceItMovedMoreThanThreeUnits)
{
    struct Case
    {
        const char* name;
        QPointF end;
        std::vector<bool> selected;
    };
    const Case cases[] = {
        {"moved 2.5 units", QPointF(-27.5, -20.0), {false, false}},
        {"moved round the lower point", QPointF(0.0, 20.0), {true, false}},
        {"moved round both", QPointF(0.0, 120.0), {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spinner3DScene scene;
        TwoSections(scene);
        scene.Points()[1]->selected = true;
        scene.SetMode(Spinner3DScene::ModeSelect);
        scene.SetModifierState(1); // Shift keeps the selection at the press; the band ignores it
        QSignalSpy group(&scene, &Spinner3DScene::groupPositionUpdated);
        const QPointF origin(-30.0, -20.0);
        SendMouse(scene, Press, origin);
        SendMouse(scene, Move, c.end);
        SendMouse(scene, Release, c.end);
        const bool moved = std::fabs(c.end.x() - origin.x()) + std::fabs(c.end.y() - origin.y()) > 3.0;
        EXPECT_EQ(group.size(), moved ? 1 : 0);
        if (!moved) {
            EXPECT_TRUE(scene.Points()[1]->selected) << "an unmoved band changes nothing";
            continue;
        }
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(scene.Points()[i]->selected, c.selected[i]) << i;
    }
}

TEST(Spinner3DScene, ArcsMadeByEveryRouteGetRadius500)
{
    {
        Spinner3DScene scene;
        TwoSections(scene);
        scene.Points()[0]->selected = true;
        scene.SetLineStyle(DrawType::Arc, 1);
        EXPECT_EQ(scene.Points()[0]->Type(), DrawType::Arc);
        EXPECT_EQ(scene.Points()[0]->tag, 1);
        EXPECT_FLOAT_EQ(scene.Points()[0]->Radius(), 500.0f) << "by the line style";
    }
    {
        Spinner3DScene scene;
        TwoSections(scene, DrawType::Arc, 1);
        scene.Points()[0]->selected = true;
        scene.SetMode(Spinner3DScene::ModeAddPoint);
        SendMouse(scene, Press, QPointF(-40.0, 200.0));
        ASSERT_EQ(scene.Points().size(), 3);
        EXPECT_EQ(scene.Points()[2]->Type(), DrawType::Arc);
        EXPECT_FLOAT_EQ(scene.Points()[2]->Radius(), 500.0f) << "by the add tool";
    }
    {
        Spinner3DScene scene;
        TwoSections(scene, DrawType::Arc, 1);
        scene.Points()[0]->selected = true;
        scene.SetSelectedRadius(0.0f);
        EXPECT_FLOAT_EQ(scene.Points()[0]->Radius(), 500.0f) << "by a radius of 0";
        scene.SetSelectedRadius(-20.0f);
        EXPECT_FLOAT_EQ(scene.Points()[0]->Radius(), -(50.0f + 0.1f)) << "raised to the chord keeping the sign";
    }
}

TEST(Spinner3DScene, ADragReportsEveryMoveAndOnceMore200msAfterTheRelease)
{
    Spinner3DScene scene;
    TwoSections(scene);
    scene.SetMode(Spinner3DScene::ModeSelect);
    QSignalSpy spy(&scene, &Spinner3DScene::positionUpdated);
    SendMouse(scene, Press, QPointF(-10.0, 100.0));
    ASSERT_TRUE(scene.Points()[1]->selected);
    spy.clear();
    SendMouse(scene, Move, QPointF(-10.0, 100.0)); // starts the drag on the selected point
    SendMouse(scene, Move, QPointF(-12.0, 110.0));
    SendMouse(scene, Move, QPointF(-14.0, 120.0));
    EXPECT_EQ(scene.Points()[1]->Position(), QPointF(-14.0, 120.0));
    EXPECT_EQ(scene.Points()[0]->Position() + scene.Points()[0]->Handle(), QPointF(-14.0, 120.0));
    ASSERT_EQ(spy.size(), 2);
    for (const QList<QVariant>& report : qAsConst(spy)) {
        EXPECT_FALSE(report[2].toBool());
        EXPECT_TRUE(report[3].toBool());
        EXPECT_EQ(report[1].value<QVector<int>>(), QVector<int>{1});
    }
    QElapsedTimer clock;
    clock.start();
    SendMouse(scene, Release, QPointF(-14.0, 120.0));
    EXPECT_EQ(spy.size(), 2) << "nothing is reported at the release itself";
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_GE(clock.elapsed(), 190);
    ASSERT_EQ(spy.size(), 3);
    EXPECT_TRUE(spy[2][2].toBool());
    EXPECT_EQ(spy[2][0].toPointF(), QPointF(-14.0, 120.0));
    QTest::qWait(300);
    EXPECT_EQ(spy.size(), 3) << "one delayed report per release";
}

TEST(Spinner3DScene, StraightConnectionLengthsAreExact)
{
    Spinner3DScene scene;
    scene.AddPoint(DrawType::Line, 0, false, QString(), false, -10.0f, 0.0f, 0.0f, 20.0f, 0.0f);
    scene.AddPoint(DrawType::Line, 0, false, QString(), false, -40.0f, 40.0f, 0.0f, 80.0f, 0.0f);
    QSignalSpy spy(&scene, &Spinner3DScene::positionUpdated);
    ASSERT_FLOAT_EQ(scene.ConnectionLength(0), 50.0f);
    ASSERT_TRUE(scene.SetConnectionLength(100.0f, 0));
    EXPECT_NEAR(scene.PointPosition(1).x(), -70.0, 1e-5);
    EXPECT_NEAR(scene.PointPosition(1).y(), 80.0, 1e-5);
    EXPECT_NEAR(scene.ConnectionLength(0), 100.0f, 1e-4);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][1].value<QVector<int>>(), QVector<int>{1});
    EXPECT_TRUE(spy[0][2].toBool());
    EXPECT_FALSE(spy[0][3].toBool());
    EXPECT_FALSE(scene.SetConnectionLength(100.0f, 0)) << "already that long";
    EXPECT_FALSE(scene.SetConnectionLength(10.0f, 1)) << "the last point has no connection";
}

TEST(Spinner3DScene, ArcConnectionLengthsAreSolvedInBoundedTime)
{
    struct Case
    {
        const char* name;
        float radius;
        float target;
        bool reachable;
    };
    const Case cases[] = {
        {"lengthened a little", 500.0f, 105.0f, true},
        {"lengthened a lot", 500.0f, 2500.0f, true},
        {"shortened towards the chord", 60.0f, 110.0f, true},
        {"a strongly bowed arc shortened", -51.0f, 120.0f, true},
        {"shorter than its chord", 500.0f, 90.0f, false},
        {"not a length", 500.0f, std::nanf(""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spinner3DScene scene;
        scene.AddPoint(DrawType::Arc, 1, false, QString(), false, -10.0f, 0.0f, c.radius, 20.0f, 0.0f);
        scene.AddPoint(DrawType::Line, 0, false, QString(), false, -10.0f, 100.0f, 0.0f, 20.0f, 0.0f);
        const float before = scene.ConnectionLength(0);
        const float radius = scene.Points()[0]->Radius();
        const qint64 start = ka::testing::ProcessorMs();
        const bool moved = scene.SetConnectionLength(c.target, 0);
        EXPECT_LT(ka::testing::ProcessorMs() - start, 2000);
        EXPECT_EQ(moved, c.reachable);
        if (c.reachable) {
            EXPECT_NEAR(scene.ConnectionLength(0), c.target, 1e-3);
            EXPECT_NEAR(scene.PointPosition(1).x(), -10.0, 1e-4) << "the end moves along the old chord";
            EXPECT_FLOAT_EQ(scene.Points()[0]->Radius(), radius) << "the radius is kept";
        } else {
            EXPECT_EQ(scene.PointPosition(1), QPointF(-10.0, 100.0));
            EXPECT_FLOAT_EQ(scene.ConnectionLength(0), before);
        }
    }
    // Two points on one spot have no direction to move along.
    Spinner3DScene scene;
    scene.AddPoint(DrawType::Arc, 1, false, QString(), false, -10.0f, 0.0f, 500.0f, 20.0f, 0.0f);
    scene.AddPoint(DrawType::Line, 0, false, QString(), false, -10.0f, 0.0f, 0.0f, 20.0f, 0.0f);
    const qint64 start = ka::testing::ProcessorMs();
    EXPECT_FALSE(scene.SetConnectionLength(50.0f, 0));
    EXPECT_LT(ka::testing::ProcessorMs() - start, 100);
    EXPECT_EQ(scene.PointPosition(1), QPointF(-10.0, 0.0));
}

TEST(Spinner3DScene, TheConnectionProbeReachesTenScreenPixels)
{
    QGraphicsView view;
    Spinner3DScene scene;
    view.setScene(&scene);
    TwoSections(scene);
    for (double zoom : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(zoom);
        view.setTransform(QTransform::fromScale(zoom, zoom));
        const double limit = 10.0 / zoom;
        QPointF hit;
        int index = -1;
        float distance = 0.0f;
        float fraction = 0.0f;
        EXPECT_TRUE(scene.FindOnConnection(QPointF(-10.0 - 0.95 * limit, 30.0), hit, index, distance, fraction));
        EXPECT_EQ(index, 0);
        EXPECT_NEAR(hit.x(), -10.0, 1e-6);
        EXPECT_NEAR(fraction, 0.3f, 1e-6);
        EXPECT_NEAR(distance, 30.0f, 1e-4);
        EXPECT_FALSE(scene.FindOnConnection(QPointF(-10.0 - 1.05 * limit, 30.0), hit, index, distance, fraction));
    }
}

TEST(Spinner3DScene, DropsOnAConnectionArePostedWithTheirReplaceFlag)
{
    struct Case
    {
        const char* name;
        QPointF at;
        bool posted;
        float fraction;
        bool replace;
    };
    const Case cases[] = {
        {"the middle", QPointF(-12.0, 50.0), true, 0.5f, false},
        {"near the lower section", QPointF(-12.0, 1.0), true, 0.01f, true},
        {"near the upper section", QPointF(-12.0, 99.0), true, 0.99f, true},
        {"at 0.97", QPointF(-12.0, 97.0), true, 0.97f, false},
        {"at 0.98", QPointF(-12.0, 98.0), true, 0.98f, true},
        {"away from every connection", QPointF(-40.0, 50.0), false, 0.0f, false},
    };
    const QString text = QStringLiteral("Shape000::/any/where.shp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropReceiver dialog;
        auto* scene = new Spinner3DScene(&dialog);
        TwoSections(*scene);
        SendDrag(*scene, QEvent::GraphicsSceneDragMove, c.at, text);
        EXPECT_EQ(scene->DropMarker()->scene() == scene, c.posted);
        if (c.posted) {
            EXPECT_EQ(scene->DropMarker()->OnPoint(), c.replace);
        }
        SendDrag(*scene, QEvent::GraphicsSceneDrop, c.at, text);
        EXPECT_FALSE(scene->DropMarker()->scene()) << "the marker goes with the drop";
        QCoreApplication::sendPostedEvents(&dialog);
        ASSERT_EQ(dialog.drops.size(), c.posted ? 1 : 0);
        if (!c.posted)
            continue;
        const DropReceiver::Drop& drop = dialog.drops[0];
        EXPECT_EQ(drop.index, 0);
        EXPECT_NEAR(drop.fraction, c.fraction, 1e-6);
        EXPECT_EQ(drop.replace, c.replace);
        EXPECT_EQ(drop.text, text);
        EXPECT_NEAR(drop.position.y(), 100.0 * c.fraction, 1e-3);
        EXPECT_NEAR(drop.distance, 100.0f * c.fraction, 1e-3);
    }
    // Data without plain text shows no marker and posts nothing.
    DropReceiver dialog;
    auto* scene = new Spinner3DScene(&dialog);
    TwoSections(*scene);
    SendDrag(*scene, QEvent::GraphicsSceneDragMove, QPointF(-12.0, 50.0), text, false);
    EXPECT_FALSE(scene->DropMarker()->scene());
    SendDrag(*scene, QEvent::GraphicsSceneDrop, QPointF(-12.0, 50.0), text, false);
    QCoreApplication::sendPostedEvents(&dialog);
    EXPECT_TRUE(dialog.drops.isEmpty());
}

int CountColour(const QImage& image, const QColor& colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

TEST(Spinner3DScene, TheDropMarkerShowsItsGreenSquareExactlyWhenTheDropWouldReplace)
{
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        QGraphicsView view;
        Spinner3DScene scene;
        view.setScene(&scene);
        view.setTransform(QTransform::fromScale(2.0, 2.0));
        TwoSections(scene);
        const QPointF at(-12.0, replace ? 1.0 : 50.0);
        SendDrag(scene, QEvent::GraphicsSceneDragMove, at, QStringLiteral("Shape000::x.shp"));
        ASSERT_EQ(scene.DropMarker()->scene(), &scene);
        // The marker alone, drawn 1:1 on screen pixels (the scene zoomed 2: 15 px = 7.5 units).
        ka::DropIcon* marker = scene.DropMarker();
        EXPECT_EQ(marker->boundingRect(), QRectF(-7.5, -7.5, 15.0, 15.0));
        QImage picture(40, 40, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.translate(20.0, 20.0);
        painter.scale(2.0, 2.0);
        marker->paint(&painter, nullptr, nullptr);
        painter.end();
        const int red = CountColour(picture, QColor(255, 0, 0));
        const int green = CountColour(picture, QColor(0, 255, 0));
        EXPECT_GT(red, 200) << "two triangles 30 px across";
        EXPECT_LT(red, 30 * 30 / 2 + 60) << "triangles, never a square";
        if (replace) {
            EXPECT_GT(green, 50) << "the 10-pixel square";
            EXPECT_LT(green, 10 * 10 + 1);
        } else {
            EXPECT_EQ(green, 0);
        }
        EXPECT_EQ(marker->boundingRect(), QRectF(-7.5, -7.5, 15.0, 15.0));
    }
}

TEST(Spinner3DScene, RemovingKeepsTheFirstPointAndRelinks)
{
    Spinner3DScene scene;
    TwoSections(scene);
    scene.AddPoint(DrawType::Line, 0, false, QString(), false, -5.0f, 150.0f, 0.0f, 10.0f, 0.0f);
    scene.SetMode(Spinner3DScene::ModeRemovePoint);
    QSignalSpy press(&scene, &Spinner3DScene::undoMousePress);
    SendMouse(scene, Press, QPointF(-10.0, 0.0));
    SendMouse(scene, Release, QPointF(-10.0, 0.0));
    EXPECT_EQ(scene.Points().size(), 3) << "point 0 stays";
    SendMouse(scene, Press, QPointF(-10.0, 100.0));
    SendMouse(scene, Release, QPointF(-10.0, 100.0));
    ASSERT_EQ(scene.Points().size(), 2);
    EXPECT_EQ(scene.Points()[0]->Position() + scene.Points()[0]->Handle(), QPointF(-5.0, 150.0));
    ASSERT_EQ(press.size(), 2);
    EXPECT_EQ(press[0][0].toString(), QStringLiteral("Delete Point"));
    // The outline joins the bars' right ends.
    ASSERT_EQ(scene.OutlineItems().size(), 1);
    EXPECT_EQ(scene.OutlineItems()[0]->line(), QLineF(10.0, 0.0, 5.0, 150.0));
}

TEST(Spinner3DScene, TurnedBarsStartTheirConnections)
{
    Spinner3DScene scene;
    scene.AddPoint(DrawType::Line, 0, false, QString(), false, -10.0f, 0.0f, 0.0f, 20.0f, 0.0f);
    scene.AddPoint(DrawType::Line, 0, false, QString(), false, -10.0f, 100.0f, 0.0f, 20.0f, 90.0f);
    // A quarter turn about the bar's middle (0, 100): the bar runs from (0, 90) to (0, 110).
    const QPointF start = scene.Points()[1]->Position() + Spinner3DScene::BarStart(scene.Points()[1]);
    EXPECT_NEAR(start.x(), 0.0, 1e-9);
    EXPECT_NEAR(start.y(), 90.0, 1e-9);
    const QPointF end = scene.Points()[0]->Position() + scene.Points()[0]->Handle();
    EXPECT_NEAR(end.x(), 0.0, 1e-9);
    EXPECT_NEAR(end.y(), 90.0, 1e-9);
    const QVector<QLineF> segments = scene.BuildSegments();
    ASSERT_EQ(segments.size(), 2);
    EXPECT_NEAR(segments[1].p2().x(), 0.0, 1e-9);
    EXPECT_NEAR(segments[1].p2().y(), 110.0, 1e-9);
}

} // namespace
