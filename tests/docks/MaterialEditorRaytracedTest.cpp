#include "common/AppSettings.h"
#include "common/SharedDataFolder.h"
#include "docks/MaterialEditor.h"
#include "docks/ObjectDockFixtures.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "materials/EditableMaterial.h"
#include "model/Material.h"
#include "model/SingleObjectFile.h"
#include "raytrace/RendererPlugins.h"
#include "raytrace/loader/Loader.h"
#include "raytrace/loader/TestPlugins.h"
#include "raytrace/ui/RaytraceView.h"
#include "support/HangBound.h"
#include "support/GoldenImage.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "view/MatPreview.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

// A named namespace: the unity build puts this file beside the other editor tests.
namespace raytraced_editor_test {

using ka::Material;
using ka::MaterialEditor;
using ka::testing::ScriptedPrompts;
using Source = Material::ColourSource;
using namespace ka::testing;

bool Eventually(const std::function<bool()>& condition, int timeout = kHangMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeout)
            return false;
        QTest::qWait(10);
    }
    return true;
}

void WaitForGL(ka::MatPreview* preview)
{
    for (int i = 0; i < 100 && !preview->isValid(); ++i)
        QTest::qWait(20);
    preview->grabFramebuffer();
}

QColor Centre(const QImage& image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool Reddish(const QColor& c) { return c.red() > c.green() + 50 && c.red() > c.blue() + 50; }
bool Bluish(const QColor& c) { return c.blue() > c.red() + 50 && c.blue() > c.green() + 50; }

/// Waits for the view's own paints to bring a frame (no grab, which would paint on its own), then
/// for the centre of the ray-traced picture to pass check; returns the last centre seen.
QColor WaitForTracedCentre(ka::RaytraceView* view, QSignalSpy& frames, const std::function<bool(QColor)>& check,
                           int timeout = kHangMs)
{
    QElapsedTimer clock;
    clock.start();
    while (frames.isEmpty() && clock.elapsed() < timeout)
        QTest::qWait(20);
    QColor centre;
    if (frames.isEmpty())
        return centre;
    do {
        centre = Centre(view->grabFramebuffer());
        if (check(centre))
            break;
        QTest::qWait(50);
    } while (clock.elapsed() < timeout);
    return centre;
}

Material Plastic(const QString& name, const QColor& colour)
{
    Material material(false, false);
    material.SetName(name);
    material.SetCategory(QStringLiteral("Plastics"));
    material.SetSource(Material::Diffuse, Source(colour));
    return material;
}

Material Read(const QString& path)
{
    Material material(false, false);
    ka::LoadSingleObject(path, material);
    return material;
}

/// The editors of a library, with the ray-tracer plug-ins loaded by the suite.
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        library = ka::SharedDataFolder() + QStringLiteral("/Materials");
        QDir(library).removeRecursively();
        QDir().mkpath(library);
        ka::AppSettings settings;
        for (const char* group : {"MaterialEditor", "Material", "Preferences/lumoLocal", "LumoRenderer"})
            settings.remove(QLatin1String(group));
        document = ka::testing::DocumentWith({ka::testing::BottleModel()});
    }

    std::unique_ptr<MaterialEditor> Library(Material& material)
    {
        return std::make_unique<MaterialEditor>(document, &material, library, false, false, false, nullptr);
    }
    /// A library editor on screen, its OpenGL preview ready and its ray-traced view made.
    std::unique_ptr<MaterialEditor> ShownLibrary(Material& material)
    {
        auto editor = Library(material);
        editor->show();
        WaitForGL(editor->Preview());
        EXPECT_NE(editor->RaytracePreview(), nullptr);
        return editor;
    }
    /// Writes material as <library>/Plastics/<name>.mat and returns the path.
    QString Store(const Material& material)
    {
        const QString path = library + QStringLiteral("/Plastics/") + material.Name() + QStringLiteral(".mat");
        QDir().mkpath(QFileInfo(path).path());
        ka::SaveSingleObject(path, material);
        return path;
    }
    /// The icon of the material file at path, as the library shows it.
    static QImage SavedIcon(const QString& path)
    {
        return Read(path).Icon().pixmap(128, 128).toImage().convertToFormat(QImage::Format_ARGB32);
    }

    QString library;
    QSharedPointer<ka::Document> document;
};

