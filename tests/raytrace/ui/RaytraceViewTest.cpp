#include "raytrace/ui/RaytraceView.h"

#include "raytrace/RendererPlugins.h"
#include "raytrace/loader/TestPlugins.h"

#include "common/AppGlobals.h"
#include "document/Document.h"
#include "model/Label.h"
#include "model/Progress.h"
#include "support/HangBound.h"
#include "support/TestModels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace ka::testing;

const QString kLabelTask = QStringLiteral("Generating Label Materials...");
const QString kGeometryTask = QStringLiteral("Updating Geometry...");

/// The recording plug-in's frame: red rising left to right, green top to bottom, blue 64.
QImage Gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(w > 1 ? x * 255 / (w - 1) : 0, h > 1 ? y * 255 / (h - 1) : 0, 64, 255));
    return image;
}

/// Processes events until condition holds, up to timeout milliseconds (by default a hang's bound).
bool Eventually(const std::function<bool()>& condition, int timeout = ka::testing::kHangMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeout)
            return false;
        QTest::qWait(5);
    }
    return true;
}

int Count(const QSignalSpy& spy, const QString& text)
{
    int n = 0;
    for (const QList<QVariant>& call : spy)
        n += call.value(0).toString() == text ? 1 : 0;
    return n;
}

/// A progress sink the test cancels.
class CancellableProgress : public ka::Progress
{
public:
    bool cancelled() const override { return cancel; }
    bool cancel = false;
};

class RaytraceViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadRendererPluginsOnce();
        ResetRecordingRender();
        ka::AppGlobals::Settings()->remove(QStringLiteral("LumoRenderer/SamplesIndex"));
        document = QSharedPointer<ka::Document>::create(false);
        ka::Model box = BoxModel(QVector3D(2, 2, 2), QVector3D(), Qt::red, Qt::white);
        box.labels.append(ka::Label(QStringLiteral("free"), 0, 20.0f, 20.0f));
        int index = -1;
        document->AddModel(box, &index);
        labelId = document->models[0].labels[0].id;
        ClearRecording();
    }
    void TearDown() override
    {
        view.reset();
        EXPECT_EQ(PluginQuery(kRecordingId, "test:refs"), QStringLiteral("live=0 doubles=0 bad=0"));
    }

    void MakeView(const QSize& size = QSize(64, 48))
    {
        view = std::make_unique<ka::RaytraceView>(document, kRecordingId);
        view->resize(size);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    /// Starts the view and waits until its first frame has been painted.
    void StartAndShowAFrame()
    {
        QSignalSpy finals(view.get(), &ka::RaytraceView::finalRenderAvailable);
        view->Start();
        ASSERT_TRUE(Eventually([&] { return finals.count() > 0; }));
        QTest::qWait(50);
    }
    QImage Shown() { return view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32); }

    QSharedPointer<ka::Document> document;
    uint labelId = 0;
    std::unique_ptr<ka::RaytraceView> view;
};

TEST_F(RaytraceViewTest, TheFrameIsThePluginsPixelForPixel)
{
    MakeView();
    StartAndShowAFrame();
    EXPECT_EQ(view->GrabFrame().convertToFormat(QImage::Format_ARGB32), Gradient(64, 48));
    EXPECT_EQ(Shown(), Gradient(64, 48));
    EXPECT_EQ(RecordingLines(QStringLiteral("luDeviceRender 64 48")).size() >= 1, true);
}

