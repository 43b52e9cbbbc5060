// Carton builds of a generated die-line of 196 faces (a 14 x 14 grid of panels joined by folds,
// a window in every third panel, 12-point curved folds on every fourth column line of the even
// rows): the fold-data road of the curved builder (fold data per face on one shared mesh, then
// the fold tree), the folded carton builder (CreateLegacyCarton), and CGAL's constrained
// Delaunay triangulation (Debian libcgal-dev, header-only) of the same face outlines and holes,
// in one run. Counters: faces, and triangles of each road.
//
// Then the curved carton itself on a 12-panel die-line (4 x 3 panels of 100) whose second panel
// of the middle row is a curved face of 11 strips (the curve-face tool's default) on 10 straight
// folds, with two 12-point curved folds: a first build through BuildCurvedCarton, a rebuild after
// one fold angle changes through SetCurvedFoldAngle (what the document does per time-line frame),
// and CreateLegacyCarton on the same faces.

#include "BenchTiming.h"

#include "carton/engine/CartonCommon.h"
#include "carton/engine/CartonCreate.h"
#include "carton/engine/CurvedFold.h"
#include "carton/engine/DielineSamples.h"
#include "carton/records/PBridgeData.h"
#include "carton/records/PFaceData.h"
#include "carton/records/PFoldData.h"
#include "model/Mesh.h"
#include "model/Model.h"
#include "model/PhysicalFoldData.h"

#include <benchmark/benchmark.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>

#include <cmath>
#include <list>
#include <map>
#include <vector>

