#include "editors/points/FaceTools.h"

#include "editors/points/PointEditorOps.h"
#include "editors/points/PositionClasses.h"
#include "editors/points/VertexFaceTable.h"
#include "editors/points/WeldGrid.h"
#include "geometry/primitives/AABoundingBox.h"
#include "geometry/primitives/Intersection.h"
#include "model/Progress.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace ka {
namespace FaceTools {
namespace {

/// Neighbour tests of the face extrusion.
constexpr float kNear = 0.0001f;
/// A new face whose normal lies within 60 degrees of a picked corner's normal joins the surface
/// there smoothly; farther apart the corner gets the face's own normal (a hard edge).
constexpr float kSmoothCorner = 0.5f;

/// The first three corners of face f, when it has them and all lie inside the vertex list.
bool Corners(const Mesh& mesh, int f, int& a, int& b, int& c)
{
    if (mesh.faces.FaceVertexCount(f) < 3)
        return false;
    const uint* corner = mesh.faces.Face(f);
    const int n = mesh.vertices.size();
    if (int(corner[0]) >= n || int(corner[1]) >= n || int(corner[2]) >= n)
        return false;
    a = int(corner[0]);
    b = int(corner[1]);
    c = int(corner[2]);
    return true;
}

QVector3D TexCoord(const Mesh& mesh, int v)
{
    return mesh.textureCoords.isEmpty() ? QVector3D() : mesh.textureCoords[0].value(v);
}

/// A corner that takes position, normal and the other attributes of vertex v.
void TakeAttributes(const Mesh& mesh, int v, PointEditorTriangle& t, int k)
{
    t.textureCoords[k] = TexCoord(mesh, v);
    t.tangents[k] = mesh.tangents.value(v);
    t.bitangents[k] = mesh.bitangents.value(v);
}

/// Writes the attributes of a vertex that AppendVertices made, into the lists the mesh has.
void SetAttributes(Mesh& mesh, int v, const QVector3D& texCoord, const QVector3D& tangent,
                   const QVector3D& bitangent)
{
    if (!mesh.textureCoords.isEmpty() && v < mesh.textureCoords[0].size())
        mesh.textureCoords[0][v] = texCoord;
    if (v < mesh.tangents.size())
        mesh.tangents[v] = tangent;
    if (v < mesh.bitangents.size())
        mesh.bitangents[v] = bitangent;
}

/// Polls for a cancel at every hundredth item of a pass.
bool Cancelled(Progress& progress, int item, int items)
{
    const int stride = std::max(1, items / 100);
    return item % stride == 0 && progress.cancelled();
}

/// The faces with exactly two corners at the edge's positions (the view's list), with the
/// matched corners of each.
struct EdgeFace
{
    int face;
    int a, b, c;
    bool matched[3];
};

QVector<EdgeFace> FacesOnEdge(const Mesh& mesh, const QVector<QVector3D>& positions, const QVector<QVector3D>& edge)
{
    QVector<EdgeFace> found;
    if (edge.size() < 2)
        return found;
    const int faceCount = mesh.faces.FaceCount();
    for (int f = 0; f < faceCount; ++f) {
        EdgeFace e{f, 0, 0, 0, {false, false, false}};
        if (!Corners(mesh, f, e.a, e.b, e.c))
            continue;
        const int corners[3] = {e.a, e.b, e.c};
        int count = 0;
        for (int k = 0; k < 3; ++k) {
            const QVector3D p = positions.value(corners[k]);
            e.matched[k] = corners[k] < positions.size() && (p == edge[0] || p == edge[1]);
            count += e.matched[k] ? 1 : 0;
        }
        if (count == 2)
            found.append(e);
    }
    return found;
}

QVector3D Position(const QVector<QVector3D>& positions, int v)
{
    return positions.value(v);
}

/// Reverses the listed faces: removed, and appended again as (c, b, a).
void ReverseFaces(Mesh& mesh, const QVector<int>& faces, const QVector<int>& reversedTriples)
{
    RemoveFaces(mesh, faces);
    for (int i = 0; i + 2 < reversedTriples.size(); i += 3)
        mesh.faces.AddTriangle(uint(reversedTriples[i]), uint(reversedTriples[i + 1]), uint(reversedTriples[i + 2]));
}

bool Contains(const QVector<QVector3D>& list, const QVector3D& n, float within)
{
    return std::any_of(list.cbegin(), list.cend(), [&](const QVector3D& m) { return (m - n).length() <= within; });
}

/// The indices of the grid's points near p (within kNear, and some farther), each once, ascending.
QVector<int> NearIndices(const WeldGrid& grid, std::initializer_list<QVector3D> around)
{
    QVector<int> ids;
    for (const QVector3D& p : around)
        grid.ForNear(p, [&ids](int i) { ids.append(i); });
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

/// The normals of the faces around v, in face order, each once (equal within the given distance).
QVector<QVector3D> DistinctFaceNormals(const VertexFaceTable& table, const QVector<QVector3D>& positions, int v,
                                       float within)
{
    QVector<QVector3D> normals;
    const int* faces = table.FacesOf(v);
    for (int k = 0; k < table.FaceCountOf(v); ++k) {
        int a, b, c;
        if (!table.Triangle(faces[k], a, b, c))
            continue;
        const QVector3D n = TriangleNormal(Position(positions, a), Position(positions, b), Position(positions, c));
        if (!Contains(normals, n, within))
            normals.append(n);
    }
    return normals;
}

} // namespace

void AddTriangle(Mesh& mesh, const PointEditorTriangle& triangle, QVector<int>& first, QVector<int>& second)
{
    QVector<int> face(3);
    for (int k = 0; k < 3; ++k) {
        int v = triangle.indices[k];
        if (v == -1) {
            v = PointEditorOps::AppendVertices(mesh, {triangle.positions[k]}, {triangle.normals[k]});
            SetAttributes(mesh, v, triangle.textureCoords[k], triangle.tangents[k], triangle.bitangents[k]);
        }
        face[k] = v;
        if (triangle.select[k])
            (triangle.secondList ? second : first).append(v);
    }
    mesh.faces.AddFace(face);
}

void AppendTriangles(Mesh& mesh, const QVector<PointEditorTriangle>& triangles, QVector<int>& first,
                     QVector<int>& second)
{
    const int firstNew = mesh.vertices.size();
    const int firstListed = first.size(), secondListed = second.size();
    for (const PointEditorTriangle& t : triangles)
        AddTriangle(mesh, t, first, second);
    const QVector<int> table = PointEditorOps::WeldAppended(mesh, firstNew);
    if (table.isEmpty())
        return;
    // The lists keep their shape (corner triples, edge pairs): only the numbers change.
    const auto renumber = [&table](QVector<int>& list, int from) {
        for (int i = from; i < list.size(); ++i)
            if (list[i] >= 0 && list[i] < table.size())
                list[i] = table[list[i]];
    };
    renumber(first, firstListed);
    renumber(second, secondListed);
}

void RemoveFaces(Mesh& mesh, const QVector<int>& faces)
{
    if (faces.isEmpty())
        return;
    const int faceCount = mesh.faces.FaceCount();
    QVector<bool> gone(faceCount, false);
    bool any = false;
    for (int f : faces)
        if (f >= 0 && f < faceCount) {
            gone[f] = true;
            any = true;
        }
    if (!any)
        return;
    FaceArray kept;
    for (int f = 0; f < faceCount; ++f)
        if (!gone[f])
            kept.AppendFace(mesh.faces.Face(f), mesh.faces.FaceVertexCount(f), 0);
    mesh.faces = kept;
}

bool DeletePoints(Mesh& mesh, const QVector<int>& points, Progress& progress, QVector<int>* vertexTable)
{
    const int vertexCount = mesh.vertices.size();
    const int faceCount = mesh.faces.FaceCount();
    progress.BeginSection(4, QString());

    // Pass 1: the faces around every vertex.
    progress.BeginSection(10, QString());
    VertexFaceTable table;
    table.Build(mesh.faces, vertexCount);
    for (int i = 0; i < 10; ++i)
        progress.Step();
    progress.EndSection();
    if (progress.cancelled())
        return false;

    // Pass 2: the faces of the selected points.
    progress.BeginSection(10, QString());
    QVector<bool> doomed(faceCount, false);
    const int n = points.size();
    for (int i = 0; i < n; ++i) {
        if (Cancelled(progress, i, n))
            return false;
        const int v = points[i];
        if (v >= 0 && v < vertexCount) {
            const int* faces = table.FacesOf(v);
            for (int k = 0; k < table.FaceCountOf(v); ++k)
                doomed[faces[k]] = true;
        }
        if (n >= 10 && i % (n / 10) == 0)
            progress.Step();
    }
    progress.EndSection();

    // Pass 3: remove them.
    progress.BeginSection(10, QString());
    QVector<int> remove;
    for (int f = 0; f < faceCount; ++f) {
        if (Cancelled(progress, f, faceCount))
            return false;
        if (doomed[f])
            remove.append(f);
    }
    RemoveFaces(mesh, remove);
    progress.EndSection();

    // Pass 4: the vertices no face uses any more.
    progress.BeginSection(10, QString());
    if (progress.cancelled())
        return false;
    if (faceCount > 0 && mesh.faces.FaceCount() == 0) {
        // Nothing left to hold a vertex: clean-up leaves a faceless mesh alone, so empty it here.
        PointEditorOps::CompactVertices(mesh, QVector<int>(vertexCount, -1));
        if (vertexTable)
            *vertexTable = QVector<int>(vertexCount, -1);
    } else {
        const MeshRemap cleaned = PointEditorOps::CleanMesh(mesh);
        if (vertexTable) {
            *vertexTable = cleaned.vertices;
            if (vertexTable->isEmpty()) {
                vertexTable->resize(vertexCount);
                std::iota(vertexTable->begin(), vertexTable->end(), 0);
            }
        }
    }
    progress.EndSection();
    progress.EndSection();
    return true;
}

bool Mirror(Mesh& mesh, const QVector<int>& points, const QVector<QVector3D>& selectedPositions,
            const QVector3D& pivot, const MirrorChoice& choice)
{
    if (points.isEmpty() || selectedPositions.isEmpty())
        return false;
    AABoundingBox box;
    for (const QVector3D& p : selectedPositions)
        box.AddPoint(p);
    const int vertexCount = mesh.vertices.size();
    QVector<bool> selected(vertexCount, false);
    for (int v : points)
        if (v >= 0 && v < vertexCount)
            selected[v] = true;
    const bool axes[3] = {choice.x, choice.y, choice.z};
    QVector<QVector3D> mirrored = mesh.vertices;
    for (int v = 0; v < vertexCount; ++v) {
        if (!selected[v])
            continue;
        for (int k = 0; k < 3; ++k)
            if (axes[k])
                mirrored[v][k] = choice.aboutPivot ? 2.0f * pivot[k] - mirrored[v][k]
                                                   : box.minima[k] + box.maxima[k] - mirrored[v][k];
    }
    // Reflected on the mirrored axes: normals and the tangent frame alike.
    const auto reflect = [&](QVector3D n) {
        for (int k = 0; k < 3; ++k)
            if (axes[k])
                n[k] = -n[k];
        return n;
    };
    QVector<int> sources;
    QVector<PointEditorTriangle> added;
    const int faceCount = mesh.faces.FaceCount();
    for (int f = 0; f < faceCount; ++f) {
        int a, b, c;
        if (!Corners(mesh, f, a, b, c) || !selected[a] || !selected[b] || !selected[c])
            continue;
        sources.append(f);
        PointEditorTriangle t;
        const int corners[3] = {c, b, a};
        for (int k = 0; k < 3; ++k) {
            const int v = corners[k];
            t.positions[k] = mirrored[v];
            TakeAttributes(mesh, v, t, k);
            t.normals[k] = reflect(mesh.normals.value(v));
            t.tangents[k] = reflect(t.tangents[k]);
            t.bitangents[k] = reflect(t.bitangents[k]);
        }
        added.append(t);
    }
    if (!choice.makeCopy)
        RemoveFaces(mesh, sources);
    QVector<int> first, second;
    AppendTriangles(mesh, added, first, second);
    return true;
}

void RecalculateNormals(Mesh& mesh, const QVector<int>& points)
{
    const int vertexCount = mesh.vertices.size();
    if (mesh.normals.size() != vertexCount)
        mesh.normals.resize(vertexCount);
    // A point listed twice would weigh its faces twice; a face's normal is taken once per vertex.
    VertexFaceTable table;
    table.Build(mesh.faces, vertexCount);
    QVector<uchar> seen(vertexCount, 0);
    // Each face's normal once, however many selected corners it has.
    std::vector<QVector3D> faceNormals(size_t(mesh.faces.FaceCount()));
    std::vector<uchar> faceDone(faceNormals.size(), 0);
    std::vector<QVector3D> collected;
    for (int v : points) {
        if (v < 0 || v >= vertexCount || seen[v])
            continue;
        seen[v] = 1;
        const int count = table.FaceCountOf(v);
        if (count == 0)
            continue;
        const int* faces = table.FacesOf(v);
        collected.clear();
        for (int k = 0; k < count; ++k) {
            const size_t f = size_t(faces[k]);
            if (!faceDone[f]) {
                int a, b, c;
                faceDone[f] = table.Triangle(faces[k], a, b, c) ? 1 : 2;
                if (faceDone[f] == 1)
                    faceNormals[f] = TriangleNormal(mesh.vertices[a], mesh.vertices[b], mesh.vertices[c]);
            }
            if (faceDone[f] != 1)
                continue;
            const QVector3D& n = faceNormals[f];
            const bool known = std::any_of(collected.cbegin(), collected.cend(),
                                           [&](const QVector3D& m) { return (m - n).length() <= 0.0001f; });
            if (!known)
                collected.push_back(n);
        }
        QVector3D sum;
        for (const QVector3D& n : collected)
            sum += n;
        mesh.normals[v] = sum.normalized();
    }
}

bool SmoothNormals(Mesh& mesh, const QVector<int>& points, double angleDegrees)
{
    if (points.isEmpty())
        return false;
    const float threshold = float(std::cos(angleDegrees * 0.017453292519943295));
    const int vertexCount = mesh.vertices.size();
    if (mesh.normals.size() != vertexCount)
        mesh.normals.resize(vertexCount);
    VertexFaceTable table;
    table.Build(mesh.faces, vertexCount);
    QVector<int> unique;
    QVector<bool> seen(vertexCount, false);
    for (int v : points)
        if (v >= 0 && v < vertexCount && !seen[v]) {
            seen[v] = true;
            unique.append(v);
        }
    for (int v : qAsConst(unique)) {
        const QVector<QVector3D> kept = DistinctFaceNormals(table, mesh.vertices, v, kNear);
        if (kept.isEmpty())
            continue;
        QVector3D sum;
        for (const QVector3D& n : qAsConst(kept))
            sum += n;
        mesh.normals[v] = sum.normalized();
    }
    // Points at one position share the normals within the angle.
    QVector<QVector3D> at;
    for (int v : qAsConst(unique))
        at.append(mesh.vertices[v]);
    const PositionClasses groups(at);
    for (int g = 0; g < groups.ClassCount(); ++g) {
        QVector<int> members;
        for (int k = 0; k < groups.MemberCount(g); ++k)
            members.append(unique[groups.Members(g)[k]]);
        if (members.size() < 2)
            continue;
        QVector<QVector3D> smoothed;
        for (int m : members) {
            const QVector3D own = mesh.normals[m];
            QVector<QVector3D> kept = {own};
            for (int o : members)
                if (o != m && QVector3D::dotProduct(own, mesh.normals[o]) > threshold
                    && !Contains(kept, mesh.normals[o], kNear))
                    kept.append(mesh.normals[o]);
            QVector3D sum;
            for (const QVector3D& n : qAsConst(kept))
                sum += n;
            smoothed.append(sum.normalized());
        }
        for (int i = 0; i < members.size(); ++i)
            mesh.normals[members[i]] = smoothed[i];
    }
    return true;
}

bool FlipFaces(Mesh& mesh, const QVector<int>& faceTriples, QVector<int>* reversed)
{
    if (faceTriples.size() < 3)
        return false;
    const int vertexCount = mesh.vertices.size();
    const int faceCount = mesh.faces.FaceCount();
    // The first face of every corner triple, in its stored rotation.
    std::unordered_map<PointEditorOps::TriangleKey, int, PointEditorOps::TriangleKeyHash> firstFace;
    firstFace.reserve(size_t(faceCount));
    const auto key = [](int a, int b, int c) { return std::array<int, 3>{a, b, c}; };
    for (int f = faceCount - 1; f >= 0; --f) {
        int a, b, c;
        if (Corners(mesh, f, a, b, c))
            firstFace[key(a, b, c)] = f;
    }
    const QVector<QVector3D> normals = mesh.normals;
    const bool withNormals = normals.size() == vertexCount;
    QVector<bool> turned(vertexCount, false);
    QSet<int> taken;
    QVector<int> faces, triples;
    for (int i = 0; i + 2 < faceTriples.size(); i += 3) {
        const int a = faceTriples[i], b = faceTriples[i + 1], c = faceTriples[i + 2];
        const auto it = firstFace.find(key(a, b, c));
        // A triangle listed twice is flipped once.
        if (it == firstFace.end() || taken.contains(it->second))
            continue;
        taken.insert(it->second);
        if (withNormals) {
            const QVector3D average = ((normals[a] + normals[b]).normalized() + normals[c]).normalized();
            const QVector3D f = TriangleNormal(mesh.vertices[a], mesh.vertices[b], mesh.vertices[c]);
            const bool across = QVector3D::dotProduct(f, average) <= 0.0f;
            // A vertex shared by several flipped faces turns once.
            for (int v : {a, b, c})
                if (!turned[v]) {
                    turned[v] = true;
                    mesh.normals[v] = across ? -f : -normals[v];
                }
        }
        faces.append(it->second);
        triples << c << b << a;
    }
    if (faces.isEmpty())
        return false;
    ReverseFaces(mesh, faces, triples);
    if (reversed)
        *reversed = triples;
    return true;
}

bool UnifyNormals(Mesh& mesh)
{
    AABoundingBox box;
    if (!mesh.vertices.isEmpty())
        box.AddPoints(mesh.vertices, 0, -1);
    const QVector3D centre = box.valid ? box.Centre() : QVector3D();
    QVector<int> inward, outward;
    const int faceCount = mesh.faces.FaceCount();
    for (int f = 0; f < faceCount; ++f) {
        int a, b, c;
        if (!Corners(mesh, f, a, b, c))
            continue;
        const QVector3D& pa = mesh.vertices[a];
        const QVector3D& pb = mesh.vertices[b];
        const QVector3D& pc = mesh.vertices[c];
        const QVector3D n = TriangleNormal(pa, pb, pc);
        const QVector3D d = ((pa + pb + pc) / 3.0f - centre).normalized();
        (QVector3D::dotProduct(d, n) <= 0.0f ? inward : outward).append(f);
    }
    const QVector<int>& flip = inward.size() < outward.size() ? inward : outward;
    if (flip.isEmpty())
        return false;
    const int vertexCount = mesh.vertices.size();
    const bool withNormals = mesh.normals.size() == vertexCount;
    QVector<bool> turned(vertexCount, false);
    QVector<int> triples;
    for (int f : flip) {
        int a, b, c;
        Corners(mesh, f, a, b, c);
        triples << c << b << a;
        if (withNormals)
            for (int v : {a, b, c})
                if (!turned[v]) {
                    turned[v] = true;
                    mesh.normals[v] = -mesh.normals[v];
                }
    }
    ReverseFaces(mesh, flip, triples);
    return true;
}

void CreateFace(Mesh& mesh, const QVector<int>& picked, const QVector<QVector3D>& points)
{
    QVector<int> indices = picked;
    QVector<QVector3D> at;
    const int vertexCount = mesh.vertices.size();
    for (int i = 0; i < indices.size(); ++i) {
        const int v = indices[i];
        if (v == -2)
            at.append(points.value(i));
        else if (v >= 0 && v < vertexCount)
            at.append(mesh.vertices[v]);
        else
            at.append(QVector3D(std::nanf(""), std::nanf(""), std::nanf("")));
    }
    // A polygon closed on its first point brings that point again: it would only add a triangle
    // of no area.
    const auto closing = [&] {
        return indices.size() > 1
               && (at.last() == at.first() || (indices.first() >= 0 && indices.last() == indices.first()));
    };
    while (closing()) {
        indices.removeLast();
        at.removeLast();
    }
    const int n = indices.size();
    // A free point's texture coordinate: its place in the polygon's plane across the polygon's box,
    // one per point, so the fan's triangles share it.
    QVector3D plane;
    for (int i = 0; i < n; ++i)
        if (std::isfinite(at[i].x()) && std::isfinite(at[(i + 1) % n].x()))
            plane += QVector3D::crossProduct(at[i], at[(i + 1) % n]);
    plane.normalize();
    const QVector3D side = std::abs(plane.x()) < 0.9f ? QVector3D(1, 0, 0) : QVector3D(0, 1, 0);
    const QVector3D u = QVector3D::crossProduct(plane, side).normalized(), v = QVector3D::crossProduct(plane, u);
    AABoundingBox flat;
    for (const QVector3D& p : qAsConst(at))
        if (std::isfinite(p.x()))
            flat.AddPoint(QVector3D(QVector3D::dotProduct(p, u), QVector3D::dotProduct(p, v), 0));
    const auto freeCoord = [&](const QVector3D& p) {
        const QVector3D size = flat.valid ? flat.maxima - flat.minima : QVector3D();
        const auto along = [](float x, float lo, float span) { return span > 0.0f ? (x - lo) / span : 0.0f; };
        return QVector3D(along(QVector3D::dotProduct(p, u), flat.minima.x(), size.x()),
                         along(QVector3D::dotProduct(p, v), flat.minima.y(), size.y()), 0);
    };
    QVector<PointEditorTriangle> fan;
    for (int i = 2; i < n; ++i) {
        const int corners[3] = {0, i - 1, i};
        bool valid = true;
        for (int k : corners)
            valid = valid && !std::isnan(at[k].x());
        if (!valid)
            continue;
        PointEditorTriangle t;
        const QVector3D normal = TriangleNormal(at[0], at[i - 1], at[i]);
        for (int k = 0; k < 3; ++k) {
            const int v = indices[corners[k]];
            t.positions[k] = at[corners[k]];
            t.normals[k] = normal;
            if (v >= 0) {
                TakeAttributes(mesh, v, t, k);
                // A smooth surface goes on smooth: the corner takes the picked point's normal, and
                // the weld makes it that point.
                const QVector3D own = mesh.normals.value(v).normalized();
                if (QVector3D::dotProduct(own, normal) > kSmoothCorner)
                    t.normals[k] = mesh.normals.value(v);
            } else {
                t.textureCoords[k] = freeCoord(at[corners[k]]);
            }
        }
        fan.append(t);
    }
    QVector<int> first, second;
    AppendTriangles(mesh, fan, first, second);
}

bool TurnEdge(Mesh& mesh, const QVector<QVector3D>& positions, const QVector<QVector3D>& edge)
{
    const QVector<EdgeFace> adjacent = FacesOnEdge(mesh, positions, edge);
    QVector3D average;
    QVector<int> edgeVertices, opposite;
    const auto add = [&](int v) {
        if (!edgeVertices.contains(v))
            edgeVertices.append(v);
    };
    for (const EdgeFace& e : adjacent) {
        const QVector3D n = TriangleNormal(Position(positions, e.a), Position(positions, e.b), Position(positions, e.c));
        average = (average + n).normalized();
        if (e.matched[0] && e.matched[1]) {
            opposite.append(e.c);
            add(e.a);
            add(e.b);
        } else if (e.matched[1] && e.matched[2]) {
            opposite.append(e.a);
            add(e.c);
            add(e.b);
        } else {
            opposite.append(e.b);
            add(e.c);
            add(e.a);
        }
    }
    if (opposite.size() != 2 || edgeVertices.size() < 2)
        return false;
    const auto facing = [&](int a, int b, int c) {
        const QVector3D n =
            TriangleNormal(Position(positions, a), Position(positions, b), Position(positions, c)).normalized();
        return QVector3D::dotProduct(average, n) >= 0.0f;
    };
    const int o0 = opposite[0], o1 = opposite[1], e0 = edgeVertices[0], e1 = edgeVertices[1];
    const std::array<int, 3> t1 = facing(o0, e0, o1) ? std::array<int, 3>{o0, e0, o1} : std::array<int, 3>{o1, e0, o0};
    const std::array<int, 3> t2 = facing(o1, e1, o0) ? std::array<int, 3>{o1, e1, o0} : std::array<int, 3>{o0, e1, o1};
    RemoveFaces(mesh, {adjacent[0].face, adjacent[1].face});
    mesh.faces.AddTriangle(uint(t1[0]), uint(t1[1]), uint(t1[2]));
    mesh.faces.AddTriangle(uint(t2[0]), uint(t2[1]), uint(t2[2]));
    PointEditorOps::CleanMesh(mesh);
    return true;
}

void SplitEdge(Mesh& mesh, const QVector<QVector3D>& positions, const QVector<QVector3D>& edge, int splits)
{
    const QVector<EdgeFace> adjacent = FacesOnEdge(mesh, positions, edge);
    if (adjacent.isEmpty() || splits < 1)
        return;
    QVector<PointEditorTriangle> triangles;
    for (const EdgeFace& e : adjacent) {
        int o, e1, e2;
        if (e.matched[0] && e.matched[1]) {
            o = e.c;
            e1 = e.a;
            e2 = e.b;
        } else if (e.matched[1] && e.matched[2]) {
            o = e.a;
            e1 = e.b;
            e2 = e.c;
        } else {
            o = e.b;
            e1 = e.c;
            e2 = e.a;
        }
        // The points along the edge are worked out from its first end in the edge's own order, so
        // every face on it gets the very same positions whichever way it runs.
        const bool forward = Position(positions, e1) == edge[0];
        const int from = forward ? e1 : e2, to = forward ? e2 : e1;
        const QVector3D faceNormal =
            TriangleNormal(Position(positions, e.a), Position(positions, e.b), Position(positions, e.c)).normalized();
        const auto point = [&](int j, PointEditorTriangle& t, int k) {
            const int step = forward ? j : splits - j;
            if (step == 0 || step == splits) {
                const int v = step == 0 ? from : to;
                t.indices[k] = v;
                t.positions[k] = mesh.vertices[v];
                return;
            }
            const float s = float(step) / float(splits);
            const auto along = [s](const QVector3D& a, const QVector3D& b) { return a + (b - a) * s; };
            t.positions[k] = along(mesh.vertices[from], mesh.vertices[to]);
            const QVector3D n = along(mesh.normals.value(from), mesh.normals.value(to));
            t.normals[k] = n.isNull() ? faceNormal : n.normalized();
            t.textureCoords[k] = along(TexCoord(mesh, from), TexCoord(mesh, to));
            t.tangents[k] = along(mesh.tangents.value(from), mesh.tangents.value(to));
            t.bitangents[k] = along(mesh.bitangents.value(from), mesh.bitangents.value(to));
        };
        for (int j = 0; j < splits; ++j) {
            PointEditorTriangle t;
            t.indices[0] = o;
            t.positions[0] = mesh.vertices[o];
            point(j, t, 1);
            point(j + 1, t, 2);
            triangles.append(t);
        }
    }
    QVector<int> first, second;
    AppendTriangles(mesh, triangles, first, second);
    QVector<int> remove;
    for (const EdgeFace& e : adjacent)
        remove.append(e.face);
    RemoveFaces(mesh, remove);
    PointEditorOps::CleanMesh(mesh);
}

QVector<QVector<QVector<int>>> BuildEdgeChains(const QVector<int>& edges)
{
    QVector<QVector<int>> ordered;
    for (int i = 0; i + 1 < edges.size(); i += 2) {
        const int a = edges[i], b = edges[i + 1];
        bool placed = false;
        for (int j = 0; j < ordered.size() && !placed; ++j) {
            const int p = ordered[j][0], q = ordered[j][1];
            if ((p == a && q == b) || (p == b && q == a))
                continue;
            if (p == a) {
                ordered.insert(j, {b, a});
            } else if (q == a) {
                ordered.insert(j + 1, {a, b});
            } else if (p == b) {
                ordered.insert(j, {a, b});
            } else if (q == b) {
                ordered.insert(j + 1, {b, a});
            } else {
                continue;
            }
            placed = true;
        }
        if (!placed)
            ordered.append({a, b});
    }
    std::reverse(ordered.begin(), ordered.end());
    for (QVector<int>& e : ordered)
        std::swap(e[0], e[1]);
    QVector<QVector<QVector<int>>> chains;
    for (int i = 0; i < ordered.size(); ++i) {
        if (i == 0 || ordered[i][0] != ordered[i - 1][1])
            chains.append(QVector<QVector<int>>());
        chains.last().append(ordered[i]);
    }
    return chains;
}

void ExtrusionJointDirections(const Mesh& mesh, const QVector<QVector3D>& positions,
                              const QVector<QVector<int>>& chain, QVector<int>& joints,
                              QVector<QVector3D>& directions)
{
    joints.clear();
    directions.clear();
    QSet<int> met;
    QVector<int> found;
    for (const QVector<int>& e : chain)
        for (int v : e) {
            if (met.contains(v)) {
                if (!found.contains(v))
                    found.append(v);
            } else {
                met.insert(v);
            }
        }
    VertexFaceTable table;
    table.Build(mesh.faces, mesh.vertices.size());
    for (int joint : qAsConst(found)) {
        const QVector<QVector3D> normals = DistinctFaceNormals(table, positions, joint, 0.0f);
        if (normals.isEmpty())
            continue;
        QVector3D direction = normals.first();
        for (int i = 1; i < normals.size(); ++i)
            direction = (direction + normals[i]).normalized();
        joints.append(joint);
        directions.append(direction);
    }
}

void ExtrudeEdgeChain(const Mesh& mesh, const QVector<QVector3D>& positions, const QVector<QVector<int>>& chain,
                      float depth, bool plane, QVector<PointEditorTriangle>& triangles)
{
    QVector<int> joints;
    QVector<QVector3D> jointDirections;
    ExtrusionJointDirections(mesh, positions, chain, joints, jointDirections);
    VertexFaceTable table;
    table.Build(mesh.faces, mesh.vertices.size());
    for (const QVector<int>& e : chain) {
        int a = e[0], b = e[1];
        if (a < 0 || b < 0 || a >= mesh.vertices.size() || b >= mesh.vertices.size())
            continue;
        int face = -1;
        const int* faces = table.FacesOf(a);
        for (int k = 0; k < table.FaceCountOf(a) && face < 0; ++k) {
            int p, q, r;
            if (table.Triangle(faces[k], p, q, r) && (p == b || q == b || r == b))
                face = faces[k];
        }
        if (face < 0)
            continue;
        int p, q, r;
        table.Triangle(face, p, q, r);
        // The wall runs the edge against its face, whichever way the edge was picked, so the two
        // fit together one way round.
        if ((p == a && q == b) || (q == a && r == b) || (r == a && p == b))
            std::swap(a, b);
        const QVector3D n = TriangleNormal(Position(positions, p), Position(positions, q), Position(positions, r));
        const QVector3D pa = Position(positions, a), pb = Position(positions, b);
        const QVector3D along = (pb - pa).normalized();
        const auto direction = [&](int v) {
            const int j = joints.indexOf(v);
            const QVector3D d = j >= 0 ? jointDirections[j] : n;
            return plane ? QVector3D::crossProduct(d, along) : d;
        };
        const QVector3D na = pa + direction(a) * depth, nb = pb + direction(b) * depth;

        PointEditorTriangle first;
        const QVector3D firstAt[3] = {pa, pb, nb};
        const int firstIndices[3] = {a, b, -1};
        const int firstFrom[3] = {a, b, b};
        PointEditorTriangle second;
        const QVector3D secondAt[3] = {pa, nb, na};
        const int secondIndices[3] = {a, -1, -1};
        const int secondFrom[3] = {a, b, a};
        // A new corner carries every attribute of the point it was pulled from, so the strip's
        // corners at one point weld into one.
        for (int k = 0; k < 3; ++k) {
            first.positions[k] = firstAt[k];
            first.indices[k] = firstIndices[k];
            first.normals[k] = mesh.normals.value(firstFrom[k]);
            TakeAttributes(mesh, firstFrom[k], first, k);
            second.positions[k] = secondAt[k];
            second.indices[k] = secondIndices[k];
            second.normals[k] = mesh.normals.value(secondFrom[k]);
            TakeAttributes(mesh, secondFrom[k], second, k);
        }
        first.select[2] = true;
        first.secondList = true;
        second.select[1] = second.select[2] = true;
        triangles << first << second;
    }
}

void ExtrudeFaces(const Mesh& mesh, const QVector<int>& faceTriples, float depth, QVector<int>& remove,
                  QVector<PointEditorTriangle>& tops, QVector<PointEditorTriangle>& walls)
{
    const QVector<QVector3D>& at = mesh.vertices;
    const int vertexCount = at.size();
    struct Edge
    {
        int a, b;
        QVector3D normal;
    };
    QVector<Edge> edges;
    for (int i = 0; i + 2 < faceTriples.size(); i += 3) {
        const int a = faceTriples[i], b = faceTriples[i + 1], c = faceTriples[i + 2];
        if (std::min({a, b, c}) < 0 || std::max({a, b, c}) >= vertexCount)
            continue;
        const QVector3D n = TriangleNormal(at[a], at[b], at[c]);
        edges << Edge{a, b, n} << Edge{b, c, n} << Edge{c, a, n};
    }
    struct Record
    {
        int vertex;
        QVector3D position, normal;
    };
    QVector<Edge> boundary;
    QVector<Record> records;
    const auto near = [](const QVector3D& p, const QVector3D& q) { return (p - q).length() <= kNear; };
    // The edges by the position of their first end.
    QVector<QVector3D> firstEnds;
    for (const Edge& e : qAsConst(edges))
        firstEnds.append(at[e.a]);
    const WeldGrid edgeGrid(firstEnds, 10.0f * kNear, kNear);
    std::set<std::tuple<int, float, float, float>> recorded;
    for (int k = 0; k < edges.size(); ++k) {
        const QVector3D ka = at[edges[k].a], kb = at[edges[k].b];
        QVector<int> matching;
        for (int j : NearIndices(edgeGrid, {ka, kb})) {
            const QVector3D ja = at[edges[j].a], jb = at[edges[j].b];
            if ((near(ja, ka) || near(ja, kb)) && (near(jb, ka) || near(jb, kb)))
                matching.append(j);
        }
        if (matching.size() == 1) {
            boundary.append(edges[k]);
        } else if (matching.size() == 2) {
            for (int j : matching)
                for (int v : {edges[j].a, edges[j].b}) {
                    const QVector3D& n = edges[j].normal;
                    if (recorded.insert(std::make_tuple(v, n.x(), n.y(), n.z())).second)
                        records.append(Record{v, at[v], n});
                }
        }
    }
    QVector<QVector3D> recordPositions;
    for (const Record& r : qAsConst(records))
        recordPositions.append(r.position);
    const WeldGrid recordGrid(recordPositions, 10.0f * kNear, kNear);
    QHash<int, QVector3D> inner;
    for (const Record& r : qAsConst(records)) {
        QVector<QVector3D> normals;
        for (int i : NearIndices(recordGrid, {r.position})) {
            const Record& o = records[i];
            if ((o.position - r.position).length() < kNear && !normals.contains(o.normal))
                normals.append(o.normal);
        }
        QVector3D sum;
        for (const QVector3D& n : qAsConst(normals))
            sum += n;
        inner.insert(r.vertex, sum.normalized());
    }

    VertexFaceTable table;
    table.Build(mesh.faces, vertexCount);
    for (int i = 0; i + 2 < faceTriples.size(); i += 3) {
        const QVector<int> corners = {faceTriples[i], faceTriples[i + 1], faceTriples[i + 2]};
        // A face of the triangle's vertices has its first vertex as a corner: its faces, ascending.
        const int* around = table.FacesOf(corners[0]);
        for (int k = 0; k < table.FaceCountOf(corners[0]); ++k) {
            const int f = around[k];
            int p, q, r;
            if (!Corners(mesh, f, p, q, r) || !corners.contains(p) || !corners.contains(q) || !corners.contains(r))
                continue;
            remove.append(f);
            const QVector3D n = TriangleNormal(at[p], at[q], at[r]);
            PointEditorTriangle top;
            const int from[3] = {p, q, r};
            for (int k = 0; k < 3; ++k) {
                const int v = from[k];
                top.positions[k] = at[v] + inner.value(v, n) * depth;
                // The lifted corner keeps its point's normal (the face's on a hard-edged mesh), so
                // the lifted faces weld where they met.
                top.normals[k] = mesh.normals.size() == vertexCount ? mesh.normals[v] : n;
                top.select[k] = true;
                TakeAttributes(mesh, v, top, k);
            }
            tops.append(top);
            break;
        }
    }

    const QSet<int> removed(remove.begin(), remove.end());
    // Whether a face that stays has the edge's very vertices: a smooth edge, not a seam.
    const auto sharedByKeptFace = [&](int a, int b) {
        const int* around = table.FacesOf(a);
        for (int k = 0; k < table.FaceCountOf(a); ++k) {
            int p, q, r;
            if (!removed.contains(around[k]) && table.Triangle(around[k], p, q, r) && (p == b || q == b || r == b))
                return true;
        }
        return false;
    };
    const bool withNormals = mesh.normals.size() == vertexCount;
    for (const Edge& e : qAsConst(boundary)) {
        const QVector3D a = at[e.a], b = at[e.b];
        const QVector3D a2 = a + inner.value(e.a, e.normal) * depth;
        const QVector3D b2 = b + inner.value(e.b, e.normal) * depth;
        // On a smooth edge the wall hangs from the edge's own points and its upper corners carry
        // their attributes, so it joins both the mesh and the lifted faces. On a seam (or the
        // mesh's border) it has points of its own with its own normal, as a hard edge.
        const bool smooth = withNormals && sharedByKeptFace(e.a, e.b);
        PointEditorTriangle low, high;
        const QVector3D lowAt[3] = {b, a2, a};
        const int lowFrom[3] = {e.b, e.a, e.a};
        const int lowIndices[3] = {e.b, -1, e.a};
        const QVector3D lowNormal = TriangleNormal(b, a2, a);
        const QVector3D highAt[3] = {b2, a2, b};
        const int highFrom[3] = {e.b, e.a, e.b};
        const int highIndices[3] = {-1, -1, e.b};
        const QVector3D highNormal = TriangleNormal(b2, a2, b);
        for (int k = 0; k < 3; ++k) {
            low.positions[k] = lowAt[k];
            low.indices[k] = smooth ? lowIndices[k] : -1;
            low.normals[k] = smooth ? mesh.normals[lowFrom[k]] : lowNormal;
            TakeAttributes(mesh, lowFrom[k], low, k);
            high.positions[k] = highAt[k];
            high.indices[k] = smooth ? highIndices[k] : -1;
            high.normals[k] = smooth ? mesh.normals[highFrom[k]] : highNormal;
            TakeAttributes(mesh, highFrom[k], high, k);
        }
        low.select[1] = true;
        low.secondList = true;
        high.select[0] = high.select[1] = true;
        high.secondList = true;
        walls << low << high;
    }
}

Mesh Extrude(const Mesh& base, const QVector<int>& selection, bool edgeMode, float depth, bool plane,
             QVector<int>& first, QVector<int>& second)
{
    first.clear();
    second.clear();
    Mesh mesh = base;
    if (depth == 0.0f)
        return mesh;
    QVector<int> remove;
    QVector<PointEditorTriangle> tops, walls;
    if (edgeMode) {
        for (const QVector<QVector<int>>& chain : BuildEdgeChains(selection))
            ExtrudeEdgeChain(base, base.vertices, chain, depth, plane, tops);
    } else {
        ExtrudeFaces(base, selection, depth, remove, tops, walls);
    }
    RemoveFaces(mesh, remove);
    AppendTriangles(mesh, tops + walls, first, second);
    return mesh;
}

QVector<int> FacesOfTriangles(const Mesh& mesh, const QVector<int>& triples)
{
    QVector<int> result;
    VertexFaceTable table;
    table.Build(mesh.faces, mesh.vertices.size());
    QSet<int> taken;
    for (int i = 0; i + 2 < triples.size(); i += 3) {
        const QVector<int> triple = {triples[i], triples[i + 1], triples[i + 2]};
        // Every face of the triple has its first vertex as a corner, so its faces are enough.
        const int* faces = table.FacesOf(triple[0]);
        for (int k = 0; k < table.FaceCountOf(triple[0]); ++k) {
            int a, b, c;
            const int f = faces[k];
            if (table.Triangle(f, a, b, c) && triple.contains(a) && triple.contains(b) && triple.contains(c)
                && !taken.contains(f)) {
                taken.insert(f);
                result.append(f);
                break;
            }
        }
    }
    return result;
}

QVector<int> SharedEdges(const Mesh& mesh, int face, int otherFace)
{
    int p[3], q[3];
    if (!Corners(mesh, face, p[0], p[1], p[2]) || !Corners(mesh, otherFace, q[0], q[1], q[2]))
        return {};
    bool touches[3];
    for (int k = 0; k < 3; ++k) {
        touches[k] = false;
        for (int m = 0; m < 3; ++m)
            touches[k] = touches[k] || (mesh.vertices[p[k]] - mesh.vertices[q[m]]).length() <= kNear;
    }
    QVector<int> edges;
    for (int e = 0; e < 3; ++e)
        if (touches[e] && touches[(e + 1) % 3])
            edges.append(e);
    return edges;
}

void TessellateFace(const Mesh& mesh, int face, const bool split[3], QVector<PointEditorTriangle>& triangles,
                    QVector<int>& remove, bool select)
{
    int corner[3];
    if (!(split[0] || split[1] || split[2]) || !Corners(mesh, face, corner[0], corner[1], corner[2]))
        return;
    struct Point
    {
        QVector3D position, normal, texCoord, tangent, bitangent;
    };
    Point points[6]; // P0, P1, P2, M01, M12, M20
    for (int k = 0; k < 3; ++k) {
        const int v = corner[k];
        points[k] = Point{mesh.vertices[v], mesh.normals.value(v), TexCoord(mesh, v), mesh.tangents.value(v),
                          mesh.bitangents.value(v)};
    }
    const auto middle = [](const QVector3D& a, const QVector3D& b) { return a + (b - a) * 0.5f; };
    for (int k = 0; k < 3; ++k) {
        // From the lesser end by position: a neighbour running the edge the other way gets the
        // same midpoint to the bit.
        const bool ordered = PointEditorOps::PositionBefore(points[k].position, points[(k + 1) % 3].position);
        const Point& a = points[ordered ? k : (k + 1) % 3];
        const Point& b = points[ordered ? (k + 1) % 3 : k];
        points[3 + k] = Point{middle(a.position, b.position), middle(a.normal, b.normal),
                              middle(a.texCoord, b.texCoord), middle(a.tangent, b.tangent),
                              middle(a.bitangent, b.bitangent)};
    }
    enum { P0, P1, P2, M01, M12, M20 };
    QVector<std::array<int, 3>> table;
    const int key = (split[0] ? 1 : 0) | (split[1] ? 2 : 0) | (split[2] ? 4 : 0);
    switch (key) {
    case 1: table = {{P0, M01, P2}, {P1, P2, M01}}; break;
    case 2: table = {{P0, P1, M12}, {P2, P0, M12}}; break;
    case 4: table = {{P1, P2, M20}, {P0, P1, M20}}; break;
    case 5: table = {{P0, M01, M20}, {P1, M20, M01}, {P1, P2, M20}}; break;
    case 6: table = {{P2, M20, M12}, {P0, M12, M20}, {P0, P1, M12}}; break;
    case 3: table = {{P1, M12, M01}, {P2, M01, M12}, {P2, P0, M01}}; break;
    default: table = {{P0, M01, M20}, {P1, M12, M01}, {P2, M20, M12}, {M01, M12, M20}}; break;
    }
    for (const auto& row : qAsConst(table)) {
        PointEditorTriangle t;
        for (int k = 0; k < 3; ++k) {
            const Point& at = points[row[k]];
            t.positions[k] = at.position;
            t.normals[k] = at.normal;
            t.textureCoords[k] = at.texCoord;
            t.tangents[k] = at.tangent;
            t.bitangents[k] = at.bitangent;
            t.select[k] = select;
        }
        triangles.append(t);
    }
    remove.append(face);
}

bool Tessellate(Mesh& mesh, const QVector<int>& triples, QVector<int>& first, Progress& progress)
{
    progress.BeginSection(3, QString());
    const QVector<int> selected = FacesOfTriangles(mesh, triples);
    if (selected.isEmpty()) {
        progress.EndSection();
        return false;
    }
    const int vertexCount = mesh.vertices.size();
    VertexFaceTable table;
    table.Build(mesh.faces, vertexCount);
    // The faces beside the selected ones: those with a corner at a selected corner's position.
    const PositionClasses byPosition(mesh.vertices);
    const QSet<int> chosen(selected.begin(), selected.end());
    std::map<int, std::array<bool, 3>> neighbours;
    for (int t : selected) {
        int corner[3];
        Corners(mesh, t, corner[0], corner[1], corner[2]);
        QSet<int> candidates;
        for (int v : corner) {
            for (int w : byPosition.PointsAt(v)) {
                const int* faces = table.FacesOf(w);
                for (int k = 0; k < table.FaceCountOf(w); ++k)
                    if (!chosen.contains(faces[k]))
                        candidates.insert(faces[k]);
            }
        }
        for (int f : qAsConst(candidates))
            for (int e : SharedEdges(mesh, f, t)) {
                auto it = neighbours.emplace(f, std::array<bool, 3>{false, false, false}).first;
                it->second[size_t(e)] = true;
            }
    }
    progress.Step();
    QVector<PointEditorTriangle> triangles;
    QVector<int> remove;
    const bool all[3] = {true, true, true};
    for (int t : selected)
        TessellateFace(mesh, t, all, triangles, remove, true);
    for (const auto& entry : neighbours) {
        const bool split[3] = {entry.second[0], entry.second[1], entry.second[2]};
        TessellateFace(mesh, entry.first, split, triangles, remove, false);
    }
    progress.Step();
    // The corners of the removed faces that no other face uses go with them.
    QVector<bool> used(vertexCount, false);
    QSet<int> gone(remove.begin(), remove.end());
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        int a, b, c;
        if (!gone.contains(f) && Corners(mesh, f, a, b, c))
            used[a] = used[b] = used[c] = true;
    }
    QVector<bool> touched(vertexCount, false);
    for (int f : qAsConst(remove)) {
        int a, b, c;
        if (Corners(mesh, f, a, b, c))
            touched[a] = touched[b] = touched[c] = true;
    }
    RemoveFaces(mesh, remove);
    QVector<int> keep(vertexCount);
    int next = 0;
    for (int v = 0; v < vertexCount; ++v)
        keep[v] = touched[v] && !used[v] ? -1 : next++;
    if (next != vertexCount)
        PointEditorOps::CompactVertices(mesh, keep);
    QVector<int> second;
    AppendTriangles(mesh, triangles, first, second);
    progress.Step();
    progress.EndSection();
    return true;
}

} // namespace FaceTools
} // namespace ka
