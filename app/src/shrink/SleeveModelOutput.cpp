// The accepted sleeve baked into an ordinary model: the net cut open along the label's seam, one
// mesh with normals, texture coordinates fixed where they wrap and eased along the smoothed
// surface, and the overlapping flap of the sleeve as a lifted second layer.

#include "shrink/SleevedShrinkwrap.h"

#include "geometry/primitives/Intersection.h"
#include "model/QuantizedBvh.h"
#include "model/Model.h"
#include "model/Progress.h"
#include "shrink/SleevePointWelder.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

using BakeSpring = SleevedShrinkwrap::Spring;

// Per-vertex sums of the faces' normals, normalised (zero sums stay zero).
void ComputeSleeveNormals(Mesh& mesh)
{
    mesh.normals.fill(QVector3D(), mesh.vertices.size());
    const int faceCount = mesh.faces.FaceCount();
    for (int f = 0; f < faceCount; ++f) {
        const uint* idx = mesh.faces.Face(f);
        const QVector3D n = TriangleNormal(mesh.vertices[int(idx[0])], mesh.vertices[int(idx[1])],
                                           mesh.vertices[int(idx[2])]);
        for (int k = 0; k < 3; ++k)
            mesh.normals[int(idx[k])] += n;
    }
    for (QVector3D& n : mesh.normals)
        n = n.normalized();
}

// The vertices of a spring list read as a chain: the first spring's first end, then the second end
// of every spring but the last.
QVector<int> SleeveChain(const QVector<BakeSpring>& springs, const QVector<int>& list)
{
    QVector<int> chain;
    if (list.isEmpty())
        return chain;
    chain.reserve(list.size());
    chain.append(springs[list[0]].p0Index);
    for (int k = 0; k + 1 < list.size(); ++k)
        chain.append(springs[list[k]].p1Index);
    return chain;
}

// A 5-tap Gaussian along every chain of lists, leaving the first and last three lists and the first
// and last three vertices of each chain.
QVector<QVector3D> SmoothSleeveChains(const QVector<QVector3D>& in, const QVector<BakeSpring>& springs,
                                      const QVector<QVector<int>>& lists)
{
    float weights[5];
    float sum = 0.0f;
    for (int i = -2; i <= 2; ++i)
        sum += weights[i + 2] = float(std::exp(-0.5 * i * i) / (2.0 * M_PI));
    for (float& w : weights)
        w /= sum;
    QVector<QVector3D> out = in;
    for (int l = 3; l + 3 < lists.size(); ++l) {
        const QVector<int> chain = SleeveChain(springs, lists[l]);
        for (int i = 3; i <= lists[l].size() - 4; ++i) {
            QVector3D p;
            for (int k = -2; k <= 2; ++k)
                p += weights[k + 2] * in[chain[i + k]];
            out[chain[i]] = p;
        }
    }
    return out;
}

// Barycentric weights of q in the texture triangle (a, b, c), in double precision; a degenerate
// triangle gives its first corner.
void TextureWeights(const QVector2D& q, const QVector2D& a, const QVector2D& b, const QVector2D& c, double w[3])
{
    const double e0x = double(b.x()) - a.x(), e0y = double(b.y()) - a.y();
    const double e1x = double(c.x()) - a.x(), e1y = double(c.y()) - a.y();
    const double e2x = double(q.x()) - a.x(), e2y = double(q.y()) - a.y();
    const double d00 = e0x * e0x + e0y * e0y, d01 = e0x * e1x + e0y * e1y, d11 = e1x * e1x + e1y * e1y;
    const double d20 = e2x * e0x + e2y * e0y, d21 = e2x * e1x + e2y * e1y;
    const double denom = d00 * d11 - d01 * d01;
    if (!(std::abs(denom) > 1e-30)) {
        w[0] = 1.0, w[1] = w[2] = 0.0;
        return;
    }
    w[1] = (d11 * d20 - d01 * d21) / denom;
    w[2] = (d00 * d21 - d01 * d20) / denom;
    w[0] = 1.0 - w[1] - w[2];
}

struct FlapLayout
{
    int component = 0;     // the around-coordinate of the texture
    int longLengthStart = 0;
    float share = 0.0f;    // the overlap's share of the circumference
};

