// Subdivision of the displaced region, displacement of its samples and their new normals.

#include "geometry/MeshDisplacer.h"

#include "model/Mesh.h"
#include "model/Progress.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

/// A tessellation point: its barycentric weights and where it sits.
struct SamplingPoint
{
    // Weights of corners 0, 1 and 2, adding up to 1 up to rounding.
    float b0, b1, b2;
};

/// Appends the point of the given weights to the local lists; returns its local index.
int AddSamplingPoint(const QVector3D corners[3], const QVector3D normals[3], float b0, float b1, float b2,
                     QVector<QVector4D>& positions, QVector<QVector4D>& pointNormals)
{
    const QVector3D p = b0 * corners[0] + b1 * corners[1] + b2 * corners[2];
    const QVector3D n = (b0 * normals[0] + b1 * normals[1] + b2 * normals[2]).normalized();
    // The weights of corners 0 and 1 travel in the two w components; the third is not stored,
    // since later steps get it back as 1 − b0 − b1.
    positions.append(QVector4D(p, b0));
    pointNormals.append(QVector4D(n, b1));
    return positions.size() - 1;
}

/// Joins two point runs that go the same way with triangles (inner, outer, next point).
void ZipSamplingRuns(const QVector<int>& inner, const QVector<int>& outer, const QVector<QVector4D>& positions,
                     QVector<int>& triangles)
{
    // Each round moves one step along one of the runs and emits one triangle, so runs of 2 and 4
    // segments give 6 triangles. Both kinds of triangle wind the same way.
    int i = 0, j = 0;
    const int li = inner.size() - 1, lo = outer.size() - 1;
    while (i < li || j < lo) {
        bool advanceInner;
        if (j == lo)
            advanceInner = true;
        else if (i == li)
            advanceInner = false;
        else {
            const QVector3D I0 = positions[inner[i]].toVector3D(), I1 = positions[inner[i + 1]].toVector3D();
            const QVector3D O0 = positions[outer[j]].toVector3D(), O1 = positions[outer[j + 1]].toVector3D();
            // Of the two possible diagonals the shorter one is taken, which avoids slivers when
            // the runs have different point counts.
            advanceInner = (O0 - I1).lengthSquared() <= (I0 - O1).lengthSquared();
        }
        triangles << inner[i] << outer[j];
        if (advanceInner)
            triangles << inner[++i];
        else
            triangles << outer[++j];
    }
}

// The key keeps the direction: (3, 7) and (7, 3) differ. SampleFaces relies on this to find the
// run that a neighbouring face stored while walking the edge the other way.
quint64 SamplingEdgeKey(int a, int b)
{
    return (quint64(quint32(a)) << 32) | quint32(b);
}

/// The interior samples of one region edge: the index of the first and the segment count.
struct SamplingEdgeRun
{
    // The run's samples have consecutive indices, counted from the start corner of the edge as the
    // creating face walked it.
    int first;
    int segments;
};

QVector2D SamplingUv(const QVector<QVector3D>& channel, int v)
{
    // A missing entry reads as (0, 0), so an empty channel is allowed here.
    const QVector3D w = channel.value(v);
    return QVector2D(w.x(), w.y());
}

} // namespace

int MeshDisplacer::RingCount(const int segments[3])
{
    const int s = std::max({segments[0], segments[1], segments[2]});
    // The longest edge decides: 1 segment gives 1 ring, 2 give 2, and 4 give 4 (3.04 rounded up).
    return std::max(1, int(std::ceil(float(s) * 0.75983566f)));
}

void MeshDisplacer::TessellationSize(const int segments[3], int rings, int& points, int& triangles)
{
    const int k = rings;
    // Corners plus inner edge points add up to the sum of the segments, as each edge has one inner
    // point fewer than segments.
    points = segments[0] + segments[1] + segments[2];
    if (k > 2) {
        const int m = (k - 3) / 2;
        // Closed form of the inner rings' points, 3j for a ring with j segments per side, where j
        // = rings − 2, rings − 4 and so on down to 1 or 2. Five rings give 9 + 3 = 12.
        points += 3 * k + (3 * k - 12) * m - 3 * m * (m - 1) - 6;
    }
    // An even count ends in a single centre point. Segments 4, 4, 4 with 4 rings make 12 + 6 + 1 =
    // 19 points.
    if (k % 2 == 0)
        points += 1;
    triangles = 2 * points;
}

