/*
 * Precomputes, for each face of a mesh, a normal and the two index values that show or hide it,
 * then writes one of them per face into the caller's index list. Entries follow face order, so the
 * list must hold its triangles in that same order.
 */
#include "gl/GeometryBackfaceCull.h"

#include "geometry/primitives/Intersection.h"
#include "model/Mesh.h"

#include <QSharedData>

namespace ka {

struct GeometryBackfaceCull::Data : QSharedData
{
    QVector<Entry> entries;
};

GeometryBackfaceCull::GeometryBackfaceCull() : d(new Data) {}

GeometryBackfaceCull::GeometryBackfaceCull(const Mesh& mesh) : d(new Data)
{
    // The HD faces are preferred when there are any.
    const FaceArray& faces = mesh.facesHD.FaceCount(-1) > 0 ? mesh.facesHD : mesh.faces;
    const int n = faces.FaceCount(-1);
    const int vertexCount = mesh.vertices.size();
    d->entries.reserve(n);
    for (int i = 0; i < n; ++i) {
        const uint* f = faces.Face(i);
        Entry entry;
        if (f && faces.FaceVertexCount(i) >= 3) {
            entry.front = f[2];
            entry.back = f[1];
            // A face naming vertices the mesh lacks (a damaged file) keeps a zero normal: always on.
            if (f[0] < uint(vertexCount) && f[1] < uint(vertexCount) && f[2] < uint(vertexCount))
                entry.normal = TriangleNormal(mesh.vertices[int(f[0])], mesh.vertices[int(f[1])],
                                              mesh.vertices[int(f[2])]);
        }
        // Appended for unusable faces too, since skipping one would shift all later entries onto
        // the wrong triangles.
        d->entries.append(entry);
    }
}

// Defined here because copying and destroying the shared pointer need the complete Data type.
GeometryBackfaceCull::GeometryBackfaceCull(const GeometryBackfaceCull& other) = default;
GeometryBackfaceCull& GeometryBackfaceCull::operator=(const GeometryBackfaceCull& other) = default;
GeometryBackfaceCull::~GeometryBackfaceCull() = default;

bool GeometryBackfaceCull::Cull(const QVector3D& direction, uint* out, int stride) const
{
    // A negative dot product hides the face: for triangle 4, 7, 9 with normal (0, 0, 1) and
    // direction (0, 0, -1) it is -1, so 7 is written and 4, 7, 7 has no area. A zero normal gives
    // 0 and stays visible.
    for (const Entry& e : d->entries) {
        *out = QVector3D::dotProduct(direction, e.normal) < 0.0f ? e.back : e.front;
        out += stride;
    }
    return true;
}

bool GeometryBackfaceCull::Reset(uint* out, int stride) const
{
    for (const Entry& e : d->entries) {
        *out = e.front;
        out += stride;
    }
    return true;
}

const QVector<GeometryBackfaceCull::Entry>& GeometryBackfaceCull::Entries() const
{
    return d->entries;
}

} // namespace ka
