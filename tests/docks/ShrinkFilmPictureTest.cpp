// Shrink films added to the project as the user sees them: the sealed film and the sleeve are drawn
// over the pack they wrap, in the view and in the ray-traced picture.

#include "document/Document.h"
#include "model/Model.h"
#include "raytrace/RendererPlugins.h"
#include "support/TestEnvironment.h"
#include "templates/SealedShrinkFixtures.h"
#include "templates/ShrinkTemplate.h"
#include "view/RenderView.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

bool Differs(QRgb a, QRgb b, int by)
{
    return std::abs(qRed(a) - qRed(b)) > by || std::abs(qGreen(a) - qGreen(b)) > by || std::abs(qBlue(a) - qBlue(b)) > by;
}

/// Of the pixels where the bare pack shows (it differs from the empty picture), the share where the
/// wrapped pack's picture differs from the bare one: where the film is seen over the pack.
double CoveredShare(const QImage& empty, const QImage& bare, const QImage& wrapped, int* packPixels)
{
    int pack = 0, covered = 0;
    for (int y = 0; y < bare.height(); ++y)
        for (int x = 0; x < bare.width(); ++x) {
            if (!Differs(bare.pixel(x, y), empty.pixel(x, y), 12))
                continue;
            ++pack;
            covered += Differs(wrapped.pixel(x, y), bare.pixel(x, y), 6) ? 1 : 0;
        }
    *packPixels = pack;
    return pack > 0 ? double(covered) / pack : 0.0;
}

void KeepPictures(const QString& name, const QImage& empty, const QImage& bare, const QImage& wrapped)
{
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("shrink-pictures"));
    for (const auto& [picture, kind] : {std::pair{empty, "empty"}, std::pair{bare, "bare"}, std::pair{wrapped, "wrapped"}}) {
        const QString path = folder + QStringLiteral("/%1-%2.png").arg(name, QLatin1String(kind));
        picture.save(path);
        ka::testing::KeepArtifact(path);
    }
}

class ShrinkFilmPictures : public ka::testing::SealedShrinkSuite
{
protected:
    void TearDown() override
    {
        view.reset();
        SealedShrinkSuite::TearDown();
    }

    /// The view's pictures of the project as it is, without its last model (the film) and without
    /// any, from the camera the view was given; then the same three ray-traced from eye towards
    /// target. Checks that the film covers most of the pack in both.
    void ExpectFilmOverThePack(const QString& name, const QVector3D& eye, const QVector3D& target, double least)
    {
        ASSERT_EQ(document->models.size(), 2);
        QVector<ka::Model> models = document->models;
        view = std::make_unique<ka::RenderView>(document, 0, nullptr);
        view->resize(240, 180);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        document->SetSelection({}, {});
        document->SetCameraPivot(-target);
        document->SetCameraPosition(QVector3D(0.0f, 0.0f, (eye - target).length()));
        document->SetCameraYaw(30.0f);
        document->SetCameraPitch(25.0f);
        const auto frame = [this] { return view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32); };
        const QImage wrapped = frame();
        document->models.removeLast();
        view->update();
        const QImage bare = frame();
        document->models.clear();
        view->update();
        const QImage empty = frame();
        document->models = models;
        KeepPictures(name + QStringLiteral("-opengl"), empty, bare, wrapped);
        int pack = 0;
        EXPECT_GE(CoveredShare(empty, bare, wrapped, &pack), least) << "in the view";
        EXPECT_GT(pack, 2000) << "the view shows the pack";

        QMatrix4x4 look;
        look.lookAt(eye, target, QVector3D(0, 1, 0));
        const QSize size(200, 150);
        const QImage traced = ka::testing::RayTracedPicture(models.data(), 2, look.inverted(), size, 8);
        const QImage tracedBare = ka::testing::RayTracedPicture(models.data(), 1, look.inverted(), size, 8);
        QImage backplate(size, QImage::Format_ARGB32);
        backplate.fill(QColor(128, 128, 128));
        ASSERT_FALSE(traced.isNull() || tracedBare.isNull());
        KeepPictures(name + QStringLiteral("-raytraced"), backplate, tracedBare, traced);
        EXPECT_GE(CoveredShare(backplate, tracedBare, traced, &pack), least) << "in the ray-traced picture";
        EXPECT_GT(pack, 2000) << "the ray tracer shows the pack";
    }

    QSharedPointer<ka::Document> document;
    std::unique_ptr<ka::RenderView> view;
};

TEST_F(ShrinkFilmPictures, TheSealedFilmIsDrawnOverItsBox)
{
    document = ka::testing::BoxDocument({{QVector3D(16, 10, 16), QVector3D()}});
    ka::SealedShrinkTemplate dialog(document, QVector<int>{0}, nullptr);
    ASSERT_TRUE(ka::testing::ShrinkIntoTheProject(dialog));
    ExpectFilmOverThePack(QStringLiteral("sealed"), QVector3D(25, 22, 38), QVector3D(), 0.9);
}

TEST_F(ShrinkFilmPictures, TheSleeveIsDrawnOverItsBox)
{
    document = ka::testing::BoxDocument({{QVector3D(60, 100, 60), QVector3D(0, 50, 0)}});
    ka::ShrinkTemplate dialog(document, QVector<int>{0}, nullptr);
    const auto button = [&dialog](const char* name) { return dialog.findChild<QPushButton*>(QLatin1String(name)); };
    dialog.findChild<QSlider*>(QStringLiteral("filmQualitySlider"))->setValue(0);
    button("cutlengthbestfitButton")->click();
    button("layflatbestfitButton")->click();
    button("startButton")->setChecked(true);
    QElapsedTimer clock;
    clock.start();
    while (button("startButton")->isChecked() && dialog.TickCount() < 150 && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    button("startButton")->setChecked(false);
    button("addModelButton")->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // A sleeve wraps the sides, not the top.
    ExpectFilmOverThePack(QStringLiteral("sleeve"), QVector3D(110, 130, 170), QVector3D(0, 50, 0), 0.6);
}

} // namespace