// The overlapping flap: the faces (or their parts) inside the overlap band of the texture, copied
// one turn on and 0.01 above the film, carrying the label's continuation.
void SplitOverlap(Mesh& mesh, QVector<QVector3D>& tex, const QHash<int, int>& duplicates, const FlapLayout& layout)
{
    QVector2D normal = layout.component == 0 ? QVector2D(1.0f, 0.0f) : QVector2D(0.0f, 1.0f);
    float offset = layout.share;
    const float turn = layout.longLengthStart == 0 ? -1.0f : 1.0f;
    QHash<int, int> map = duplicates;
    if (layout.longLengthStart == 0) {
        normal = -normal;
        offset = layout.share - 1.0f;
        map.clear();
        for (auto it = duplicates.cbegin(); it != duplicates.cend(); ++it)
            map.insert(it.value(), it.key());
    }
    SleevePointWelder welder(QVector3D(), 0.001f);
    QSet<int> lift;
    const int base = mesh.vertices.size();
    const int faceCount = mesh.faces.FaceCount();
    auto turned = [&](QVector3D uv) {
        uv[layout.component] += turn;
        return uv;
    };
    QVector<QVector2D> polygon;
    for (int f = 0; f < faceCount; ++f) {
        const uint* face = mesh.faces.Face(f);
        const int idx[3] = {int(face[0]), int(face[1]), int(face[2])};
        QVector2D tc[3];
        float side[3];
        bool anyInside = false, anyOutside = false;
        for (int k = 0; k < 3; ++k) {
            tc[k] = tex[idx[k]].toVector2D();
            side[k] = QVector2D::dotProduct(tc[k], normal) - offset;
            anyInside = anyInside || side[k] < 0.0f;
            anyOutside = anyOutside || side[k] > 0.0f;
        }
        if (!anyInside)
            continue;
        polygon.clear();
        for (int k = 0; k < 3; ++k) {
            const int next = (k + 1) % 3;
            if (side[k] <= 0.0f)
                polygon.append(tc[k]);
            if ((side[k] < 0.0f && side[next] > 0.0f) || (side[k] > 0.0f && side[next] < 0.0f))
                polygon.append(tc[k] + (tc[next] - tc[k]) * (side[k] / (side[k] - side[next])));
        }
        if (!anyOutside)
            polygon = {tc[0], tc[1], tc[2]};
        auto flapVertex = [&](const QVector2D& q) {
            for (int k = 0; k < 3; ++k) {
                if (q != tc[k])
                    continue;
                const auto dup = map.constFind(idx[k]);
                if (dup != map.constEnd())
                    return dup.value();
                const QVector3D position = mesh.vertices[idx[k]] + 0.01f * mesh.normals[idx[k]];
                return base + welder.FindOrAdd({position, turned(tex[idx[k]])});
            }
            double w[3];
            TextureWeights(q, tc[0], tc[1], tc[2], w);
            QVector3D position;
            for (int k = 0; k < 3; ++k)
                position += float(w[k]) * mesh.vertices[idx[k]];
            const int index = welder.FindOrAdd({position, turned(QVector3D(q, 0.0f))});
            lift.insert(index);
            return base + index;
        };
        for (int j = 1; j + 1 < polygon.size(); ++j) {
            const int a = flapVertex(polygon[0]), b = flapVertex(polygon[j]), c = flapVertex(polygon[j + 1]);
            mesh.faces.AddTriangle(uint(a), uint(b), uint(c));
        }
    }
    if (mesh.faces.FaceCount() == faceCount)
        return;
    for (const SleevePointWelder::Point& p : welder.Points()) {
        mesh.vertices.append(p.position);
        tex.append(p.uv);
    }
    ComputeSleeveNormals(mesh);
    for (int index : lift)
        mesh.vertices[base + index] += 0.01f * mesh.normals[base + index];
}

} // namespace