// Works from the face's edges inwards: each inner ring is joined to the one outside it, and the
// innermost is closed by one triangle or a fan. The output lists are emptied first, so the caller
// can reuse them. SampleFaces depends on the point order when it maps local points to shared
// samples.
void MeshDisplacer::TessellateTriangle(const QVector3D corners[3], const QVector3D normals[3], const int segments[3],
                                       int rings, QVector<QVector4D>& positions, QVector<QVector4D>& pointNormals,
                                       QVector<int>& triangles)
{
    positions.clear();
    pointNormals.clear();
    triangles.clear();
    int points = 0, room = 0;
    TessellationSize(segments, rings, points, room);
    positions.reserve(points);
    pointNormals.reserve(points);
    triangles.reserve(3 * room);

    const auto add = [&](float b0, float b1, float b2) {
        return AddSamplingPoint(corners, normals, b0, b1, b2, positions, pointNormals);
    };
    const int c0 = add(1, 0, 0), c1 = add(0, 1, 0), c2 = add(0, 0, 1);
    // Face edges as point runs, corners included: edge 0 from corner 1 to 2, 1 from 2 to 0, 2 from 0 to 1.
    QVector<int> sides[3];
    const int starts[3] = {c1, c2, c0}, ends[3] = {c2, c0, c1};
    for (int e = 0; e < 3; ++e) {
        const int s = segments[e];
        sides[e].append(starts[e]);
        for (int m = 1; m < s; ++m) {
            const float t = float(m) / float(s);
            if (e == 0)
                sides[e].append(add(0.0f, 1.0f - t, t));
            else if (e == 1)
                sides[e].append(add(t, 0.0f, 1.0f - t));
            else
                sides[e].append(add(1.0f - t, t, 0.0f));
        }
        sides[e].append(ends[e]);
    }

    const int k = rings;
    int j = k - 2;
    // j is the number of segments per ring side and drops by two per ring: 6 rings give sides of 4
    // and 2 and then a centre, 5 rings give 3 and 1.
    for (; j > 0; j -= 2) {
        // The ring corners slide from the face corners towards the centroid as j falls. For j = 4
        // of 6 rings the weights are about 0.778, 0.111 and 0.111.
        const float big = 0.33333334f + 0.6666666f * float(j) / float(k);
        const float small = 0.33333334f - 0.33333334f * float(j) / float(k);
        const SamplingPoint rc[3] = {{big, small, small}, {small, big, small}, {small, small, big}};
        const int ringCorner[3] = {add(rc[0].b0, rc[0].b1, rc[0].b2), add(rc[1].b0, rc[1].b1, rc[1].b2),
                                   add(rc[2].b0, rc[2].b1, rc[2].b2)};
        QVector<int> ring[3];
        const int from[3] = {1, 2, 0}, to[3] = {2, 0, 1};
        for (int e = 0; e < 3; ++e) {
            const SamplingPoint& a = rc[from[e]];
            const SamplingPoint& b = rc[to[e]];
            ring[e].append(ringCorner[from[e]]);
            for (int m = 1; m < j; ++m) {
                const float t = float(m) / float(j);
                ring[e].append(add(a.b0 + (b.b0 - a.b0) * t, a.b1 + (b.b1 - a.b1) * t, a.b2 + (b.b2 - a.b2) * t));
            }
            ring[e].append(ringCorner[to[e]]);
        }
        for (int e = 0; e < 3; ++e) {
            ZipSamplingRuns(ring[e], sides[e], positions, triangles);
            // The ring just joined becomes the outer run of the next one, so this must follow the
            // zip.
            sides[e] = ring[e];
        }
    }
    // With an odd ring count the innermost sides have one segment each, and their start points 0,
    // 1, 2 form the last triangle in the face's own winding. A single ring arrives here directly
    // and so needs segments 1, 1, 1, which is when RingCount returns 1.
    if (j < 0) {
        triangles << sides[2][0] << sides[0][0] << sides[1][0];
    } else {
        const int centre = add(0.33333334f, 0.33333334f, 0.33333328f);
        for (int e = 0; e < 3; ++e)
            for (int m = 0; m + 1 < sides[e].size(); ++m)
                triangles << sides[e][m] << sides[e][m + 1] << centre;
    }
}

