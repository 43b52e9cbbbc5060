#include "gl/GizmoLine.h"
#include "gl/GizmoRotate.h"
#include "gl/GizmoScale.h"
#include "gl/GizmoTranslate.h"
#include "gl/RenderContext.h"
#include "gl/VertexArray.h"
#include "gl/VertexBuffer.h"
#include "gl/Viewport.h"
#include "model/Node.h"

#include "support/GLTestFixture.h"
#include "support/GoldenImage.h"

#include <gtest/gtest.h>

#include <QSize>
#include <QVector4D>

#include <memory>
#include <vector>

namespace {

constexpr int kGizmoView = 256;

struct GizmoVertex
{
    QVector3D position;
    QVector4D colour;
};

class GizmoTest : public ka::testing::GLTestFixture
{
protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        BindTarget(kGizmoView, kGizmoView);
        ka::RenderContext::SetViewport(QRect(0, 0, kGizmoView, kGizmoView));
        node.rotation = QVector3D();
        nodes = {&node};
        Look(QVector3D(3, 2.5f, 5));
    }

    /// Camera at eye looking at target, 45 degrees.
    void Look(const QVector3D& eye, const QVector3D& target = QVector3D())
    {
        QMatrix4x4 projection;
        projection.perspective(45, 1, 0.1f, 100);
        QMatrix4x4 view;
        view.lookAt(eye, target, std::abs((eye - target).normalized().y()) > 0.99f ? QVector3D(0, 0, -1) : QVector3D(0, 1, 0));
        ka::RenderContext::SetMatrix(ka::RenderContext::Projection, projection);
        ka::RenderContext::SetMatrix(ka::RenderContext::View, view);
        ka::RenderContext::SetMatrix(ka::RenderContext::Model, QMatrix4x4());
    }

    QImage DrawOnBlack(ka::Gizmo& gizmo)
    {
        gl()->glClearColor(0, 0, 0, 1);
        gl()->glClear(GL_COLOR_BUFFER_BIT);
        gizmo.Draw(QSize(kGizmoView, kGizmoView), 0, 1);
        return ReadPixels(kGizmoView, kGizmoView);
    }

    std::vector<GizmoVertex> Vertices(const ka::Gizmo& gizmo)
    {
        std::vector<GizmoVertex> vertices(size_t(gizmo.VertexCount()));
        if (vertices.empty())
            return vertices;
        std::vector<float> raw(vertices.size() * 7);
        gl()->glBindBuffer(GL_COPY_READ_BUFFER, gizmo.Vertices()->Bindings().first().buffer->Name());
        gl()->glGetBufferSubData(GL_COPY_READ_BUFFER, 0, GLsizeiptr(raw.size() * 4), raw.data());
        gl()->glBindBuffer(GL_COPY_READ_BUFFER, 0);
        for (size_t i = 0; i < vertices.size(); ++i) {
            const float* v = &raw[i * 7];
            vertices[i] = {{v[0], v[1], v[2]}, {v[3], v[4], v[5], v[6]}};
        }
        return vertices;
    }

    /// Colour of the first vertex of batch b.
    QVector4D BatchColour(const ka::Gizmo& gizmo, int b) { return Vertices(gizmo)[size_t(gizmo.Batches()[b].first)].colour; }

    ka::Node node;
    QVector<ka::Node*> nodes;
};

const QVector4D kGizmoWhite(1, 1, 1, 1);
const QVector4D kGizmoFill(1, 1, 0, 128 / 255.0f);
const QVector4D kGizmoFillLit(1, 1, 1, 153 / 255.0f);

bool GizmoNear(const QVector4D& a, const QVector4D& b)
{
    return (a - b).length() < 1e-5f;
}

