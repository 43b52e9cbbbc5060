// A labelled panel ray-traced by our ray tracer and drawn by the OpenGL view's renderer with the
// same camera: the artwork (a letter F, which reads differently turned or mirrored) lies in the
// same place and the same way up in both pictures, and the board and the artwork keep their
// colours.

#include "raytrace/LumoRenderer.h"

#include "raytrace/RendererPlugins.h"

#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "view/RenderView.h"

#include "gl/OffscreenRenderer.h"
#include "gl/SceneRenderer.h"
#include "model/Label.h"
#include "model/LabelMeshes.h"
#include "model/Material.h"
#include "model/Model.h"
#include "scene/TimeLineFrame.h"
#include "support/LayerRasters.h"
#include "support/TestEnvironment.h"
#include "support/TestModels.h"


#include <gtest/gtest.h>

#include <QTest>

#include <array>
#include <vector>
#include <cmath>

namespace {

using namespace ka::testing;

constexpr int kSide = 96;
constexpr float kPanel = 40.0f; // mm, the label's size too

/// A tube of radius 15 and height 60 standing on y about the origin, 32 faces round, its outside
/// counter-clockwise; a 30 x 30 label placed on its front (the +z side) half way up, upright.
ka::Model LabelledTube()
{
    constexpr int kRound = 32, kRows = 8;
    constexpr float kRadius = 15.0f, kHeight = 60.0f;
    QVector<QPair<float, float>> profile;
    for (int j = 0; j <= kRows; ++j)
        profile.append({kRadius, kHeight * (float(j) / kRows - 0.5f)});
    ka::Model model = TurnedModel(profile, kRound, QColor(235, 235, 235));
    const uint node = uint(model.nodes[1].Id());
    ka::Label label = ArtworkLabel(0, 30.0f);
    label.SetValidNodes({node});
    // The first triangle of the front column's middle row, at its corner on the +z line.
    label.origin = ka::Label::Origin(node, uint(model.meshes[0].Id()), 2 * (kRows / 2) * kRound, 1, 0, 0);
    label.up = QVector3D(0, 1, 0);
    model.labels = {label};
    return model;
}

struct Artwork
{
    QRect box;
    int count = 0;
    /// Dark pixels in the upper half less those in the lower, in the left half less the right.
    int upper = 0;
    int left = 0;
};

Artwork DarkPixels(const QImage& picture)
{
    Artwork a;
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) < 128 || qRed(p) + qGreen(p) + qBlue(p) > 200)
                continue;
            a.box |= QRect(x, y, 1, 1);
            ++a.count;
            a.upper += y < image.height() / 2 ? 1 : -1;
            a.left += x < image.width() / 2 ? 1 : -1;
        }
    return a;
}

/// Under a sky of radiance 1 on every side, from eye looking down -z.
QImage RayTraced(ka::Model model, const QVector3D& eye)
{
    QMatrix4x4 camera;
    camera.translate(eye);
    return RayTracedPicture(&model, 1, camera, QSize(kSide, kSide), 4);
}

// The eye of the fitted camera the OpenGL picture uses, looking down -z at the model's centre.
QVector3D FittedEye(const ka::Model& model)
{
    const ka::AABoundingBox box = model.BoundingBox();
    QVector3D pivot, scale;
    float distance = 0.0f;
    ka::SceneRenderer::FitModel(box.Centre(), pivot, scale, distance, false, box.Size().length() / 2.0f, 45.0f,
                                2.0f, 500.0f, 1.0f);
    return box.Centre() + QVector3D(0.0f, 0.0f, distance / scale.x());
}

/// The model drawn by the view's renderer and ray-traced from the same eye, both pictures kept
/// for a person to look at under the name given.
void BothPictures(ka::Model& model, const QString& name, QImage& drawn, QImage& traced)
{
    drawn = ka::OffscreenRenderer::ModelPicture(model, ka::TimeLineFrame(), kSide, kSide);
    traced = RayTraced(model, FittedEye(model));
    const QString folder = MakeTempFolder(QStringLiteral("label-pictures"));
    for (const auto& [picture, kind] : {std::pair{drawn, "opengl"}, std::pair{traced, "raytraced"}}) {
        const QString path = folder + QStringLiteral("/%1-%2.png").arg(name, QLatin1String(kind));
        picture.save(path);
        KeepArtifact(path);
    }
}

