#include "view/RenderView.h"

#include "carton/engine/CartonCommon.h"
#include "carton/engine/DielineSamples.h"

#include "common/StatusMessages.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "gl/FrameBuffer.h"
#include "gl/Gizmo.h"
#include "gl/GizmoTranslate.h"
#include "gl/MappedImage.h"
#include "gl/OffscreenRenderer.h"
#include "gl/ShaderProgram.h"
#include "gl/Texture.h"
#include "lighting/image/FloatImage.h"
#include "model/core/Exception.h"
#include "model/Label.h"
#include "model/Material.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/Node.h"
#include "model/Progress.h"
#include "scene/AmbientOcclusion.h"
#include "scene/Environment.h"
#include "scene/ShadowLight.h"
#include "scene/ShadowMap.h"
#include "scene/TimeLineFrame.h"

#include "support/GoldenImage.h"
#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QVector2D>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using ka::RenderView;

/// A box with its bottom on the floor (y of base), centred over base's x and z.
ka::Model BoxModel(const QVector3D& size, const QVector3D& base, const QColor& colour)
{
    return ka::testing::BoxModel(size, base + QVector3D(0.0f, size.y() / 2.0f, 0.0f), colour, QColor(40, 40, 40));
}

bool IsRed(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) < 70 && qBlue(p) < 70;
}

int CountPixels(const QImage& image, const QRect& area, const std::function<bool(QRgb)>& test)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

/// Connected groups (4-neighbourhood) of pixels passing the test.
int CountBlobs(const QImage& image, const std::function<bool(QRgb)>& test)
{
    QVector<bool> seen(image.width() * image.height(), false);
    int blobs = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (seen[y * image.width() + x] || !test(image.pixel(x, y)))
                continue;
            ++blobs;
            QVector<QPoint> stack{QPoint(x, y)};
            seen[y * image.width() + x] = true;
            while (!stack.isEmpty()) {
                const QPoint p = stack.takeLast();
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (q.x() < 0 || q.y() < 0 || q.x() >= image.width() || q.y() >= image.height())
                        continue;
                    const int i = q.y() * image.width() + q.x();
                    if (!seen[i] && test(image.pixel(q))) {
                        seen[i] = true;
                        stack.append(q);
                    }
                }
            }
        }
    }
    return blobs;
}

/// A gizmo whose drawing compiles a broken shader, as a driver that refuses a program would.
class FailingGizmo : public ka::Gizmo
{
public:
    FailingGizmo() : ka::Gizmo(ka::Gizmo::kCapacity, ka::Gizmo::kNoHandle) {}

protected:
    void BuildGeometry(int, int) override
    {
        ka::ShaderProgram::Create({QStringLiteral("#version 150"), QStringLiteral("void main() { broken }")},
                                  {QStringLiteral("#version 150"), QStringLiteral("void main() {}")}, {});
    }
};

class RenderViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        document = QSharedPointer<ka::Document>::create(false);
        ka::SetStatusMessageHandler([this](const QString& text, int) { statusMessages << text; });
    }

    void TearDown() override
    {
        view.reset();
        ka::SetStatusMessageHandler({});
    }

    void MakeView(int width, int height)
    {
        view = std::make_unique<RenderView>(document, 0, nullptr);
        view->resize(width, height);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    int AddBox(const QVector3D& size, const QVector3D& base, const QColor& colour)
    {
        int index = -1;
        document->AddModel(BoxModel(size, base, colour), &index);
        return index;
    }

    /// The camera looking at the pivot from distance, turned by yaw and pitch.
    void LookAt(const QVector3D& target, float distance, float yaw, float pitch)
    {
        document->SetCameraPivot(-target);
        document->SetCameraPosition(QVector3D(0.0f, 0.0f, distance));
        document->SetCameraYaw(yaw);
        document->SetCameraPitch(pitch);
    }

    void Select(int modelIndex)
    {
        const uint id = uint(document->models[modelIndex].Id());
        document->SetSelection({id}, document->IdsBelow(id));
    }

    QImage Frame() { return view->grabFramebuffer().convertToFormat(QImage::Format_ARGB32); }

    /// Writes the picture for a person to look at when ZUNO_SCREENSHOTS names a folder.
    static void Keep(const QImage& image, const QString& name)
    {
        const QString folder = qEnvironmentVariable("ZUNO_SCREENSHOTS");
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    QSharedPointer<ka::Document> document;
    std::unique_ptr<RenderView> view;
    QStringList statusMessages;
};

// The fixture: a box standing on the floor in the default environment. Adding the first model
// fits the camera on it, the second one does not move the camera.
TEST_F(RenderViewTest, FixtureFrameMatchesItsGoldenAndTheFirstModelFitsTheCamera)
{
    MakeView(160, 120);
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 0, 0), QColor(200, 120, 40));
    const ka::TimeLineFrame::CameraDesc fitted = document->CurrentFrame().camera;
    EXPECT_LT((fitted.pivot - QVector3D(0, -10, 0)).length(), 1e-4f) << "the pivot is the box centre";
    EXPECT_GT(fitted.position.z(), 20.0f);

    AddBox(QVector3D(4, 4, 4), QVector3D(40, 0, 0), QColor(40, 120, 200));
    const ka::TimeLineFrame::CameraDesc after = document->CurrentFrame().camera;
    EXPECT_EQ(after.pivot, fitted.pivot);
    EXPECT_EQ(after.position, fitted.position);
    document->models.removeLast();
    view->modelRemoved(1);

    // fitToScreen centres the box: its picture is symmetric about the middle column.
    view->fitToScreen();
    const QImage straight = Frame();
    const auto isBox = [](QRgb p) { return std::abs(qRed(p) - qBlue(p)) > 30; };
    int left = straight.width();
    int right = -1;
    for (int x = 0; x < straight.width(); ++x) {
        if (isBox(straight.pixel(x, straight.height() / 2))) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    ASSERT_GE(right, 0) << "the box is in the picture";
    EXPECT_LE(std::abs((left + right) - (straight.width() - 1)), 2) << left << " " << right;

    // A white label on the upper left quarter of the front face.
    ka::Model& box = document->models[0];
    ka::Label label(QStringLiteral("Front"), 0, 9.0f, 9.0f);
    const uint boxNode = uint(box.nodes[0].Id());
    label.SetValidNodes({boxNode});
    label.origin = ka::Label::Origin(boxNode, uint(box.meshes[0].Id()), 9, 0.25f, 0.25f, 0.5f);
    label.up = QVector3D(0, 1, 0);
    label.labelFrontMaterial.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(QColor(250, 250, 250)));
    box.labels = {label};
    LookAt(QVector3D(0, 10, 0), fitted.position.z(), 0.0f, 0.0f);
    const QImage front = Frame();
    Keep(front, QStringLiteral("view-label-front"));
    // The label covers the upper left quarter's middle of the front face, white on the box colour.
    const auto isWhite = [](QRgb p) { return qRed(p) > 220 && qGreen(p) > 220 && qBlue(p) > 220; };
    EXPECT_TRUE(isWhite(front.pixel(front.width() / 2 - 12, front.height() / 2 - 12)));
    EXPECT_FALSE(isWhite(front.pixel(front.width() / 2 + 12, front.height() / 2 + 12)));
    EXPECT_EQ(view->Renderer().TransparentList().size(), 1u) << "the label";
    LookAt(QVector3D(0, 10, 0), fitted.position.z(), 30.0f, 20.0f);
    const QImage image = Frame();
    Keep(image, QStringLiteral("view-fixture"));
    if (!qEnvironmentVariable("ZUNO_SCREENSHOTS").isEmpty()) {
        // What the X server shows of the window, not only what the view drew.
        view->setWindowTitle(QStringLiteral("Render view"));
        view->update();
        QTest::qWait(300);
        Keep(view->screen()->grabWindow(0).toImage(), QStringLiteral("view-screen"));
    }
    EXPECT_TRUE(ka::testing::MatchesGolden(image, QStringLiteral("view"), QStringLiteral("fixture"), 4, 40));
    EXPECT_TRUE(statusMessages.isEmpty()) << statusMessages.join('\n').toStdString();
}

// A green label on the front panel of a curved carton is still drawn there after a fold changes
// the carton's shape (the carton is built again) and after the fold comes back.
// Fit to Screen from any angle: the whole of what it frames is in the picture, a margin free
// on every side, and it fills a fair part of the picture along one of its sides (never nearer
// than where its box's sphere fits, so that turning the camera afterwards keeps it in view).
TEST_F(RenderViewTest, FitToScreenFramesTheWholeSelectionWithAMarginFromAnyAngle)
{
    MakeView(320, 200);
    AddBox(QVector3D(60, 180, 40), QVector3D(0, 0, 0), QColor(200, 120, 40));
    AddBox(QVector3D(10, 10, 10), QVector3D(300, 0, 0), QColor(40, 120, 200));
    const auto isTall = [](QRgb p) { return qRed(p) - qBlue(p) > 40; };
    const auto isSmall = [](QRgb p) { return qBlue(p) - qRed(p) > 40; };
    struct Angle
    {
        float yaw;
        float pitch;
    };
    const Angle angles[] = {{0, 0}, {45, 20}, {-30, 60}, {120, -15}, {200, 85}};
    for (int chosen : {0, 1}) {
        Select(chosen);
        for (const Angle& a : angles) {
            LookAt(QVector3D(0, 0, 0), 40.0f, a.yaw, a.pitch);
            view->fitToScreen();
            const QImage picture = Frame();
            const auto& isChosen = chosen == 0 ? isTall : isSmall;
            QRect drawn;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (isChosen(picture.pixel(x, y)))
                        drawn |= QRect(x, y, 1, 1);
            const QString name = QStringLiteral("fit-%1-%2-%3").arg(chosen).arg(a.yaw).arg(a.pitch);
            Keep(picture, name);
            ASSERT_FALSE(drawn.isEmpty()) << name.toStdString();
            const int marginX = picture.width() / 20, marginY = picture.height() / 20;
            EXPECT_GE(drawn.left(), marginX) << name.toStdString();
            EXPECT_GE(drawn.top(), marginY) << name.toStdString();
            EXPECT_LE(drawn.right(), picture.width() - 1 - marginX) << name.toStdString();
            EXPECT_LE(drawn.bottom(), picture.height() - 1 - marginY) << name.toStdString();
            EXPECT_TRUE(drawn.width() > picture.width() / 3 || drawn.height() > picture.height() / 3)
                << name.toStdString() << " fills only " << drawn.width() << " x " << drawn.height();
        }
    }
}