namespace {

constexpr int kPanels = 14;
constexpr float kPanelSize = 100.0f;

using Polyline = ka::testing::DielineSketch::Polyline;

/// The line from a to b; on a curved column line the 12 points of an arc bulging 10 to the right.
Polyline ColumnLine(float x, float y0, float y1, bool curved)
{
    if (!curved)
        return {{x, y0}, {x, y1}};
    Polyline points;
    for (int k = 0; k < 12; ++k) {
        const float t = float(k) / 11.0f;
        points.append({x + 10.0f * std::sin(float(M_PI) * t), y0 + (y1 - y0) * t});
    }
    return points;
}

Polyline Reversed(Polyline line)
{
    std::reverse(line.begin(), line.end());
    return line;
}

bool CurvedColumn(int i, int j)
{
    return i > 0 && i < kPanels && i % 4 == 2 && j % 2 == 0;
}

const ka::DielineFaceList& Dieline()
{
    static const ka::DielineFaceList faces = [] {
        ka::testing::DielineSketch sketch(100, 45.0f);
        quint32 id = 1;
        for (int j = 0; j < kPanels; ++j) {
            for (int i = 0; i < kPanels; ++i) {
                const float x0 = i * kPanelSize, x1 = x0 + kPanelSize;
                const float y0 = j * kPanelSize, y1 = y0 + kPanelSize;
                const quint32 faceID = id++;
                sketch.AddFace(faceID, {{{x0, y0}, {x1, y0}},
                                        ColumnLine(x1, y0, y1, CurvedColumn(i + 1, j)),
                                        {{x1, y1}, {x0, y1}},
                                        Reversed(ColumnLine(x0, y0, y1, CurvedColumn(i, j)))});
                if ((i + j) % 3 == 0 && !CurvedColumn(i, j) && !CurvedColumn(i + 1, j))
                    sketch.AddInnerPolygon(faceID, 10000 + faceID,
                                           {{x0 + 20, y0 + 30}, {x0 + 70, y0 + 30}, {x0 + 70, y0 + 60},
                                            {x0 + 20, y0 + 60}});
            }
        }
        return sketch.Faces();
    }();
    return faces;
}

/// The curved builder's fold-data road: checks, fold data per face on one mesh, the fold tree.
// The road on a die-line; folds, when given, gets the fold tree's record count.
int FoldDataRoadOn(const ka::DielineFaceList& dieline, int* folds = nullptr)
{
    ka::DielineFaceList faces = dieline;
    ka::ValidateDieline(faces);
    ka::PromoteFoldedInnerFaces(faces);
    ka::Mesh mesh(0);
    QVector<ka::PFoldData> foldRecords;
    QVector<ka::PFaceData> records;
    QVector<ka::PBridgeData> bridges;
    for (const ka::DielineFace& face : faces)
        ka::BuildFaceFoldData(face, mesh, foldRecords, records, bridges);
    ka::PhysicalFoldData data;
    ka::BuildFoldTree(faces, data, foldRecords, records, bridges, 0);
    if (folds)
        *folds = data.folds.size();
    return mesh.faces.FaceCount();
}

int FoldDataRoad()
{
    return FoldDataRoadOn(Dieline());
}

int LegacyRoad()
{
    ka::Model model;
    QMap<uint, uint> foldEdges;
    ka::CreateLegacyCarton(Dieline(), 1, {}, {}, model, foldEdges, 0.5f);
    int triangles = 0;
    for (const ka::Mesh& mesh : model.meshes)
        triangles += mesh.faces.FaceCount();
    return triangles;
}

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
struct FaceInfo
{
    int nesting = -1;
    bool inside() const { return nesting % 2 == 1; }
};
using Vb = CGAL::Triangulation_vertex_base_2<Kernel>;
using Fbb = CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel>;
using Fb = CGAL::Constrained_triangulation_face_base_2<Kernel, Fbb>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, Tds, CGAL::Exact_predicates_tag>;

void InsertOutline(Cdt& cdt, const QVector<QVector2D>& outline)
{
    std::vector<Cdt::Vertex_handle> handles;
    for (const QVector2D& p : outline)
        handles.push_back(cdt.insert(Kernel::Point_2(p.x(), p.y())));
    for (size_t k = 0; k < handles.size(); ++k)
        cdt.insert_constraint(handles[k], handles[(k + 1) % handles.size()]);
}

/// Nesting levels by a flood fill from the infinite face across constraints (CGAL's polygon
/// triangulation example); odd levels are inside.
void MarkDomains(Cdt& cdt)
{
    std::list<Cdt::Edge> border;
    auto flood = [&](Cdt::Face_handle start, int level) {
        std::list<Cdt::Face_handle> queue{start};
        while (!queue.empty()) {
            Cdt::Face_handle f = queue.front();
            queue.pop_front();
            if (f->info().nesting != -1)
                continue;
            f->info().nesting = level;
            for (int k = 0; k < 3; ++k) {
                Cdt::Face_handle n = f->neighbor(k);
                if (n->info().nesting != -1)
                    continue;
                if (cdt.is_constrained(Cdt::Edge(f, k)))
                    border.push_back(Cdt::Edge(f, k));
                else
                    queue.push_back(n);
            }
        }
    };
    flood(cdt.infinite_face(), 0);
    while (!border.empty()) {
        const Cdt::Edge e = border.front();
        border.pop_front();
        Cdt::Face_handle n = e.first->neighbor(e.second);
        if (n->info().nesting == -1)
            flood(n, e.first->info().nesting + 1);
    }
}

int CgalRoad()
{
    int triangles = 0;
    for (const ka::DielineFace& face : Dieline()) {
        Cdt cdt;
        QVector<QVector2D> outline;
        ka::BuildFaceOutline(face, ka::OutlineCounterClockwise, outline);
        InsertOutline(cdt, outline);
        for (const ka::DielineFace& inner : face.children) {
            QVector<QVector2D> hole;
            ka::BuildFaceOutline(inner, ka::OutlineClockwise, hole);
            InsertOutline(cdt, hole);
        }
        MarkDomains(cdt);
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f)
            triangles += f->info().inside() ? 1 : 0;
    }
    return triangles;
}

constexpr int kStrips = 11;

struct CurvedDieline
{
    ka::DielineFaceList faces;
    QVector<ka::PCurveFaceData> curvedFaces;
    QMap<int, float> angles;
    int arcEdge = -1;
};

