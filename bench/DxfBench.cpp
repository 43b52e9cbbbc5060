// Die-line import: reading a 20k-entity DXF die-line (lines, arcs, circles, polylines with rounded
// corners and splines, part of it placed through block references) and building its edges for the
// 2D view, as the carton editor does; and a CF2 die-line of the same size. The drawings are
// written by this program, so the run needs no fixtures. The DXF import is paired with dxflib's
// own parse of the same file; each gives its first call and its steady state after a warm-up.

#include "BenchTiming.h"

#include "geometry/Cf2Reader.h"
#include "geometry/DxfImporter.h"

#include <benchmark/benchmark.h>

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <string>

namespace {

const int kEntities = ka::bench::SmokeOr(20000, 200); // the smoke run takes 200

QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

void Group(QTextStream& out, int code, const QString& value)
{
    out << code << '\n' << value << '\n';
}

void Group(QTextStream& out, int code, double value)
{
    out << code << '\n' << QString::number(value, 'g', 12) << '\n';
}

// A sheet of carton nets: each cell holds a rectangle with two rounded corners (a polyline with
// bulges), crease lines, a hang hole (circle), a tuck flap arc and a glue-flap spline. A tenth of
// the cells are one block placed as an array.
QString DxfPath()
{
    static const QString path = [] {
        const QString p = Folder().path() + QStringLiteral("/sheet.dxf");
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        QTextStream out(&file);
        auto cell = [&out](double x, double y, int colour) {
            Group(out, 0, QStringLiteral("LWPOLYLINE"));
            Group(out, 62, QString::number(colour));
            Group(out, 90, QStringLiteral("4"));
            Group(out, 70, QStringLiteral("1"));
            const double corners[4][3] = {{0, 0, 0}, {80, 0, 0.4142}, {80, 50, 0.4142}, {0, 50, 0}};
            for (const auto& c : corners) {
                Group(out, 10, x + c[0]);
                Group(out, 20, y + c[1]);
                Group(out, 42, c[2]);
            }
            for (int k = 1; k < 4; ++k) {
                Group(out, 0, QStringLiteral("LINE"));
                Group(out, 62, QStringLiteral("5"));
                Group(out, 10, x + 20 * k);
                Group(out, 20, y);
                Group(out, 11, x + 20 * k);
                Group(out, 21, y + 50);
            }
            Group(out, 0, QStringLiteral("CIRCLE"));
            Group(out, 10, x + 40);
            Group(out, 20, y + 40);
            Group(out, 40, 3.0);
            Group(out, 0, QStringLiteral("ARC"));
            Group(out, 10, x + 40);
            Group(out, 20, y + 50);
            Group(out, 40, 15.0);
            Group(out, 50, 0.0);
            Group(out, 51, 180.0);
            Group(out, 0, QStringLiteral("SPLINE"));
            Group(out, 71, QStringLiteral("3"));
            Group(out, 72, QStringLiteral("8"));
            Group(out, 73, QStringLiteral("4"));
            for (double k : {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0})
                Group(out, 40, k);
            const double control[4][2] = {{0, 0}, {-10, 15}, {-10, 35}, {0, 50}};
            for (const auto& c : control) {
                Group(out, 10, x + c[0]);
                Group(out, 20, y + c[1]);
            }
        };
        // Seven entities per cell.
        const int cells = kEntities / 7;
        const int blockCells = cells / 10;
        Group(out, 0, QStringLiteral("SECTION"));
        Group(out, 2, QStringLiteral("BLOCKS"));
        Group(out, 0, QStringLiteral("BLOCK"));
        Group(out, 2, QStringLiteral("NET"));
        Group(out, 70, QStringLiteral("0"));
        Group(out, 10, 0.0);
        Group(out, 20, 0.0);
        cell(0, 0, 1);
        Group(out, 0, QStringLiteral("ENDBLK"));
        Group(out, 0, QStringLiteral("ENDSEC"));
        Group(out, 0, QStringLiteral("SECTION"));
        Group(out, 2, QStringLiteral("ENTITIES"));
        const int columns = 40;
        for (int i = 0; i < cells - blockCells; ++i)
            cell(100.0 * (i % columns), 70.0 * (i / columns), 1);
        Group(out, 0, QStringLiteral("INSERT"));
        Group(out, 2, QStringLiteral("NET"));
        Group(out, 10, 0.0);
        Group(out, 20, -1000.0);
        Group(out, 70, QString::number(columns));
        Group(out, 71, QString::number(blockCells / columns));
        Group(out, 44, 100.0);
        Group(out, 45, -70.0);
        Group(out, 0, QStringLiteral("ENDSEC"));
        Group(out, 0, QStringLiteral("EOF"));
        return p;
    }();
    return path;
}

QString Cf2Path()
{
    static const QString path = [] {
        const QString p = Folder().path() + QStringLiteral("/sheet.cf2");
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        QTextStream out(&file);
        out << "$BOF\nV2\nMAIN,sheet\nUM\n";
        const int cells = kEntities / 10;
        for (int i = 0; i < cells / 2; ++i)
            out << QStringLiteral("C,net,%1,%2,0,1,1\n").arg(100 * (i % 40)).arg(70 * (i / 40));
        for (int i = cells / 2; i < cells; ++i)
            out << QStringLiteral("C,net,%1,%2,0,-1,1\n").arg(100 * (i % 40) + 80).arg(70 * (i / 40));
        out << "END\nSUB,net\n";
        const int lines[6][5] = {{1, 0, 0, 80, 0}, {1, 80, 0, 80, 50}, {1, 80, 50, 0, 50}, {1, 0, 50, 0, 0},
                                 {2, 20, 0, 20, 50}, {2, 40, 0, 40, 50}};
        for (const auto& l : lines)
            out << QStringLiteral("L,1,%1,0,%2,%3,%4,%5,0,0\n").arg(l[0]).arg(l[1]).arg(l[2]).arg(l[3]).arg(l[4]);
        for (int k = 0; k < 4; ++k)
            out << QStringLiteral("A,1,1,0,%1,50,%2,50,40,50,1\n").arg(55 - 5 * k).arg(25 + 5 * k);
        out << "END\n";
        return p;
    }();
    return path;
}

void BM_DxfDielineImport(benchmark::State& state)
{
    const QString path = DxfPath();
    qint64 edges = 0, points = 0;
    ka::bench::FirstCallThenSteadyState(state, "import", [&] {
        ka::DxfImporter importer;
        int units = 0;
        importer.ReadFile(path, true, false, &units);
        edges = importer.CreateEdges(1.0f).size();
        points = importer.Points().size();
    });
    state.counters["edges"] = double(edges);
    state.counters["points"] = double(points);
    state.counters["edges/s"] = benchmark::Counter(double(edges), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DxfDielineImport)->Unit(benchmark::kMillisecond);

// The reference: dxflib's own parse of the same file, entities handed to an adapter that only
// counts them; the program's import adds its text check, entity records and edge building.
class CountingAdapter : public DL_CreationAdapter
{
public:
    void addLine(const DL_LineData&) override { ++entities; }
    void addArc(const DL_ArcData&) override { ++entities; }
    void addCircle(const DL_CircleData&) override { ++entities; }
    void addPolyline(const DL_PolylineData&) override { ++entities; }
    void addVertex(const DL_VertexData&) override { ++vertices; }
    void addSpline(const DL_SplineData&) override { ++entities; }
    void addInsert(const DL_InsertData&) override { ++entities; }

    qint64 entities = 0;
    qint64 vertices = 0;
};

void BM_DxflibParse(benchmark::State& state)
{
    const std::string path = QFile::encodeName(DxfPath()).toStdString();
    qint64 entities = 0, vertices = 0;
    bool failed = false;
    ka::bench::FirstCallThenSteadyState(state, "dxflib", [&] {
        CountingAdapter adapter;
        DL_Dxf dxf;
        failed = !dxf.in(path, &adapter);
        entities = adapter.entities;
        vertices = adapter.vertices;
    });
    if (failed)
        state.SkipWithError("dxflib could not open the file");
    state.counters["entities"] = double(entities);
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_DxflibParse)->Unit(benchmark::kMillisecond);

void BM_DxfProfileJoin(benchmark::State& state)
{
    const QString path = DxfPath();
    for (auto _ : state) {
        ka::DxfImporter importer;
        importer.ReadFile(path, true, true, nullptr);
        benchmark::DoNotOptimize(importer.Points().size());
    }
}
BENCHMARK(BM_DxfProfileJoin)->Unit(benchmark::kMillisecond);

void BM_Cf2DielineRead(benchmark::State& state)
{
    const QString path = Cf2Path();
    qint64 lines = 0;
    for (auto _ : state) {
        QVector<QLineF> cut, crease;
        ka::Cf2Reader(path).GetLines(cut, crease);
        lines = cut.size() + crease.size();
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_Cf2DielineRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the edges are graphics items
    return ka::bench::RunSpecified(argc, argv);
}