/// Against the recording plug-in (for counting starts and stops) and our ray tracer.
class MaterialEditorRaytraced : public EditorFixture
{
protected:
    void SetUp() override
    {
        LoadRendererPluginsOnce();
        ResetRecordingRender();
        EditorFixture::SetUp();
    }
    void TearDown() override { ResetRecordingRender(); }

    static QStringList Renders()
    {
        QStringList renders = RecordingLines(QStringLiteral("luDeviceRender "));
        renders.removeAll(QStringLiteral("luDeviceRender done"));
        renders.removeAll(QStringLiteral("luDeviceRender done aborted"));
        return renders;
    }
};

TEST_F(MaterialEditorRaytraced, TabsStartTheViewOnceAndStopItWithoutWaiting)
{
    ka::AppSettings().setValue(QStringLiteral("Preferences/lumoLocal"), kRecordingId);
    SteerRecording("test:render.progress", "0.3");
    SteerRecording("test:render.block", "abort");
    Material red = Plastic(QStringLiteral("Red"), QColor(200, 30, 30));
    auto editor = ShownLibrary(red);
    ka::RaytraceView* view = editor->RaytracePreview();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(editor->tabWidgetPreview->isTabEnabled(1));
    QTest::qWait(100);
    EXPECT_TRUE(Renders().isEmpty()) << "the hidden page renders nothing";
    ClearRecording();

    editor->tabWidgetPreview->setCurrentIndex(1);
    ASSERT_TRUE(Eventually([] { return !Renders().isEmpty(); }));
    QTest::qWait(300);
    EXPECT_EQ(Renders().size(), 1) << Recording().toStdString();
    EXPECT_TRUE(view->IsRunning());

    // The render blocks until aborted: stopping must not wait for it.
    QElapsedTimer clock;
    clock.start();
    editor->tabWidgetPreview->setCurrentIndex(0);
    // Waiting for it would wait for ever.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(view->IsRunning());
    ASSERT_TRUE(Eventually([] { return !RecordingLines(QStringLiteral("luDeviceAbortRender")).isEmpty(); }))
        << Recording().toStdString();
    EXPECT_TRUE(Eventually([] { return !RecordingLines(QStringLiteral("luDeviceRender done aborted")).isEmpty(); }));

    // Back and forth once more: one more start, one more stop.
    ClearRecording();
    editor->tabWidgetPreview->setCurrentIndex(1);
    ASSERT_TRUE(Eventually([] { return !Renders().isEmpty(); }));
    editor->tabWidgetPreview->setCurrentIndex(0);
    ASSERT_TRUE(Eventually([] { return !RecordingLines(QStringLiteral("luDeviceAbortRender")).isEmpty(); }));
    QTest::qWait(100);
    EXPECT_EQ(Renders().size(), 1) << Recording().toStdString();
}

TEST_F(MaterialEditorRaytraced, TheRememberedTabOpensOnceTheOpenGLPreviewIsReady)
{
    ka::AppSettings settings;
    settings.setValue(QStringLiteral("Preferences/lumoLocal"), kRecordingId);
    settings.setValue(QStringLiteral("MaterialEditor/activePreview"), 1);
    Material red = Plastic(QStringLiteral("Red"), QColor(200, 30, 30));
    {
        auto editor = Library(red);
        EXPECT_EQ(editor->tabWidgetPreview->currentIndex(), 0) << "not before the OpenGL preview is ready";
        editor->show();
        ASSERT_TRUE(Eventually([&] { return editor->tabWidgetPreview->currentIndex() == 1; }));
        EXPECT_TRUE(editor->RaytracePreview()->IsRunning());
        editor->tabWidgetPreview->setCurrentIndex(0);
        editor->reject();
        EXPECT_EQ(settings.value(QStringLiteral("MaterialEditor/activePreview")).toInt(), 0) << "Cancel stores the tab";
    }
    settings.setValue(QStringLiteral("MaterialEditor/activePreview"), 1);
    {
        auto editor = Library(red);
        editor->show();
        ASSERT_TRUE(Eventually([&] { return editor->tabWidgetPreview->currentIndex() == 1; }));
        editor->close();
        EXPECT_EQ(settings.value(QStringLiteral("MaterialEditor/activePreview")).toInt(), 1)
            << "closing the window stores the tab";
    }
    settings.setValue(QStringLiteral("MaterialEditor/activePreview"), 0);
    auto editor = Library(red);
    editor->show();
    WaitForGL(editor->Preview());
    QTest::qWait(100);
    EXPECT_EQ(editor->tabWidgetPreview->currentIndex(), 0);
    EXPECT_FALSE(editor->RaytracePreview()->IsRunning());
}

