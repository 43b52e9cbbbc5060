#include "lighting/editors/BackgroundEditor.h"

#include "common/AppGlobals.h"
#include "dialogs/ExtendedQProgressDialog.h"
#include "dialogs/ProgressDialog.h"
#include "formats/io/CubeMapLayout.h"
#include "lighting/EnvironmentPrefilter.h"
#include "lighting/image/EquirectangularProjection.h"
#include "common/SharedDataFolder.h"
#include "model/SingleObjectFile.h"
#include "scene/DynamicBackground.h"
#include "support/ScriptedPrompts.h"
#include "support/PoolHold.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVector3D>

#include <cmath>

namespace {

using ka::BackgroundEditor;
using ka::PromptButton;
using ka::testing::ScriptedPrompts;

// The face colours, in face order +X, -X, +Y, -Y, +Z, -Z.
const QRgb kRigFaceColours[6] = {qRgb(220, 30, 30), qRgb(30, 200, 30), qRgb(30, 30, 220),
                              qRgb(220, 220, 30), qRgb(30, 220, 220), qRgb(220, 30, 220)};
const QRgb kRigMarker = qRgb(255, 255, 255);

QVector3D RigAxis(int face)
{
    QVector3D axis;
    axis[face / 2] = face % 2 == 0 ? 1.0f : -1.0f;
    return axis;
}

// Each cube direction's region of the panorama in its face's colour, and a white spot towards one
// corner of each face (off its centre and its diagonals), so a face turned or mirrored is told apart.
// The cube looks at the panorama as the conversion does: +Y at the top row, +Z at the left and right
// edges, -X a quarter of the way across, -Z in the middle, +X three quarters across.
QImage RigSixColourPanorama(int width, int height)
{
    QVector<QVector3D> markers;
    for (int face = 0; face < 6; ++face) {
        const int a = face / 2;
        QVector3D d = RigAxis(face);
        d[(a + 1) % 3] = 0.75f;
        d[(a + 2) % 3] = 0.35f;
        markers.append(d.normalized());
    }
    QImage map(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double phi = 2.0 * M_PI * (x + 0.5) / width;
            const double theta = M_PI * (y + 0.5) / height;
            const QVector3D d(float(-std::sin(theta) * std::sin(phi)), float(std::cos(theta)),
                              float(std::sin(theta) * std::cos(phi)));
            int a = 0;
            for (int i = 1; i < 3; ++i)
                if (std::abs(d[i]) > std::abs(d[a]))
                    a = i;
            QRgb colour = kRigFaceColours[2 * a + (d[a] < 0 ? 1 : 0)];
            for (const QVector3D& m : markers)
                if (QVector3D::dotProduct(d, m) > std::cos(0.09))
                    colour = kRigMarker;
            map.setPixel(x, y, colour);
        }
    }
    return map;
}

int RigDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The centroid of the marker pixels in one square slot of a strip; (-1, -1) when there are none.
QPointF RigMarkerIn(const QImage& strip, int slot)
{
    const int s = strip.height();
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x)
            if (RigDistance(strip.pixel(slot * s + x, y), kRigMarker) < 40) {
                sx += x;
                sy += y;
                ++n;
            }
    return n ? QPointF(sx / n, sy / n) : QPointF(-1, -1);
}

TEST(LightingRigTest, SixColourCubeKeepsEveryFaceWhereItsDirectionIs)
{
    const int f = 64;
    const QImage panorama = RigSixColourPanorama(512, 256);
    const QImage cross = BackgroundEditor::LightingRigCross(panorama, f);
    ASSERT_EQ(cross.size(), QSize(3 * f, 4 * f));

    // The faces handed to the prefilter are those of the cube, in face order.
    const QVector<QImage> faces = ka::CrossToCubeFaces(cross);
    ASSERT_EQ(faces.size(), 6);
    for (int face = 0; face < 6; ++face)
        EXPECT_LE(RigDistance(faces[face].pixel(f / 2, f / 2), kRigFaceColours[face]), 12) << "face " << face;
    // Taking the faces and laying them out again gives back exactly what the read-back wrote.
    EXPECT_EQ(ka::CubeMapToStrip(ka::CubeFacesToCross(faces, 1)), ka::CubeMapToStrip(cross));

    const QImage strip = ka::CubeMapToStrip(cross);
    const QImage reference = ka::EquirectangularToCubeStrip(panorama, f);
    ASSERT_EQ(strip.size(), QSize(6 * f, f));
    ASSERT_EQ(reference.size(), strip.size());
    for (int slot = 0; slot < 6; ++slot) {
        const int face = ka::CubeStripSlotFace(slot);
        EXPECT_LE(RigDistance(strip.pixel(slot * f + f / 2, f / 2), kRigFaceColours[face]), 12) << "slot " << slot;
        const QPointF gpu = RigMarkerIn(strip, slot);
        const QPointF cpu = RigMarkerIn(reference, slot);
        ASSERT_GE(cpu.x(), 0.0) << "slot " << slot;
        // The marker sits off the face's centre, so a turned or mirrored face would move it.
        EXPECT_GT(QLineF(cpu, QPointF(f / 2.0, f / 2.0)).length(), f / 5.0);
        EXPECT_LE(QLineF(gpu, cpu).length(), 2.0) << "slot " << slot << " gpu " << gpu.x() << "," << gpu.y()
                                                  << " cpu " << cpu.x() << "," << cpu.y();
    }
}

