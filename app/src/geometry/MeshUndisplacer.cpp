/*
 * Finds, for each vertex that only a displacement uses, the matching point on the base surface,
 * and writes either state into vertex buffers. The constructor does the costly work once:
 * FindReplacedFaces compares the two face lists, each replaced face gets a plane, and a parallel
 * loop fills one record per unreferenced vertex. WriteDisplaced and WriteSplit then share Write,
 * which only reads those records and picks a state and a matrix per point. A vertex that no face
 * accepts keeps its displaced position in both states.
 */
#include "geometry/MeshUndisplacer.h"

#include "geometry/primitives/AABoundingBox.h"
#include "geometry/primitives/Intersection.h"
#include "model/QuantizedBvh.h"
#include "model/Mesh.h"
#include "model/core/Plane.h"

#include <QHash>
#include <QMatrix4x4>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cstring>

namespace ka {

namespace {

/// The three vertex indices of a base face, as a hash key.
struct UndisplacerFaceKey
{
    // Compared and hashed in stored order, so (0,1,2) and (1,2,0) are different keys.
    uint v[3];
    bool operator==(const UndisplacerFaceKey& o) const { return std::memcmp(v, o.v, sizeof v) == 0; }
};

/// Bob Jenkins' 96-bit mix of the three indices; the hash is the final c.
uint qHash(const UndisplacerFaceKey& key, uint = 0)
{
    uint a = key.v[0], b = key.v[1] + 0x9e3779b9u, c = key.v[2];
    a -= b; a -= c; a ^= (c >> 13);
    b -= c; b -= a; b ^= (a << 8);
    c -= a; c -= b; c ^= (b >> 13);
    a -= b; a -= c; a ^= (c >> 12);
    b -= c; b -= a; b ^= (a << 16);
    c -= a; c -= b; c ^= (b >> 5);
    a -= b; a -= c; a ^= (c >> 3);
    b -= c; b -= a; b ^= (a << 10);
    c -= a; c -= b; c ^= (b >> 15);
    return c;
}

// Table entry of FindReplacedFaces: how many detail faces carry the triple, and the base face it
// came from. Base faces with equal triples share one entry, which keeps the highest index.
struct UndisplacerFaceHits
{
    int hits = 0;
    int face = -1;
};

// Faces with fewer than three indices match on their count alone, because comparing three indices
// would read past their end.
bool UndisplacerSameFace(const FaceArray& a, const FaceArray& b, int i)
{
    if (a.FaceVertexCount(i) < 3 || b.FaceVertexCount(i) < 3)
        return a.FaceVertexCount(i) == b.FaceVertexCount(i);
    return std::memcmp(a.Face(i), b.Face(i), 3 * sizeof(uint)) == 0;
}

/// The base faces as triangles; a face of fewer than three indices gives none.
bool UndisplacerTriangle(const Mesh& mesh, int face, int corners[3])
{
    if (mesh.faces.FaceVertexCount(face) < 3)
        return false;
    const uint* f = mesh.faces.Face(face);
    for (int k = 0; k < 3; ++k) {
        // An index past the vertex list rejects the whole face. Corners may be partly filled by
        // then, so callers must not read it after a false result.
        if (int(f[k]) >= mesh.vertices.size())
            return false;
        corners[k] = int(f[k]);
    }
    return true;
}

} // namespace

/// The body of the parallel location loop: every iteration locates one unreferenced vertex and
/// writes only its own record.
class CreateMovingPointsTBB
{
public:
    // Keeps references and a raw pointer, so the arguments must outlive the loop and out must
    // already have its final size. Calling data() here makes any detach happen once, before
    // threads start.
    CreateMovingPointsTBB(const QVector<int>& unreferenced, const QVector<Plane>& planes,
                          const QVector<int>& facePlane, const Mesh& mesh, const QuantizedBvh& tree,
                          float searchHalfSize, QVector<MeshUndisplacer::MovingPoint>& out)
        : m_unreferenced(unreferenced), m_planes(planes), m_facePlane(facePlane), m_vertices(mesh.vertices),
          m_normals(mesh.normals), m_weights(mesh.weights), m_mesh(mesh), m_tree(tree),
          m_halfSize(searchHalfSize), m_out(out.data())
    {
    }

