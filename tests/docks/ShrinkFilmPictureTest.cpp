// Shrink films added to the project as the user sees them: the sealed film and the sleeve are drawn
// over the pack they wrap, in the view and in the ray-traced picture.

#include "document/Document.h"
#include "model/Label.h"
#include "model/Model.h"
#include "raytrace/RendererPlugins.h"
#include "support/LayerRasters.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"
#include "templates/SealedShrinkFixtures.h"
#include "templates/ShrinkTemplate.h"
#include "view/RenderView.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <cmath>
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

/// A bottle turned about y, standing on y = 0: a body of radius 30 up to 75, a rounded shoulder up
/// to a neck of radius 12 at 95, the neck up to 110; 48 faces round, its outside counter-clockwise.
/// A blue label 60 wide and 40 high lies on its front (the +z side) half way up the body.
ka::Model LabelledBottle()
{
    constexpr int kRound = 48;
    QVector<QPair<float, float>> profile; // radius, height
    for (int j = 0; j <= 15; ++j)
        profile.append({30.0f, 5.0f * j});
    for (int j = 1; j <= 12; ++j) {
        const float a = float(M_PI / 2.0 * j / 12);
        profile.append({12.0f + 18.0f * std::cos(a), 75.0f + 20.0f * std::sin(a)});
    }
    for (int j = 1; j <= 3; ++j)
        profile.append({12.0f, 95.0f + 5.0f * j});
    ka::Model model = ka::testing::TurnedModel(profile, kRound, QColor(225, 225, 225));
    const uint node = uint(model.nodes[1].Id());

    QImage art(60, 40, QImage::Format_ARGB32);
    art.fill(qRgba(20, 40, 200, 255));
    ka::Label label(QStringLiteral("Label"), 0, 60.0f, 40.0f);
    ka::Layer layer(QStringLiteral("art"), ka::Layer::ArtworkLayer);
    layer.frontLayerArt.append(ka::testing::ArgbArtwork(art, QRectF(0, 0, 60.0, 40.0), 2));
    label.layers.append(layer);
    label.SetValidNodes({node});
    // The first triangle of the front column at a height of 35, at its corner on the +z line.
    label.origin = ka::Label::Origin(node, uint(model.meshes[0].Id()), 2 * 7 * kRound, 1, 0, 0);
    label.up = QVector3D(0, 1, 0);
    model.labels = {label};
    return model;
}

/// The pixels that show the bottle's deep blue label (bluer than its red and green by more than
/// margin) as it is, undimmed: through the film, where the film over it dims it to a paler blue.
int LabelPixels(const QImage& picture, int margin)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            count += qBlue(p) - std::max(qRed(p), qGreen(p)) > margin ? 1 : 0;
        }
    return count;
}