TEST_F(RaytraceViewTest, LabelMaterialChangesCoalesceAndASceneChangeFlushesThem)
{
    MakeView();
    StartAndShowAFrame();
    QSignalSpy tasks(view.get(), &ka::RaytraceView::currentTaskChanged);
    // The changes come as fast as the events are handled: on a busy machine a fixed pause between
    // them could outlast the view's delay.
    QElapsedTimer sinceLast;
    for (int i = 0; i < 10; ++i) {
        Q_EMIT document->labelMaterialChanged(labelId);
        sinceLast.start();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(Eventually([&] { return Count(tasks, kLabelTask) > 0; }));
    EXPECT_GE(sinceLast.elapsed(), 950);
    QTest::qWait(1200);
    EXPECT_EQ(Count(tasks, kLabelTask), 1);

    tasks.clear();
    Q_EMIT document->labelMaterialChanged(labelId);
    QCoreApplication::processEvents();
    EXPECT_EQ(Count(tasks, kLabelTask), 0);
    Q_EMIT document->modelChanged();
    // Flushed by the scene change, not by its own delay: it comes before the scene change's task,
    // which waits out the same delay.
    ASSERT_TRUE(Eventually([&] { return Count(tasks, kLabelTask) == 1; }));
    EXPECT_EQ(Count(tasks, kGeometryTask), 0);
    ASSERT_TRUE(Eventually([&] { return Count(tasks, kGeometryTask) == 1; }));
    EXPECT_EQ(tasks.first().value(0).toString(), kLabelTask);
    QTest::qWait(1200);
    EXPECT_EQ(Count(tasks, kLabelTask), 1);
}

TEST_F(RaytraceViewTest, ContinuousResizingSendsOneResolution)
{
    MakeView();
    StartAndShowAFrame();
    ClearRecording();
    // Each size as soon as the window has taken the one before: a fixed pause between them could
    // outlast the view's delay on a busy machine.
    QElapsedTimer sinceLast;
    for (int i = 1; i <= 8; ++i) {
        view->resize(64 + 4 * i, 48);
        sinceLast.start();
        ASSERT_TRUE(Eventually([&] { return view->width() == 64 + 4 * i; }));
    }
    ASSERT_TRUE(Eventually([] { return !RecordingLines(QStringLiteral("luDeviceRender 96 48")).isEmpty(); }));
    EXPECT_GE(sinceLast.elapsed(), 950);
    QStringList sizes = RecordingLines(QStringLiteral("luDeviceRender "));
    sizes.removeAll(QStringLiteral("luDeviceRender done"));
    sizes.removeAll(QStringLiteral("luDeviceRender done aborted"));
    EXPECT_EQ(sizes, QStringList{QStringLiteral("luDeviceRender 96 48 null")});
}

TEST_F(RaytraceViewTest, TheMouseOrbitsAndTheWheelZoomsWithinItsRange)
{
    MakeView();
    const ka::TimeLineFrame::CameraDesc before = document->CurrentFrame().camera;
    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(20, 20));
    QMouseEvent small(QEvent::MouseMove, QPoint(21, 21), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &small);
    EXPECT_EQ(document->CurrentFrame().camera.pitch, before.pitch);
    EXPECT_EQ(document->CurrentFrame().camera.yaw, before.yaw);
    const int far = QApplication::startDragDistance() + 5;
    QMouseEvent drag(QEvent::MouseMove, QPoint(20 + far, 20 + 3), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &drag);
    EXPECT_FLOAT_EQ(document->CurrentFrame().camera.yaw, before.yaw + float(far));
    EXPECT_FLOAT_EQ(document->CurrentFrame().camera.pitch, before.pitch + 3.0f);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(20 + far, 23));

    QSignalSpy camera(document.data(), &ka::Document::cameraSettingsChanged);
    for (int delta : {400000, -400000}) {
        QWheelEvent wheel(QPointF(10, 10), view->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.get(), &wheel);
        EXPECT_FLOAT_EQ(document->CurrentFrame().camera.position.z(), delta > 0 ? 10000.0f : 2.0f);
    }
    EXPECT_EQ(camera.count(), 2);
}

TEST_F(RaytraceViewTest, AStoredSampleIndexOutsideTheListGives32Samples)
{
    ka::AppGlobals::Settings()->setValue(QStringLiteral("LumoRenderer/SamplesIndex"), 7);
    MakeView();
    StartAndShowAFrame();
    EXPECT_EQ(RecordingLines(QStringLiteral("luDeviceSetNumSamples")),
              QStringList{QStringLiteral("luDeviceSetNumSamples 32 4")});
    EXPECT_EQ(ka::RaytraceView::SampleCount(3), 256);
}

TEST_F(RaytraceViewTest, StopAndClearShowsThePlaceholderUnlessStartedFirst)
{
    MakeView();
    StartAndShowAFrame();
    view->StopAndClear();
    view->Start();
    Eventually([&] { return Shown() == Gradient(64, 48); });
    EXPECT_EQ(Shown(), Gradient(64, 48));

    view->StopAndClear();
    view->update();
    Eventually([&] { return Shown().pixel(32, 24) == qRgba(128, 128, 128, 255); });
    const QImage shown = Shown();
    EXPECT_EQ(shown.pixel(0, 0), qRgba(128, 128, 128, 255));
    EXPECT_EQ(shown.pixel(63, 47), qRgba(128, 128, 128, 255));
    EXPECT_EQ(shown.pixel(32, 24), qRgba(128, 128, 128, 255));
}