    void operator()(const tbb::blocked_range<int>& range) const
    {
        // One scratch list per range is reused between vertices without being shared with another
        // task.
        QVector<int> hits;
        for (int i = range.begin(); i != range.end(); ++i)
            Locate(m_unreferenced[i], hits, m_out[i]);
    }

private:
    void Locate(int v, QVector<int>& hits, MeshUndisplacer::MovingPoint& point) const
    {
        const QVector3D P = m_vertices[v];
        point.vertexIndex = v;
        point.displacedPosition = P;
        point.displacedNormal = m_normals.value(v);
        // A vertex beyond the end of the weight list counts as weight 1 and so keeps the first
        // transform.
        point.secondTransform = !m_weights.isEmpty() && m_weights.value(v, 1.0f) == 0.0f;
        // Until the vertex is located on the base surface it stays where it is.
        point.position = P;
        point.normal = point.displacedNormal;

        hits.clear();
        const QVector3D reach(m_halfSize, m_halfSize, m_halfSize);
        // The box reaches m_halfSize along each axis: with 5, a vertex at x = 3 searches x from -2
        // to 8. If the query fails, the defaults set above stand.
        if (!m_tree.FindOverlapping(AABoundingBox(P - reach, P + reach), hits))
            return;
        float epsilon = 1e-5f;
        // All candidates are tried at one tolerance before it grows tenfold, from 0.00001 up to
        // about 1. A face that really contains the point therefore wins over a neighbour that only
        // comes close.
        for (int attempt = 0; attempt < 6; ++attempt, epsilon *= 10.0f) {
            const float lower = -epsilon, upper = 1.0f + epsilon;
            for (int face : hits) {
                // Only replaced faces have a plane; faces still present in the detail list are
                // skipped.
                const int planeIndex = m_facePlane.value(face, -1);
                if (planeIndex < 0)
                    continue;
                int c[3];
                if (!UndisplacerTriangle(m_mesh, face, c))
                    continue;
                const QVector3D V[3] = {m_vertices[c[0]], m_vertices[c[1]], m_vertices[c[2]]};
                const QVector3D N[3] = {m_normals.value(c[0]), m_normals.value(c[1]), m_normals.value(c[2])};
                const Plane& plane = m_planes[planeIndex];
                const float d = plane.Distance(P);
                float u, bv, bw;
                if (d != 0.0f) {
                    // Slide each corner along its normal into the plane through P parallel to the face.
                    const float s = d > 0.0f ? 20.0f : -20.0f;
                    const QVector3D& n = plane.normal;
                    QVector3D Q[3];
                    for (int j = 0; j < 3; ++j) {
                        const QVector3D dir = s * N[j];
                        // The factor s is in both dir and the divisor, so it cancels: with n and
                        // N[j] (0,0,1), V[j] at z = 0 and P at z = 2, s = 20 gives t = 0.1 and
                        // Q[j] lands at z = 2.
                        const float t = (QVector3D::dotProduct(n, P) - QVector3D::dotProduct(n, V[j])) /
                                        QVector3D::dotProduct(n, dir);
                        Q[j] = V[j] + t * dir;
                    }
                    Barycentric(P, Q[0], Q[1], Q[2], u, bv, bw);
                } else {
                    Barycentric(P, V[0], V[1], V[2], u, bv, bw);
                }
                // Limiting bv + bw also bounds u from below. With bv 0.6 and bw 0.45 the sum 1.05
                // fails at epsilon 0.01 and passes at 0.1. The negated form also rejects NaN
                // coordinates.
                if (!(bv >= lower && bw >= lower && bv <= upper && bw <= upper && bv + bw <= upper))
                    continue;
                // Weights measured in the shifted triangle are applied to the original corners,
                // which carries P back onto the base face. A point already in the plane is kept
                // exactly.
                point.position = d != 0.0f ? BarycentricPoint(V[0], V[1], V[2], u, bv, bw) : P;
                point.normal = (u * N[0] + bv * N[1] + bw * N[2]).normalized();
                return;
            }
        }
    }