TEST_F(GizmoTest, SizeKeepsTheLengthOnScreenAndEmptyListsDrawNothing)
{
    ka::GizmoTranslate gizmo;
    EXPECT_EQ(gizmo.Size(), 1.0f);
    EXPECT_EQ(gizmo.ActiveAxis(), 7);
    gizmo.SetCentre({0.2f, 0.1f, 0});
    float sizes[2] = {};
    for (int i = 0; i < 2; ++i) {
        Look(QVector3D(0.2f, 0.1f, 6.0f * float(i + 1)), gizmo.Centre());
        DrawOnBlack(gizmo);
        sizes[i] = gizmo.Size();
        EXPECT_EQ(gizmo.VertexCount(), 0) << "no nodes";
        EXPECT_TRUE(gizmo.Batches().isEmpty());
    }
    EXPECT_NEAR(sizes[1] / sizes[0], 2.0, 1e-4);
    // 96 pixels of the view at distance 6 with 45 degrees: 6 tan(22.5) * 2 * 96 / view width.
    EXPECT_NEAR(sizes[0], 6.0 * std::tan(M_PI / 8) * 2.0 * 96.0 / kGizmoView, 1e-3);

    ka::GizmoRotate rotate;
    DrawOnBlack(rotate);
    EXPECT_NE(rotate.Size(), 1.0f);
    EXPECT_EQ(rotate.VertexCount(), 0);
}

TEST_F(GizmoTest, HighlightsFollowTheActiveHandle)
{
    ka::GizmoTranslate translate;
    ka::GizmoScale scale;
    translate.SetNodes(nodes);
    scale.SetNodes(nodes);
    // Batches: three handles (fill, outline), then the X, Y, Z arrows (shaft, cone).
    struct Case
    {
        int active;
        QVector<int> litFills;
        int whiteArrow;
    };
    const Case cases[] = {{6, {0, 1, 2}, -1}, {3, {1}, -1}, {5, {0}, -1}, {4, {2}, -1},
                          {0, {}, 0},         {2, {}, 2},  {7, {}, -1}};
    for (ka::Gizmo* gizmo : std::initializer_list<ka::Gizmo*>{&translate, &scale}) {
        for (const Case& c : cases) {
            gizmo->SetActiveAxis(c.active);
            DrawOnBlack(*gizmo);
            ASSERT_EQ(gizmo->Batches().size(), 12);
            for (int h = 0; h < 3; ++h)
                EXPECT_TRUE(GizmoNear(BatchColour(*gizmo, 2 * h), c.litFills.contains(h) ? kGizmoFillLit : kGizmoFill))
                    << c.active << " handle " << h;
            for (int a = 0; a < 3; ++a) {
                const QVector4D shaft = BatchColour(*gizmo, 6 + 2 * a);
                EXPECT_EQ(GizmoNear(shaft, kGizmoWhite), a == c.whiteArrow) << c.active << " arrow " << a;
                EXPECT_TRUE(GizmoNear(BatchColour(*gizmo, 7 + 2 * a), shaft)) << "the cone takes the shaft's colour";
            }
        }
    }
    EXPECT_EQ(translate.SetActiveAxis(1), 7);
}

TEST_F(GizmoTest, FramesFollowTheFirstNode)
{
    // A quarter turn about Z points the scale gizmo's X arrow along +Y.
    node.rotation = QVector3D(0, 0, 90);
    ka::GizmoScale scale;
    scale.SetNodes(nodes);
    DrawOnBlack(scale);
    const std::vector<GizmoVertex> v = Vertices(scale);
    const int shaftX = scale.Batches()[6].first;
    const QVector3D x = v[size_t(shaftX + 1)].position - v[size_t(shaftX)].position;
    EXPECT_NEAR(x.length(), scale.Size(), 1e-4);
    EXPECT_TRUE(qFuzzyCompare(x.normalized() + QVector3D(1, 1, 1), QVector3D(0, 1, 0) + QVector3D(1, 1, 1)));

    // Turned 30 degrees about X, the X ring stays the world X ring and the others turn with it.
    node.rotation = QVector3D(30, 0, 0);
    ka::GizmoRotate rotate;
    rotate.SetNodes(nodes);
    DrawOnBlack(rotate);
    const float c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const QVector3D axes[3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
    for (int i = 0; i < 3; ++i)
        EXPECT_LT((rotate.RingAxis(i) - axes[i]).length(), 1e-5f) << i;
    ASSERT_EQ(rotate.Batches().size(), 3);
    // Every ring is a circle of radius Size in the plane across its axis.
    const std::vector<GizmoVertex> ring = Vertices(rotate);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 50; ++k) {
            const QVector3D p = ring[size_t(rotate.Batches()[i].first + k)].position;
            EXPECT_NEAR(p.length(), rotate.Size(), 1e-4);
            EXPECT_NEAR(QVector3D::dotProduct(p, axes[i]), 0.0, 1e-4);
        }
}

