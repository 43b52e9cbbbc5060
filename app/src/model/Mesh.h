#pragma once

#include "model/FaceArray.h"
#include "model/core/PhysicsConstraint.h"
#include "model/core/Serialise.h"

#include <QColor>
#include <QMatrix4x4>
#include <QString>
#include <QVector>
#include <QVector3D>

namespace ka {

/// \brief One polygon mesh of a model: vertex positions, per-vertex attributes and the faces
/// that index them.
///
/// Shaped after the mesh record of the 3D import library, and what every template, carton, bag,
/// bottle and shrink-wrap builder produces. A model keeps its meshes by value; nodes name them by
/// position, and a mesh names its material by position in the model's materials. Every per-vertex
/// list that is not empty has one entry per vertex, each colour and texture-coordinate channel
/// likewise. The unique id is fresh in every run and never stored.
class Mesh : public Serialise
{
public:
    /// Bits of flags that this record itself looks at.
    enum Flag : qint32 {
        Deleted = 0x01,  ///< removed by the next clean-up
        Detach = 0x02,   ///< to be detached from its nodes by the clean-up
    };

    /// An empty mesh with a new unique id and the given flags.
    explicit Mesh(const int& flags = 0);
    Mesh(const Mesh& other) = default;
    Mesh& operator=(const Mesh& other) = default;

    /// Copies other, but takes a new unique id and clears the deleted bit.
    void AssignAsNew(const Mesh& other);

    /// Reads the mesh, honouring the older keys "uvflags" and "deleted". Faces that use a vertex
    /// the mesh does not hold throw ka::Exception.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// Content equality; the unique id, the constraints and the cached highest indices are not
    /// compared. Floats compare exactly.
    bool operator==(const Mesh& other) const;
    bool operator!=(const Mesh& other) const { return !(*this == other); }

    int Id() const { return m_id; }

    /// Points every normal the other way, and flips the winding of faces unless most vertices,
    /// once flipped, already agree with the geometric normals of their faces. A mesh without
    /// faces only has its normals negated. facesHD is left as it is.
    void InvertNormals();

    /// Cuts source into meshes of at most maxVertices vertices each, every face kept once: chunks
    /// of consecutive vertices, each face going to the chunk of its highest index, with copies of
    /// the earlier vertices it also uses. A face larger than the limit still gets its chunk.
    static QVector<Mesh> SplitByVertexLimit(const Mesh& source, int maxVertices);

    // Merging (MeshMerge.cpp).
    /// Appends other: its vertices mapped by b, or, when other has weights, those of weight 0 by a
    /// and the others by b; directions by the normal matrix of the same choice. Every per-vertex
    /// list and channel that either mesh has comes out with one entry per vertex (missing entries
    /// padded), and the faces are shifted onto the appended vertices. Takes other's material,
    /// flags and component counts; keeps this mesh's name, id, constraints and fill flag.
    void Merge(const Mesh& other, const QMatrix4x4& a, const QMatrix4x4& b);

    QString name;
    /// Primitive kinds present: 1 points, 2 lines, 4 triangles, 8 polygons.
    quint32 primitiveTypes = 0;
    /// Position of the mesh's material in the model's materials.
    quint32 materialIndex = 0;
    qint32 flags = 0;
    QVector<QVector3D> vertices;
    QVector<QVector3D> normals;
    QVector<QVector3D> tangents;
    QVector<QVector3D> bitangents;
    /// Vertex-colour channels, one colour per vertex each.
    QVector<QVector<QColor>> colors;
    /// Texture-coordinate channels, one (u, v, w) per vertex each.
    QVector<QVector<QVector3D>> textureCoords;
    /// Per texture-coordinate channel: how many of the three components mean something.
    QVector<quint32> numUVComponents;
    QVector<float> weights;
    /// One flag word per texture-coordinate channel, for the renderer.
    QVector<qint32> uvqflags;
    FaceArray faces;
    QVector<PhysicsConstraint> constraints;
    /// A second face list over the same vertices.
    FaceArray facesHD;
    bool isFillMesh = false;

private:
    int m_id;
};

} // namespace ka