TEST_F(MaterialEditorRaytraced, TheRayTracedPageFollowsAColourFromTheDialog)
{
    Material red = Plastic(QStringLiteral("Red"), QColor(200, 30, 30));
    auto editor = ShownLibrary(red);
    ka::RaytraceView* view = editor->RaytracePreview();
    ASSERT_NE(view, nullptr);
    QSignalSpy frames(view, &ka::RaytraceView::intermediateRenderAvailable);
    // Chosen at once: the remembered page ("Standard"), restored once the OpenGL preview is
    // ready, must not take this choice back and stop the view.
    editor->tabWidgetPreview->setCurrentIndex(1);
    QTest::qWait(300);
    ASSERT_EQ(editor->tabWidgetPreview->currentIndex(), 1);
    ASSERT_TRUE(view->IsRunning());
    const QColor before = WaitForTracedCentre(view, frames, Reddish);
    ASSERT_FALSE(frames.isEmpty()) << "no frame reached the page";
    EXPECT_TRUE(Reddish(before)) << before.name().toStdString();
    ka::testing::KeepScreenshot(*editor, QStringLiteral("raytraced-red.png"));

    const QColor blue(30, 40, 210);
    ScriptedPrompts::Instance().AnswerDialog([&](QDialog& dialog) {
        auto& colours = dynamic_cast<QColorDialog&>(dialog);
        colours.setCurrentColor(blue);
        dialog.accept();
        return dialog.result();
    });
    editor->on_diffuseColorButton_clicked();
    ASSERT_FALSE(editor->PreviewDocument()->models.isEmpty());
    EXPECT_EQ(editor->PreviewDocument()->models[0].materials[0].Source(Material::Diffuse).colour, blue);
    frames.clear();
    const QColor after = WaitForTracedCentre(view, frames, Bluish);
    EXPECT_TRUE(Bluish(after)) << after.name().toStdString();
    ka::testing::KeepScreenshot(*editor, QStringLiteral("raytraced-blue.png"));
    KeepScreenshot(*editor, QStringLiteral("raytraced-page.png"));
}