// Tessellates each face on its own and maps the local points to shared samples, so that faces
// meeting at a vertex or edge use the same indices and the surface stays closed when it is
// displaced.
bool MeshDisplacer::SampleFaces(const Mesh& region, const QVector<int>& regionFaces, bool remeshOnly,
                                float meshSmoothness, Samples& samples, Progress& progress)
{
    const int F = regionFaces.size();
    // Limits progress reports on large regions: 1000 faces give a stride of 20 and 50 steps. The
    // minimum of 1 keeps the divisions below valid for fewer than 50 faces.
    const int stride = std::max(1, F / 50);
    progress.BeginSection(F / stride, QString());
    // Runs from 16 at smoothness 0 down to 1 at smoothness 1. At 0.5 it is 8.5, so an edge of
    // length 10 gets 256.1 / 8.5 = 30.1, rounded up to 31 segments.
    const float divisor = (1.0f - meshSmoothness) * 15.0f + 1.0f;

    // Sample index per region vertex; −1 until the first face using the vertex creates it.
    QVector<int> cornerSample(region.vertices.size(), -1);
    QHash<quint64, SamplingEdgeRun> edgeRuns;
    QVector<QVector4D> localPositions, localNormals;
    QVector<int> localTriangles, localToSample;

    for (int i = 0; i < F; ++i) {
        const uint* f = region.faces.Face(regionFaces[i]);
        const int c[3] = {int(f[0]), int(f[1]), int(f[2])};
        const QVector3D P[3] = {region.vertices[c[0]], region.vertices[c[1]], region.vertices[c[2]]};
        const QVector3D N[3] = {region.normals.value(c[0]), region.normals.value(c[1]), region.normals.value(c[2])};
        int segments[3] = {1, 1, 1};
        if (!remeshOnly) {
            // In the edge order of TessellateTriangle. The count depends only on the edge's
            // length, so two faces sharing an edge divide it alike.
            const float lengths[3] = {(P[2] - P[1]).length(), (P[2] - P[0]).length(), (P[1] - P[0]).length()};
            for (int e = 0; e < 3; ++e)
                segments[e] = std::max(1, int(std::ceil(lengths[e] * 25.61f / divisor)));
        }
        const int rings = RingCount(segments);
        TessellateTriangle(P, N, segments, rings, localPositions, localNormals, localTriangles);

        const int before = samples.positions.size();
        localToSample.resize(localPositions.size());
        const auto append = [&](int local) {
            samples.positions.append(localPositions[local]);
            samples.normals.append(localNormals[local]);
            return samples.positions.size() - 1;
        };
        for (int k = 0; k < 3; ++k) {
            if (cornerSample[c[k]] < 0)
                cornerSample[c[k]] = append(k);
            localToSample[k] = cornerSample[c[k]];
        }
        // Edge e runs from corner starts[e] to corner ends[e]; its inner points follow the corners.
        const int starts[3] = {c[1], c[2], c[0]}, ends[3] = {c[2], c[0], c[1]};
        int local = 3;
        for (int e = 0; e < 3; ++e) {
            const int inner = segments[e] - 1;
            // Neighbours with the same winding walk their common edge in opposite directions, so
            // the ends are swapped for the look-up.
            const auto reverse = edgeRuns.constFind(SamplingEdgeKey(ends[e], starts[e]));
            if (reverse != edgeRuns.constEnd() && reverse->segments == segments[e]) {
                // The stored run is read backwards: with first = 10 and three inner points, the
                // local points take samples 12, 11 and 10.
                for (int m = 0; m < inner; ++m)
                    localToSample[local + m] = reverse->first + (inner - 1 - m);
            } else if (inner > 0) {
                const int first = samples.positions.size();
                for (int m = 0; m < inner; ++m)
                    localToSample[local + m] = append(local + m);
                edgeRuns.insert(SamplingEdgeKey(starts[e], ends[e]), {first, segments[e]});
            }
            local += inner;
        }
        for (; local < localPositions.size(); ++local)
            localToSample[local] = append(local);

        for (int t : localTriangles)
            samples.triangles.append(localToSample[t]);
        // Counts only the samples this face created, not those it reuses. DisplaceSamples depends
        // on this to find the face whose corners the stored weights refer to.
        samples.newPointsPerFace.append(samples.positions.size() - before);
        samples.trianglesPerFace.append(localTriangles.size() / 3);

        if (i % stride == 0) {
            progress.Step(QString());
            if (progress.cancelled())
                return false;
        }
    }
    progress.EndSection();
    return true;
}

