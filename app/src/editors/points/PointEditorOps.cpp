#include "editors/points/PointEditorOps.h"

#include "editors/points/PositionClasses.h"
#include "editors/points/WeldGrid.h"
#include "geometry/primitives/AABoundingBox.h"
#include "model/Progress.h"
#include "model/core/PhysicsConstraint.h"


#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace ka {
namespace PointEditorOps {
namespace {

template <typename T>
void CompactList(QVector<T>& list, const QVector<int>& keep)
{
    if (list.isEmpty())
        return;
    // A list shorter than the vertices (damaged input) keeps what it has of the kept vertices.
    QVector<T> kept;
    kept.reserve(list.size());
    const int n = std::min(list.size(), keep.size());
    for (int i = 0; i < n; ++i)
        if (keep[i] >= 0)
            kept.append(list[i]);
    list.swap(kept);
}

/// A channel (colour or texture coordinates) always takes the new vertices; a plain list only
/// when the mesh has it, which an empty mesh cannot tell.
template <typename T>
void PadList(QVector<T>& list, int oldCount, int added, const T& value, bool channel)
{
    if (list.isEmpty() && (oldCount > 0 || !channel))
        return;
    list.resize(oldCount);
    list.insert(list.size(), added, value);
}

/// Faces whose corners all survive, renumbered; the table of old face to new face index.
QVector<int> CompactFaces(FaceArray& faces, const QVector<int>& keep)
{
    const int count = faces.FaceCount();
    QVector<int> table(count, -1);
    FaceArray kept;
    QVector<int> corners;
    int next = 0;
    for (int f = 0; f < count; ++f) {
        const uint* face = faces.Face(f);
        const int n = faces.FaceVertexCount(f);
        corners.resize(n);
        bool alive = true;
        for (int c = 0; c < n && alive; ++c) {
            const uint v = face[c];
            alive = v < uint(keep.size()) && keep[int(v)] >= 0;
            if (alive)
                corners[c] = keep[int(v)];
        }
        if (!alive)
            continue;
        kept.AddFace(corners);
        table[f] = next++;
    }
    faces = kept;
    return table;
}

void RemapSide(QVector<int>& side, const QVector<int>& keep)
{
    side = RemapIndices(side, keep);
}

float TwiceArea(const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    return QVector3D::crossProduct(b - a, c - a).length();
}

} // namespace

QVector<int> RemapIndices(const QVector<int>& list, const QVector<int>& table)
{
    QVector<int> out;
    out.reserve(list.size());
    for (int i : list)
        if (i >= 0 && i < table.size() && table[i] >= 0)
            out.append(table[i]);
    return out;
}

QVector<int> ChainTables(const QVector<int>& first, const QVector<int>& second)
{
    if (second.isEmpty())
        return first;
    QVector<int> out(first.size(), -1);
    for (int i = 0; i < first.size(); ++i)
        if (first[i] >= 0 && first[i] < second.size())
            out[i] = second[first[i]];
    return out;
}

void RemapLocks(QVector<PhysicsConstraint>& locks, const QVector<int>& vertexTable)
{
    auto remap = [&](QVector<int>& side) {
        QVector<int> out = RemapIndices(side, vertexTable);
        QVector<int> seen;
        seen.reserve(out.size());
        for (int v : qAsConst(out))
            if (!seen.contains(v))
                seen.append(v);
        side.swap(seen);
    };
    for (int k = locks.size() - 1; k >= 0; --k) {
        PhysicsConstraint& lock = locks[k];
        remap(lock.pointAIndexes);
        remap(lock.pointBIndexes);
        if (lock.pointAIndexes.isEmpty() || lock.pointBIndexes.isEmpty())
            locks.remove(k);
    }
}

namespace {

/// The position classes of a triangle's three corners, sorted: equal keys for exactly equal corner
/// positions in any order.
bool CornersOf(const Mesh& mesh, int face, const PositionClasses& classes, int offset, TriangleKey& key)
{
    if (mesh.faces.FaceVertexCount(face) < 3)
        return false;
    const uint* c = mesh.faces.Face(face);
    int at[3];
    for (int k = 0; k < 3; ++k) {
        if (c[k] >= uint(mesh.vertices.size()))
            return false;
        at[k] = classes.ClassOf(offset + int(c[k]));
        if (at[k] < 0)
            return false;
    }
    key = SortedTriangle(at[0], at[1], at[2]);
    return true;
}

} // namespace

QVector<int> CarryHiddenFaces(const Mesh& before, const Mesh& after, const QVector<int>& hidden)
{
    if (hidden.isEmpty())
        return {};
    // One numbering of the positions of both meshes: before's vertices, then after's.
    const PositionClasses classes(before.vertices + after.vertices);
    const int offset = before.vertices.size();
    std::unordered_map<TriangleKey, int, TriangleKeyHash> wanted;
    wanted.reserve(size_t(hidden.size()));
    TriangleKey key;
    for (int f : hidden)
        if (f >= 0 && f < before.faces.FaceCount() && CornersOf(before, f, classes, 0, key))
            ++wanted[key];
    QVector<int> carried;
    carried.reserve(hidden.size());
    const int count = after.faces.FaceCount();
    for (int f = 0; f < count && !wanted.empty(); ++f) {
        if (!CornersOf(after, f, classes, offset, key))
            continue;
        const auto it = wanted.find(key);
        if (it == wanted.end())
            continue;
        carried.append(f);
        if (--it->second == 0)
            wanted.erase(it);
    }
    return carried;
}

QVector<int> CompactVertices(Mesh& mesh, const QVector<int>& keep)
{
    CompactList(mesh.vertices, keep);
    CompactList(mesh.normals, keep);
    CompactList(mesh.tangents, keep);
    CompactList(mesh.bitangents, keep);
    for (QVector<QColor>& channel : mesh.colors)
        CompactList(channel, keep);
    for (QVector<QVector3D>& channel : mesh.textureCoords)
        CompactList(channel, keep);
    CompactList(mesh.weights, keep);
    const QVector<int> faceTable = CompactFaces(mesh.faces, keep);
    if (!mesh.facesHD.IsEmpty())
        CompactFaces(mesh.facesHD, keep);
    for (int k = mesh.constraints.size() - 1; k >= 0; --k) {
        PhysicsConstraint& lock = mesh.constraints[k];
        RemapSide(lock.pointAIndexes, keep);
        RemapSide(lock.pointBIndexes, keep);
        if (lock.pointAIndexes.isEmpty() || lock.pointBIndexes.isEmpty())
            mesh.constraints.remove(k);
    }
    return faceTable;
}

int AppendVertices(Mesh& mesh, const QVector<QVector3D>& positions, const QVector<QVector3D>& normals)
{
    const int first = mesh.vertices.size();
    const int added = positions.size();
    mesh.vertices += positions;
    if (!mesh.normals.isEmpty() || first == 0) {
        mesh.normals.resize(first);
        for (int i = 0; i < added; ++i)
            mesh.normals.append(i < normals.size() ? normals[i] : QVector3D());
    }
    PadList(mesh.tangents, first, added, QVector3D(), false);
    PadList(mesh.bitangents, first, added, QVector3D(), false);
    for (QVector<QColor>& channel : mesh.colors)
        PadList(channel, first, added, QColor(255, 255, 255), true);
    for (QVector<QVector3D>& channel : mesh.textureCoords)
        PadList(channel, first, added, QVector3D(), true);
    PadList(mesh.weights, first, added, 0.0f, false);
    return first;
}

MeshRemap CleanMesh(Mesh& mesh)
{
    MeshRemap remap;
    const int vertexCount = mesh.vertices.size();
    const int faceCount = mesh.faces.FaceCount();
    bool anyTriangle = false;
    for (int f = 0; f < faceCount && !anyTriangle; ++f)
        anyTriangle = mesh.faces.FaceVertexCount(f) >= 3;
    // Points and lines only: nothing here is a triangle, and every vertex is meant to stay.
    if (!anyTriangle)
        return remap;

    // Triangles out of the faces; each keeps the index of the face it came from.
    QVector<uint> triangles;
    triangles.reserve(3 * faceCount);
    QVector<int> faceTable(faceCount, -1);
    bool facesChanged = false;
    for (int f = 0; f < faceCount; ++f) {
        const uint* face = mesh.faces.Face(f);
        const int n = mesh.faces.FaceVertexCount(f);
        if (n != 3)
            facesChanged = true;
        bool first = true;
        for (int c = 1; c + 1 < n; ++c) {
            const std::array<uint, 3> t{face[0], face[c], face[c + 1]};
            if (t[0] >= uint(vertexCount) || t[1] >= uint(vertexCount) || t[2] >= uint(vertexCount)
                || TwiceArea(mesh.vertices[int(t[0])], mesh.vertices[int(t[1])], mesh.vertices[int(t[2])]) == 0.0f) {
                facesChanged = true;
                continue;
            }
            // A polygon's fan keeps the polygon's index on its first triangle.
            if (first)
                faceTable[f] = triangles.size() / 3;
            first = false;
            triangles.append(t[0]);
            triangles.append(t[1]);
            triangles.append(t[2]);
        }
    }
    if (facesChanged)
        mesh.faces.SetTriangles(triangles.constData(), triangles.size() / 3);

    QVector<char> used(vertexCount, 0);
    for (uint v : triangles)
        used[int(v)] = 1;
    // The second face list shares the vertices: what it uses stays too.
    const QVector<uint>& hd = mesh.facesHD.Stream();
    const QVector<uint>& hdOffsets = mesh.facesHD.Offsets();
    for (uint offset : hdOffsets) {
        const uint n = hd[int(offset)];
        for (uint c = 1; c <= n; ++c)
            if (hd[int(offset + c)] < uint(vertexCount))
                used[int(hd[int(offset + c)])] = 1;
    }
    QVector<int> keep(vertexCount, -1);
    int next = 0;
    for (int i = 0; i < vertexCount; ++i)
        if (used[i])
            keep[i] = next++;
    const bool verticesChanged = next != vertexCount;
    if (verticesChanged) {
        // Every triangle survives the compaction (its corners are used), so face indices stay.
        CompactVertices(mesh, keep);
        remap.vertices = keep;
    }
    if (facesChanged || verticesChanged) {
        remap.faces = facesChanged ? faceTable : QVector<int>();
        remap.changed = true;
    }
    return remap;
}

TriangleKey SortedTriangle(int a, int b, int c)
{
    TriangleKey key{a, b, c};
    std::sort(key.begin(), key.end());
    return key;
}

size_t TriangleKeyHash::operator()(const TriangleKey& key) const
{
    // Neighbouring triangles of a mesh get neighbouring values: the table's buckets (a prime count)
    // are met in near order, several times faster on large meshes than a scattering mix.
    return std::hash<qint64>()((qint64(key[0]) * 1000003 + key[1]) * 1000003 + key[2]);
}

bool PositionBefore(const QVector3D& a, const QVector3D& b)
{
    return std::make_tuple(a.x(), a.y(), a.z()) < std::make_tuple(b.x(), b.y(), b.z());
}

bool SameAttributes(const Mesh& mesh, int v, int w)
{
    constexpr float kSameAttribute = 1e-4f;
    const int n = mesh.vertices.size();
    if (mesh.normals.size() == n && (mesh.normals[v].normalized() - mesh.normals[w].normalized()).length() > kSameAttribute)
        return false;
    for (const QVector<QVector3D>& channel : mesh.textureCoords)
        if (channel.size() == n && (channel[v] - channel[w]).length() > kSameAttribute)
            return false;
    return true;
}

QVector<SeamCopy> SeamCopies(const Mesh& mesh, const QVector<int>& points)
{
    const int n = mesh.vertices.size();
    QVector<uchar> taken(n, 0);
    // The listed points, each once in list order, and their positions.
    QVector<int> listed;
    QVector<QVector3D> at;
    for (int p : points)
        if (p >= 0 && p < n && !taken[p]) {
            taken[p] = 1;
            listed.append(p);
            at.append(mesh.vertices[p]);
        }
    // With every vertex listed there is nothing to take along.
    if (listed.isEmpty() || listed.size() == n)
        return {};
    // The listed points by position among themselves, and every vertex's first listed point there.
    const PositionClasses byPosition(at);
    const QVector<int> first = PositionClasses::FirstKeyAt(at, mesh.vertices);
    QVector<SeamCopy> copies;
    for (int v = 0; v < n; ++v) {
        if (taken[v] || first[v] < 0)
            continue;
        const int c = byPosition.ClassOf(first[v]);
        const int* members = byPosition.Members(c);
        for (int k = 0; k < byPosition.MemberCount(c); ++k)
            if (!SameAttributes(mesh, listed[members[k]], v)) {
                copies.append({v, listed[members[k]]});
                break;
            }
    }
    return copies;
}

void FollowSeams(MovedPoints& moved, const QVector<SeamCopy>& copies)
{
    if (copies.isEmpty() || moved.isEmpty())
        return;
    // Looked up first, inserted after: the lookups keep the sorted lists as they are.
    QVector<std::pair<int, QVector3D>> follow;
    for (const SeamCopy& s : copies)
        if (moved.contains(s.leader) && !moved.contains(s.copy))
            follow.append({s.copy, moved.value(s.leader)});
    for (const auto& f : qAsConst(follow))
        moved.insert(f.first, f.second);
}

QVector<int> WeldAppended(Mesh& mesh, int firstNew)
{
    const int n = mesh.vertices.size();
    // A face naming a vertex past the list (a damaged mesh) is left to the clean-up.
    if (firstNew < 0 || firstNew >= n || (!mesh.faces.IsEmpty() && mesh.faces.HighestIndex() >= uint(n)))
        return {};
    AABoundingBox box;
    box.AddPoints(mesh.vertices, 0, -1);
    const float size = box.valid ? (box.maxima - box.minima).length() : 0.0f;
    const float near = std::isfinite(size) && size > 0.0f ? 1e-6f * size : 1e-6f;
    // Only the vertices about the new ones can take them: the grid holds those alone, so a small
    // tool on a large mesh costs one pass over its positions.
    AABoundingBox around;
    around.AddPoints(mesh.vertices, firstNew, n - firstNew);
    const QVector3D reach(near, near, near);
    const QVector3D lo = around.minima - reach, hi = around.maxima + reach;
    QVector<int> candidates;
    QVector<QVector3D> at;
    for (int v = 0; v < n; ++v) {
        const QVector3D& p = mesh.vertices[v];
        if (v >= firstNew || (p.x() >= lo.x() && p.y() >= lo.y() && p.z() >= lo.z() && p.x() <= hi.x()
                              && p.y() <= hi.y() && p.z() <= hi.z())) {
            candidates.append(v);
            at.append(p);
        }
    }
    const WeldGrid grid(at, near, near);
    QVector<int> to(n);
    for (int v = 0; v < n; ++v)
        to[v] = v;
    bool any = false;
    for (int v = firstNew; v < n; ++v) {
        const QVector3D& p = mesh.vertices[v];
        int target = v;
        // The lowest earlier vertex that is its own representative and matches.
        grid.ForNear(p, [&](int i) {
            const int w = candidates[i];
            if (w < target && to[w] == w && (mesh.vertices[w] - p).length() <= near && SameAttributes(mesh, v, w))
                target = w;
        });
        if (target != v) {
            to[v] = target;
            any = true;
        }
    }
    if (!any)
        return {};
    mesh.faces.AssignRemapped(FaceArray(mesh.faces), to);
    QVector<int> keep(n, -1);
    int next = 0;
    for (int v = 0; v < n; ++v)
        if (to[v] == v)
            keep[v] = next++;
    CompactVertices(mesh, keep);
    QVector<int> table(n);
    for (int v = 0; v < n; ++v)
        table[v] = keep[to[v]];
    return table;
}

QVector<int> FacesToHide(const Mesh& mesh, const QVector<int>& points, const QVector<int>& selectedTriangles,
                         const QVector<int>& hidden, Progress& progress)
{
    const int faceCount = mesh.faces.FaceCount();
    // A face hidden already is not listed again: the draw count subtracts every listed face.
    QVector<uchar> hiddenBefore(faceCount, 0);
    for (int f : hidden)
        if (f >= 0 && f < faceCount)
            hiddenBefore[f] = 1;
    QVector<uchar> selected(mesh.vertices.size(), 0);
    for (int p : points)
        if (p >= 0 && p < selected.size())
            selected[p] = 1;
    const auto isSelected = [&](uint v) { return v < uint(selected.size()) && selected[int(v)]; };
    // Selected triangles as sorted corner triples, so a face matches whatever corner it starts with.
    std::unordered_set<TriangleKey, TriangleKeyHash> triangles;
    triangles.reserve(size_t(selectedTriangles.size() / 3));
    for (int k = 0; k + 2 < selectedTriangles.size(); k += 3)
        triangles.insert(SortedTriangle(selectedTriangles[k], selectedTriangles[k + 1], selectedTriangles[k + 2]));
    QVector<int> hide;
    const int steps = std::max(1, std::min(faceCount, 100));
    const int facesPerStep = std::max(1, faceCount / steps);
    progress.BeginSection(steps, QString());
    for (int f = 0; f < faceCount; ++f) {
        if (f > 0 && f % facesPerStep == 0)
            progress.Step();
        if (hiddenBefore[f] || mesh.faces.FaceVertexCount(f) < 3)
            continue;
        const uint* c = mesh.faces.Face(f);
        const bool chosen = triangles.empty()
                                ? isSelected(c[0]) || isSelected(c[1]) || isSelected(c[2])
                                : triangles.count(SortedTriangle(int(c[0]), int(c[1]), int(c[2]))) > 0;
        if (chosen)
            hide.append(f);
    }
    progress.Step();
    progress.EndSection();
    return hide;
}

QVector<int> AddHiddenFaces(const QVector<int>& hidden, const QVector<int>& faces)
{
    int top = 0;
    for (int f : hidden)
        top = std::max(top, f + 1);
    for (int f : faces)
        top = std::max(top, f + 1);
    QVector<uchar> listed(top, 0);
    for (int f : hidden)
        if (f >= 0)
            listed[f] = 1;
    QVector<int> added;
    added.reserve(faces.size() + hidden.size());
    for (int f : faces)
        if (f >= 0 && !listed[f]) {
            listed[f] = 1;
            added.append(f);
        }
    return added + hidden;
}

void SelectAt(const Mesh& mesh, const QVector<QVector3D>& reference, int type, QVector<QVector3D>& positions,
              QVector<int>& points, QVector<int>& faces, QVector<int>& edges)
{
    positions.clear();
    points.clear();
    faces.clear();
    edges.clear();
    // One numbering of the mesh's positions and the reference ones: a vertex matches when its
    // class holds a reference position.
    const int n = mesh.vertices.size();
    const PositionClasses classes(mesh.vertices + reference);
    QVector<uchar> referenced(classes.ClassCount(), 0);
    for (int r = 0; r < reference.size(); ++r)
        if (classes.ClassOf(n + r) >= 0)
            referenced[classes.ClassOf(n + r)] = 1;
    const auto matches = [&](int v) { return v >= 0 && v < n && classes.ClassOf(v) >= 0 && referenced[classes.ClassOf(v)]; };
    if (type == 0) {
        for (int v = 0; v < n; ++v)
            if (matches(v)) {
                points.append(v);
                positions.append(mesh.vertices[v]);
            }
        return;
    }
    for (int f = 0; f < mesh.faces.FaceCount(); ++f) {
        if (mesh.faces.FaceVertexCount(f) < 3)
            continue;
        const uint* c = mesh.faces.Face(f);
        const int corner[3] = {int(c[0]), int(c[1]), int(c[2])};
        if (type == 1) {
            for (int k = 0; k < 3; ++k)
                if (matches(corner[k]) && matches(corner[(k + 1) % 3])) {
                    edges << corner[k] << corner[(k + 1) % 3];
                    positions << mesh.vertices[corner[k]] << mesh.vertices[corner[(k + 1) % 3]];
                }
        } else if (matches(corner[0]) && matches(corner[1]) && matches(corner[2])) {
            for (int k = 0; k < 3; ++k) {
                faces << corner[k];
                positions << mesh.vertices[corner[k]];
            }
        }
    }
    points = type == 1 ? edges : faces;
}

int DeleteSelectedTriangles(Mesh& mesh, const QVector<int>& selectedTriangles)
{
    // Each selected triangle by its sorted corners; a face goes when its own corners are one of them.
    std::unordered_set<TriangleKey, TriangleKeyHash> selected;
    for (int i = 0; i + 2 < selectedTriangles.size(); i += 3)
        selected.insert(SortedTriangle(selectedTriangles[i], selectedTriangles[i + 1], selectedTriangles[i + 2]));
    int removed = 0;
    for (int f = mesh.faces.FaceCount() - 1; f >= 0; --f) {
        const uint* face = mesh.faces.Face(f);
        if (mesh.faces.FaceVertexCount(f) < 3)
            continue;
        if (selected.count(SortedTriangle(int(face[0]), int(face[1]), int(face[2]))) > 0) {
            mesh.faces.RemoveFace(f);
            ++removed;
        }
    }
    return removed;
}

void ValidatePhysicsLocks(QVector<PhysicsConstraint>& locks, const QVector<QVector3D>& vertices)
{
    const int count = vertices.size();
    auto inRange = [count](int i) { return i >= 0 && i < count; };
    for (int k = locks.size() - 1; k >= 0; --k) {
        PhysicsConstraint& lock = locks[k];
        if (lock.pointAIndexes.isEmpty() || lock.pointBIndexes.isEmpty() || !inRange(lock.pointAIndexes.first())
            || !inRange(lock.pointBIndexes.first())) {
            locks.remove(k);
            continue;
        }
        lock.point3DA = vertices[lock.pointAIndexes.first()];
        lock.point3DB = vertices[lock.pointBIndexes.first()];
        lock.pA_to_pB = lock.point3DB - lock.point3DA;
        auto filter = [&](QVector<int>& side, const QVector3D& point) {
            QVector<int> kept;
            kept.reserve(side.size());
            for (int i : side)
                if (inRange(i) && vertices[i] == point)
                    kept.append(i);
            side.swap(kept);
        };
        filter(lock.pointAIndexes, lock.point3DA);
        filter(lock.pointBIndexes, lock.point3DB);
    }
}

QString UniqueName(const QString& name, QString& taken)
{
    QString result = name.isEmpty() ? QStringLiteral("Mesh") : name;
    for (int c = 0; taken.contains(result, Qt::CaseSensitive); ++c)
        result += QString::number(c);
    taken += result;
    return result;
}

float OneTurn(float degrees)
{
    if (degrees < 0.0f)
        return degrees + 360.0f;
    if (degrees >= 360.0f)
        return degrees - 360.0f;
    return degrees;
}

QColor RecordColour(int index)
{
    static const QColor palette[16] = {
        {192, 230, 255}, {240, 156, 156}, {241, 196, 196}, {241, 227, 156}, {227, 241, 156}, {196, 241, 156},
        {156, 241, 156}, {156, 241, 196}, {156, 241, 227}, {157, 228, 241}, {157, 197, 241}, {157, 157, 241},
        {194, 157, 241}, {226, 157, 241}, {241, 157, 228}, {241, 156, 196}};
    return palette[((index % 16) + 16) % 16];
}

QColor AddedRecordColour()
{
    return RecordColour(0);
}

bool BlendTowards(Mesh& mesh, const Mesh& target, float t)
{
    const int n = mesh.vertices.size();
    if (target.vertices.size() != n || (!mesh.normals.isEmpty() && target.normals.size() != mesh.normals.size()))
        return false;
    for (int i = 0; i < n; ++i)
        mesh.vertices[i] += (target.vertices[i] - mesh.vertices[i]) * t;
    for (int i = 0; i < mesh.normals.size(); ++i)
        mesh.normals[i] = (mesh.normals[i] + (target.normals[i] - mesh.normals[i]) * t).normalized();
    return true;
}

} // namespace PointEditorOps
} // namespace ka