TEST(LightingRigTest, EveryPhotographGivesTheSameCubeAndAMirroredPreview)
{
    for (const QSize size : {QSize(4000, 3000), QSize(400, 300)}) {
        // Left half red, right half blue.
        QImage photo(size, QImage::Format_RGB32);
        photo.fill(qRgb(0, 0, 230));
        QPainter(&photo).fillRect(0, 0, size.width() / 2, size.height(), qRgb(230, 0, 0));
        const QImage panorama = BackgroundEditor::LightingRigPanorama(photo);
        ASSERT_EQ(panorama.size(), QSize(1024, 512));
        if (size.width() == 400) {
            // The photograph's mirror image beside it, squeezed as one picture.
            QImage whole(800, 300, QImage::Format_RGB32);
            QPainter painter(&whole);
            painter.drawImage(0, 0, photo.mirrored(true, false));
            painter.drawImage(400, 0, photo);
            painter.end();
            EXPECT_EQ(panorama, whole.scaled(1024, 512, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        }
        const QImage cross = BackgroundEditor::LightingRigCross(panorama, panorama.width() / 4);
        EXPECT_EQ(cross.size(), QSize(768, 1024));
        EXPECT_EQ(ka::CubeMapToStrip(cross).size(), QSize(6 * 256, 256));

        const QImage preview = BackgroundEditor::LightingRigPreview(panorama);
        ASSERT_EQ(preview.size(), QSize(220, 110));
        // The mirror image on the left (blue then red), the photograph on the right (red then blue).
        const struct { int x; QRgb colour; } row[] = {
            {10, qRgb(0, 0, 230)}, {100, qRgb(230, 0, 0)}, {120, qRgb(230, 0, 0)}, {210, qRgb(0, 0, 230)}};
        for (const auto& c : row)
            EXPECT_EQ(preview.pixel(c.x, 90), c.colour) << size.width() << " x " << c.x;
        // The dynamic tag is painted over the top-left corner.
        EXPECT_NE(preview.pixel(12, 8), qRgb(0, 0, 230));
    }
}

QString RigPicture(const QImage& image, const QString& name)
{
    const QString path = ka::testing::MakeTempFolder(QStringLiteral("rig")) + "/" + name;
    EXPECT_TRUE(image.save(path));
    return path;
}

void RigAddBackground(BackgroundEditor& editor, const QImage& image)
{
    ScriptedPrompts::Instance().AnswerFiles({RigPicture(image, QStringLiteral("photo.png"))});
    editor.findChild<QToolButton*>(QStringLiteral("addBackgroundButton"))->click();
}

double RigMeanLuma(const QImage& strip, int slot)
{
    const int s = strip.height();
    double sum = 0;
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x)
            sum += qGray(strip.pixel(slot * s + x, y));
    return sum / (s * s);
}

int RigSlotOf(int face)
{
    for (int slot = 0; slot < 6; ++slot)
        if (ka::CubeStripSlotFace(slot) == face)
            return slot;
    return -1;
}

TEST(LightingRigTest, ButtonBuildsTheEnvironmentLitFromThePhotographsSide)
{
    BackgroundEditor editor({}, QString(), true, QRect(0, 0, 800, 600));
    editor.SetLightingRigSizes({16, 8, 16, 2});
    editor.show();
    auto* button = editor.findChild<QToolButton*>(QStringLiteral("createEnvMapButton"));
    EXPECT_FALSE(button->isEnabled());
    // Lit from the left: the left half bright, the right half dark.
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(qRgb(20, 20, 20));
    QPainter(&photo).fillRect(0, 0, 200, 300, qRgb(250, 250, 250));
    RigAddBackground(editor, photo);
    ASSERT_TRUE(button->isEnabled());

    // No: nothing happens.
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::No);
    button->click();
    ASSERT_EQ(ScriptedPrompts::Instance().Messages().size(), 1);
    const ka::MessageRequest& asked = ScriptedPrompts::Instance().Messages()[0];
    EXPECT_EQ(asked.title, "Create Lighting Rig From Background ");
    EXPECT_TRUE(asked.text.endsWith("Are you sure you want to continue?"));
    EXPECT_FALSE(editor.HasEnvironment());

    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    button->click();
    ASSERT_TRUE(editor.HasEnvironment());
    const ka::Environment& environment = editor.EnvironmentMap();
    EXPECT_EQ(environment.BackgroundImage().size(), QSize(6 * 16, 16));
    const QImage diffuse = environment.DiffuseImage();
    ASSERT_EQ(diffuse.size(), QSize(6 * 8, 8));
    EXPECT_EQ(environment.SpecularLevelCount(), 2);
    EXPECT_EQ(environment.SpecularImages()[0].size(), QSize(6 * 16, 16));
    EXPECT_EQ(environment.SpecularImages()[1].size(), QSize(6 * 8, 8));
    // The mirrored panorama puts the photograph's lit side in its middle, where the cube's -Z face
    // looks, and its dark side at the wrapped ends, where +Z looks.
    EXPECT_GT(RigMeanLuma(diffuse, RigSlotOf(5)), RigMeanLuma(diffuse, RigSlotOf(4)) + 40.0);
    EXPECT_TRUE(editor.findChild<QToolButton*>(QStringLiteral("delEnvButton"))->isEnabled());
    ka::testing::KeepScreenshot(editor, QStringLiteral("editor-with-rig.png"));

    // Saved with the background, the rig comes back from the file.
    ScriptedPrompts::Instance().AnswerDialog([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("lit from the left"));
        dialog.accept();
        return dialog.result();
    });
    ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
    editor.findChild<QPushButton*>(QStringLiteral("saveAsButton"))->click();
    ka::DynamicBackground saved;
    ka::LoadSingleObject(ka::SharedDataFolder() + QStringLiteral("/Backgrounds/lit from the left.bkg"), saved);
    EXPECT_TRUE(saved.hasEnvironment);
    EXPECT_EQ(saved.environment.SpecularLevelCount(), 2);
    EXPECT_EQ(saved.environment.DiffuseImage().size(), QSize(6 * 8, 8));
}