TEST_F(MaterialEditorRaytraced, TheLibraryIconIsRayTracedInsideTheOpenGLOutline)
{
    Material red = Plastic(QStringLiteral("RedPlastic"), QColor(200, 30, 30));
    red.SetSource(Material::Opacity, Source(0.4f));
    const QString path = Store(red);
    Material given = Read(path);
    auto editor = Library(given);
    editor->show();
    WaitForGL(editor->Preview());
    editor->on_saveButton_clicked();
    ASSERT_EQ(editor->result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(editor->PreviewModel().materials[0].Source(Material::Opacity).value, 0.4f)
        << "the opacity is put back after the render";

    const QImage icon = SavedIcon(path);
    ASSERT_EQ(icon.size(), QSize(128, 128));
    ka::testing::KeepImage(icon, QStringLiteral("icon.png"));
    ka::testing::KeepImage(icon.scaled(512, 512, Qt::IgnoreAspectRatio, Qt::FastTransformation),
                           QStringLiteral("icon-x4.png"));
    for (const QPoint& corner : {QPoint(4, 4), QPoint(123, 4), QPoint(4, 123), QPoint(123, 123)})
        EXPECT_EQ(qAlpha(icon.pixel(corner)), 0) << "outside the model " << corner.x() << "," << corner.y();
    const QColor middle = Centre(icon);
    EXPECT_EQ(middle.alpha(), 255);
    // Red, over the light backdrop the material lets 60 % through.
    EXPECT_GT(middle.red(), middle.green() + 30) << middle.name().toStdString();
    EXPECT_GT(middle.red(), middle.blue() + 30) << middle.name().toStdString();
    const QColor edge = icon.pixelColor(1, 64);
    EXPECT_GT(edge.alpha(), 60) << "the frame's black pen";
    EXPECT_LT(edge.red() + edge.green() + edge.blue(), 150);
    // The ray tracer's shading, not the OpenGL one: compared with the Embree golden.
    EXPECT_TRUE(MatchesGolden(icon, QStringLiteral("docks"), QStringLiteral("red_plastic_icon"), 40,
                              icon.width() * icon.height() / 25));

    // "Show Preview" unchecked: the old icon stays.
    Material again = Read(path);
    const QImage kept = SavedIcon(path);
    auto second = Library(again);
    second->show();
    WaitForGL(second->Preview());
    second->WorkingMaterial()->SetSource(Material::Diffuse, Source(QColor(20, 200, 20)));
    second->showPreviewCheckBox->setChecked(false);
    second->on_saveButton_clicked();
    ASSERT_EQ(second->result(), QDialog::Accepted);
    const Material resaved = Read(path);
    EXPECT_EQ(resaved.Source(Material::Diffuse).colour, QColor(20, 200, 20));
    EXPECT_EQ(SavedIcon(path), kept);
}

TEST_F(MaterialEditorRaytraced, LiveModeHasNoRayTracedPageUntilSaveAs)
{
    document->models[0].materials[0].SetSource(Material::Diffuse, Source(QColor(200, 30, 30)));
    ka::EditableMaterial link(document, 0, 0);
    auto editor = std::make_unique<MaterialEditor>(document, &link, library, false, true, false, nullptr);
    editor->show();
    WaitForGL(editor->Preview());
    EXPECT_EQ(editor->RaytracePreview(), nullptr);
    EXPECT_EQ(editor->PreviewDocument(), nullptr);
    for (int index : {1, 0, 1, 2, -1}) {
        editor->on_currentPreviewTabChanged(index);
        editor->RefreshPreview();
    }
    editor->on_openGLPreviewInitialised();
    EXPECT_EQ(editor->RaytracePreview(), nullptr);

    ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("LiveRed"));
        dialog.findChild<QComboBox*>(QStringLiteral("categoryComboBox"))->setCurrentText(QStringLiteral("Live"));
        dialog.accept();
        return dialog.result();
    });
    editor->on_saveAsButton_clicked();
    ASSERT_EQ(editor->result(), QDialog::Accepted);
    ASSERT_NE(editor->RaytracePreview(), nullptr);
    const QImage icon = SavedIcon(library + QStringLiteral("/Live/LiveRed.mat"));
    ASSERT_EQ(icon.size(), QSize(128, 128));
    EXPECT_EQ(qAlpha(icon.pixel(4, 4)), 0);
    const QColor middle = Centre(icon);
    EXPECT_GT(middle.red(), middle.blue() + 50) << middle.name().toStdString();
    // The tab slot now has a view to drive.
    editor->tabWidgetPreview->setCurrentIndex(1);
    EXPECT_TRUE(editor->RaytracePreview()->IsRunning());
    editor->tabWidgetPreview->setCurrentIndex(0);
    EXPECT_FALSE(editor->RaytracePreview()->IsRunning());
}

TEST_F(MaterialEditorRaytraced, TwoEditorsRayTraceTheirOwnMaterials)
{
    Material red = Plastic(QStringLiteral("Red"), QColor(220, 20, 20));
    Material blue = Plastic(QStringLiteral("Blue"), QColor(20, 20, 220));
    const QString redPath = Store(red);
    const QString bluePath = Store(blue);
    auto first = Library(red);
    auto second = Library(blue);
    first->show();
    second->move(first->x() + first->width() + 20, first->y());
    second->show();
    WaitForGL(first->Preview());
    WaitForGL(second->Preview());
    // Both pages render at once, each from its own preview document.
    QSignalSpy firstFrames(first->RaytracePreview(), &ka::RaytraceView::intermediateRenderAvailable);
    QSignalSpy secondFrames(second->RaytracePreview(), &ka::RaytraceView::intermediateRenderAvailable);
    first->tabWidgetPreview->setCurrentIndex(1);
    second->tabWidgetPreview->setCurrentIndex(1);
    const QColor redPage = WaitForTracedCentre(first->RaytracePreview(), firstFrames, Reddish);
    const QColor bluePage = WaitForTracedCentre(second->RaytracePreview(), secondFrames, Bluish);
    EXPECT_TRUE(Reddish(redPage)) << redPage.name().toStdString();
    EXPECT_TRUE(Bluish(bluePage)) << bluePage.name().toStdString();
    first->on_saveButton_clicked();
    second->on_saveButton_clicked();
    const QColor redIcon = Centre(SavedIcon(redPath));
    const QColor blueIcon = Centre(SavedIcon(bluePath));
    EXPECT_GT(redIcon.red(), redIcon.blue() + 50) << redIcon.name().toStdString();
    EXPECT_GT(blueIcon.blue(), blueIcon.red() + 50) << blueIcon.name().toStdString();
}

