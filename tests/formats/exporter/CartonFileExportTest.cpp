// Cartons exported for other programs. Board without thickness: the OBJ and STL files hold no
// triangle without area (the flat board's edges collapse into them), read back by admesh and by a
// python check of the files' own numbers.

#include "carton/engine/CartonCommon.h"
#include "carton/engine/CartonCreate.h"
#include "carton/engine/CurvedFold.h"
#include "carton/engine/DielineSamples.h"
#include "model/Model.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QMatrix4x4>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Counts of "faces" and "zero-area faces" in an OBJ or ASCII/binary STL file, by python alone.
const char* const kZeroAreaCheck = R"(
import struct, sys
path = sys.argv[1]
tris = []
if path.endswith('.obj'):
    v = []
    for line in open(path):
        p = line.split()
        if not p: continue
        if p[0] == 'v': v.append(tuple(map(float, p[1:4])))
        elif p[0] == 'f':
            idx = [int(t.split('/')[0]) for t in p[1:]]
            idx = [i - 1 if i > 0 else len(v) + i for i in idx]
            for k in range(1, len(idx) - 1): tris.append((v[idx[0]], v[idx[k]], v[idx[k + 1]]))
else:
    data = open(path, 'rb').read()
    n = struct.unpack_from('<I', data, 80)[0]
    if 84 + 50 * n == len(data):
        for i in range(n):
            f = struct.unpack_from('<12f', data, 84 + 50 * i)
            tris.append((f[3:6], f[6:9], f[9:12]))
    else:
        pts = [tuple(map(float, l.split()[1:4])) for l in data.decode().splitlines() if l.strip().startswith('vertex')]
        tris = [tuple(pts[i:i + 3]) for i in range(0, len(pts), 3)]
def area(a, b, c):
    u = [b[i] - a[i] for i in range(3)]; w = [c[i] - a[i] for i in range(3)]
    x = (u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0])
    return 0.5 * sum(t * t for t in x) ** 0.5
print(len(tris), sum(1 for t in tris if area(*t) < 1e-6))
)";

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(process.readAll());
}

TEST(CartonFileExportTest, BoardWithoutThicknessWritesNoTrianglesWithoutArea)
{
    QTemporaryDir dir;
    for (const bool legacy : {true, false}) {
        SCOPED_TRACE(legacy ? "legacy" : "curved");
        ka::Model model;
        const ka::DielineFaceList faces = ka::testing::TuckEndBox();
        if (legacy) {
            QMap<uint, uint> edges;
            ka::CreateLegacyCarton(faces, 1, {}, {}, model, edges, 0.0f);
        } else {
            QVector<QSet<int>> linked;
            QVector<ka::PCurveFaceData> curved;
            ASSERT_TRUE(ka::BuildCurvedCarton(faces, 1, linked, curved, false, false, 0.0f, {}, &model, {}));
        }
        const QString stem = dir.filePath(legacy ? "legacy" : "curved");
        ASSERT_EQ(model.BuildExportScene(stem + ".obj", 1, ka::Model::NoOverrides(), QMatrix4x4(), nullptr, 2, 20000, 45), 0);
        ASSERT_EQ(model.BuildStlExportScene(stem + ".stl", ka::Model::NoOverrides(), nullptr), 0);
        for (const char* suffix : {".obj", ".stl"}) {
            SCOPED_TRACE(suffix);
            const QStringList counts =
                RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kZeroAreaCheck), stem + suffix})
                    .split(QLatin1Char(' '));
            ASSERT_EQ(counts.size(), 2) << counts.join(' ').toStdString();
            EXPECT_GT(counts[0].toInt(), 12) << "a whole box was written";
            EXPECT_EQ(counts[1].trimmed().toInt(), 0) << "zero-area triangles of " << counts[0].toInt();
        }
        // admesh finds no degenerate facets to remove either.
        const QString admesh = RunTool(QStringLiteral("admesh"), {QStringLiteral("--remove-unconnected"), stem + ".stl"});
        const QRegularExpressionMatch degenerate = QRegularExpression(QStringLiteral("Degenerate facets\\s*:\\s*(\\d+)")).match(admesh);
        ASSERT_TRUE(degenerate.hasMatch()) << admesh.toStdString();
        EXPECT_EQ(degenerate.captured(1).toInt(), 0) << admesh.toStdString();
    }
}