TEST_F(RenderViewTest, ALabelStaysOnItsFaceWhenACurvedCartonFolds)
{
    MakeView(240, 180);
    int index = -1;
    document->AddModel(ka::testing::ThreePanelCurvedCarton(101, 102), &index);
    ASSERT_EQ(index, 0);
    ka::Model& carton = document->models[0];
    for (const ka::Node& node : carton.nodes) {
        if (node.meshes.isEmpty() || !carton.NodeHasTriangles(node.Id()))
            continue;
        ka::Label label(QStringLiteral("Front"), 0, 60.0f, 30.0f);
        label.SetValidNodes({uint(node.Id())});
        label.origin = ka::Label::Origin(uint(node.Id()), uint(carton.meshes[int(node.meshes[0])].Id()), 0, 0.34f,
                                         0.33f, 0.33f);
        label.labelFrontMaterial.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(QColor(0, 220, 0)));
        label.labelBackMaterial = label.labelFrontMaterial;
        label.flags |= ka::Label::DoubleSided;
        carton.labels = {label};
        break;
    }
    ASSERT_EQ(carton.labels.size(), 1);
    const auto greenPixels = [this] {
        const QImage frame = Frame();
        int count = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb p = frame.pixel(x, y);
                count += qGreen(p) > 120 && qRed(p) < 90 && qBlue(p) < 90 ? 1 : 0;
            }
        }
        return count;
    };
    // From whichever side shows the label.
    view->fitToScreen();
    const ka::TimeLineFrame::CameraDesc fitted = document->CurrentFrame().camera;
    int before = 0;
    for (float pitch : {0.0f, 80.0f, -80.0f}) {
        LookAt(-fitted.pivot, fitted.position.z(), 20.0f, pitch);
        before = greenPixels();
        if (before > 40)
            break;
    }
    ASSERT_GT(before, 40) << "the label is drawn";
    Keep(Frame(), QStringLiteral("view-carton-label-before-fold"));
    const uint id = uint(carton.Id());
    document->SetFoldAngle(80.0f, id, 101, true);
    const int folded = greenPixels();
    Keep(Frame(), QStringLiteral("view-carton-label-folded"));
    EXPECT_GT(folded, before / 3) << "the label is still drawn with the fold at 80 degrees";
    document->SetFoldAngle(10.0f, id, 101, true);
    EXPECT_GT(greenPixels(), before * 9 / 10) << "and back where it was";
}

// The closed tuck-end box seen from above shows its closure panel alone. The printed side carries
// stripes across the die-line, so the closure (above the front in the die-line) changes colour
// only along the box's width; the dust flaps under it (on the sides in the die-line) change it
// along the depth. Folded into the closure's plane, they came through it in bands.
TEST_F(RenderViewTest, TheClosureOfATuckEndBoxHidesTheFlapsUnderIt)
{
    MakeView(320, 240);
    ka::Model box = ka::testing::FoldedCurvedCarton(ka::testing::TuckEndBox(), 0.4f);
    ASSERT_FALSE(box.meshes.isEmpty());
    QImage stripes(512, 4, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x) {
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, QColor::fromHsv(x * 300 / stripes.width(), 255, 230).rgb());
    }
    box.materials[0].SetSource(ka::Material::Diffuse, ka::Material::ColourSource(stripes, 0));
    int index = -1;
    document->AddModel(box, &index);
    ASSERT_EQ(index, 0);
    const ka::AABoundingBox bounds = ka::CartonBoundingBox(document->models[0], true);
    ASSERT_TRUE(bounds.valid);
    view->fitToScreen();
    const ka::TimeLineFrame::CameraDesc fitted = document->CurrentFrame().camera;
    // Straight down on the top.
    LookAt(-fitted.pivot, fitted.position.z() * 1.5f, 0.0f, 89.0f);
    const QImage top = Frame();
    Keep(top, QStringLiteral("view-tuck-end-box-top"));
    // The top is the picture's bright middle; along each of its columns the colour stays. Only the
    // middle four fifths each way count, inside the edges' shading and the sides seen past them.
    const auto lit = [](QRgb p) { return std::max({qRed(p), qGreen(p), qBlue(p)}) > 150; };
    const QRect litRect = [&] {
        QRect r;
        for (int y = 0; y < top.height(); ++y) {
            for (int x = 0; x < top.width(); ++x) {
                if (lit(top.pixel(x, y)))
                    r |= QRect(x, y, 1, 1);
            }
        }
        return r;
    }();
    ASSERT_GT(litRect.width(), 40) << "the top is in the picture";
    const QRect middle = litRect.adjusted(litRect.width() / 10, litRect.height() / 10, -litRect.width() / 10,
                                          -litRect.height() / 10);
    int columns = 0, banded = 0;
    for (int x = middle.left(); x <= middle.right(); ++x) {
        ++columns;
        const QColor first(top.pixel(x, middle.top()));
        for (int y = middle.top(); y <= middle.bottom(); ++y) {
            const int hue = std::abs(QColor(top.pixel(x, y)).hue() - first.hue());
            if (hue > 12 && hue < 348) {
                ++banded;
                break;
            }
        }
    }
    EXPECT_GT(columns, 20) << "the top is in the picture";
    EXPECT_EQ(banded, 0) << "of " << columns << " columns across the top";
}

