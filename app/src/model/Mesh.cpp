/*
 * Stores a mesh as named fields, flips its normals and cuts it into parts by vertex count. Reading
 * and writing share their keys, with two older keys accepted on reading alone, and a mesh whose
 * faces point past its vertices is refused once its fields are in. The vertex attributes are
 * arrays parallel to the vertices, and the faces hold indices into them; splitting keeps them in
 * step by copying vertices that a part's faces share with earlier parts. The mesh's id is neither
 * a stored field nor part of the comparison.
 */
#include "model/Mesh.h"

#include "model/core/ArchiveFormat.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Exception.h"
#include "model/core/SerialiseIdTable.h"
#include "model/UniqueId.h"

#include <QHash>

#include <algorithm>

namespace ka {

namespace {

// normalised((c - b) x (a - b)): the front of a counter-clockwise face.
QVector3D MeshFaceNormal(const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    // For a = (0,0,0), b = (1,0,0), c = (0,1,0) this is (0,0,1). Corners in one line have no
    // normal and give the zero vector.
    return QVector3D::crossProduct(c - b, a - b).normalized();
}

// Throws CorruptData when a face index has no vertex: a highest index of 7 needs at least 8
// vertices. An empty face array passes, even for a mesh without vertices.
void CheckMeshFaces(const Mesh& mesh, const FaceArray& faces)
{
    if (faces.IsEmpty() || faces.HighestIndex() < uint(mesh.vertices.size()))
        return;
    throw archive::CorruptData(archive::Tr("the faces of mesh \"%1\" use vertex %2, but the mesh holds %3 vertices")
                                   .arg(mesh.name, QString::number(faces.HighestIndex()),
                                        QString::number(mesh.vertices.size())));
}

} // namespace

Mesh::Mesh(const int& flags) : flags(flags), m_id(NewUniqueId()) {}

void Mesh::AssignAsNew(const Mesh& other)
{
    // Assigning a mesh to itself changes nothing: it keeps its id and its Deleted flag.
    if (this == &other)
        return;
    *this = other;
    // Set after the copy, so the new id stands whatever the assignment brought along.
    m_id = NewUniqueId();
    flags &= ~Deleted;
}

// Fills the fields by key and checks the faces last, since that needs the vertices and both face
// arrays. If it throws, the fields have already been overwritten.
void Mesh::Read(DocumentReader& reader)
{
    // Read and Write both register the id before any field, so the table is given the ids in the
    // order in which the meshes are handled.
    SerialiseIdTable::Instance().AddMesh(m_id);
    reader.ReadValue(QStringLiteral("name"), name);
    reader.ReadValue(QStringLiteral("primitiveTypes"), primitiveTypes);
    reader.ReadValue(QStringLiteral("materialIndex"), materialIndex);
    reader.ReadValue(QStringLiteral("vertices"), vertices);
    reader.ReadValue(QStringLiteral("normals"), normals);
    reader.ReadValue(QStringLiteral("tangents"), tangents);
    reader.ReadValue(QStringLiteral("bitangents"), bitangents);
    reader.ReadValue(QStringLiteral("colors"), colors);
    reader.ReadValue(QStringLiteral("textureCoords"), textureCoords);
    reader.ReadValue(QStringLiteral("numUVComponents"), numUVComponents);
    // Older files kept the channel flags as unsigned words under "uvflags".
    QVector<quint32> legacyUvFlags;
    // Filled older flags win, and "uvqflags" is then not read at all. The words are converted one
    // by one into the present element type, so the target has to be resized first.
    if (reader.ReadValue(QStringLiteral("uvflags"), legacyUvFlags) && !legacyUvFlags.isEmpty()) {
        uvqflags.resize(legacyUvFlags.size());
        std::copy(legacyUvFlags.cbegin(), legacyUvFlags.cend(), uvqflags.begin());
    } else {
        reader.ReadValue(QStringLiteral("uvqflags"), uvqflags);
    }
    reader.ReadValue(QStringLiteral("weights"), weights);
    reader.ReadValue(QStringLiteral("faces"), faces);
    reader.ReadValue(QStringLiteral("flags"), flags);
    // Older files kept deletion as a field of its own. It is merged after "flags" has been read,
    // as that read would otherwise overwrite the bit.
    bool legacyDeleted = false;
    if (reader.ReadValue(QStringLiteral("deleted"), legacyDeleted) && legacyDeleted)
        flags |= Deleted;
    reader.ReadValue(QStringLiteral("constraints"), constraints);
    reader.ReadValue(QStringLiteral("facesHD"), facesHD);
    reader.ReadValue(QStringLiteral("isFillMesh"), isFillMesh);
    CheckMeshFaces(*this, faces);
    CheckMeshFaces(*this, facesHD);
}

// Writes the present keys only; "uvflags" and "deleted" are left to Read. A key changed here must
// be changed there too.
void Mesh::Write(DocumentWriter& writer) const
{
    SerialiseIdTable::Instance().AddMesh(m_id);
    writer.WriteValue(QStringLiteral("name"), name);
    writer.WriteValue(QStringLiteral("primitiveTypes"), primitiveTypes);
    writer.WriteValue(QStringLiteral("materialIndex"), materialIndex);
    writer.WriteValue(QStringLiteral("vertices"), vertices);
    writer.WriteValue(QStringLiteral("normals"), normals);
    writer.WriteValue(QStringLiteral("tangents"), tangents);
    writer.WriteValue(QStringLiteral("bitangents"), bitangents);
    writer.WriteValue(QStringLiteral("colors"), colors);
    writer.WriteValue(QStringLiteral("textureCoords"), textureCoords);
    writer.WriteValue(QStringLiteral("numUVComponents"), numUVComponents);
    writer.WriteValue(QStringLiteral("uvqflags"), uvqflags);
    writer.WriteValue(QStringLiteral("weights"), weights);
    writer.WriteValue(QStringLiteral("faces"), faces);
    writer.WriteValue(QStringLiteral("flags"), flags);
    writer.WriteValue(QStringLiteral("constraints"), constraints);
    writer.WriteValue(QStringLiteral("facesHD"), facesHD);
    writer.WriteValue(QStringLiteral("isFillMesh"), isFillMesh);
}

bool Mesh::operator==(const Mesh& other) const
{
    // The id and the constraints are not compared, so a copy made by AssignAsNew can equal its
    // source.
    return name == other.name && primitiveTypes == other.primitiveTypes && materialIndex == other.materialIndex
        && vertices == other.vertices && normals == other.normals && tangents == other.tangents
        && bitangents == other.bitangents && colors == other.colors && textureCoords == other.textureCoords
        && numUVComponents == other.numUVComponents && uvqflags == other.uvqflags && weights == other.weights
        && faces == other.faces && flags == other.flags && facesHD == other.facesHD
        && isFillMesh == other.isFillMesh;
}

// Negates the normals, then decides from the share of corners that agree with their face whether
// the winding must be reversed as well.
void Mesh::InvertNormals()
{
    for (QVector3D& normal : normals)
        normal = -normal;
    const int faceCount = faces.FaceCount();
    if (faceCount == 0)
        return;
    // Every face takes part (not a random few), so the outcome is the same on every run. A vertex
    // agrees when its flipped normal lies within 110 degrees of its face's normal; a vertex
    // without a normal does not. The winding is kept when at least 14 of every 18 agree.
    const float cos110 = -0.34202015f;
    const int vertexCount = vertices.size();
    qint64 tests = 0;
    qint64 agreeing = 0;
    for (int f = 0; f < faceCount; ++f) {
        const uint* face = faces.Face(f);
        // Only the first three corners are used, also for larger faces; points and lines have no
        // front and are left out.
        if (faces.FaceVertexCount(f) < 3)
            continue;
        const uint a = face[0];
        const uint b = face[1];
        const uint c = face[2];
        if (a >= uint(vertexCount) || b >= uint(vertexCount) || c >= uint(vertexCount))
            continue;
        const QVector3D n = MeshFaceNormal(vertices[int(a)], vertices[int(b)], vertices[int(c)]);
        for (uint v : {a, b, c}) {
            ++tests;
            // The dot product is the cosine of the angle only for normals of unit length. A zero
            // normal, or a face without area, gives 0 and so counts as agreeing.
            if (v < uint(normals.size()) && QVector3D::dotProduct(n, normals[int(v)]) > cos110)
                ++agreeing;
        }
    }
    // Whole numbers avoid rounding. Two triangles make 6 tests: with 5 agreeing, 90 is not below
    // 84 and the winding stays; with 4, 72 is below 84 and the faces are reversed. With no usable
    // face they are reversed too.
    if (tests == 0 || agreeing * 18 < tests * 14)
        faces.Reverse();
}

// Cuts the vertices into consecutive ranges and gives each part the faces whose highest index lies
// in its range; lower vertices from earlier ranges are copied in. Parts get flags of 0 and take
// over the vertex attributes, primitive types and material index, but not the name, constraints or
// facesHD.
QVector<Mesh> Mesh::SplitByVertexLimit(const Mesh& source, int maxVertices)
{
    const int vertexCount = source.vertices.size();
    if (vertexCount <= maxVertices)
        return {source};
    // A limit of zero or less is treated as 1.
    const int limit = std::max(maxVertices, 1);
    const FaceArray& sourceFaces = source.faces;
    const int faceCount = sourceFaces.FaceCount();

    // Faces ordered by their highest index (then by position), so that the faces of a chunk of
    // vertices form one run. Empty faces and faces that use a vertex the mesh lacks have no chunk.
    struct Placed
    {
        int highest;
        int face;
    };
    QVector<Placed> placed;
    placed.reserve(faceCount);
    for (int f = 0; f < faceCount; ++f) {
        const int count = sourceFaces.FaceVertexCount(f);
        if (count < 1)
            continue;
        const uint* face = sourceFaces.Face(f);
        const uint highest = *std::max_element(face, face + count);
        if (highest < uint(vertexCount))
            placed.append({int(highest), f});
    }
    // The second key makes the order complete, so the result does not depend on how std::sort
    // treats equal elements.
    std::sort(placed.begin(), placed.end(), [](const Placed& x, const Placed& y) {
        return x.highest != y.highest ? x.highest < y.highest : x.face < y.face;
    });

    // Holding the chunk number instead of a yes or no spares clearing the array for every chunk.
    QVector<int> copiedInChunk(vertexCount, -1); // the chunk that last copied an earlier vertex
    QVector<Mesh> result;
    int start = 0;
    int run = 0; // first entry of placed not yet given to a chunk
    while (start < vertexCount) {
        const int chunk = result.size();
        // Grow the chunk one vertex at a time; the copies of earlier vertices its faces need count
        // toward the limit. A chunk always takes at least one vertex of its own.
        int end = start;
        int runEnd = run;
        int copies = 0;
        // Earlier vertices that the faces ending at this vertex would newly bring in; counted in
        // copies once the vertex is accepted.
        QVector<int> fresh;
        // Example with limit 4, 6 vertices and faces (0,1,2), (2,3,4), (3,4,5): the first chunk
        // takes vertices 0 to 3 and stops, as vertex 4 would make five. The second takes 4 with
        // copies of 2 and 3, then 5 without a new copy, which makes four again.
        while (end < vertexCount) {
            fresh.clear();
            int next = runEnd;
            for (; next < placed.size() && placed[next].highest == end; ++next) {
                const int f = placed[next].face;
                const uint* face = sourceFaces.Face(f);
                for (int k = 0, n = sourceFaces.FaceVertexCount(f); k < n; ++k) {
                    const int v = int(face[k]);
                    if (v < start && copiedInChunk[v] != chunk) {
                        copiedInChunk[v] = chunk;
                        fresh.append(v);
                    }
                }
            }
            // The first vertex is accepted without this test, so the loop always advances. A part
            // can therefore exceed the limit when the faces of that vertex need many copies.
            if (end > start && (end + 1 - start) + copies + fresh.size() > limit) {
                for (int v : fresh)
                    copiedInChunk[v] = -1;
                break;
            }
            copies += fresh.size();
            runEnd = next;
            ++end;
        }

        result.append(Mesh(0));
        Mesh& part = result.last();
        part.primitiveTypes = source.primitiveTypes;
        part.materialIndex = source.materialIndex;
        const int own = end - start;
        // An attribute the source lacks stays empty here, as mid of an empty array is empty.
        part.vertices = source.vertices.mid(start, own);
        part.normals = source.normals.mid(start, own);
        part.tangents = source.tangents.mid(start, own);
        part.bitangents = source.bitangents.mid(start, own);
        part.weights = source.weights.mid(start, own);
        for (const QVector<QColor>& channel : source.colors)
            part.colors.append(channel.mid(start, own));
        for (const QVector<QVector3D>& channel : source.textureCoords)
            part.textureCoords.append(channel.mid(start, own));
        part.numUVComponents = source.numUVComponents;

        QVector<int> faceOrder;
        faceOrder.reserve(runEnd - run);
        for (int i = run; i < runEnd; ++i)
            faceOrder.append(placed[i].face);
        // Back to the source's face order, which the sort by highest index had changed.
        std::sort(faceOrder.begin(), faceOrder.end());

        QHash<int, int> copied; // earlier vertex -> its index in this chunk
        QVector<int> indices;
        for (int f : faceOrder) {
            const uint* face = sourceFaces.Face(f);
            const int count = sourceFaces.FaceVertexCount(f);
            // All corners are the part's own vertices, so shifting the indices by start is enough.
            if (*std::min_element(face, face + count) >= uint(start)) {
                part.faces.AppendFace(face, count, -start);
                continue;
            }
            indices.clear();
            for (int k = 0; k < count; ++k) {
                const int v = int(face[k]);
                if (v >= start) {
                    indices.append(v - start);
                    continue;
                }
                auto found = copied.constFind(v);
                // A copy goes behind the part's own vertices, and every attribute present gets an
                // entry with it, so that the arrays stay parallel. value() supplies a default
                // where a source array is too short.
                if (found == copied.constEnd()) {
                    part.vertices.append(source.vertices[v]);
                    if (!source.normals.isEmpty())
                        part.normals.append(source.normals.value(v));
                    if (!source.tangents.isEmpty())
                        part.tangents.append(source.tangents.value(v));
                    if (!source.bitangents.isEmpty())
                        part.bitangents.append(source.bitangents.value(v));
                    for (int c = 0; c < source.colors.size(); ++c)
                        part.colors[c].append(source.colors[c].value(v));
                    for (int c = 0; c < source.textureCoords.size(); ++c)
                        part.textureCoords[c].append(source.textureCoords[c].value(v));
                    if (!source.weights.isEmpty())
                        part.weights.append(source.weights.value(v));
                    // The copy was just appended, so its index is the last one. In the example
                    // above, vertices 2 and 3 become 2 and 3 of the second part, and face (2,3,4)
                    // becomes (2,3,0).
                    found = copied.insert(v, part.vertices.size() - 1);
                }
                indices.append(found.value());
            }
            part.faces.AddFace(indices);
        }
        // The next chunk begins where this one ended, so every source vertex is owned by one part,
        // even if no face uses it.
        start = end;
        run = runEnd;
    }
    return result;
}

} // namespace ka