// Pairs of parts (the groups "Mesh<n>-...") of an OBJ file with triangles in one plane that share
// an area: surfaces that fight for the same pixels. By python alone.
const char* const kSharedPlaneCheck = R"(
import sys
def sub(a, b): return [a[i] - b[i] for i in range(3)]
def cross(u, w): return [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]]
def dot(u, w): return sum(u[i] * w[i] for i in range(3))
v, tris, part = [], [], None
for line in open(sys.argv[1]):
    p = line.split()
    if not p: continue
    if p[0] == 'v': v.append([float(x) for x in p[1:4]])
    elif p[0] == 'g': part = p[1].split('-')[0]
    elif p[0] == 'f':
        idx = [int(t.split('/')[0]) - 1 for t in p[1:]]
        for k in range(1, len(idx) - 1):
            a, b, c = v[idx[0]], v[idx[k]], v[idx[k + 1]]
            n = cross(sub(b, a), sub(c, a)); l = dot(n, n) ** 0.5
            if l > 1e-9:
                n = [x / l for x in n]
                tris.append((part, (a, b, c), n, dot(n, a)))
def clip(poly, p, q):
    side = lambda r: (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
    out = []
    for i in range(len(poly)):
        r, s = poly[i], poly[(i + 1) % len(poly)]
        if side(r) >= 0: out.append(r)
        if (side(r) >= 0) != (side(s) >= 0):
            t = side(r) / (side(r) - side(s)); out.append([r[0] + (s[0] - r[0]) * t, r[1] + (s[1] - r[1]) * t])
    return out
def area(poly): return abs(sum(poly[i][0] * poly[(i + 1) % len(poly)][1] - poly[(i + 1) % len(poly)][0] * poly[i][1] for i in range(len(poly)))) / 2
def flat(t, n):
    ax = max(range(3), key=lambda i: abs(n[i])); keep = [i for i in range(3) if i != ax]
    q = [[p[keep[0]], p[keep[1]]] for p in t]
    if (q[1][0] - q[0][0]) * (q[2][1] - q[0][1]) - (q[1][1] - q[0][1]) * (q[2][0] - q[0][0]) < 0: q = [q[0], q[2], q[1]]
    return q, abs(n[ax])
pairs = set()
for i in range(len(tris)):
    for j in range(i + 1, len(tris)):
        (g, s, n, d), (h, t, m, e) = tris[i], tris[j]
        c = dot(n, m)
        if g == h or abs(abs(c) - 1) > 1e-5 or abs(d - (e if c > 0 else -e)) > 1e-3: continue
        a, scale = flat(s, n); b, _ = flat(t, n)
        poly = a
        for k in range(3):
            poly = clip(poly, b[k], b[(k + 1) % 3])
            if not poly: break
        if poly and area(poly) / scale > 1e-2: pairs.add((g, h))
print(len(tris), len(pairs))
)";

// The closed tuck-end box: the dust flaps lie under the closure, the tucks behind the panels they
// slide down and the glue flap behind the side it is glued to, each in a plane of its own, and the
// box keeps its outside.
TEST(CartonFileExportTest, FoldedLayersNeverShareAPlane)
{
    QTemporaryDir dir;
    for (const float thickness : {0.4f, 0.0f}) {
        SCOPED_TRACE(thickness);
        const ka::Model model = ka::testing::FoldedCurvedCarton(ka::testing::TuckEndBox(), thickness);
        ASSERT_FALSE(model.meshes.isEmpty());
        const QString path = dir.filePath(QStringLiteral("box%1.obj").arg(thickness));
        ASSERT_EQ(model.BuildExportScene(path, 1, ka::Model::NoOverrides(), QMatrix4x4(), nullptr, 2, 20000, 45), 0);
        const QStringList counts =
            RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kSharedPlaneCheck), path})
                .split(QLatin1Char(' '));
        ASSERT_EQ(counts.size(), 2) << counts.join(' ').toStdString();
        EXPECT_GT(counts[0].toInt(), 50) << "the folded box was written";
        EXPECT_EQ(counts[1].trimmed().toInt(), 0) << "pairs of parts sharing a plane";
        const ka::AABoundingBox box = ka::CartonBoundingBox(model, true);
        ASSERT_TRUE(box.valid);
        const QVector3D size = box.Size();
        const QVector3D closed(60, 100, 30);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(size[k], closed[k] + 2 * thickness, 1e-3f) << k;
    }
}

