#include "document/Document.h"
#include "gl/GLFormats.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "view/MatPreview.h"

#include "support/GoldenImage.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVector2D>

namespace {

/// A unit box of 12 triangles with face normals, centred on the origin.
ka::Model PreviewBox()
{
    ka::Mesh mesh;
    const QVector3D axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        for (float sign : {1.0f, -1.0f}) {
            const QVector3D n = sign * axes[a];
            const QVector3D u = axes[(a + 1) % 3] * sign;
            const QVector3D v = axes[(a + 2) % 3];
            const uint base = uint(mesh.vertices.size());
            for (const QVector2D corner : {QVector2D(-1, -1), QVector2D(1, -1), QVector2D(1, 1), QVector2D(-1, 1)}) {
                mesh.vertices.append(30.0f * (n + corner.x() * u + corner.y() * v));
                mesh.normals.append(n);
            }
            mesh.faces.AddTriangle(base, base + 1, base + 2);
            mesh.faces.AddTriangle(base, base + 2, base + 3);
        }
    }
    ka::Model model;
    model.meshes = {mesh};
    ka::Material material;
    material.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(QColor(200, 60, 40)));
    model.materials = {material};
    ka::Node root;
    root.meshes = {0};
    model.nodes = {root};
    model.rootNode = 0;
    return model;
}

/// A dialog holding a preview, as the template dialogs hold theirs.
struct PreviewDialog
{
    explicit PreviewDialog(ka::Model* model)
    {
        dialog.setWindowTitle(QStringLiteral("Preview"));
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QStringLiteral("Test Pack Template"), &dialog));
        preview = new ka::MatPreview(document, model, ka::SurfaceFormat(false), &dialog, false);
        preview->setMinimumSize(240, 200);
        layout->addWidget(preview);
        dialog.resize(260, 250);
    }
    QSharedPointer<ka::Document> document = QSharedPointer<ka::Document>::create(false);
    QDialog dialog;
    ka::MatPreview* preview = nullptr;
};

bool SameColour(QRgb a, const QColor& b)
{
    return std::abs(qRed(a) - b.red()) <= 2 && std::abs(qGreen(a) - b.green()) <= 2 && std::abs(qBlue(a) - b.blue()) <= 2;
}

TEST(MatPreview, DrawsTheModelOnTheClearColourAndKeepsViewOnRefresh)
{
    ka::Model box = PreviewBox();
    PreviewDialog d(&box);
    QSignalSpy initialised(d.preview, &ka::MatPreview::openGLInitialised);
    d.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.dialog));
    QImage frame = d.preview->grabFramebuffer();
    ASSERT_TRUE(d.preview->context());
    const QSurfaceFormat format = d.preview->context()->format();
    EXPECT_GE(format.majorVersion() * 10 + format.minorVersion(), 32);
    EXPECT_EQ(initialised.count(), 1);
    EXPECT_TRUE(SameColour(frame.pixel(2, 2), d.preview->clearColour));
    const QRgb centre = frame.pixel(frame.width() / 2, frame.height() / 2);
    EXPECT_FALSE(SameColour(centre, d.preview->clearColour));
    EXPECT_GT(qRed(centre), qBlue(centre)); // the box's red-brown material

    const QString path = ka::testing::TestRoot() + QStringLiteral("/preview-dialog.png");
    ASSERT_TRUE(d.dialog.grab().save(path));
    ka::testing::KeepArtifact(path);

    // Drag rotates; Refresh(false) keeps it, Refresh(true) zeroes rotation and pan x/y.
    QTest::mousePress(d.preview, Qt::LeftButton, {}, QPoint(50, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 40), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d.preview, &move);
    QTest::mouseRelease(d.preview, Qt::LeftButton, {}, QPoint(70, 40));
    EXPECT_FLOAT_EQ(d.preview->RotationY(), 20.0f);
    EXPECT_FLOAT_EQ(d.preview->RotationX(), -10.0f);
    const QString turned = ka::testing::TestRoot() + QStringLiteral("/preview-dialog-turned.png");
    d.preview->grabFramebuffer();
    ASSERT_TRUE(d.dialog.grab().save(turned));
    ka::testing::KeepArtifact(turned);
    d.preview->Refresh(false);
    EXPECT_FLOAT_EQ(d.preview->RotationY(), 20.0f);
    d.preview->Refresh(true);
    EXPECT_FLOAT_EQ(d.preview->RotationY(), 0.0f);

    // Right drag pans only when allowed; the wheel zooms only when allowed.
    const float distance = d.preview->Distance();
    QTest::mousePress(d.preview, Qt::RightButton, {}, QPoint(50, 50));
    QMouseEvent pan(QEvent::MouseMove, QPointF(60, 50), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(d.preview, &pan);
    QTest::mouseRelease(d.preview, Qt::RightButton, {}, QPoint(60, 50));
    EXPECT_EQ(d.preview->Pan(), QVector3D());
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(d.preview, &wheel);
    EXPECT_FLOAT_EQ(d.preview->Distance(), distance);
    d.preview->wheelZoomEnabled = true;
    QApplication::sendEvent(d.preview, &wheel);
    EXPECT_FLOAT_EQ(d.preview->Distance(), distance - 12.0f) << "wheel up comes closer";
}