// A new project as the main window makes it, at the scene settings' defaults (reflections and
// shadow lights off, occlusion on): the screen shows the floor, a light plane ruled in
// millimetres, already on an empty scene, below the horizon and never above it; a pack stands on
// it with the occlusion's contact under its base. Pictures made off screen leave the grid out.
TEST_F(RenderViewTest, NewProjectShowsTheFloorOnScreenAndTheContactUnderItsFirstPack)
{
    document = QSharedPointer<ka::Document>::create(true);
    ASSERT_TRUE(document->ambientOcclusion.active);
    ASSERT_FALSE(document->floorReflections.active);
    ASSERT_FALSE(document->shadowLightsActive);
    MakeView(320, 240);
    const QImage empty = Frame();
    Keep(empty, QStringLiteral("view-new-project"));
    const auto notBackground = [](QRgb c) { return c != qRgb(128, 128, 128); };
    const QRect sky(0, 0, 320, 110);
    const QRect ground(0, 180, 320, 60);
    EXPECT_EQ(CountPixels(empty, sky, notBackground), 0) << "nothing above the horizon";
    const int floorPixels = CountPixels(empty, ground, [](QRgb c) { return qGreen(c) > 128 + 8; });
    const int linePixels = CountPixels(empty, ground, [](QRgb c) { return qGreen(c) < 128 - 8; });
    EXPECT_GT(floorPixels, ground.width() * ground.height() / 2) << "the floor's plane";
    EXPECT_GT(linePixels, 150) << "the grid's lines";
    {
        ka::OffscreenRenderer renderer(64, 64, 72, view.get(), 0);
        const ka::MappedImageHandle picture = renderer.Render(document->CurrentFrame(), ka::DefaultProgress());
        ASSERT_TRUE(picture && picture->IsValid());
        const QImage offscreen = picture->Image()->convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(CountPixels(offscreen, offscreen.rect(), notBackground), 0) << "no grid in a picture";
    }
    // Seen from below, the floor is not drawn.
    LookAt(QVector3D(0, 0, 0), 300.0f, 0.0f, -30.0f);
    const QImage below = Frame();
    EXPECT_EQ(CountPixels(below, below.rect(), notBackground), 0);

    AddBox(QVector3D(20, 20, 20), QVector3D(0, 0, 0), QColor(200, 120, 40));
    LookAt(QVector3D(0, 10, 0), 110.0f, 30.0f, 35.0f);
    const QImage first = Frame();
    Keep(first, QStringLiteral("view-new-project-first-pack"));
    // The floor lies at the pack's base: the floor's light grey fills the picture round the box.
    EXPECT_GT(CountPixels(first, first.rect(),
                          [](QRgb c) { return qGreen(c) > 128 + 8 && std::abs(qRed(c) - qBlue(c)) < 8; }),
              first.width() * first.height() / 3);
    ka::AmbientOcclusion occlusion = document->ambientOcclusion;
    occlusion.active = false;
    document->SetAmbientOcclusion(occlusion);
    const QImage plain = Frame();
    // The occlusion darkens the floor round the pack's base.
    int contact = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb with = first.pixel(x, y);
            const QRgb without = plain.pixel(x, y);
            contact += std::abs(qRed(with) - qBlue(with)) < 8 && qGreen(with) + 3 < qGreen(without) ? 1 : 0;
        }
    }
    EXPECT_GT(contact, 100) << "the contact under the pack";
}

TEST_F(RenderViewTest, ShadowLightsAndOcclusionFollowTheDocument)
{
    MakeView(160, 120);
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 0, 0), QColor(200, 120, 40));
    LookAt(QVector3D(0, 10, 0), 110.0f, 30.0f, 35.0f);
    ka::AmbientOcclusion occlusion = document->ambientOcclusion;
    occlusion.active = false;
    document->SetAmbientOcclusion(occlusion);
    const QImage plain = Frame();
    // Background (grey) pixels darker than without: the invisible floor's shadow or occlusion.
    const auto darkened = [&plain](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb before = plain.pixel(x, y);
                const bool grey = std::abs(qRed(before) - qBlue(before)) < 8;
                n += grey && qGreen(image.pixel(x, y)) + 12 < qGreen(before) ? 1 : 0;
            }
        }
        return n;
    };

    ka::ShadowLight light;
    light.vertPos = 60;
    light.horizPos = 180;
    light.opacity = 80;
    light.softness = 0;
    document->SetShadowLights(ka::ShadowMap(QStringLiteral("one"), {light}));
    document->SetShadowLightsActive(true);
    const QImage shadowed = Frame();
    Keep(shadowed, QStringLiteral("view-shadow"));
    EXPECT_GT(darkened(shadowed), 150) << "the box's shadow on the floor";
    EXPECT_EQ(view->Renderer().ShadowMapEntries().size(), 1);
    Frame();
    EXPECT_EQ(view->Renderer().Counters().shadowMapsRendered, 0) << "nothing moved";

    document->SetShadowLightsActive(false);
    occlusion.active = true;
    occlusion.opacity = 1.0f;
    document->SetAmbientOcclusion(occlusion);
    const QImage occluded = Frame();
    const int contact = darkened(occluded);
    EXPECT_GT(contact, 100) << "the contact line";
    occlusion.active = false;
    document->SetAmbientOcclusion(occlusion);
    EXPECT_EQ(Frame(), plain);
}