const CurvedDieline& StripCarton()
{
    static const CurvedDieline dieline = [] {
        ka::testing::DielineSketch sketch(100, 60.0f);
        quint32 id = 1;
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 4; ++i) {
                const float x0 = i * kPanelSize, x1 = x0 + kPanelSize;
                const float y0 = j * kPanelSize, y1 = y0 + kPanelSize;
                // Arcs on the line x = 300 in the first and last rows.
                const bool arcRight = i == 2 && j != 1, arcLeft = i == 3 && j != 1;
                if (i == 1 && j == 1) {
                    for (int k = 0; k < kStrips; ++k) {
                        const float a = x0 + kPanelSize * k / kStrips, b = x0 + kPanelSize * (k + 1) / kStrips;
                        sketch.AddPolygon(200 + quint32(k), {{a, y0}, {b, y0}, {b, y1}, {a, y1}});
                    }
                    continue;
                }
                // Panels beside the strips meet each strip's end along their shared side.
                QVector<Polyline> sides;
                if (j == 0 && i == 1) {
                    sides.append({{x0, y0}, {x1, y0}});
                    sides.append({{x1, y0}, {x1, y1}});
                    for (int k = kStrips; k > 0; --k)
                        sides.append({{x0 + kPanelSize * k / kStrips, y1}, {x0 + kPanelSize * (k - 1) / kStrips, y1}});
                    sides.append({{x0, y1}, {x0, y0}});
                } else if (j == 2 && i == 1) {
                    for (int k = 0; k < kStrips; ++k)
                        sides.append({{x0 + kPanelSize * k / kStrips, y0}, {x0 + kPanelSize * (k + 1) / kStrips, y0}});
                    sides.append({{x1, y0}, {x1, y1}});
                    sides.append({{x1, y1}, {x0, y1}});
                    sides.append({{x0, y1}, {x0, y0}});
                } else {
                    sides = {{{x0, y0}, {x1, y0}}, ColumnLine(x1, y0, y1, arcRight), {{x1, y1}, {x0, y1}},
                             Reversed(ColumnLine(x0, y0, y1, arcLeft))};
                }
                sketch.AddFace(id++, sides);
            }
        }
        CurvedDieline d;
        d.faces = sketch.Faces();
        ka::PCurveFaceData curved;
        for (const ka::DielineFace& face : d.faces) {
            for (const ka::DielineEdge& edge : face.edges) {
                if (edge.type != ka::DielineEdge::Fold)
                    continue;
                d.angles.insert(int(edge.edgeID), edge.points.size() == 12 ? 45.0f : 60.0f);
                if (edge.points.size() == 12)
                    d.arcEdge = int(edge.edgeID);
                // A fold between two strips belongs to the curved face.
                const bool strip = face.faceID >= 200 && edge.points.first().x() == edge.points.last().x() &&
                                   edge.points.first().x() > kPanelSize + 1 && edge.points.first().x() < 2 * kPanelSize - 1;
                bool listed = false;
                for (const QVector<uint>& group : curved.edgeIDs)
                    listed = listed || group.contains(edge.edgeID);
                if (strip && !listed) {
                    curved.edgeIDs.append(QVector<uint>{edge.edgeID});
                    curved.angles.append(60.0f);
                }
            }
        }
        d.curvedFaces = {curved};
        return d;
    }();
    return dieline;
}

ka::Model FirstCurvedBuild()
{
    const CurvedDieline& d = StripCarton();
    ka::Model model;
    QVector<QSet<int>> linked;
    QVector<ka::PCurveFaceData> curved = d.curvedFaces;
    ka::BuildCurvedCarton(d.faces, 1, linked, curved, true, false, 0.5f, d.angles, &model, {});
    return model;
}

int MeshTriangles(const ka::Model& model)
{
    int triangles = 0;
    for (const ka::Mesh& mesh : model.meshes)
        triangles += mesh.faces.FaceCount();
    return triangles;
}

template <typename Road>
void RunRoad(benchmark::State& state, const char* key, Road road)
{
    int triangles = 0;
    ka::bench::FirstCallThenSteadyState(state, key, [&] { benchmark::DoNotOptimize(triangles = road()); });
    state.counters["faces"] = double(Dieline().size());
    state.counters["triangles"] = triangles;
}