TEST(MatPreview, ResizeRefitsWithAutoFitAndKeepsRotation)
{
    ka::Model box = PreviewBox();
    PreviewDialog d(&box);
    d.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.dialog));
    d.preview->grabFramebuffer();
    const float wide = d.preview->Distance();
    QTest::mousePress(d.preview, Qt::LeftButton, {}, QPoint(50, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 50), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d.preview, &move);
    QTest::mouseRelease(d.preview, Qt::LeftButton, {}, QPoint(60, 50));

    // Narrower than high: the fit backs off to keep the model in the narrow side.
    d.preview->setMinimumSize(100, 300);
    d.dialog.resize(120, 360);
    QApplication::processEvents();
    d.preview->grabFramebuffer();
    EXPECT_GT(d.preview->Distance(), wide);
    EXPECT_FLOAT_EQ(d.preview->RotationY(), 10.0f);

    // Without autoFit a resize keeps the distance until a refit is asked for.
    d.preview->autoFit = false;
    const float narrow = d.preview->Distance();
    d.preview->setMinimumSize(240, 200);
    d.dialog.resize(260, 250);
    QApplication::processEvents();
    d.preview->grabFramebuffer();
    EXPECT_FLOAT_EQ(d.preview->Distance(), narrow);
    d.preview->refitPending = true;
    d.preview->grabFramebuffer();
    EXPECT_FLOAT_EQ(d.preview->Distance(), wide);
}

TEST(MatPreview, NullModelDrawsOnlyTheClearColour)
{
    PreviewDialog d(nullptr);
    QSignalSpy initialised(d.preview, &ka::MatPreview::openGLInitialised);
    d.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.dialog));
    const QImage frame = d.preview->grabFramebuffer();
    EXPECT_EQ(initialised.count(), 1);
    EXPECT_TRUE(SameColour(frame.pixel(frame.width() / 2, frame.height() / 2), d.preview->clearColour));
    d.preview->Refresh(true);
    EXPECT_FLOAT_EQ(d.preview->Distance(), 300.0f);
}

TEST(MatPreview, OffscreenPassDrawsTheSamePicture)
{
    ka::Model box = PreviewBox();
    PreviewDialog d(&box);
    d.dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d.dialog));
    const QImage direct = d.preview->grabFramebuffer();
    d.preview->SetOffscreenPassEnabled(true);
    const QImage viaTarget = d.preview->grabFramebuffer();
    const int x = direct.width() / 2, y = direct.height() / 2;
    EXPECT_TRUE(SameColour(viaTarget.pixel(2, 2), d.preview->clearColour));
    EXPECT_TRUE(SameColour(viaTarget.pixel(x, y), QColor(direct.pixel(x, y))));
}

} // namespace

namespace {

// Mean colour of a square of the picture.
QColor MeanColour(const QImage& image, const QRect& area)
{
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
            ++n;
        }
    return QColor(int(r / n), int(g / n), int(b / n));
}

TEST(MatPreview, TheDefaultEnvironmentLightsTheBoxFromAbove)
{
    // A material with all its colours, as the material library makes them.
    ka::Model box = PreviewBox();
    box.materials[0].SetSource(ka::Material::Specular, ka::Material::ColourSource(QColor(60, 60, 60)));
    box.materials[0].SetSource(ka::Material::Shininess, ka::Material::ColourSource(0.3f));
    QWidget window;
    auto* preview = new ka::MatPreview(QSharedPointer<ka::Document>::create(false), &box, ka::SurfaceFormat(false),
                                       &window, false);
    preview->setFixedSize(96, 96);
    window.resize(96, 96);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    preview->SetViewAngles(25.0f, 35.0f);
    const QImage image = preview->grabFramebuffer();
    ASSERT_EQ(image.size(), QSize(96, 96));
    EXPECT_TRUE(SameColour(image.pixel(0, 0), preview->clearColour));
    EXPECT_TRUE(SameColour(image.pixel(95, 95), preview->clearColour));
    EXPECT_FALSE(SameColour(image.pixel(48, 48), preview->clearColour));
    EXPECT_TRUE(ka::testing::MatchesGolden(image.convertToFormat(QImage::Format_RGB32), QStringLiteral("view"),
                                           QStringLiteral("preview-box"), 4, 20));

    // Seen from above, the top face fills the upper middle; from below, the bottom face the lower
    // middle. The sky is brighter than the ground.
    preview->SetViewAngles(60.0f, 0.0f);
    const QImage above = preview->grabFramebuffer();
    preview->SetViewAngles(-60.0f, 0.0f);
    const QImage below = preview->grabFramebuffer();
    const QColor top = MeanColour(above, QRect(40, 30, 16, 8));
    const QColor bottom = MeanColour(below, QRect(40, 58, 16, 8));
    EXPECT_GT(top.lightness(), bottom.lightness() + 10)
        << top.name().toStdString() << " " << bottom.name().toStdString();
    for (const auto& [name, picture] : {std::pair{"preview-above.png", above}, std::pair{"preview-below.png", below}}) {
        const QString path = ka::testing::TestRoot() + QLatin1Char('/') + QLatin1String(name);
        picture.save(path);
        ka::testing::KeepArtifact(path);
    }
}

} // namespace