TEST_F(GizmoTest, RingSeenAlongItsAxisIsStillACircle)
{
    Look(QVector3D(0, 0, 5));
    ka::GizmoRotate rotate;
    rotate.SetNodes(nodes);
    rotate.SetActiveAxis(2);
    DrawOnBlack(rotate);
    const std::vector<GizmoVertex> v = Vertices(rotate);
    const auto& z = rotate.Batches()[2];
    for (int k = 0; k < z.count; ++k) {
        EXPECT_NEAR(v[size_t(z.first + k)].position.length(), rotate.Size(), 1e-4) << k;
        EXPECT_NEAR(v[size_t(z.first + k)].position.z(), 0.0, 1e-5);
    }
    EXPECT_TRUE(GizmoNear(v[size_t(z.first)].colour, kGizmoWhite));
}

TEST_F(GizmoTest, EveryKindMatchesItsGoldenAndStaysWithinItsBuffer)
{
    node.rotation = QVector3D(20, 30, 10);
    struct Case
    {
        std::shared_ptr<ka::Gizmo> gizmo;
        const char* golden;
        int vertices;
        int batches;
    };
    auto translate = std::make_shared<ka::GizmoTranslate>();
    translate->SetNodes(nodes);
    translate->SetActiveAxis(3);
    auto scale = std::make_shared<ka::GizmoScale>();
    scale->SetNodes(nodes);
    scale->SetActiveAxis(1);
    auto rotate = std::make_shared<ka::GizmoRotate>();
    rotate->SetNodes(nodes);
    rotate->SetActiveAxis(0);
    std::vector<Case> cases = {{translate, "gizmo-translate", 309, 12},
                               {scale, "gizmo-scale", 300, 12},
                               {rotate, "gizmo-rotate", 150, 3}};
    const int lineVertices[] = {309, 150, 300, 285};
    const int lineBatches[] = {12, 3, 12, 6};
    for (int style = 0; style < 4; ++style) {
        auto line = std::make_shared<ka::GizmoLine>();
        line->SetMode(style);
        line->SetActiveAxis(style == 1 ? 1 : 4);
        // A frame turned a quarter about X: Z (first) along -Y, Y (third) along +Z.
        line->SetFrame({0, -1, 0}, {1, 0, 0}, {0, 0, 1});
        cases.push_back({line, nullptr, lineVertices[style], lineBatches[style]});
    }
    const char* lineGoldens[] = {"gizmo-line-0", "gizmo-line-1", "gizmo-line-2", "gizmo-line-3"};
    int style = 0;
    for (Case& c : cases) {
        const char* golden = c.golden ? c.golden : lineGoldens[style++];
        c.gizmo->SetCentre({0.1f, -0.1f, 0.0f});
        const QImage image = DrawOnBlack(*c.gizmo);
        EXPECT_EQ(c.gizmo->VertexCount(), c.vertices) << golden;
        EXPECT_LE(c.gizmo->VertexCount(), c.gizmo->Capacity());
        EXPECT_EQ(c.gizmo->Batches().size(), c.batches) << golden;
        EXPECT_TRUE(ka::testing::MatchesGolden(image, QStringLiteral("gl"), QString::fromLatin1(golden), 3, 6));
    }
    EXPECT_FALSE(gl()->glIsEnabled(GL_DEPTH_TEST));

    ka::GizmoLine none;
    none.SetMode(4);
    DrawOnBlack(none);
    EXPECT_EQ(none.VertexCount(), 0);
    EXPECT_EQ(none.SetAngle(30.0f), 0.0f);
    EXPECT_EQ(none.SetAngle(10.0f), 30.0f);
    QVector3D first, second, third;
    none.SetFrame({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    none.ResetFrame();
    none.Frame(first, second, third);
    EXPECT_EQ(first, QVector3D(0, 0, 1));
    EXPECT_EQ(second, QVector3D(1, 0, 0));
    EXPECT_EQ(third, QVector3D(0, 1, 0));
}

} // namespace
