// What the bottle profile scene shows: the drawn half and its mirrored outline symmetric about the
// axis, the radius handle of a selected arc, the tracing picture (mirrored for the flipped view),
// and the scene in a real flipped view.

#include "templates/turned/BackgroundImage.h"
#include "templates/turned/BottleFixtures.h"
#include "templates/turned/BottleScene.h"

#include "dialogs/ImagePositioner.h"

#include "support/HostileInput.h"
#include "support/TestEnvironment.h"

#include <QGraphicsView>
#include <QTest>

#include <gtest/gtest.h>

using ka::BackgroundImage;
using ka::BottleScene;
using ka::DrawPoint;
using ka::DrawType;

namespace {

// Axis point and five more, one of them an arc.
void SixPointBottle(BottleScene& scene)
{
    ka::testing::DrawProfile(scene, {{-40.0f, 50.0f},
                                     {-45.0f, 120.0f, 70.0f, DrawType::Arc},
                                     {-40.0f, 190.0f},
                                     {-15.0f, 220.0f},
                                     {-10.0f, 250.0f}});
}

bool Inked(const QImage& picture, int x, int y)
{
    return x >= 0 && y >= 0 && x < picture.width() && y < picture.height()
           && picture.pixel(x, y) != qRgb(255, 255, 255);
}

int Count(const QImage& picture, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            n += picture.pixel(x, y) == colour;
    return n;
}

} // namespace

TEST(BottleSceneView, DrawnHalfAndMirroredOutlineAreSymmetric)
{
    BottleScene scene;
    SixPointBottle(scene);
    for (DrawPoint* p : scene.Points()) {
        p->selected = false;
        p->handlesHidden = true;
    }
    scene.UpdateOutline();
    // Two pixels per unit, the axis between columns 199 and 200.
    const QImage picture = ka::testing::RenderScene(scene, QRectF(-100, 0, 200, 300), QSize(400, 600), true);
    int inked = 0;
    int matched = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (!Inked(picture, x, y))
                continue;
            ++inked;
            const int mx = picture.width() - 1 - x;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = Inked(picture, mx + dx, y + dy);
            matched += found;
        }
    }
    ASSERT_GT(inked, 600);
    EXPECT_GE(double(matched) / inked, 0.98) << matched << " of " << inked;
    EXPECT_GT(Count(picture, qRgb(128, 0, 128)), 50) << "the arc is drawn in purple";
}

TEST(BottleSceneView, SelectedArcShowsItsRadiusHandleInAFlippedView)
{
    BottleScene scene;
    SixPointBottle(scene);
    scene.SetThickness(3.0f);
    for (DrawPoint* p : scene.Points())
        p->selected = false;
    scene.Points()[2]->selected = true;
    QImage tracing(60, 90, QImage::Format_RGB32);
    tracing.fill(QColor(255, 220, 150));
    scene.SetBackgroundImage(tracing, QRectF(-60, 60, 60, 90), 50);

    QGraphicsView view(&scene);
    view.setRenderHint(QPainter::Antialiasing, false);
    view.scale(2.0, -2.0);
    view.resize(500, 660);
    view.setSceneRect(QRectF(-110, 30, 220, 290));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view) || qEnvironmentVariable("QT_QPA_PLATFORM") == "offscreen");
    QApplication::processEvents();
    const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ka::testing::KeepScreenshot(view, QStringLiteral("bottle-profile.png"));

    // The handle is a 6-pixel circle at the middle of the arc, whatever the zoom.
    const int green = Count(shot, qRgb(0, 255, 0));
    EXPECT_GT(green, 60);
    EXPECT_LT(green, 160);
    const QRectF handle = scene.Points()[2]->mapRectToScene(scene.Points()[2]->RadiusHandleRect());
    EXPECT_NEAR(handle.width(), 4.0, 1e-6) << "8 pixels at 2 pixels per unit";
    // The picture shows at half opacity behind the drawing, upright in the flipped view.
    const QPoint inside = view.mapFromScene(QPointF(-20, 80));
    const QColor blended = shot.pixelColor(inside);
    EXPECT_NEAR(blended.red(), 255, 2);
    EXPECT_NEAR(blended.green(), 237, 3);
    EXPECT_NEAR(blended.blue(), 202, 3);
}

// The bottle template's and the shape modeller's tracing pictures, as the Background Image Manager
// hands them on: behind the program's picture checks.
TEST(BottleSceneView, TracingPicturesTakeTheImageChecks)
{
    ka::testing::ExpectPictureRoad(
        QStringLiteral("tracing"),
        [](const QString& path, bool refused) {
            QString reason;
            const QImage picture = BackgroundImage::TracingPicture(path, &reason);
            EXPECT_EQ(reason.isEmpty(), !refused) << reason.toStdString();
            return picture;
        },
        QSize(640, 480), ka::ImagePositioner::Filter());
}

TEST(BottleSceneView, TracingPictureIsMirroredStretchedAndRemovable)
{
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 100; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            picture.setPixel(x, y, x < 200 ? qRgb(0, 0, 255) : qRgb(0, 255, 0));
    const QString file = ka::testing::MakeTempFolder(QStringLiteral("picture")) + QStringLiteral("/trace.png");
    ASSERT_TRUE(picture.save(file));
    const QImage mirrored = BackgroundImage::TracingPicture(file);
    ASSERT_EQ(mirrored.size(), picture.size());
    EXPECT_EQ(mirrored.pixel(10, 10), qRgb(0, 0, 255)) << "the bottom row comes first";
    EXPECT_TRUE(BackgroundImage::TracingPicture(file + QStringLiteral(".missing")).isNull());
    const QString junk = ka::testing::WriteTempFile(QStringLiteral("junk.png"), QByteArray("not a picture"));
    EXPECT_TRUE(BackgroundImage::TracingPicture(junk).isNull());

    BottleScene scene;
    scene.Reset();
    scene.SetBackgroundRect(QRectF(0, 0, 1, 1)); // no picture: nothing happens
    scene.SetBackgroundOpacity(10);
    scene.RemoveBackgroundImage();
    EXPECT_EQ(scene.Background(), nullptr);

    for (DrawPoint* p : scene.Points())
        p->setVisible(false);
    scene.SetBackgroundImage(picture, QRectF(-50, 0, 100, 50), 100);
    ASSERT_NE(scene.Background(), nullptr);
    EXPECT_EQ(scene.Background()->pos(), QPointF(-50, 0));
    EXPECT_EQ(scene.Background()->zValue(), 5.0);
    EXPECT_FALSE(scene.Background()->flags() & QGraphicsItem::ItemIsSelectable);
    // 400 x 200 pixels into 100 x 50 units: a quarter, top-left corner at (-50, 0).
    const QImage shown = ka::testing::RenderScene(scene, QRectF(-50, 0, 100, 50), QSize(100, 50));
    EXPECT_EQ(shown.pixel(50, 10), qRgb(255, 0, 0));
    EXPECT_EQ(shown.pixel(20, 40), qRgb(0, 0, 255));
    EXPECT_EQ(shown.pixel(80, 40), qRgb(0, 255, 0));

    scene.SetBackgroundOpacity(40);
    EXPECT_DOUBLE_EQ(scene.Background()->opacity(), 0.4);
    scene.SetBackgroundRect(QRectF(10, 20, 30, 40));
    EXPECT_EQ(scene.Background()->pos(), QPointF(10, 20));
    EXPECT_EQ(scene.Background()->boundingRect(), QRectF(0, 0, 30, 40));
    scene.RemoveBackgroundImage();
    EXPECT_EQ(scene.Background(), nullptr);
}