TEST(LabelOrientation, TheRayTracedArtworkLiesWhereTheViewDrawsIt)
{
    LoadRendererPluginsOnce();
    const struct
    {
        const char* name;
        ka::Model (*make)();
        int least; // dark pixels the F gives at least
    } cases[] = {{"carton", [] { return LabelledPanel(kPanel); }, 300}, {"tube", &LabelledTube, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ka::Model model = c.make();
        QImage drawn, traced;
        BothPictures(model, QLatin1String(c.name), drawn, traced);
        ASSERT_FALSE(drawn.isNull());
        ASSERT_FALSE(traced.isNull());

        const Artwork gl = DarkPixels(drawn);
        const Artwork rt = DarkPixels(traced);
        ASSERT_GT(gl.count, c.least) << "the view draws the artwork";
        ASSERT_GT(rt.count, c.least) << "the ray-traced label is not blank";
        EXPECT_GT(gl.upper, 0) << "the view shows the F's arms at the top";
        EXPECT_GT(gl.left, 0) << "the view shows the F's stem on the left";
        EXPECT_GT(rt.upper, 0) << "the ray-traced F is the right way up";
        EXPECT_GT(rt.left, 0) << "the ray-traced F is not mirrored";
        for (const auto& [a, b, what] : {std::tuple{gl.box.left(), rt.box.left(), "left"},
                                         std::tuple{gl.box.right(), rt.box.right(), "right"},
                                         std::tuple{gl.box.top(), rt.box.top(), "top"},
                                         std::tuple{gl.box.bottom(), rt.box.bottom(), "bottom"}})
            EXPECT_LE(std::abs(a - b), 3) << what << " edge: OpenGL " << a << ", ray-traced " << b;
    }
}

/// The document's picture in the main view, with "Advanced Transparency" (depth peeling) on or
/// off as the user set it (off for a new user), looking down -z at the point from 110 mm.
QImage ViewPicture(const QSharedPointer<ka::Document>& document, const QVector3D& at, bool peeling)
{
    document->SetCameraPivot(at);
    document->SetCameraPosition(QVector3D(0.0f, 0.0f, 110.0f));
    document->SetCameraYaw(0.0f);
    document->SetCameraPitch(0.0f);
    ka::RenderView view(document, 0, nullptr);
    view.SetDepthPeeling(peeling);
    view.resize(kSide, kSide);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    return view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
}

/// A carton's front as the carton template makes it: three curved panels on folds, the front
/// (100 x 50 mm) facing +z.
ka::Model CartonFront()
{
    return ka::testing::ThreePanelCurvedCarton(20, 21);
}

// Two pages of one PDF put on a carton's front, one over the other, in either order: the label
// later in the document's list lies on top in the view with and without "Advanced Transparency"
// (the Hi-Res picture draws as the view does), in the off-screen picture and in the ray tracer, or
// the designer approves a picture that is not what renders.
TEST(LabelOrientation, TwoLabelsOnOneFaceShowTheSameOneOnTop)
{
    LoadRendererPluginsOnce();
    const QColor colours[] = {QColor(200, 40, 40), QColor(40, 60, 200)};
    const auto nearest = [&colours](QRgb p) {
        const auto distance = [p](const QColor& c) {
            return std::abs(qRed(p) - c.red()) + std::abs(qGreen(p) - c.green()) + std::abs(qBlue(p) - c.blue());
        };
        return distance(colours[0]) < distance(colours[1]) ? 0 : 1;
    };
    const struct
    {
        const char* name;
        ka::Model (*make)();
    } packs[] = {{"panel", [] { return LabelledPanel(kPanel); }}, {"carton", &CartonFront}};
    for (const auto& pack : packs)
        for (const bool blueLast : {true, false}) {
            SCOPED_TRACE(std::string(pack.name) + (blueLast ? ": red label first, blue last" : ": blue label first, red last"));
            ka::Model model = pack.make();
            for (ka::Node& n : model.nodes)
                n.baseArtworkIndex = -1;
            model.labels.clear();
            // The first face that carries triangles, at its first triangle's middle.
            int faceNode = -1;
            for (int n = 0; n < model.nodes.size() && faceNode < 0; ++n)
                if (!model.nodes[n].meshes.isEmpty() && model.NodeHasTriangles(model.nodes[n].Id()))
                    faceNode = n;
            ASSERT_GE(faceNode, 0);
            const uint node = uint(model.nodes[faceNode].Id());
            const uint mesh = uint(model.meshes[int(model.nodes[faceNode].meshes[0])].Id());
            for (const int c : blueLast ? std::array<int, 2>{0, 1} : std::array<int, 2>{1, 0}) {
                QImage art(30, 30, QImage::Format_ARGB32);
                art.fill(colours[c].rgb());
                ka::Label label(QStringLiteral("Page"), 0, 30.0f, 30.0f);
                ka::Layer layer(QStringLiteral("art"), ka::Layer::ArtworkLayer);
                layer.frontLayerArt.append(ArgbArtwork(art, QRectF(0, 0, 30, 30), 2));
                label.layers.append(layer);
                label.SetValidNodes({node});
                label.origin = ka::Label::Origin(node, mesh, 0, 0.5f, 0.0f, 0.5f);
                label.up = QVector3D(0, 1, 0);
                model.labels.append(label);
            }
            const ka::SurfacePointInfo point = model.SurfacePoint(int(node), int(mesh), 0, 0.5f, 0.0f, 0.5f, -1.0f);
            ASSERT_GT(point.normal.z(), 0.99f) << "the face looks at the camera";
            const int last = blueLast ? 1 : 0;
            const QString name = QStringLiteral("two-labels-%1-%2").arg(QLatin1String(pack.name), blueLast ? "blue-last" : "red-last");
            const QImage traced = RayTraced(model, point.position + QVector3D(0.0f, 0.0f, 110.0f));
            auto document = QSharedPointer<ka::Document>::create(false);
            int index = -1;
            document->AddModel(model, &index);
            const QImage sorted = ViewPicture(document, point.position, false);
            const QImage peeled = ViewPicture(document, point.position, true);
            KeepImage(traced, name + QStringLiteral("-raytraced.png"));
            KeepImage(sorted, name + QStringLiteral("-view.png"));
            KeepImage(peeled, name + QStringLiteral("-view-advanced-transparency.png"));
            std::vector<std::pair<QImage, const char*>> pictures{
                {traced, "ray tracer"}, {sorted, "view"}, {peeled, "view with Advanced Transparency"}};
            // The off-screen picture frames the whole model: the panel's label lies at its middle.
            if (pack.make != &CartonFront)
                pictures.emplace_back(ka::OffscreenRenderer::ModelPicture(model, ka::TimeLineFrame(), kSide, kSide),
                                      "off-screen picture");
            for (const auto& [picture, what] : pictures) {
                ASSERT_FALSE(picture.isNull()) << what;
                const QRgb centre = picture.pixel(picture.width() / 2, picture.height() / 2);
                EXPECT_EQ(nearest(centre), last) << what << " shows " << qPrintable(QColor(centre).name())
                                                 << " on top, not the later label";
            }
        }
}

// Lit evenly from every side, a matt surface shows its own colour: the ray-traced board and the
// artwork printed on it come out as their colours (the display's values), as the view draws them.
TEST(LabelOrientation, TheBoardAndItsArtworkKeepTheirColours)
{
    LoadRendererPluginsOnce();
    const QColor board(180, 60, 40), ink(60, 120, 200);
    ka::Model model = LabelledPanel(kPanel);
    // The carton's own board: a plain matt colour, no template. The view lights the board with the
    // default environment, and a shiny board there shows that environment's reflections, which an
    // even sky has none of.
    ka::Material material;
    material.SetSource(ka::Material::Diffuse, ka::Material::ColourSource(board));
    material.SetSource(ka::Material::Specular, ka::Material::ColourSource(QColor(0, 0, 0)));
    material.SetSource(ka::Material::Shininess, ka::Material::ColourSource(0.5f));
    model.materials = {material};
    // The artwork covers the upper half of the label; the board shows below it.
    QImage art(40, 40, QImage::Format_ARGB32);
    art.fill(qRgba(0, 0, 0, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            art.setPixel(x, y, ink.rgb());
    model.labels[0].layers.last().frontLayerArt[0].artwork = CompressedArgb(art);

    QImage drawn, traced;
    BothPictures(model, QStringLiteral("colours"), drawn, traced);
    ASSERT_FALSE(drawn.isNull());
    ASSERT_FALSE(traced.isNull());
    // The mean of a patch in the middle of each half.
    const auto mean = [](const QImage& image, int top) {
        int sum[3] = {0, 0, 0}, n = 0;
        for (int y = top; y < top + 10; ++y)
            for (int x = kSide / 2 - 10; x < kSide / 2 + 10; ++x, ++n) {
                const QRgb p = image.pixel(x, y);
                sum[0] += qRed(p);
                sum[1] += qGreen(p);
                sum[2] += qBlue(p);
            }
        return QColor(sum[0] / n, sum[1] / n, sum[2] / n);
    };
    for (const auto& [colour, top, what] : {std::tuple{ink, kSide / 2 - 20, "artwork"}, std::tuple{board, kSide / 2 + 10, "board"}}) {
        const QColor rt = mean(traced, top), gl = mean(drawn, top);
        for (const auto& [want, got, channel] : {std::tuple{colour.red(), rt.red(), "red"}, std::tuple{colour.green(), rt.green(), "green"},
                                                  std::tuple{colour.blue(), rt.blue(), "blue"}})
            EXPECT_NEAR(got, want, 6) << what << " " << channel << " ray-traced";
        for (const auto& [want, got, channel] : {std::tuple{gl.red(), rt.red(), "red"}, std::tuple{gl.green(), rt.green(), "green"},
                                                  std::tuple{gl.blue(), rt.blue(), "blue"}})
            EXPECT_NEAR(got, want, 12) << what << " " << channel << " ray-traced against the view";
    }
}

} // namespace