TEST_F(RenderViewTest, SelectionOutlineFollowsTheSilhouetteAndNotOverAnOccluder)
{
    MakeView(200, 150);
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 0, 0), QColor(200, 200, 200));
    LookAt(QVector3D(0, 10, 0), 80.0f, 0.0f, 0.0f);
    const QImage plain = Frame();
    EXPECT_EQ(CountPixels(plain, plain.rect(), IsRed), 0);

    Select(0);
    const QImage outlined = Frame();
    Keep(outlined, QStringLiteral("view-outline"));
    EXPECT_GT(CountPixels(outlined, outlined.rect(), IsRed), 100);
    // Across the left silhouette on the middle row the line is about three pixels wide.
    const int row = outlined.height() / 2;
    int run = 0;
    for (int x = 0; x < outlined.width() / 2; ++x)
        run += IsRed(outlined.pixel(x, row)) ? 1 : 0;
    EXPECT_GE(run, 2);
    EXPECT_LE(run, 5);
    // Nothing red inside the box, away from its edges.
    EXPECT_EQ(CountPixels(outlined, QRect(90, 65, 20, 20), IsRed), 0);

    // A second box just in front covers the middle of the selected one: no line over it. (The
    // edges are found in window depth, so the occluder stays near the box to keep the near plane
    // where the box's depth steps are steep.)
    AddBox(QVector3D(8, 40, 4), QVector3D(0, -5, 13), QColor(40, 200, 40));
    const QImage covered = Frame();
    Keep(covered, QStringLiteral("view-outline-covered"));
    const auto isGreen = [](QRgb p) { return qGreen(p) > qRed(p) + 40 && qGreen(p) > qBlue(p) + 40; };
    int column = -1;
    for (int x = 0; x < covered.width() && column < 0; ++x)
        column = isGreen(covered.pixel(x, row)) ? x : -1;
    ASSERT_GE(column, 0) << "the occluder is in the picture";
    EXPECT_EQ(CountPixels(covered, QRect(column + 3, 0, 6, covered.height()), IsRed), 0);
    EXPECT_GT(CountPixels(covered, covered.rect(), IsRed), 100);
}

TEST_F(RenderViewTest, WithAGizmoTheSelectionIsTintedAndNotOutlined)
{
    MakeView(160, 120);
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 0, 0), QColor(100, 100, 100));
    LookAt(QVector3D(0, 10, 0), 80.0f, 20.0f, 15.0f);
    Select(0);
    const QImage outlined = Frame();
    const QRgb untinted = outlined.pixel(80, 60);

    // A translate gizmo without nodes draws nothing of its own.
    view->SetGizmo(QSharedPointer<ka::GizmoTranslate>::create());
    const QImage tinted = Frame();
    EXPECT_EQ(CountPixels(tinted, tinted.rect(), IsRed), 0);
    const QRgb p = tinted.pixel(80, 60);
    // colour × (1 − 0.5) + (0.5, 0, 0)
    EXPECT_NEAR(qRed(p), qRed(untinted) / 2.0 + 127.5, 3.0);
    EXPECT_NEAR(qGreen(p), qGreen(untinted) / 2.0, 3.0);
    EXPECT_NEAR(qBlue(p), qBlue(untinted) / 2.0, 3.0);

    view->ClearGizmo();
    EXPECT_GT(CountPixels(Frame(), tinted.rect(), IsRed), 50);
}