TEST_F(RaytraceViewTest, OffscreenStillsReturnThePluginsImageAndRestoreTheView)
{
    MakeView();
    const QMatrix4x4 before = view->Renderer().CameraMatrix();
    ka::TimeLineFrame::CameraDesc camera;
    camera.position = QVector3D(0, 0, 40);
    camera.yaw = 30;
    ka::Progress progress;
    const QImage still = view->OffscreenRender(QSize(64, 64), camera, Qt::white, progress);
    EXPECT_EQ(still.convertToFormat(QImage::Format_ARGB32), Gradient(64, 64));
    EXPECT_EQ(view->Renderer().CameraMatrix(), before);
    EXPECT_FALSE(view->IsRunning());
    EXPECT_EQ(RecordingLines(QStringLiteral("luDeviceRender 64 64")).size(), 1);
    // The view's own size comes back with the next start.
    ClearRecording();
    StartAndShowAFrame();
    EXPECT_FALSE(RecordingLines(QStringLiteral("luDeviceRender 64 48")).isEmpty());
    EXPECT_TRUE(RecordingLines(QStringLiteral("luDeviceRender 64 64")).isEmpty());
}

TEST_F(RaytraceViewTest, AnOffscreenRenderErrorReturnsANullImageAtOnce)
{
    MakeView();
    const QMatrix4x4 before = view->Renderer().CameraMatrix();
    SteerRecording("test:render.progress", "");
    SteerRecording("test:render.error", "7");
    QSignalSpy errors(view.get(), &ka::RaytraceView::renderError);
    ka::Progress progress;
    QElapsedTimer clock;
    clock.start();
    const QImage still = view->OffscreenRender(QSize(32, 32), ka::TimeLineFrame::CameraDesc(), QColor(), progress);
    // Without the error it would wait for progress that never comes.
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(still.isNull());
    EXPECT_EQ(view->Renderer().CameraMatrix(), before);
    ASSERT_TRUE(Eventually([&] { return errors.count() == 1; }));
    EXPECT_EQ(errors.first().value(0).toInt(), 7);
}

TEST_F(RaytraceViewTest, CancellingAnOffscreenRenderReturnsTheFrameSoFar)
{
    MakeView();
    SteerRecording("test:render.progress", "0.3");
    SteerRecording("test:render.block", "abort");
    CancellableProgress progress;
    QElapsedTimer sinceCancel;
    QTimer::singleShot(300, [&] {
        progress.cancel = true;
        sinceCancel.start();
    });
    const QImage still = view->OffscreenRender(QSize(40, 30), ka::TimeLineFrame::CameraDesc(), QColor(), progress);
    ASSERT_TRUE(sinceCancel.isValid());
    // The render blocks until aborted: without the cancel it would never return.
    EXPECT_LT(sinceCancel.elapsed(), 10000);
    EXPECT_EQ(still.convertToFormat(QImage::Format_ARGB32), Gradient(40, 30));
    EXPECT_FALSE(view->Renderer().isRunning());
}

} // namespace

namespace {

TEST_F(RaytraceViewTest, ChangesMadeDuringAnOffscreenStillWaitForItAndThenReachTheView)
{
    // A resize and a changed material while the still renders: their coalescing timers fire
    // inside the still's wait. The still keeps its own size and camera; the view gets both changes
    // once the still is done.
    MakeView();
    StartAndShowAFrame();
    SteerRecording("test:render.progress", "0.3");
    SteerRecording("test:render.block", "abort");
    ClearRecording();
    CancellableProgress progress;
    QTimer::singleShot(0, [&] {
        view->resize(80, 60);
        view->on_baseMaterialChanged(0, 0);
        // Started after the view's own timers with a longer delay: it expires after them.
        QTimer::singleShot(3000, [&] { progress.cancel = true; });
    });
    const QImage still = view->OffscreenRender(QSize(40, 30), ka::TimeLineFrame::CameraDesc(), QColor(), progress);
    EXPECT_TRUE(still.convertToFormat(QImage::Format_ARGB32) == Gradient(40, 30));
    QStringList renders = RecordingLines(QStringLiteral("luDeviceRender "));
    renders.removeAll(QStringLiteral("luDeviceRender done aborted"));
    EXPECT_EQ(renders.join(QStringLiteral("; ")).toStdString(), "luDeviceRender 40 30 null");

    ResetRecordingRender();
    ClearRecording();
    StartAndShowAFrame();
    EXPECT_FALSE(RecordingLines(QStringLiteral("luDeviceRender 80 60")).isEmpty()) << Recording().toStdString();
    EXPECT_EQ(view->GrabFrame().convertToFormat(QImage::Format_ARGB32), Gradient(80, 60));
}

} // namespace