// Walks the samples in creation order, so a sample shared by several faces is moved exactly once,
// with the UVs of the face that created it.
void MeshDisplacer::DisplaceSamples(const Mesh& region, const DisplacementUV* uvSource,
                                    const QVector<int>& regionFaces, QVector<QVector4D>& positions,
                                    const QVector<QVector4D>& normals, const QVector<int>& newPointsPerFace,
                                    const FloatImage& heightField, bool negative)
{
    if (heightField.IsNull() || region.textureCoords.isEmpty())
        return;
    const int W = heightField.Width(), H = heightField.Height(), channels = heightField.Channels();
    const float* pixels = heightField.ConstBits();
    const float direction = negative ? -1.0f : 1.0f;
    const bool clamp = uvSource ? uvSource->ClampToEdge() : true;
    const QVector<QVector3D>& uv = region.textureCoords.last();
    const auto wrap = [clamp](int i, int size) {
        // Adding size before the second remainder handles negative indices: −1 in a width of 512
        // becomes 511.
        return clamp ? std::clamp(i, 0, size - 1) : ((i % size) + size) % size;
    };
    const auto value = [&](int x, int y) { return pixels[(qint64(y) * W + x) * channels]; };

    int sample = 0;
    for (int i = 0; i < regionFaces.size() && i < newPointsPerFace.size(); ++i) {
        const uint* f = region.faces.Face(regionFaces[i]);
        const QVector2D w0 = SamplingUv(uv, int(f[0])), w1 = SamplingUv(uv, int(f[1])), w2 = SamplingUv(uv, int(f[2]));
        for (int k = 0; k < newPointsPerFace[i] && sample < positions.size(); ++k, ++sample) {
            QVector4D& p = positions[sample];
            const float b0 = p.w(), b1 = normals[sample].w(), b2 = 1.0f - b0 - b1;
            // Pixel values sit at pixel centres, hence the half. With a width of 4, u = 0.5 lands
            // at 1.5, midway between pixels 1 and 2. The next line also flips v, as image rows run
            // downwards.
            const float u = (b2 * w2.x() + b1 * w1.x() + b0 * w0.x()) * float(W) - 0.5f;
            const float v = (1.0f - (b2 * w2.y() + b1 * w1.y() + b0 * w0.y())) * float(H) - 0.5f;
            // Converting NaN or infinity to an int is undefined, so such a sample keeps its place.
            if (!std::isfinite(u) || !std::isfinite(v))
                continue;
            const float fu = std::floor(u), fv = std::floor(v);
            // Far outside the image the repeat is taken on a bounded index.
            const int x0 = clamp ? int(std::clamp(fu, -1.0f, float(W))) : int(std::fmod(fu, float(W) * 1024.0f));
            // Limiting to −1..H keeps the conversion to int in range without changing the result,
            // as wrap() then picks the edge row for both neighbours. The repeat uses a multiple of
            // H, which leaves the wrapped row the same.
            const int y0 = clamp ? int(std::clamp(fv, -1.0f, float(H))) : int(std::fmod(fv, float(H) * 1024.0f));
            const float fx = u - fu, fy = v - fv;
            const int xa = wrap(x0, W), xb = wrap(x0 + 1, W), ya = wrap(y0, H), yb = wrap(y0 + 1, H);
            const float h = (((1.0f - fx) * value(xa, yb) + fx * value(xb, yb)) * fy +
                             (1.0f - fy) * ((1.0f - fx) * value(xa, ya) + fx * value(xb, ya))) *
                            direction;
            const QVector3D n = normals[sample].toVector3D();
            // Only x, y and z change; w must keep its weight, which TransferNormals reads
            // afterwards.
            p.setX(p.x() + h * n.x());
            p.setY(p.y() + h * n.y());
            p.setZ(p.z() + h * n.z());
        }
    }
}