// Cancel clicked while the rig is made keeps the editor's rig; so does a Cancel clicked as the
// last map is done, while the window still shows (a loaded machine may finish the work between the
// user's look and the click): the user asked for none of it.
TEST(LightingRigTest, CancellingTheRunKeepsTheEditorsEnvironment)
{
    for (const bool workDone : {false, true}) {
        SCOPED_TRACE(workDone ? "cancelled once the work was done" : "cancelled while running");
        BackgroundEditor editor({}, QString(), true, QRect(0, 0, 800, 600));
        editor.show();
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(qRgb(120, 140, 160));
        RigAddBackground(editor, photo);
        // A quick rig first: the cancelled run must leave exactly this one in place.
        editor.SetLightingRigSizes({16, 8, 16, 2});
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
        editor.findChild<QToolButton*>(QStringLiteral("createEnvMapButton"))->click();
        ASSERT_TRUE(editor.HasEnvironment());
        const ka::Environment before = editor.EnvironmentMap();
        editor.SetLightingRigSizes(workDone ? BackgroundEditor::LightingRigSizes{16, 8, 16, 2}
                                            : BackgroundEditor::LightingRigSizes());

        ka::ProgressDialog* driver = ka::AppGlobals::ProgressDriver();
        ASSERT_NE(driver, nullptr);
        bool cancelled = false;
        bool doneFirst = false;
        QString title;
        // Once the work is done: the rig's worker is held in the pool until the window shows.
        ka::testing::PoolHold hold(workDone);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            ka::ExtendedQProgressDialog* window = driver->Window();
            if (cancelled || !window || !window->isVisible() || (!workDone && window->value() < 1))
                return;
            title = window->windowTitle();
            ka::testing::KeepScreenshot(*window, QStringLiteral("progress.png"));
            // The worker's end reaches the window through this event loop, after this returns.
            if (workDone)
                doneFirst = hold.LetEverythingEnd();
            if (auto* cancel = window->findChild<QPushButton*>()) {
                cancelled = true;
                cancel->click();
            }
        });
        poll.start(5);
        ScriptedPrompts::Instance().AnswerMessage(PromptButton::Yes);
        editor.findChild<QToolButton*>(QStringLiteral("createEnvMapButton"))->click();
        poll.stop();
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(doneFirst, workDone);
        EXPECT_EQ(title, "Generating Lighting Rig");
        EXPECT_TRUE(editor.HasEnvironment());
        EXPECT_TRUE(editor.EnvironmentMap().SharesImagesWith(before));
        EXPECT_EQ(editor.EnvironmentMap().DiffuseImage().size(), QSize(6 * 8, 8));
    }
}

} // namespace
