#include "raytrace/ui/RaytraceView.h"

#include "raytrace/LumoRendererObserver.h"
#include "raytrace/RendererPlugins.h"

#include "carton/engine/DielineSamples.h"
#include "document/Document.h"
#include "geometry/primitives/AABoundingBox.h"
#include "support/HangBound.h"
#include "support/GoldenImage.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using namespace ka::testing;

// A carton folded to an L and a cylinder standing beside it on the floor.
QSharedPointer<ka::Document> CartonAndBottle()
{
    auto document = QSharedPointer<ka::Document>::create(false);
    const ka::Model carton = FoldedTwoPanelCarton(90.0f, nullptr);
    int index = -1;
    document->AddModel(carton, &index);
    document->AddPrimitive(-1, 2, 32, 1, 1, 60.0f, 120.0f, 60.0f, QString());
    // Stand both on y = 0, the carton left of the origin and the cylinder right of it.
    float offset = -90.0f;
    for (ka::Model& model : document->models) {
        const ka::AABoundingBox box = model.BoundingBox();
        QMatrix4x4 move;
        move.translate(offset - (box.minima.x() + box.maxima.x()) / 2, -box.minima.y(),
                       -(box.minima.z() + box.maxima.z()) / 2);
        model.nodes[model.rootNode].transformation = move * model.nodes[model.rootNode].transformation;
        offset += 180.0f;
    }
    document->floorReflections.active = true;
    document->floorReflections.opacity = 0.3f;
    document->cameraPitch = 15.0f;
    document->cameraYaw = 20.0f;
    document->cameraPosition = QVector3D(0, 70, 480);
    return document;
}

double MeanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 255.0;
    double sum = 0.0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

TEST(RaytraceViewLumo, ShowsTheSceneAndFollowsAMaterialWithoutRebuilding)
{
    LoadRendererPluginsOnce();
    const QSharedPointer<ka::Document> document = CartonAndBottle();
    auto view = std::make_unique<ka::RaytraceView>(document, kLumoId);
    view->resize(160, 120);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->SetNumSamples(32);
    QSignalSpy finals(view.get(), &ka::RaytraceView::finalRenderAvailable);
    QSignalSpy tasks(view.get(), &ka::RaytraceView::currentTaskChanged);
    view->Start();
    QElapsedTimer clock;
    clock.start();
    while (finals.isEmpty() && clock.elapsed() < kHangMs)
        QTest::qWait(20);
    ASSERT_FALSE(finals.isEmpty());
    QTest::qWait(100);
    const QImage first = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ka::testing::KeepImage(first, QStringLiteral("rtview-lumo.png"));
    EXPECT_TRUE(MatchesGolden(first, QStringLiteral("raytrace/ui"), QStringLiteral("carton_and_bottle"), 40,
                              first.width() * first.height() / 50));

    // A new colour for the cylinder: one material command, no new geometry.
    const int bottle = document->models.size() - 1;
    ka::Material& material = document->models[bottle].materials[0];
    ka::Material::ColourSource diffuse = material.Source(ka::Material::Diffuse);
    diffuse.SetColour(QColor(20, 40, 230));
    material.SetSource(ka::Material::Diffuse, diffuse);
    tasks.clear();
    finals.clear();
    clock.restart();
    Q_EMIT document->baseMaterialChanged(bottle, 0);
    QImage changed;
    while (clock.elapsed() < 2000) {
        QTest::qWait(20);
        if (finals.isEmpty())
            continue;
        changed = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
        if (MeanDifference(first, changed) > 2.0)
            break;
    }
    EXPECT_GT(MeanDifference(first, changed), 2.0) << clock.elapsed();
    ka::testing::KeepImage(changed, QStringLiteral("rtview-lumo-blue.png"));
    for (const QList<QVariant>& task : tasks)
        EXPECT_NE(task.value(0).toString(), QStringLiteral("Updating Geometry..."));
}

// Holds the renderer thread inside its first refined frame until let go, so that a stop cannot
// finish before the test has done what it does while the thread is still on its way out.
class HoldAtTheFirstFrame : public ka::LumoRendererObserver
{
public:
    void Created() override {}
    void IntermediateRenderAvailable(float) override
    {
        if (!m_holding.exchange(false))
            return;
        reached.release();
        m_go.acquire();
    }
    void FinalRenderAvailable() override {}
    void RenderError(int) override {}
    void LetGo() { m_go.release(); }
    QSemaphore reached;

private:
    std::atomic<bool> m_holding{true};
    QSemaphore m_go;
};

TEST(RaytraceViewLumo, AStartWhileTheRendererStillStopsRendersOnceItHas)
{
    LoadRendererPluginsOnce();
    auto document = QSharedPointer<ka::Document>::create(false);
    int index = -1;
    document->AddModel(BoxModel(QVector3D(40, 40, 40), QVector3D(), Qt::red, Qt::white), &index);
    document->cameraPosition = QVector3D(0, 0, 200);
    HoldAtTheFirstFrame hold;
    auto view = std::make_unique<ka::RaytraceView>(document, kLumoId);
    view->resize(64, 48);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->SetNumSamples(32);
    view->Renderer().AddObserver(&hold);
    QSignalSpy finals(view.get(), &ka::RaytraceView::finalRenderAvailable);
    view->Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hold.reached.available() > 0; }, 120000));

    view->Stop();
    ASSERT_TRUE(view->Renderer().Stopping()) << "the held thread cannot have left its loop yet";
    view->Start();
    hold.LetGo();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !finals.isEmpty(); }, 120000)) << "the Start was lost";
    EXPECT_TRUE(view->IsRunning());

    view->Stop();
    view->Renderer().Stop(true);
    view->Renderer().RemoveObserver(&hold);
}

} // namespace
