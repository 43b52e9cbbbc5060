// The shaped bag's whole rebuild, as every parameter change in its dialog runs it: rings, loft,
// model, artwork mapping, the layout artwork on the model (seal relief, no cut-out mask) and the
// flat layout drawn on a scene. Once at the defaults (one outline,
// no interim rings) and once with three different outlines and the mid shape at 150 % (interim
// and transition rings everywhere). Counters: rings in the loft, triangles of the model.

#include "BenchTiming.h"
#include "document/Document.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "templates/Shape.h"
#include "templates/TemplateFixtures.h"
#include "templates/turned/ShapedBagGeometry.h"

#include <QApplication>
#include <QGraphicsScene>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

ka::Shape BuiltIn(const char* name)
{
    ka::Shape shape;
    ka::LoadSingleObject(QStringLiteral(":/resource/%1.shp").arg(QLatin1String(name)), shape);
    return shape;
}

ka::Shape Ellipse(float width, float depth)
{
    QVector<QVector3D> points;
    for (int i = 0; i < 72; ++i) {
        const double a = 2.0 * M_PI * i / 72.0;
        points.append(QVector3D(float(0.5 * width * std::cos(a)), 0.0f, float(0.5 * depth * std::sin(a))));
    }
    points.append(points.first());
    ka::Shape shape;
    shape.SetPath3D(points);
    return shape;
}

/// The template's fields, as the dialog holds them.
struct BagTemplate : ka::testing::TestTemplate
{
    using TestTemplate::TestTemplate;
    void Take(const ka::ShapedBagParameters& p)
    {
        m_width = p.width;
        m_height = p.height;
        m_sideDepth = p.sideDepth;
        m_topSealHeight = p.topSealHeight;
        m_bottomSealHeight = p.bottomSealHeight;
        m_rearSealWidth = p.rearSealWidth;
        m_rearSealType = p.rearSealType;
        m_topSealStyle = m_bottomSealStyle = 1;
        m_cutoutsAtAccept = true;
    }
};

void BM_ShapedBagRebuild(benchmark::State& state)
{
    const bool varied = state.range(0) != 0;
    const ka::Shape vuraz = BuiltIn("vuraz");
    ka::ShapedBagOutlines outlines = ka::ShapedBagOutlines::From(vuraz, vuraz, vuraz, BuiltIn("gusset"),
                                                                 BuiltIn("pillow"));
    ka::ShapedBagParameters parameters;
    if (varied) {
        outlines.mid = BuiltIn("Circle50").path3D;
        outlines.top = Ellipse(30.0f, 15.0f).path3D;
        parameters.midXScale = 1.5f;
        parameters.midYScale = 1.5f;
    }
    ka::ShapedBagGeometry bag;
    bag.SetParameters(parameters);
    bag.SetOutlines(outlines);
    auto document = QSharedPointer<ka::Document>::create(false);
    BagTemplate base(document);
    base.Take(parameters);
    base.m_baseMeshIndex = 0;
    QGraphicsScene scene;
    int triangles = 0;
    for (auto _ : state) {
        std::unique_ptr<ka::Model> model = bag.Rebuild();
        if (!model) {
            state.SkipWithError("the bag was not built");
            return;
        }
        if (!base.m_model)
            base.AdoptTemplateModel(std::make_unique<ka::Model>(*model), nullptr);
        *base.m_model = *model;
        base.m_uvReferencePositions = ka::ShapedBagGeometry::ReferenceUVs(*base.m_model);
        if (!bag.MapSealUVs(*base.m_model)) {
            base.m_modelBreaks2 = bag.NormalisedShapeHeights();
            base.m_textureBreaks2 = bag.ArtworkPositions();
            base.UpdateVerticalUVLayout(bag.ArtworkLength());
        }
        base.CreateLayoutArtwork(2.0f * (parameters.width + parameters.sideDepth), bag.ArtworkLength());
        ka::ShapedBagGeometry::DrawLayout(scene, bag.CreateLayout());
        triangles = base.m_model->meshes[0].faces.FaceCount();
        benchmark::DoNotOptimize(base.m_model->meshes[0].textureCoords[0].constData());
    }
    state.counters["rings"] = double(bag.FlattenedRings().size());
    state.counters["triangles"] = double(triangles);
}

} // namespace

BENCHMARK(BM_ShapedBagRebuild)->ArgName("varied")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The platform the environment gives (Xvfb in CI): the layout artwork's relief is drawn on the
    // GPU task context, which the offscreen platform cannot make.
    ka::bench::KeepGlDriverLoaded();
    QApplication app(argc, argv); // the rings and the layout are graphics items
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