/// The device a setting asks for, against the plug-ins a process loaded.
struct DeviceCase {
    QVariant setting; // invalid: unset
    int expected;
};

void CheckDevices(const std::vector<DeviceCase>& cases)
{
    ka::AppSettings settings;
    for (const DeviceCase& c : cases) {
        if (c.setting.isValid())
            settings.setValue(QStringLiteral("Preferences/lumoLocal"), c.setting);
        else
            settings.remove(QStringLiteral("Preferences/lumoLocal"));
        EXPECT_EQ(MaterialEditor::PreferredRenderDevice(), c.expected) << c.setting.toString().toStdString();
    }
    settings.remove(QStringLiteral("Preferences/lumoLocal"));
}

void LoadOnly(const QString& extraFolder)
{
    // Our ray tracer alone: the build's folder also holds its distributed variant once that is built.
    const QString own = MakeTempFolder(QStringLiteral("lumo-only"));
    ASSERT_TRUE(QFile::copy(BinaryDir() + QStringLiteral("/Raytrace/liblumo.so"), own + QStringLiteral("/liblumo.so")));
    const QString paths = extraFolder + QLatin1Char(';') + own;
    lu::SetLibraryPath(paths.toUtf8().constData());
}

TEST(MaterialEditorDevicesLumo, OurRayTracerServesEveryLocalChoice)
{
    LoadOnly(MakeTempFolder(QStringLiteral("no-plugins")));
    ASSERT_EQ(lu::EnumerateLibraries(nullptr), 1);
    CheckDevices({{QVariant(), 101}, {1, 101}, {99, 101}, {101, 101}, {102, 101}, {150, -1}});
}

TEST(MaterialEditorDevicesTwo, ASecondDeviceIsChosenByItsCode)
{
    const QString folder = MakeTempFolder(QStringLiteral("second-device"));
    CopyPlugin(PluginBuild::Complete, folder, QStringLiteral("liblumoSecond.so"),
               QStringLiteral("id=150\nname=Second\nflags=0\nscore=1\n"));
    LoadOnly(folder);
    ASSERT_EQ(lu::EnumerateLibraries(nullptr), 2);
    CheckDevices({{QVariant(), 101}, {1, 101}, {99, 101}, {101, 101}, {102, 101}, {150, 150}});
}

class MaterialEditorNoRayTracer : public EditorFixture
{
};

TEST_F(MaterialEditorNoRayTracer, ThePageSaysNoPreviewAndTheIconKeepsTheOpenGLColours)
{
    lu::SetLibraryPath(MakeTempFolder(QStringLiteral("no-plugins")).toUtf8().constData());
    ASSERT_EQ(lu::EnumerateLibraries(nullptr), 0);
    CheckDevices({{QVariant(), -1}, {101, -1}});

    ka::AppSettings().setValue(QStringLiteral("MaterialEditor/activePreview"), 1);
    Material red = Plastic(QStringLiteral("Red"), QColor(200, 30, 30));
    const QString path = Store(red);
    Material given = Read(path);
    auto editor = Library(given);
    editor->show();
    WaitForGL(editor->Preview());
    QTest::qWait(100);
    EXPECT_EQ(editor->RaytracePreview(), nullptr);
    EXPECT_FALSE(editor->tabWidgetPreview->isTabEnabled(1));
    EXPECT_EQ(editor->tabWidgetPreview->currentIndex(), 0);
    auto* label = editor->tabWidgetPreview->widget(1)->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("No Preview"));
    editor->on_currentPreviewTabChanged(1);
    editor->on_saveButton_clicked();
    ASSERT_EQ(editor->result(), QDialog::Accepted);
    const QImage icon = SavedIcon(path);
    ka::testing::KeepImage(icon, QStringLiteral("icon-opengl.png"));
    ASSERT_EQ(icon.size(), QSize(128, 128));
    EXPECT_EQ(qAlpha(icon.pixel(4, 4)), 0);
    const QColor middle = Centre(icon);
    EXPECT_GT(middle.red(), middle.blue() + 50) << middle.name().toStdString();
}

} // namespace raytraced_editor_test