/// The sleeve's run as a user starts it: a coarse film of the best-fit size.
void StartTheSleeve(ka::ShrinkTemplate& dialog)
{
    const auto button = [&dialog](const char* name) { return dialog.findChild<QPushButton*>(QLatin1String(name)); };
    dialog.findChild<QSlider*>(QStringLiteral("filmQualitySlider"))->setValue(0);
    button("cutlengthbestfitButton")->click();
    button("layflatbestfitButton")->click();
    button("startButton")->setChecked(true);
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
    /// any, seen at the yaw and pitch from the distance of eye to target.
    void ViewPictures(const QVector3D& eye, const QVector3D& target, float yaw, float pitch, const QSize& size,
                      QImage& wrapped, QImage& bare, QImage& empty)
    {
        ASSERT_EQ(document->models.size(), 2);
        QVector<ka::Model> models = document->models;
        view = std::make_unique<ka::RenderView>(document, 0, nullptr);
        view->resize(size);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        document->SetSelection({}, {});
        document->SetCameraPivot(-target);
        document->SetCameraPosition(QVector3D(0.0f, 0.0f, (eye - target).length()));
        document->SetCameraYaw(yaw);
        document->SetCameraPitch(pitch);
        const auto frame = [this] { return view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32); };
        wrapped = frame();
        document->models.removeLast();
        view->update();
        bare = frame();
        document->models.clear();
        view->update();
        empty = frame();
        document->models = models;
    }

    /// The view's pictures of the project as it is, without its last model (the film) and without
    /// any, from the camera the view was given; then the same three ray-traced from eye towards
    /// target. Checks that the film covers most of the pack in both.
    void ExpectFilmOverThePack(const QString& name, const QVector3D& eye, const QVector3D& target, double least)
    {
        QVector<ka::Model> models = document->models;
        QImage wrapped, bare, empty;
        ViewPictures(eye, target, 30.0f, 25.0f, QSize(240, 180), wrapped, bare, empty);
        if (::testing::Test::HasFatalFailure())
            return;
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

// Where the sleeve rests on a curved pack it stands clear of the label drawn over the pack: the
// label is seen under the film, never through it.
TEST_F(ShrinkFilmPictures, TheBottlesLabelStaysUnderTheSleeve)
{
    document = QSharedPointer<ka::Document>::create(false);
    document->models.append(LabelledBottle());
    ka::ShrinkTemplate dialog(document, QVector<int>{0}, nullptr);
    const auto button = [&dialog](const char* name) { return dialog.findChild<QPushButton*>(QLatin1String(name)); };
    StartTheSleeve(dialog);
    QElapsedTimer clock;
    clock.start();
    while (button("startButton")->isChecked() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(button("startButton")->isChecked()) << "still running after " << dialog.TickCount() << " ticks";
    button("addModelButton")->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);

    const struct
    {
        const char* name;
        float yaw;
        float pitch;
        QVector3D eye;
    } sides[] = {{"front", 0.0f, 10.0f, QVector3D(0, 80, 197)}, {"turned", 35.0f, 25.0f, QVector3D(104, 130, 150)}};
    const QVector3D target(0, 45, 0);
    for (const auto& side : sides) {
        SCOPED_TRACE(side.name);
        QVector<ka::Model> models = document->models;
        QImage wrapped, bare, empty;
        ViewPictures(side.eye, target, side.yaw, side.pitch, QSize(300, 300), wrapped, bare, empty);
        if (HasFatalFailure())
            return;
        KeepPictures(QStringLiteral("bottle-%1-opengl").arg(QLatin1String(side.name)), empty, bare, wrapped);
        EXPECT_GT(LabelPixels(bare, 120), 10000) << "the view shows the label";
        EXPECT_EQ(LabelPixels(wrapped, 120), 0) << "the label shows through the sleeve in the view";

        QMatrix4x4 look;
        look.lookAt(side.eye, target, QVector3D(0, 1, 0));
        const QSize size(200, 200);
        const QImage traced = ka::testing::RayTracedPicture(models.data(), 2, look.inverted(), size, 8);
        const QImage tracedBare = ka::testing::RayTracedPicture(models.data(), 1, look.inverted(), size, 8);
        ASSERT_FALSE(traced.isNull() || tracedBare.isNull());
        KeepPictures(QStringLiteral("bottle-%1-raytraced").arg(QLatin1String(side.name)), tracedBare, tracedBare,
                     traced);
        // The traced film dims the label as much as the view's blend does: undimmed by the same margin.
        EXPECT_GT(LabelPixels(tracedBare, 120), 1500) << "the ray tracer shows the label";
        EXPECT_EQ(LabelPixels(traced, 120), 0) << "the label shows through the sleeve in the ray-traced picture";
    }
}

// A shrink left to stop by itself ends with the film over the box, not in it.
TEST_F(ShrinkFilmPictures, TheSealedFilmOfARunLeftToItselfIsDrawnOverItsBox)
{
    document = ka::testing::BoxDocument({{QVector3D(16, 10, 16), QVector3D()}});
    ka::SealedShrinkTemplate dialog(document, QVector<int>{0}, nullptr);
    ASSERT_TRUE(ka::testing::ShrinkIntoTheProject(dialog, 200, true)) << "after " << dialog.TickCount() << " ticks";
    EXPECT_GE(dialog.TickCount(), 3100);
    ExpectFilmOverThePack(QStringLiteral("sealed-settled"), QVector3D(25, 22, 38), QVector3D(), 0.9);
}

TEST_F(ShrinkFilmPictures, TheSleeveIsDrawnOverItsBox)
{
    document = ka::testing::BoxDocument({{QVector3D(60, 100, 60), QVector3D(0, 50, 0)}});
    ka::ShrinkTemplate dialog(document, QVector<int>{0}, nullptr);
    const auto button = [&dialog](const char* name) { return dialog.findChild<QPushButton*>(QLatin1String(name)); };
    StartTheSleeve(dialog);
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