    const QVector<int>& m_unreferenced;
    const QVector<Plane>& m_planes;
    const QVector<int>& m_facePlane;
    const QVector<QVector3D>& m_vertices;
    const QVector<QVector3D>& m_normals;
    const QVector<float>& m_weights;
    const Mesh& m_mesh;
    const QuantizedBvh& m_tree;
    float m_halfSize;
    MeshUndisplacer::MovingPoint* m_out;
};

// Even an empty object owns a record, so the accessors and Write can dereference d without a test.
MeshUndisplacer::MeshUndisplacer() : d(new Data) {}
MeshUndisplacer::MeshUndisplacer(const MeshUndisplacer& other) = default;
MeshUndisplacer& MeshUndisplacer::operator=(const MeshUndisplacer& other) = default;
MeshUndisplacer::~MeshUndisplacer() = default;

QVector<int> MeshUndisplacer::FindReplacedFaces(const Mesh& mesh)
{
    QVector<int> replaced;
    const FaceArray& base = mesh.faces;
    const FaceArray& detail = mesh.facesHD;
    // Without this exit, a mesh that has no detail faces would report its base faces as replaced.
    if (detail.IsEmpty())
        return replaced;
    const int baseCount = base.FaceCount(-1), detailCount = detail.FaceCount(-1);
    int first = 0;
    // Skips the common leading run so that only the differing tails are hashed. For base
    // (0,1,2),(2,1,3) and detail (0,1,2),(2,1,4), first stops at 1, the triple (2,1,3) gets no
    // hit, and the result is {1}.
    while (first < baseCount && first < detailCount && UndisplacerSameFace(base, detail, first))
        ++first;
    if (first == baseCount)
        return replaced;
    QHash<UndisplacerFaceKey, UndisplacerFaceHits> table;
    for (int i = first; i < baseCount; ++i) {
        if (base.FaceVertexCount(i) < 3)
            continue;
        const uint* f = base.Face(i);
        table[UndisplacerFaceKey{{f[0], f[1], f[2]}}].face = i;
    }
    for (int i = first; i < detailCount; ++i) {
        if (detail.FaceVertexCount(i) < 3)
            continue;
        const uint* f = detail.Face(i);
        // Uses find rather than operator[], so faces that exist only in the detail list add no
        // entries.
        const auto it = table.find(UndisplacerFaceKey{{f[0], f[1], f[2]}});
        if (it != table.end())
            ++it->hits;
    }
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        if (it->hits == 0)
            replaced.append(it->face);
    // Hash iteration order is arbitrary; sorting makes the result repeatable.
    std::sort(replaced.begin(), replaced.end());
    return replaced;
}

MeshUndisplacer::MeshUndisplacer(const Mesh& mesh, const QuantizedBvh& tree) : d(new Data)
{
    d->meshId = mesh.Id();
    d->hasWeights = !mesh.weights.isEmpty();
    const QVector<int> replaced = FindReplacedFaces(mesh);
    if (replaced.isEmpty())
        return;
    const AABoundingBox box(mesh.vertices, 0, mesh.vertices.size());
    d->centre = box.valid ? box.Centre() : QVector3D();

    const int baseCount = mesh.faces.FaceCount(-1);
    // Maps a base face to its entry in planes, or -1. Replaced faces 1 and 4, both valid, get
    // entries 0 and 1.
    QVector<int> facePlane(baseCount, -1);
    QVector<Plane> planes;
    planes.reserve(replaced.size());
    for (int face : replaced) {
        int c[3];
        if (!UndisplacerTriangle(mesh, face, c))
            continue;
        const QVector3D a = mesh.vertices[c[0]];
        const QVector3D n = TriangleNormal(a, mesh.vertices[c[1]], mesh.vertices[c[2]]);
        // The size must be read before the append, while it still equals the index the new plane
        // will take.
        facePlane[face] = planes.size();
        planes.append(Plane(n, QVector3D::dotProduct(n, a)));
    }

    // Counts uses by base faces only, so a vertex left at zero is one that the displacement added.
    QVector<int> uses(mesh.vertices.size(), 0);
    for (int f = 0; f < baseCount; ++f) {
        const uint* idx = mesh.faces.Face(f);
        const int n = std::min(3, mesh.faces.FaceVertexCount(f));
        for (int k = 0; k < n; ++k)
            if (int(idx[k]) < uses.size())
                ++uses[int(idx[k])];
    }
    QVector<int> unreferenced;
    for (int v = 0; v < uses.size(); ++v)
        if (uses[v] == 0)
            unreferenced.append(v);

    // Sized before the loop because tasks write records by index; their order follows ascending
    // vertex index, whichever thread runs first.
    d->movingPoints = QVector<MovingPoint>(unreferenced.size());
    if (unreferenced.isEmpty())
        return;
    const CreateMovingPointsTBB body(unreferenced, planes, facePlane, mesh, tree, 5.0f, d->movingPoints);
    tbb::task_group_context context;
    // Blocks until every range is done, which keeps the locals referenced by body alive long
    // enough.
    tbb::parallel_for(tbb::blocked_range<int>(0, unreferenced.size(), 1), body, tbb::auto_partitioner(), context);
}

int MeshUndisplacer::MeshId() const
{
    return d->meshId;
}

QVector3D MeshUndisplacer::Centre() const
{
    return d->centre;
}

// The reference points into the shared record and stays valid only while some copy still holds
// that record.
const QVector<MeshUndisplacer::MovingPoint>& MeshUndisplacer::MovingPoints() const
{
    return d->movingPoints;
}

bool MeshUndisplacer::HasDisplacement(const Mesh& mesh)
{
    return mesh.facesHD.FaceCount(-1) > 0;
}

bool MeshUndisplacer::WriteDisplaced(float* positions, int positionStride, float* normals, int normalStride,
                                     const QMatrix4x4& matrix, const QMatrix4x4& secondMatrix) const
{
    return Write(nullptr, positions, positionStride, normals, normalStride, matrix, secondMatrix);
}

bool MeshUndisplacer::WriteSplit(const Plane& plane, float* positions, int positionStride, float* normals,
                                 int normalStride, const QMatrix4x4& matrix, const QMatrix4x4& secondMatrix) const
{
    return Write(&plane, positions, positionStride, normals, normalStride, matrix, secondMatrix);
}

bool MeshUndisplacer::Write(const Plane* plane, float* positions, int positionStride, float* normals,
                            int normalStride, const QMatrix4x4& matrix, const QMatrix4x4& secondMatrix) const
{
    // Normal matrices are inverse transposes, which keep normals perpendicular under uneven
    // scaling. They are computed once per call, not per point.
    const QMatrix3x3 normalMatrices[2] = {matrix.normalMatrix(), secondMatrix.normalMatrix()};
    const QMatrix4x4* matrices[2] = {&matrix, &secondMatrix};
    for (const MovingPoint& point : d->movingPoints) {
        const int which = d->hasWeights && point.secondTransform ? 1 : 0;
        // The side is tested on the untransformed displaced position, so the plane must be given
        // in the mesh's own space.
        const bool displaced = !plane || plane->Distance(point.displacedPosition) >= 0.0f;
        const QVector3D p = matrices[which]->map(displaced ? point.displacedPosition : point.position);
        const QVector3D n0 = displaced ? point.displacedNormal : point.normal;
        const QMatrix3x3& nm = normalMatrices[which];
        QVector3D n;
        for (int r = 0; r < 3; ++r)
            n[r] = nm(r, 0) * n0.x() + nm(r, 1) * n0.y() + nm(r, 2) * n0.z();
        n.normalize();
        // Strides count floats: vertex 5 at stride 8 starts at float 40. The 64-bit product
        // matters for large meshes, as vertex 268435456 at stride 8 already exceeds the int range.
        float* pos = positions + qint64(point.vertexIndex) * positionStride;
        float* nrm = normals + qint64(point.vertexIndex) * normalStride;
        for (int k = 0; k < 3; ++k) {
            pos[k] = p[k];
            nrm[k] = n[k];
        }
    }
    return true;
}

} // namespace ka