// Measures how the displaced triangles tilt against each flat region face and applies that tilt to
// the smooth normals. Where nothing was displaced, the triangle normal equals nf and the smooth
// normal comes back unchanged, so flat faces do not show as facets.
void MeshDisplacer::TransferNormals(const Mesh& region, const QVector<int>& regionFaces,
                                    const QVector<QVector4D>& positions, QVector<QVector4D>& normals,
                                    const QVector<int>& triangles, const QVector<int>& trianglesPerFace)
{
    const int count = positions.size();
    // Results are collected here because the old normals are read for later faces too and may only
    // be replaced at the end.
    QVector<QVector3D> accumulator(count);
    QVector<QVector3D> local(count);
    QVector<bool> touched(count, false);
    QVector<int> touchedList;
    const QVector<QVector3D> noUv;
    const QVector<QVector3D>& uv = region.textureCoords.isEmpty() ? noUv : region.textureCoords.last();

    int triangle = 0;
    for (int i = 0; i < regionFaces.size() && i < trianglesPerFace.size(); ++i) {
        touchedList.clear();
        for (int t = 0; t < trianglesPerFace[i]; ++t, ++triangle) {
            const int a = triangles[3 * triangle], b = triangles[3 * triangle + 1], c = triangles[3 * triangle + 2];
            const QVector3D A = positions[a].toVector3D(), B = positions[b].toVector3D(), C = positions[c].toVector3D();
            // The length of the cross product grows with the triangle's area, so larger
            // sub-triangles weigh more. The factors lengthen it a million times, which keeps fine
            // triangles from being taken for zero when the sum is normalised.
            const QVector3D n = QVector3D::crossProduct(1000.0f * (C - B), 1000.0f * (A - B));
            for (int s : {a, b, c}) {
                if (!touched[s]) {
                    touched[s] = true;
                    touchedList.append(s);
                }
                local[s] += n;
            }
        }
        const uint* f = region.faces.Face(regionFaces[i]);
        const int c[3] = {int(f[0]), int(f[1]), int(f[2])};
        const QVector3D P0 = region.vertices[c[0]], P1 = region.vertices[c[1]], P2 = region.vertices[c[2]];
        // Taken from the undisplaced region corners with the same winding as the sub-triangles, so
        // both normals point to the same side.
        const QVector3D nf = QVector3D::crossProduct(P2 - P1, P0 - P1).normalized();
        const QVector3D e1 = P1 - P0, e2 = P2 - P0;
        const QVector2D w0 = SamplingUv(uv, c[0]), w1 = SamplingUv(uv, c[1]), w2 = SamplingUv(uv, c[2]);
        const float du1 = w1.x() - w0.x(), dv1 = w1.y() - w0.y();
        const float du2 = w2.x() - w0.x(), dv2 = w2.y() - w0.y();
        // Face directions derived from the UV layout: UV edges (1, 0) and (0, 1) give T along e1
        // and B along e2. Without UVs both are zero and only the part along the normal remains.
        QVector3D T = (dv2 * e1 - dv1 * e2).normalized();
        QVector3D B = (du1 * e2 - du2 * e1).normalized();
        T = (T - QVector3D::dotProduct(T, nf) * nf).normalized();
        B = (B - QVector3D::dotProduct(B, nf) * nf).normalized();
        const QVector3D t0 = region.tangents.value(c[0]), t1 = region.tangents.value(c[1]),
                        t2 = region.tangents.value(c[2]);
        for (int s : touchedList) {
            // Made unit length, so triangle area counts within a face but not between the faces
            // that share the sample.
            const QVector3D L = local[s].normalized();
            // Cleared for the next face; going through touchedList spares a sweep over the samples
            // of the whole region for each face.
            local[s] = QVector3D();
            touched[s] = false;
            const float b0 = positions[s].w(), b1 = normals[s].w(), b2 = 1.0f - b0 - b1;
            const QVector3D ti = b0 * t0 + b1 * t1 + b2 * t2;
            const QVector3D N = normals[s].toVector3D();
            const QVector3D tn = (ti - QVector3D::dotProduct(ti, N) * N).normalized();
            // The components of L along T, B and nf are reused along tn, the cross product and N,
            // which carries the tilt from the flat frame to the smooth one.
            accumulator[s] += tn * QVector3D::dotProduct(L, T) +
                              QVector3D::crossProduct(N, tn) * QVector3D::dotProduct(L, B) +
                              N * QVector3D::dotProduct(L, nf);
        }
    }
    for (int s = 0; s < count; ++s)
        normals[s] = QVector4D(accumulator[s].normalized(), normals[s].w());
}

} // namespace ka