void BM_FoldDataRoad(benchmark::State& state)
{
    RunRoad(state, "fold_data", FoldDataRoad);
}

void BM_LegacyCarton(benchmark::State& state)
{
    RunRoad(state, "legacy", LegacyRoad);
}

void BM_CgalConstrainedTriangulation(benchmark::State& state)
{
    RunRoad(state, "cgal", CgalRoad);
}

void BM_CurvedFirstBuild(benchmark::State& state)
{
    int triangles = 0;
    ka::bench::FirstCallThenSteadyState(state, "curved_first",
                                        [&] { benchmark::DoNotOptimize(triangles = MeshTriangles(FirstCurvedBuild())); });
    state.counters["faces"] = double(StripCarton().faces.size());
    state.counters["triangles"] = triangles;
}

void BM_CurvedRebuild(benchmark::State& state)
{
    ka::Model model = FirstCurvedBuild();
    float angle = 30.0f;
    ka::bench::FirstCallThenSteadyState(state, "curved_rebuild", [&] {
        angle = angle == 30.0f ? 50.0f : 30.0f;
        ka::SetCurvedFoldAngle(&model, StripCarton().arcEdge, true, false, {}, angle);
    });
    state.counters["triangles"] = MeshTriangles(model);
}

void BM_CurvedLegacySameFaces(benchmark::State& state)
{
    int triangles = 0;
    ka::bench::FirstCallThenSteadyState(state, "curved_legacy", [&] {
        ka::Model model;
        QMap<uint, uint> edges;
        ka::CreateLegacyCarton(StripCarton().faces, 1, {}, StripCarton().curvedFaces, model, edges, 0.5f);
        benchmark::DoNotOptimize(triangles = MeshTriangles(model));
    });
    state.counters["triangles"] = triangles;
}

// Growth of both fold builders on grids of 100 columns and 10, 100 and 1,000 rows (1,000, 10,000
// and 100,000 faces, each fold at 30 degrees): the folded carton builder and the curved builder's
// fold-data road, each build timed once a round (medians from --benchmark_repetitions=3).
const ka::DielineFaceList& GridDieline(int rows)
{
    static std::map<int, ka::DielineFaceList> grids;
    auto found = grids.find(rows);
    if (found == grids.end())
        found = grids.emplace(rows, ka::testing::FoldGrid(100, rows, 10.0f, 30.0f)).first;
    return found->second;
}

void BM_LegacyCartonGrid(benchmark::State& state)
{
    const ka::DielineFaceList& faces = GridDieline(int(state.range(0)));
    int parts = 0;
    for (auto _ : state) {
        ka::Model model;
        QMap<uint, uint> foldEdges;
        ka::CreateLegacyCarton(faces, 1, {}, {}, model, foldEdges, 0.5f);
        parts = model.nodes.size();
    }
    state.counters["faces"] = double(faces.size());
    state.counters["nodes"] = parts;
}

void BM_FoldDataRoadGrid(benchmark::State& state)
{
    const ka::DielineFaceList& grid = GridDieline(int(state.range(0)));
    int folds = 0;
    for (auto _ : state)
        FoldDataRoadOn(grid, &folds);
    state.counters["faces"] = double(grid.size());
    state.counters["folds"] = folds;
}

// The smoke run builds 100, 200 and 300 faces.
void GridSizes(benchmark::internal::Benchmark* b)
{
    for (int rows : {ka::bench::SmokeOr(10, 1), ka::bench::SmokeOr(100, 2), ka::bench::SmokeOr(1000, 3)})
        b->Arg(rows);
    b->ArgName("rows")->Unit(benchmark::kMillisecond)->Iterations(1);
}
BENCHMARK(BM_LegacyCartonGrid)->Apply(GridSizes);
BENCHMARK(BM_FoldDataRoadGrid)->Apply(GridSizes);

BENCHMARK(BM_CurvedFirstBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvedRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurvedLegacySameFaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FoldDataRoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacyCarton)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalConstrainedTriangulation)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