TEST_F(RenderViewTest, FloorReflectionMirrorsTheBoxAndFollowsCameraAndTarget)
{
    MakeView(320, 520);
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 0, 0), QColor(200, 120, 40));
    ka::FloorReflections reflections;
    reflections.active = true;
    reflections.opacity = 1.0f;
    reflections.depth = 0.5f;
    reflections.offset = 0.0f;
    document->SetFloorReflections(reflections);
    LookAt(QVector3D(0, 5, 0), 160.0f, 0.0f, 15.0f);
    const QImage mirrored = Frame();
    Keep(mirrored, QStringLiteral("view-reflection"));
    ASSERT_TRUE(view->ReflectionPass().Target());
    EXPECT_EQ(view->ReflectionPass().Target()->Width(), 2048);
    EXPECT_TRUE(ka::testing::MatchesGolden(mirrored, QStringLiteral("view"), QStringLiteral("reflection"), 4, 60));

    // Below the box the reflection fades with depth below the floor line until it is gone.
    const int x = mirrored.width() / 2;
    const auto warmth = [&](int y) { return qRed(mirrored.pixel(x, y)) - qBlue(mirrored.pixel(x, y)); };
    const int boxWarmth = warmth(mirrored.height() / 2);
    ASSERT_GT(boxWarmth, 60) << "the box covers the middle";
    int floorRow = mirrored.height() / 2;
    while (floorRow < mirrored.height() - 1 && warmth(floorRow + 1) > boxWarmth - 4)
        ++floorRow;
    int goneRow = floorRow + 1;
    while (goneRow < mirrored.height() - 1 && warmth(goneRow) > 4)
        ++goneRow;
    ASSERT_LT(goneRow, mirrored.height() - 1) << "the reflection ends inside the picture";
    ASSERT_GT(goneRow - floorRow, 12) << "a mirrored box shows below the floor";
    const int a = warmth(floorRow + 3);
    const int b = warmth((floorRow + goneRow) / 2);
    EXPECT_LT(a, boxWarmth);
    EXPECT_GT(a, b + 10);
    EXPECT_GT(b, warmth(goneRow - 2));

    // An off-screen tile draws its reflection at 4096², the next screen frame at 2048².
    {
        ka::OffscreenRenderer renderer(64, 64, 72, view.get(), 0);
        const ka::MappedImageHandle picture = renderer.Render(document->CurrentFrame(), ka::DefaultProgress());
        ASSERT_TRUE(picture && picture->IsValid());
    }
    EXPECT_EQ(view->ReflectionPass().Target()->Width(), 4096);
    Frame();
    EXPECT_EQ(view->ReflectionPass().Target()->Width(), 2048);

    // Debug pictures: the reflection top right, the selection depth below it.
    LookAt(QVector3D(0, 5, 0), 300.0f, 0.0f, 15.0f);
    Select(0);
    view->SetShowDebugTextures(true);
    const QImage debug = Frame();
    Keep(debug, QStringLiteral("view-debug-pictures"));
    view->SetShowDebugTextures(false);
    const QImage normal = Frame();
    const QRect top(debug.width() - 255, 0, 255, 256);
    const QRect below(debug.width() - 255, 256, 255, 256);
    const auto differs = [&](const QRect& r) {
        int n = 0;
        for (int yy = r.top(); yy <= r.bottom(); ++yy)
            for (int xx = r.left(); xx <= r.right(); ++xx)
                n += debug.pixel(xx, yy) != normal.pixel(xx, yy) ? 1 : 0;
        return n;
    };
    EXPECT_GT(differs(top), 255 * 256 / 2);
    EXPECT_GT(differs(below), 255 * 256 / 2);
    EXPECT_LT(differs(QRect(0, 0, debug.width() - 260, debug.height())), 100);

    // A camera below the floor sees no reflection; the pass stays empty.
    view->modelRemoved(0);
    document->SetFloorReflections(ka::FloorReflections());
    Frame();
    EXPECT_FALSE(view->ReflectionPass().HasResources()) << "reflections off release the pass";
    document->SetFloorReflections(reflections);
    LookAt(QVector3D(0, 5, 0), 90.0f, 0.0f, -30.0f);
    Frame();
    EXPECT_FALSE(view->ReflectionPass().HasResources());
    EXPECT_TRUE(statusMessages.isEmpty()) << statusMessages.join('\n').toStdString();
}

TEST_F(RenderViewTest, PointOverlayShowsExactlyTheSelectedVertices)
{
    MakeView(160, 120);
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 0, 0), QColor(60, 60, 160));
    LookAt(QVector3D(0, 10, 0), 80.0f, 30.0f, 20.0f);

    // A selection before any mesh, and indices outside the document, change nothing.
    Q_EMIT document->setSelectedPointIndexes({0, 1}, {});
    Q_EMIT document->setSelectedPointMesh(5, 0);
    Q_EMIT document->setSelectedPointMesh(0, 7);
    Q_EMIT document->setSelectedPointMesh(-1, -1);
    EXPECT_TRUE(view->PointOverlay().Positions().isEmpty());
    EXPECT_EQ(CountBlobs(Frame(), IsRed), 0);

    Q_EMIT document->setSelectedPointMesh(0, 0);
    ASSERT_EQ(view->PointOverlay().Positions().size(), 24);
    // Vertices 8 and 10 are opposite corners of the top face; 999 and -4 lie outside the mesh.
    Q_EMIT document->setSelectedPointIndexes({8, 10, 999, -4}, {});
    EXPECT_EQ(view->PointOverlay().SelectedPoints(), (QVector<int>{8, 10}));
    const QImage points = Frame();
    Keep(points, QStringLiteral("view-points"));
    EXPECT_EQ(CountBlobs(points, IsRed), 2);
    const int red = CountPixels(points, points.rect(), IsRed);
    EXPECT_GE(red, 2 * 16);
    EXPECT_LE(red, 2 * 36);

    // Selected triangles (the top face) show translucent red and no points.
    Q_EMIT document->setSelectedPointIndexes({}, {8, 9, 10, 8, 10, 11, 5, 6});
    EXPECT_EQ(view->PointOverlay().SelectedTriangles().size(), 6) << "an incomplete triangle is dropped";
    const QImage triangles = Frame();
    Keep(triangles, QStringLiteral("view-triangles"));
    EXPECT_EQ(CountBlobs(triangles, IsRed), 0);
    const auto reddish = [](QRgb p) { return qRed(p) > qBlue(p) + 20 && qRed(p) > qGreen(p) + 40; };
    EXPECT_GT(CountPixels(triangles, triangles.rect(), reddish), 200);

    // A mesh no node carries leaves the overlay as it is.
    document->models[0].meshes.append(document->models[0].meshes[0]);
    Q_EMIT document->setSelectedPointMesh(0, 1);
    EXPECT_EQ(view->PointOverlay().SelectedTriangles().size(), 6);

    Q_EMIT document->clearSelectedPoints();
    EXPECT_EQ(CountBlobs(Frame(), IsRed), 0);
    EXPECT_EQ(CountPixels(Frame(), triangles.rect(), reddish), 0);
    EXPECT_TRUE(statusMessages.isEmpty()) << statusMessages.join('\n').toStdString();
}