// Of an ASCII STL file, by python alone: the facets, the facets with area whose stored normal is
// more than 1e-3 from their winding's normal, the facets without area (below 1e-9 square
// millimetres), and the edges (by their corners' positions as written) that only one facet uses.
const char* const kStlNormalsCheck = R"(
import sys
facets = []
for line in open(sys.argv[1]):
    p = line.split()
    if p[:2] == ['facet', 'normal']: facets.append([tuple(map(float, p[2:5]))])
    elif p[:1] == ['vertex']: facets[-1].append(tuple(map(float, p[1:4])))
wrong = flat = 0
edges = {}
for f in facets:
    assert len(f) == 4, 'a facet of %d corners' % (len(f) - 1)
    stored, a, b, c = f
    u = [b[k] - a[k] for k in range(3)]; w = [c[k] - a[k] for k in range(3)]
    x = (u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0])
    length = sum(t * t for t in x) ** 0.5
    if length <= 2e-9:
        flat += 1
    elif sum((stored[k] - x[k] / length) ** 2 for k in range(3)) ** 0.5 > 1e-3:
        wrong += 1
    for p, q in ((a, b), (b, c), (c, a)):
        key = (min(p, q), max(p, q))
        edges[key] = edges.get(key, 0) + 1
print(len(facets), wrong, flat, sum(1 for v in edges.values() if v == 1))
)";

// The folded tuck-end box for a 3D printer (its node transforms baked in, as the document's STL
// export does): every facet with area stores its winding's normal (a printer's slicer and most
// viewers take the stored normal for the outside), and the facets without area the mesh keeps to
// close its T-junctions stay where dropping them would open an edge.
TEST(CartonFileExportTest, FoldedCartonStlNormalsFollowTheWinding)
{
    QTemporaryDir dir;
    // The open edges admesh found in these files when each facet stored its corners' mean normal
    // and every thin triangle was kept.
    const struct
    {
        float thickness;
        int openEdgesBefore;
    } cases[] = {{0.4f, 60}, {0.0f, 28}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.thickness);
        ka::Model model = ka::testing::FoldedCurvedCarton(ka::testing::TuckEndBox(), c.thickness);
        ASSERT_FALSE(model.meshes.isEmpty());
        QMatrix4x4 identity;
        model.BakeNodeTransforms(identity);
        const QString path = dir.filePath(QStringLiteral("box%1.stl").arg(c.thickness));
        ASSERT_EQ(model.BuildStlExportScene(path, ka::Model::NoOverrides(), nullptr), 0);
        const QStringList counts =
            RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kStlNormalsCheck), path})
                .simplified()
                .split(QLatin1Char(' '));
        ASSERT_EQ(counts.size(), 4) << counts.join(' ').toStdString();
        EXPECT_GT(counts[0].toInt(), 50) << "the folded box was written";
        EXPECT_EQ(counts[1].toInt(), 0) << "facets with area whose normal is not their winding's, of " << counts[0].toInt();
        // admesh's own count of the edges no second facet meets, before it mends anything.
        const QString admesh = RunTool(QStringLiteral("admesh"), {path});
        int open = 0;
        for (int edges = 1; edges <= 3; ++edges) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("Facets with %1 disconnected edges?\\s*:\\s*(\\d+)").arg(edges))
                    .match(admesh);
            ASSERT_TRUE(m.hasMatch()) << admesh.toStdString();
            open += edges * m.captured(1).toInt();
        }
        EXPECT_LE(open, c.openEdgesBefore) << admesh.toStdString();
    }
}

} // namespace
