#pragma once

#include <QSharedDataPointer>
#include <QVector3D>
#include <QVector>

namespace ka {

class Mesh;

/// \brief Switches a mesh's back-facing triangles off and on again in an index list of the caller,
/// by rewriting each triangle's third index (its second index makes it degenerate).
///
/// The normals and indices are computed once from the mesh; copies share them.
class GeometryBackfaceCull
{
public:
    struct Entry
    {
        QVector3D normal;
        uint front = 0; ///< the face's third index
        uint back = 0;  ///< the face's second index
    };

    GeometryBackfaceCull();
    explicit GeometryBackfaceCull(const Mesh& mesh);
    GeometryBackfaceCull(const GeometryBackfaceCull& other);
    GeometryBackfaceCull& operator=(const GeometryBackfaceCull& other);
    virtual ~GeometryBackfaceCull();

    /// out points at the third index of the first triangle; stride is in uints between triangles.
    bool Cull(const QVector3D& direction, uint* out, int stride) const;
    bool Reset(uint* out, int stride) const;

    const QVector<Entry>& Entries() const;

private:
    struct Data;
    QSharedDataPointer<Data> d;
};

} // namespace ka