// Playback on a 10-second time line (100 frames at 10 per second).
TEST_F(RenderViewTest, PlaybackWrapsWithLoopAndClampsWithout)
{
    MakeView(64, 48);
    ka::TimeLine& timeLine = document->timeLine;
    struct Case
    {
        float start;
        int flags;
        qint64 elapsedMs;
        float expected;
        int flagsAfter;
    };
    const Case cases[] = {
        {10.0f, ka::AnimPlay | ka::AnimLoop, 300, 0.3f, ka::AnimPlay | ka::AnimLoop},
        {0.0f, ka::AnimPlay | ka::AnimRewind | ka::AnimLoop, 100, 9.8f, ka::AnimPlay | ka::AnimRewind | ka::AnimLoop},
        {5.0f, ka::AnimPlay | ka::AnimFastForward, 500, 6.0f, ka::AnimPlay | ka::AnimFastForward},
        {9.9f, ka::AnimPlay, 300, 10.0f, 0},
        {0.0f, ka::AnimPlay | ka::AnimRewind, 50, 0.0f, 0},
    };
    for (const Case& c : cases) {
        timeLine.SetTime(c.start);
        document->SetPlaybackFlags(c.flags);
        EXPECT_TRUE(view->IsPlaying());
        view->AdvancePlayback(c.elapsedMs);
        EXPECT_NEAR(timeLine.Time(), c.expected, 1e-4f) << c.start << " " << c.flags;
        EXPECT_EQ(document->playbackFlags, c.flagsAfter);
        EXPECT_EQ(view->IsPlaying(), c.flagsAfter != 0) << "clearing the play bits stops the timer";
        document->SetPlaybackFlags(0);
        EXPECT_FALSE(view->IsPlaying());
    }
}

TEST_F(RenderViewTest, FrameRateLineAndAFailingFrameReportedOnce)
{
    MakeView(160, 120);
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 0, 0), QColor(30, 30, 30));
    LookAt(QVector3D(0, 10, 0), 200.0f, 0.0f, 0.0f);
    const QImage plain = Frame();
    EXPECT_TRUE(view->FrameRateText().isEmpty());
    view->SetShowDebugText(true);
    const QImage withText = Frame();
    Keep(withText, QStringLiteral("view-frame-rate"));
    EXPECT_TRUE(view->FrameRateText().startsWith(QStringLiteral("FPS : "))) << view->FrameRateText().toStdString();
    const auto white = [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200; };
    EXPECT_GT(CountPixels(withText, QRect(0, 0, 100, 16), white), 20) << "the line is at the top left";
    EXPECT_EQ(CountPixels(withText, QRect(0, 30, 160, 90), white), CountPixels(plain, QRect(0, 30, 160, 90), white));

    // A shader that does not compile in the middle of a frame: the frame is skipped, the
    // program runs on and the user hears of it once, however often the view repaints.
    view->SetGizmo(QSharedPointer<FailingGizmo>::create());
    Frame();
    Frame();
    view->update();
    QTest::qWaitFor([&] { return view->ReportedFailures() > 0; }, 10000);
    QTest::qWait(50);
    EXPECT_EQ(view->ReportedFailures(), 1);
    ASSERT_EQ(statusMessages.size(), 1);
    EXPECT_TRUE(statusMessages.first().contains(QStringLiteral("3D view")));
    view->ClearGizmo();
    view->SetShowDebugText(false);
    const QImage recovered = Frame();
    EXPECT_EQ(recovered.pixel(80, 60), plain.pixel(80, 60)) << "the next frame draws again";
}

// A label without an origin is placed by the first frame that draws it; the place goes into the
// project, which is then modified.
TEST_F(RenderViewTest, ALabelTheRendererPlacedMarksTheDocumentModified)
{
    MakeView(96, 72);
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 0, 0), QColor(200, 120, 40));
    ka::Model& box = document->models[0];
    ka::Label label(QStringLiteral("Unplaced"), 0, 6.0f, 6.0f);
    label.SetValidNodes({uint(box.nodes[0].Id())});
    box.labels = {label};
    ASSERT_FALSE(box.labels[0].origin.valid);
    QVector<bool> modified;
    QObject::connect(document.data(), &ka::Document::modified, [&modified](bool m) { modified << m; });
    LookAt(QVector3D(0, 10, 0), 80.0f, 0.0f, 0.0f);
    Frame();
    EXPECT_TRUE(document->models[0].labels[0].origin.valid);
    EXPECT_EQ(modified, QVector<bool>{true});
    Frame();
    EXPECT_EQ(modified, QVector<bool>{true}) << "a placed label is not placed again";
}

