// The flat lay-out of the sealed film: the outline over a 3 mm grid, particles, links and
// triangles of both sheets, the seal flange, the vacuum list, texture coordinates and guides.

#include "shrink/SealedShrinkwrapPhysics.h"

#include "geometry/primitives/Intersection.h"
#include "model/core/Exception.h"
#include "shrink/SealFlangeGeometry.h"
#include "geometry/VertexWelder.h"

#include <QDateTime>

#include <cmath>

namespace ka {

namespace {

using FilmLine = SealedShrinkwrapLine;

constexpr double kCellSize = 3.0;
// A 6 m × 6 m bag; beyond that a stray coordinate, not a bag, is being laid out.
constexpr double kMostCells = 4.0e6;
constexpr float kFilmWeldTolerance = 1e-6f;
const QVector2D kFilmWeldExtent(0.001f, 0.001f);

bool IsRightAngle(const QVector3D& previous, const QVector3D& corner, const QVector3D& next)
{
    const QVector3D in = (corner - previous).normalized();
    const QVector3D out = (next - corner).normalized();
    return std::abs(QVector3D::dotProduct(in, out)) < 0.001f;
}

int NearestPolygonVertex(const QVector<QVector3D>& points, const QVector<QPair<int, int>>& edges, const QPointF& corner)
{
    int best = 0;
    double bestDistance = 0.0;
    for (int k = 0; k < edges.size(); ++k) {
        const QVector3D& p = points[edges[k].first];
        const double dx = double(p.x()) - corner.x();
        const double dy = double(p.y()) - corner.y();
        const double distance = dx * dx + dy * dy;
        if (k == 0 || distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

void SealedShrinkwrapPhysics::Setup(const QVector<FilmLine>& lines, const QVector<QVector2D>& seamvecs, int weaknesses,
                                    int orientation, const QVector3D& centre, const QVector<QLineF>& seamlines,
                                    const QVector<QVector<QVector2D>>& holes)
{
    // The set-up writes into a block of its own; on failure the film keeps the block it had.
    const QSharedDataPointer<FilmData> previous = d;
    d = new FilmData;
    try {
        LayOut(lines, seamvecs, weaknesses, orientation, centre, seamlines, holes);
    } catch (...) {
        d = previous;
        throw;
    }
    SetChangeFlags(PositionsChanged | NormalsChanged | UVsChanged | TrianglesChanged | LinesChanged);
}

void SealedShrinkwrapPhysics::LayOut(const QVector<FilmLine>& lines, const QVector<QVector2D>& seamvecs,
                                     int weaknesses, int orientation, const QVector3D& centre,
                                     const QVector<QLineF>& seamlines, const QVector<QVector<QVector2D>>& holes)
{
    FilmData& f = *d;
    const QVector<FilmLine> outline = PrepareOutline(lines, 1.0, 1.0);
    if (outline.isEmpty())
        return;
    bool seams = false;
    double minX = outline.first().line.x1(), maxX = minX;
    double minY = outline.first().line.y1(), maxY = minY;
    for (const FilmLine& l : outline) {
        seams = seams || l.seam != -1;
        if (!std::isfinite(l.line.x1()) || !std::isfinite(l.line.y1()) || !std::isfinite(l.line.x2())
            || !std::isfinite(l.line.y2()))
            throw Exception(QStringLiteral("Bag outline too large for the film grid"));
        minX = qMin(minX, l.line.x1());
        maxX = qMax(maxX, l.line.x1());
        minY = qMin(minY, l.line.y1());
        maxY = qMax(maxY, l.line.y1());
    }

    // The grid: half extents rounded up to whole cells, and one cell more when the outline would
    // lie on the grid's own border (its right and bottom sides keep no outline).
    const double cx = (minX + maxX) / 2.0;
    const double cy = (minY + maxY) / 2.0;
    const double halfWidth = kCellSize * (std::floor((maxX - minX) / (2.0 * kCellSize)) + 1.0);
    const double halfHeight = kCellSize * (std::floor((maxY - minY) / (2.0 * kCellSize)) + 1.0);
    const double columnCount = 2.0 * halfWidth / kCellSize;
    const double rowCount = 2.0 * halfHeight / kCellSize;
    if (columnCount * rowCount > kMostCells)
        throw Exception(QStringLiteral("Bag outline too large for the film grid"));
    const int columns = int(columnCount);
    const int rows = int(rowCount);
    if (columns <= 0 || rows <= 0)
        return;
    QVector<Cell> cells(columns * rows);
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i)
            cells[j * columns + i].rect = QRectF(cx - halfWidth + kCellSize * i, cy + halfHeight - kCellSize * j,
                                                 kCellSize, -kCellSize);
    }

    // The outline cut into the cells; the welder then holds exactly the border crossings.
    VertexWelder welder(QVector3D(float(cx), float(cy), 0.0f), kFilmWeldTolerance, kFilmWeldExtent);
    for (Cell& cell : cells) {
        ClipOutlineToCell(outline, cell.rect, welder, cell.edges, cell.lineIndices);
        if (cell.edges.size() == 1 && cell.edges.first().first == cell.edges.first().second) {
            cell.edges.clear();
            cell.lineIndices.clear();
        }
    }
    const int nOutline = welder.Points().size();
    const QVector<int> walk = OrderBoundaryCells(cells, nOutline);
    if (walk.isEmpty())
        return;

    // In-plane normals of the crossings, pointing out of the bag.
    QVector<int> endCell(nOutline, -1);
    for (int c : walk)
        endCell[cells[c].edges.first().second] = c;
    f.normals.resize(nOutline);
    for (int c : walk) {
        const int s = cells[c].edges.first().first;
        const int e = cells[c].edges.first().second;
        const int p = cells[endCell[s]].edges.first().first;
        const QVector2D ps = welder.Points()[s].toVector2D();
        const QVector2D dIn = (ps - welder.Points()[p].toVector2D()).normalized();
        const QVector2D dOut = (welder.Points()[e].toVector2D() - ps).normalized();
        const QVector2D left(-dIn.y(), dIn.x());
        QVector2D n = dOut - dIn;
        n = n.isNull() ? left : n.normalized();
        if (QVector2D::dotProduct(n, left) < 0.0f)
            n = -n;
        f.normals[s] = QVector3D(n, 0.0f);
    }

    // Cell polygons: boundary cells closed along their sides, the cells inside filled whole.
    for (int c : walk)
        CloseCellPolygon(cells[c], welder);
    FillInteriorCells(cells, columns, rows, FindInteriorSeedCell(cells, columns, rows, welder.Points()), welder);
    const int nInner = welder.Points().size() - nOutline;
    const QVector<QVector3D>& points = welder.Points();

    QSet<quint64> seen;
    for (const Cell& cell : cells) {
        for (const QPair<int, int>& edge : cell.edges)
            AddLink(edge.first, edge.second, Structural, nOutline, nInner, seen);
        if (cell.edges.size() == 4) {
            const int c[4] = {cell.edges[0].first, cell.edges[1].first, cell.edges[2].first, cell.edges[3].first};
            if (IsRightAngle(points[c[3]], points[c[0]], points[c[1]])
                && IsRightAngle(points[c[1]], points[c[2]], points[c[3]])) {
                AddLink(c[0], c[2], Shear, nOutline, nInner, seen);
                AddLink(c[1], c[3], Shear, nOutline, nInner, seen);
            }
        }
    }

    // Particles: the crossings (shared by both sheets), the inner points of the front sheet, then
    // their back copies.
    f.particles.reserve(nOutline + 2 * nInner);
    for (const QVector3D& p : points)
        f.particles.append(Particle{p, 1, QVector3D()});
    for (int i = nOutline; i < points.size(); ++i)
        f.particles.append(Particle{points[i], 1, QVector3D()});
    f.normals.reserve(f.particles.size());
    for (int i = 0; i < nInner; ++i)
        f.normals.append(QVector3D(0, 0, 1));
    for (int i = 0; i < nInner; ++i)
        f.normals.append(QVector3D(0, 0, -1));

    for (int c = 0; c < cells.size(); ++c) {
        const Cell& cell = cells[c];
        const int n = cell.edges.size();
        if (n < 3)
            continue;
        const int parity = ((c / columns) & 1) & (c % columns);
        auto v = [&cell, n](int k) { return cell.edges[((k % n) + n) % n].first; };
        QPointF corner = cell.rect.topLeft();
        if (n >= 5 && parity == 1)
            corner.rx() += kCellSize;
        const int k = NearestPolygonVertex(points, cell.edges, corner);
        if (n == 3) {
            AddTriangle(v(k), v(k - 1), v(k - 2), nOutline, nInner);
        } else if (n == 4 && parity == 0) {
            AddTriangle(v(k), v(k - 1), v(k - 2), nOutline, nInner);
            AddTriangle(v(k), v(k - 2), v(k - 3), nOutline, nInner);
        } else if (n == 4) {
            AddTriangle(v(k), v(k - 1), v(k - 3), nOutline, nInner);
            AddTriangle(v(k - 1), v(k - 2), v(k - 3), nOutline, nInner);
        } else {
            for (int t = 0; t <= n - 3; ++t)
                AddTriangle(v(k), v(k - 1 - t), v(k - 2 - t), nOutline, nInner);
        }
    }

    // The vacuum pulls every sheet particle but those on the pucker lines, which stay loose.
    if (weaknesses < 1) {
        for (int i = nOutline; i < f.particles.size(); ++i)
            f.novac.append(i);
    } else {
        std::mt19937 generator(m_puckerSeed ? *m_puckerSeed
                                            : quint32(QDateTime::currentMSecsSinceEpoch() / 1000));
        const int backPlanes = weaknesses / 2;
        const QVector<Plane> front = WeaknessPlanes(cells, columns, rows, orientation, weaknesses - backPlanes, generator);
        const QVector<Plane> back = WeaknessPlanes(cells, columns, rows, orientation, backPlanes, generator);
        for (int i = nOutline; i < f.particles.size(); ++i) {
            const QVector<Plane>& planes = f.normals[i].z() == 1.0f ? front : back;
            bool onLine = false;
            for (const Plane& plane : planes)
                onLine = onLine || std::abs(plane.Distance(f.particles[i].position)) < 0.0001f;
            if (!onLine)
                f.novac.append(i);
        }
    }

    f.rtriangles.reserve(f.triangles.size());
    for (const Triangle& t : f.triangles)
        f.rtriangles.append(RenderTriangle{t.a, t.b, t.c, QVector3D(), true});
    f.seamtstart = f.rtriangles.size();
    f.seampparticlesstart = f.particles.size();

    FlangeResult flange;
    flange.frontCopy.fill(-1, nOutline);
    flange.backCopy.fill(-1, nOutline);
    if (seams)
        BuildFlange(cells, walk, outline, seamvecs, seamlines, holes, QVector2D(float(cx), float(cy)), seen, flange);

    // Record r becomes render vertex (particle count + r).
    const int particleCount = f.particles.size();
    for (RenderTriangle t : flange.triangles) {
        t.a += particleCount;
        t.b += particleCount;
        t.c += particleCount;
        f.rtriangles.append(t);
    }
    if (flange.firstCutRecord >= 0)
        f.firstconnectrvert = flange.firstCutRecord + particleCount;
    for (QVector<int>& run : f.seamstring) {
        for (int& entry : run)
            entry += particleCount;
    }

    // Bag triangles at a sealed outline point use a front or back copy of it, so that the bag's
    // faces and the flange's keep their own normals there.
    for (int t = 0; t < f.seamtstart; ++t) {
        RenderTriangle& tri = f.rtriangles[t];
        const QVector3D pa = f.particles[tri.a].position;
        const QVector3D normal = QVector3D::crossProduct(f.particles[tri.b].position - pa,
                                                         f.particles[tri.c].position - pa).normalized();
        for (int* corner : {&tri.a, &tri.b, &tri.c}) {
            const int p = *corner;
            if (p >= nOutline || flange.frontCopy[p] == -1)
                continue;
            if (flange.frontCopy[p] == -2) {
                flange.frontCopy[p] = flange.records.size();
                flange.backCopy[p] = flange.records.size() + 1;
                flange.records << FlangeRecord{p, QVector3D(0, 0, 1)} << FlangeRecord{p, QVector3D(0, 0, -1)};
            }
            *corner = particleCount + (normal.z() > 0.0f ? flange.frontCopy[p] : flange.backCopy[p]);
        }
    }
    f.seamedgenormaltobag = flange.outlinePoints;

    for (Particle& p : f.particles)
        p.position.setZ(centre.z());

    f.rparticles.resize(particleCount);
    for (int i = 0; i < particleCount; ++i)
        f.rparticles[i] = i;
    f.seamnstart = f.normals.size();
    for (const FlangeRecord& r : flange.records) {
        f.rparticles.append(r.particle);
        f.normals.append(r.normal);
    }

    ClassifyLinkDirections();
    MeasureLinkRestLengths();
    SetLinkShrinkRates(kShrinkRateDivisor);
    ShuffleLinks();
    double sum = 0.0;
    for (const Link& l : f.links)
        sum += double((f.particles[l.b].position - f.particles[l.a].position).lengthSquared());
    f.linkslen = float(std::sqrt(sum));
    BuildAdjacency();

    f.startaabb = AABoundingBox();
    for (const Particle& p : f.particles)
        f.startaabb.AddPoint(p.position);

    // The label holds the front sheet and the mirrored back sheet side by side (orientation 0)
    // or one above the other.
    const QVector3D minimum = f.startaabb.minima;
    const QVector3D maximum = f.startaabb.maxima;
    const float w = maximum.x() - minimum.x();
    const float h = maximum.y() - minimum.y();
    const float sx = orientation == 0 ? 0.5f : 1.0f;
    const float sy = orientation == 0 ? 1.0f : 0.5f;
    f.uvs.resize(f.rparticles.size());
    for (int r = 0; r < f.rparticles.size(); ++r) {
        const QVector3D p = f.particles[f.rparticles[r]].position;
        float u = w > 0.0f ? (p.x() - minimum.x()) * sx / w : 0.0f;
        float v = h > 0.0f ? (p.y() - minimum.y()) * sy / h : 0.0f;
        const bool frontFacing = f.normals[r].z() == 1.0f;
        if (!frontFacing) {
            if (orientation == 0)
                u = 1.0f - u;
            else
                v = v + 0.5f;
        } else if (orientation != 0) {
            v = 0.5f - v;
        }
        if (orientation != 0)
            v = 1.0f - v;
        f.uvs[r] = QVector2D(u, v);
    }
    f.finallabelsize = orientation == 0 ? QVector2D(2.0f * w, h) : QVector2D(w, 2.0f * h);

    const QVector2D offset = orientation == 0 ? QVector2D(-minimum.x() - w, h / 2.0f - maximum.y())
                                              : QVector2D(-w / 2.0f - minimum.x(), h - maximum.y());
    auto guide = [&offset](const QVector<QVector2D>& polyline) {
        QVector<float> flat;
        flat.reserve(2 * polyline.size());
        for (const QVector2D& p : polyline)
            flat << p.x() + offset.x() << p.y() + offset.y();
        return flat;
    };
    QVector<QVector2D> bagOutline{QVector2D(outline.first().line.p1())};
    for (const FilmLine& l : outline)
        bagOutline << QVector2D(l.line.p2());
    f.cartonguides << guide(bagOutline);
    for (const QVector<QVector2D>& polyline : BoundaryPolylines(flange.edgeCounts))
        f.cartonguides << guide(polyline);
    for (const QVector<QVector2D>& hole : holes)
        f.cartonguides << guide(hole);

    f.orientation = orientation;
    f.visibleTriangleCount = f.rtriangles.size();
    f.dirty |= TreeStale | VisibleCountStale;
}

void SealedShrinkwrapPhysics::BuildFlange(const QVector<Cell>& cells, const QVector<int>& walk,
                                          const QVector<FilmLine>& lines, const QVector<QVector2D>& seamvecs,
                                          const QVector<QLineF>& seamlines, const QVector<QVector<QVector2D>>& holes,
                                          const QVector2D& gridCentre, QSet<quint64>& seen, FlangeResult& result)
{
    FilmData& f = *d;
    const int n = walk.size();
    const int nOutline = result.frontCopy.size();
    QVector<int> S(n), E(n);
    for (int i = 0; i < n; ++i) {
        S[i] = cells[walk[i]].edges.first().first;
        E[i] = cells[walk[i]].edges.first().second;
    }
    QVector<HoleBounds> holeBounds;
    for (const QVector<QVector2D>& hole : holes)
        holeBounds << HoleBounds(hole);
    VertexWelder cutWelder(QVector3D(gridCentre, 0.0f), kFilmWeldTolerance, kFilmWeldExtent);
    // Cut triangles, three corners each: a record index (a quad corner), or -1 - cut point index.
    QVector<int> cutCorners;

    QVector<QVector2D> sealDirection(nOutline);
    for (int i = 0; i < n; ++i)
        sealDirection[S[i]] = SeamDirection(cells[walk[i]], cells[walk[(i + n - 1) % n]], lines, seamvecs);
    QVector<int> flangeOf(nOutline, -1);
    QHash<quint64, int>& counts = result.edgeCounts;
    QVector<FlangeRecord>& records = result.records;
    auto position = [&f](int p) { return f.particles[p].position.toVector2D(); };

    // A quad that a hole reaches into is tessellated round the holes; the new points are welded
    // across quads and become particles placed by weights of the quad's corners.
    auto fillQuad = [&](const int corner[4], const int record[4], const int front[2][3], const int back[2][3]) {
        QVector<QVector2D> quad;
        for (int k = 0; k < 4; ++k)
            quad << position(corner[k]);
        if (!AnyHoleTouches(holeBounds, quad)) {
            for (int t = 0; t < 2; ++t) {
                result.triangles << RenderTriangle{front[t][0], front[t][1], front[t][2], QVector3D(), true};
                result.triangles << RenderTriangle{back[t][0], back[t][1], back[t][2], QVector3D(), true};
            }
            return;
        }
        QVector<QVector2D> vertices;
        QVector<uint> triangles;
        if (!TessellateAroundHoles(quad, holes, vertices, triangles))
            return;
        for (int t = 0; t + 2 < triangles.size(); t += 3) {
            int refs[3];
            for (int k = 0; k < 3; ++k) {
                const QVector2D p = vertices[int(triangles[t + k])];
                refs[k] = 0;
                int c = 0;
                while (c < 4 && (p - quad[c]).lengthSquared() != 0.0f)
                    ++c;
                if (c < 4) {
                    refs[k] = record[c];
                    continue;
                }
                const int before = cutWelder.Points().size();
                const int cut = cutWelder.AddPoint(QVector3D(p, 0.0f));
                refs[k] = -1 - cut;
                if (cut < before)
                    continue;
                // Weights in the triangle s, e, f, or in s, f, f - 1 when the point lies outside it.
                Connection connection{corner[0], corner[1], corner[2], 0, 0, 0};
                Barycentric(p, quad[0], quad[1], quad[2], connection.w0, connection.w1, connection.w2);
                if (!(connection.w0 >= -0.0001f && connection.w1 >= -0.0001f && connection.w2 >= -0.0001f)) {
                    connection = Connection{corner[0], corner[2], corner[3], 0, 0, 0};
                    Barycentric(p, quad[0], quad[2], quad[3], connection.w0, connection.w1, connection.w2);
                }
                if (!std::isfinite(connection.w0) || !std::isfinite(connection.w1) || !std::isfinite(connection.w2))
                    connection = Connection{corner[0], corner[1], corner[2], 1, 0, 0};
                f.connections.append(connection);
            }
            // Front faces run counter-clockwise, as the uncut quads do.
            const QVector2D a = vertices[int(triangles[t])];
            const QVector2D b = vertices[int(triangles[t + 1])];
            const QVector2D c = vertices[int(triangles[t + 2])];
            if ((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x()) < 0.0f)
                std::swap(refs[1], refs[2]);
            cutCorners << refs[0] << refs[1] << refs[2];
        }
    };

    int run = 0;
    int toggle = 0;
    for (int i = 0; i < n; ++i) {
        const int e = E[i];
        const int s = S[i];
        QPointF hit;
        // An outline point whose ray meets no seal edge is left unsealed rather than tied to the origin.
        if (sealDirection[e].isNull() || !NearestSealEdgeHit(position(e), sealDirection[e], seamlines, hit)) {
            run = 0;
            continue;
        }
        const int fp = f.particles.size();
        f.particles.append(Particle{QVector3D(float(hit.x()), float(hit.y()), 0.0f), 1, QVector3D()});
        f.normals.append(f.normals[e]);
        result.outlinePoints.append(e);
        flangeOf[e] = fp;
        AddLinkOnce(e, fp, Structural, seen, &counts);
        const int eF = records.size();
        records << FlangeRecord{e, QVector3D(0, 0, 1)} << FlangeRecord{e, QVector3D(0, 0, -1)}
                << FlangeRecord{fp, QVector3D(0, 0, 1)} << FlangeRecord{fp, QVector3D(0, 0, -1)};
        result.frontCopy[e] = result.backCopy[e] = -2;
        if (run == 0)
            f.seamstring.append(QVector<int>{eF});
        else
            f.seamstring.last().append(eF);
        if (run > 0) {
            const int eB = eF + 1, fF = eF + 2, fB = eF + 3;
            const int sF = eF - 4, sB = eB - 4, pF = fF - 4, pB = fB - 4;
            AddLinkOnce(fp, fp - 1, Structural, seen, &counts);
            ++counts[EdgeKey(fp - 1, s)];
            AddLinkOnce(fp - 1, e, Shear, seen, nullptr);
            AddLinkOnce(fp, s, Shear, seen, nullptr);
            if (run > 1) {
                AddLinkOnce(fp, fp - 2, Shear, seen, nullptr);
                AddLinkOnce(E[i - 2], e, Shear, seen, nullptr);
            }
            const int corner[4] = {s, e, fp, fp - 1};
            const int record[4] = {sF, eF, fF, pF};
            if (toggle == 1) {
                const int front[2][3] = {{eF, fF, sF}, {fF, pF, sF}};
                const int back[2][3] = {{sB, fB, eB}, {pB, fB, sB}};
                fillQuad(corner, record, front, back);
            } else {
                const int front[2][3] = {{eF, fF, pF}, {eF, pF, sF}};
                const int back[2][3] = {{pB, fB, eB}, {sB, pB, eB}};
                fillQuad(corner, record, front, back);
            }
        }
        ++run;
        toggle = 1 - toggle;
    }

    // The strip passes through the start of the walk: close the ring.
    const int first = f.seampparticlesstart;
    const int last = f.particles.size() - 1;
    if (run > 0 && n >= 2 && flangeOf[E[0]] == first && last > first) {
        AddLinkOnce(first, last, Structural, seen, &counts);
        ++counts[EdgeKey(last, S[0])];
        AddLinkOnce(first, S[0], Shear, seen, nullptr);
        AddLinkOnce(last, E[0], Shear, seen, nullptr);
        for (int k = 0; k < 2; ++k) {
            if (run >= 2 - k && flangeOf[E[k]] >= 0) {
                AddLinkOnce(last - 1 + k, first + k, Shear, seen, nullptr);
                AddLinkOnce(E[n - 2 + k], E[k], Shear, seen, nullptr);
            }
        }
        const int N = records.size();
        const int corner[4] = {S[0], E[0], first, last};
        const int record[4] = {N - 4, 0, 2, N - 2};
        const int front[2][3] = {{0, 2, N - 2}, {0, N - 2, N - 4}};
        const int back[2][3] = {{N - 1, 3, 1}, {N - 3, N - 1, 1}};
        fillQuad(corner, record, front, back);
        if (f.seamstring.size() >= 2) {
            f.seamstring.first() = f.seamstring.last() + f.seamstring.first();
            f.seamstring.removeLast();
        }
    }

    // Cut points: particles of their own, each with a front and a back render record.
    if (!cutCorners.isEmpty()) {
        const int N = records.size();
        result.firstCutRecord = N;
        f.firstconnection = f.particles.size();
        for (const QVector3D& p : cutWelder.Points()) {
            const int particle = f.particles.size();
            f.particles.append(Particle{p, 1, QVector3D()});
            f.normals.append(QVector3D(0, 0, 1));
            records << FlangeRecord{particle, QVector3D(0, 0, 1)} << FlangeRecord{particle, QVector3D(0, 0, -1)};
        }
        for (int t = 0; t + 2 < cutCorners.size(); t += 3) {
            int r[3];
            for (int k = 0; k < 3; ++k)
                r[k] = cutCorners[t + k] >= 0 ? cutCorners[t + k] : N + 2 * (-1 - cutCorners[t + k]);
            result.triangles << RenderTriangle{r[0], r[1], r[2], QVector3D(), true};
            result.triangles << RenderTriangle{r[2] + 1, r[1] + 1, r[0] + 1, QVector3D(), true};
        }
    }
}

} // namespace ka