void SleevedShrinkwrap::CreateModel(Model& model, Progress* progressIn) const
{
    model = Model();
    if (!d)
        return;
    const SleeveData& s = *d;
    Progress& progress = progressIn ? *progressIn : DefaultProgress();
    progress.BeginSection(8, QString());

    // 1. Display positions and texture coordinates.
    QVector<QVector3D> verts, tex;
    verts.reserve(s.particles.size() + s.ringSprings.size());
    tex.reserve(s.particles.size() + s.ringSprings.size());
    for (const Particle& p : s.particles) {
        verts.append(p.position + p.nudge);
        tex.append(QVector3D(p.uv, 0.0f));
    }
    progress.Step();

    // 2. The seam cut: a new column of vertices where the label's seam crosses the rings.
    QVector<Spring> springs = s.springs;
    QVector<QVector<int>> rings = s.ringSprings, columns = s.columnSprings;
    const float f = LabelURange().x();
    const float shift = TextureMatrix()(0, 3);
    const float seam = s.longlengthstart == 0 ? 1.0f - (shift - f) : -(f + shift);
    int found = -1;
    float t = 0.0f;
    for (int k = 0; !rings.isEmpty() && k < rings[0].size(); ++k) {
        const Spring& spring = springs[rings[0][k]];
        const float u0 = tex[spring.p0Index].x(), u1 = tex[spring.p1Index].x();
        if (u0 <= seam && seam < u1) {
            found = k;
            t = (seam - u0) / (u1 - u0);
            break;
        }
    }
    int start = 0;
    if (found >= 0 && t != 0.0f) {
        QVector<int> cut;
        for (QVector<int>& ring : rings) {
            const int old = ring[found];
            const int p0 = springs[old].p0Index, p1 = springs[old].p1Index;
            const int v = verts.size();
            verts.append(verts[p0] + (verts[p1] - verts[p0]) * t);
            tex.append(tex[p0] + (tex[p1] - tex[p0]) * t);
            Spring piece;
            piece.p0Index = p0;
            piece.p1Index = v;
            piece.orientation = RingSpring;
            piece.state = 1;
            springs[old].p0Index = v;
            ring.insert(found, springs.size());
            springs.append(piece);
            cut.append(v);
        }
        QVector<int> column;
        for (int r = 0; r + 1 < cut.size(); ++r) {
            Spring spring;
            spring.p0Index = cut[r];
            spring.p1Index = cut[r + 1];
            spring.orientation = ColumnSpring;
            spring.state = 1;
            column.append(springs.size());
            springs.append(spring);
        }
        columns.insert(found + 1, column);
        start = found + 1;
    } else if (found >= 0) {
        start = found; // the seam runs through an existing column
    }
    for (QVector<int>& ring : rings)
        std::rotate(ring.begin(), ring.begin() + std::min(start, int(ring.size())), ring.end());
    std::rotate(columns.begin(), columns.begin() + std::min(start, int(columns.size())), columns.end());

    Mesh mesh(0x40);
    for (int c = 0; c < columns.size(); ++c) {
        for (int k = 0; k + 1 < rings.size() && k < columns[c].size(); ++k) {
            const Spring& column = springs[columns[c][k]];
            const int nextUp = springs[rings[k + 1][c]].p1Index, next = springs[rings[k][c]].p1Index;
            mesh.faces.AddTriangle(uint(nextUp), uint(column.p1Index), uint(column.p0Index));
            mesh.faces.AddTriangle(uint(nextUp), uint(column.p0Index), uint(next));
        }
    }
    const bool alongFirst = s.orientation == 0;
    if (!alongFirst) {
        for (QVector3D& uv : tex)
            uv = QVector3D(uv.y(), uv.x(), uv.z());
    }
    progress.Step();

    // 3. and 4. The mesh with its normals.
    Node node;
    node.name = QStringLiteral("SleevedShrinkwrap");
    node.parent = -1;
    node.meshes = {0};
    model.nodes = {node};
    model.rootNode = 0;
    mesh.name = QStringLiteral("SleevedShrinkwrapMesh");
    mesh.primitiveTypes = 4;
    mesh.materialIndex = 0;
    mesh.vertices = verts;
    const FaceArray filmFaces = mesh.faces;
    ComputeSleeveNormals(mesh);
    progress.Step();

    // 5. The around-coordinate starts at the seam.
    const int around = alongFirst ? 0 : 1;
    if (!rings.isEmpty() && !rings[0].isEmpty()) {
        const float origin = tex[springs[rings[0][0]].p0Index][around];
        for (QVector3D& uv : tex) {
            uv[around] -= origin;
            if (uv[around] < 0.0f)
                uv[around] += 1.0f;
        }
    }

    // 6. A smoothed copy of the surface for the texture fix of stage 9.
    const int filmVertexCount = verts.size();
    const QVector<QVector3D> smoothed =
        SmoothSleeveChains(SmoothSleeveChains(verts, springs, rings), springs, columns);
    progress.Step();

    // 7. Faces; those across the wrap get copies of their seam corners at coordinate 1.
    QHash<int, int> duplicates;
    mesh.faces = FaceArray();
    for (int face = 0; face < filmFaces.FaceCount(); ++face) {
        const uint* idx = filmFaces.Face(face);
        int corner[3] = {int(idx[0]), int(idx[1]), int(idx[2])};
        bool wraps = true;
        for (int index : corner) {
            const float c = tex[index][around];
            wraps = wraps && (c > 0.5f || c == 0.0f);
        }
        if (wraps) {
            for (int& index : corner) {
                if (tex[index][around] != 0.0f)
                    continue;
                auto it = duplicates.constFind(index);
                if (it == duplicates.constEnd()) {
                    QVector3D uv = tex[index];
                    uv[around] = 1.0f;
                    mesh.vertices.append(mesh.vertices[index]);
                    mesh.normals.append(mesh.normals[index]);
                    tex.append(uv);
                    it = duplicates.insert(index, mesh.vertices.size() - 1);
                }
                index = it.value();
            }
        }
        mesh.faces.AddTriangle(uint(corner[0]), uint(corner[1]), uint(corner[2]));
    }
    progress.Step();

    // 8. and 9. The texture follows the smoothed surface: each coordinate moves away from the one
    // the film shows at its smoothed position, unless that lies across the wrap.
    const QuantizedBvh tree(mesh, AABoundingBox(), progress);
    progress.Step();
    const QVector<QVector3D> texBefore = tex;
    progress.BeginSection(filmVertexCount, QString());
    QVector<int> hits;
    for (int i = 0; i < filmVertexCount; ++i) {
        progress.Step();
        const QVector3D p = smoothed[i];
        AABoundingBox box(p, p);
        box.Inflate(2.0f * s.cellsize);
        hits.clear();
        tree.FindOverlapping(box, hits);
        int best = -1;
        float bestDistance = 0.0f, bu = 0.0f, bv = 0.0f, bw = 0.0f;
        for (int face : hits) {
            const uint* idx = mesh.faces.Face(face);
            if (idx[0] >= uint(filmVertexCount) || idx[1] >= uint(filmVertexCount) || idx[2] >= uint(filmVertexCount))
                continue;
            const QVector3D& a = mesh.vertices[int(idx[0])];
            const QVector3D& b = mesh.vertices[int(idx[1])];
            const QVector3D& c = mesh.vertices[int(idx[2])];
            const QVector3D n = TriangleNormal(a, b, c);
            if (n.isNull())
                continue;
            float u, v, w;
            Barycentric(p, a, b, c, u, v, w);
            if (!(u >= 0.0f && v >= 0.0f && w >= 0.0f))
                continue;
            const float distance = std::abs(QVector3D::dotProduct(p - a, n));
            if (best < 0 || distance < bestDistance) {
                best = face;
                bestDistance = distance;
                bu = u, bv = v, bw = w;
            }
        }
        if (best < 0)
            continue;
        const uint* idx = mesh.faces.Face(best);
        const QVector2D q = bu * texBefore[int(idx[0])].toVector2D() + bv * texBefore[int(idx[1])].toVector2D()
                            + bw * texBefore[int(idx[2])].toVector2D();
        const QVector2D uv = tex[i].toVector2D();
        if ((q - uv).length() < 0.25f)
            tex[i] = QVector3D(uv - (q - uv), tex[i].z());
    }
    progress.EndSection();

    // 10. The overlapping flap.
    FlapLayout layout;
    layout.component = around;
    layout.longLengthStart = s.longlengthstart;
    layout.share = 2.0f * f;
    SplitOverlap(mesh, tex, duplicates, layout);
    progress.Step();

    // 11. The label spans the sleeve without its overlap.
    const float labelShift = s.longlengthstart == 0 ? 2.0f * f : 0.0f;
    const float scale = 1.0f / (2.0f * f + 1.0f);
    for (QVector3D& uv : tex) {
        if (alongFirst)
            uv.setX(std::clamp((uv.x() + labelShift) * scale, 0.0f, 1.0f));
        else
            uv.setY(std::clamp(1.0f - (uv.y() + labelShift) * scale, 0.0f, 1.0f));
    }

    // 12. Coordinates, tangents and the film material.
    mesh.textureCoords = {tex};
    mesh.numUVComponents = {2u, 0u};
    model.meshes = {mesh};
    model.ComputeTangents(0, 0);
    progress.Step();
    Material material;
    material.SetSource(0, Material::ColourSource(Qt::white));
    material.SetSource(1, Material::ColourSource(Qt::gray));
    for (int channel : {3, 4, 5})
        material.SetSource(channel, Material::ColourSource(0.5f));
    material.SetTemplate(4);
    model.materials = {material};
    progress.EndSection();
}

} // namespace ka