// The lighting maps follow the document and its environment even when the revision they carry
// is the one the maps were made for; the frame buffer follows the tile's alpha choice.
TEST_F(RenderViewTest, LightingMapsAndFrameBufferFollowWhatTheFrameNeeds)
{
    MakeView(96, 72);
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 0, 0), QColor(200, 200, 200));
    LookAt(QVector3D(0, 10, 0), 80.0f, 30.0f, 20.0f);
    const QRgb studio = Frame().pixel(48, 36);
    ASSERT_TRUE(view->ViewFrameBuffer());
    EXPECT_EQ(view->ViewFrameBuffer()->GetTexture(0, 0)->Type(), 1);

    const QSharedPointer<ka::Document> other = QSharedPointer<ka::Document>::create(false);
    other->models = document->models;
    other->environment = ka::Environment::PlainEnvironment();
    other->environment.floatBackgroundHash = document->environment.floatBackgroundHash;
    other->SetCameraPivot(document->CurrentFrame().camera.pivot);
    other->SetCameraPosition(document->CurrentFrame().camera.position);
    other->SetCameraYaw(30.0f);
    other->SetCameraPitch(20.0f);
    view->SetDocument(other);
    const QRgb plain = Frame().pixel(48, 36);
    EXPECT_GT(std::abs(qRed(plain) - qRed(studio)) + std::abs(qBlue(plain) - qBlue(studio)), 6)
        << "new maps for the other document's environment";

    // An off-screen picture with a transparent background draws into an RGBA buffer; the next
    // screen frame goes back to RGB.
    {
        ka::OffscreenRenderer renderer(32, 32, 72, view.get(), ka::OffscreenRenderer::TransparentBackground);
        const ka::MappedImageHandle picture = renderer.Render(other->CurrentFrame(), ka::DefaultProgress());
        ASSERT_TRUE(picture && picture->IsValid());
        EXPECT_EQ(qAlpha(picture->Image()->pixel(0, 0)), 0) << "the background is transparent";
        EXPECT_EQ(view->ViewFrameBuffer()->GetTexture(0, 0)->Type(), 2);
    }
    Frame();
    EXPECT_EQ(view->ViewFrameBuffer()->GetTexture(0, 0)->Type(), 1);
    view->SetDocument(document);
}

// Turning the environment turns its diffuse light with its sky and reflections: a white cube seen
// from one corner is lit on another face at each quarter turn, and turning camera and environment
// together by a quarter turn shows the cube lit as before.
TEST_F(RenderViewTest, DiffuseLightTurnsWithTheEnvironment)
{
    // A dim sky with one bright quarter around the horizon, towards -Z of the picture's frame.
    ka::Environment environment = ka::Environment::PlainEnvironment();
    ka::FloatImage sky = environment.SourceImage();
    for (int y = 0; y < sky.Height(); ++y) {
        float* row = sky.ScanLine(y);
        const double latitude = 90.0 - 180.0 * (y + 0.5) / sky.Height();
        for (int x = 0; x < sky.Width(); ++x) {
            const double longitude = 360.0 * (x + 0.5) / sky.Width() - 180.0;
            const float value = std::abs(longitude) < 45.0 && latitude > -20.0 && latitude < 60.0 ? 1.0f : 0.05f;
            for (int c = 0; c < std::min(3, sky.ChannelCount()); ++c)
                row[x * sky.ChannelCount() + c] = value;
        }
    }
    environment.SetSourceImage(sky);
    environment.MarkChanged();
    document->environment = environment;
    MakeView(160, 120);
    AddBox(QVector3D(20, 20, 20), QVector3D(0, 0, 0), QColor(150, 150, 150));
    // The mean grey of a patch in the middle of the left face, the right face and the top.
    const QRect patches[3] = {QRect(58, 62, 8, 10), QRect(94, 62, 8, 10), QRect(76, 40, 8, 5)};
    auto faces = [&](float cameraYaw, float environmentYaw) {
        LookAt(QVector3D(0, 10, 0), 70.0f, cameraYaw, 20.0f);
        document->SetEnvironmentRotation(0.0f, environmentYaw);
        const QImage image = Frame();
        Keep(image, QStringLiteral("diffuse-turn-%1-%2").arg(cameraYaw).arg(environmentYaw));
        QVector<double> means;
        for (const QRect& patch : patches) {
            double sum = 0.0;
            for (int y = patch.top(); y <= patch.bottom(); ++y)
                for (int x = patch.left(); x <= patch.right(); ++x)
                    sum += qGray(image.pixel(x, y));
            means.append(sum / (patch.width() * patch.height()));
        }
        return means;
    };
    QSet<bool> leftBrighter;
    for (const float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
        const QVector<double> seen = faces(45.0f, yaw);
        const QVector<double> turned = faces(45.0f + 90.0f, yaw + 90.0f);
        leftBrighter.insert(seen[0] > seen[1]);
        for (int face = 0; face < 3; ++face)
            EXPECT_NEAR(turned[face], seen[face], 4.0) << "face " << face << " at environment yaw " << yaw;
    }
    EXPECT_EQ(leftBrighter.size(), 2) << "the brighter side face changes as the environment turns";
}

// A camera inside a large scene box keeps near at 2, so what lies just in front stays visible.
TEST_F(RenderViewTest, CameraInsideTheSceneBoxKeepsNearAtTwo)
{
    MakeView(160, 120);
    AddBox(QVector3D(800, 800, 800), QVector3D(0, -400, 0), QColor(40, 40, 200));
    AddBox(QVector3D(2, 2, 2), QVector3D(0, -1, 0), QColor(220, 200, 40));
    LookAt(QVector3D(0, 0, 0), 10.0f, 0.0f, 0.0f);
    const QImage image = Frame();
    EXPECT_FLOAT_EQ(view->NearPlane(), 2.0f);
    EXPECT_GT(view->FarPlane(), 1000.0f);
    const QRgb centre = image.pixel(80, 60);
    EXPECT_GT(qRed(centre), qBlue(centre) + 60) << "the small box in front is drawn";
}

} // namespace
