#pragma once

#include "model/core/Serialise.h"

#include <QSet>
#include <QVector>

namespace ka {

/// \brief The face list of a mesh: polygons of any size in one flat stream of 32-bit words.
///
/// For each face the stream holds its vertex count n and then its n vertex indices, so a triangle
/// costs four words and no allocation of its own. An offset table gives direct access to face i,
/// and the highest vertex index is kept current by every operation that adds indices, so callers
/// never scan for it. Only the stream is stored ("indices"); the rest is rebuilt when read.
class FaceArray : public Serialise
{
public:
    FaceArray() = default;
    FaceArray(const FaceArray& other) = default;
    FaceArray& operator=(const FaceArray& other) = default;

    /// Reads the stream and rebuilds the offsets and the highest index. A count word that runs
    /// past the end of the stream throws ka::Exception and leaves the array empty.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// Stream and offsets equal; the highest index is derived and not compared.
    bool operator==(const FaceArray& other) const;
    bool operator!=(const FaceArray& other) const { return !(*this == other); }

    /// -1: the number of faces; otherwise the number of faces with exactly vertexCount vertices.
    int FaceCount(int vertexCount = -1) const;
    /// The number of vertex indices (the stream without its count words).
    int IndexCount() const { return m_stream.size() - m_offsets.size(); }
    bool IsEmpty() const { return m_offsets.isEmpty(); }

    /// The first vertex index of a face; null when faceIndex is not a face (negative included).
    const uint* Face(int faceIndex) const;
    /// The vertex count of a face; -1 when faceIndex is not a face.
    int FaceVertexCount(int faceIndex) const;

    /// Appends one face; an empty list adds nothing.
    void AddFace(const QVector<int>& indices);
    void AddTriangle(uint a, uint b, uint c);
    /// Appends triangleCount triangles of three indices each, vertexOffset added to every index.
    void AddTriangles(const uint* indices, int triangleCount, int vertexOffset);
    /// Appends one face of count vertices, vertexOffset added to every index.
    void AppendFace(const uint* indices, int count, int vertexOffset);
    /// Appends every face of other in order, vertexOffset added to every index (merging meshes).
    void Append(const FaceArray& other, int vertexOffset);
    /// Replaces every face by triangleCount triangles of three indices each.
    void SetTriangles(const uint* indices, int triangleCount);
    /// Makes room for faceCount faces holding indexCount indices in all; never shrinks.
    void Reserve(int faceCount, int indexCount);
    /// Removes a face; an index that is not a face changes nothing.
    void RemoveFace(int faceIndex);

    /// A copy with the index run of every face reversed (the winding flipped).
    FaceArray Reversed() const;
    void Reverse();

    /// Becomes other with every vertex index i replaced by vertexMap[i]; the map must cover every
    /// index other uses.
    void AssignRemapped(const FaceArray& other, const QVector<int>& vertexMap);

    /// Every vertex index the faces use.
    QSet<int> VertexSet() const;

    /// The largest vertex index in the stream (unsigned); 0 for an empty array.
    uint HighestIndex() const { return m_highestIndex; }
    void RecomputeHighestIndex();

    /// The face stream: per face its count word, then its indices.
    const QVector<uint>& Stream() const { return m_stream; }
    /// Per face the position of its count word in the stream.
    const QVector<uint>& Offsets() const { return m_offsets; }

private:
    void BeginFace(int count);
    void Raise(uint index)
    {
        if (index > m_highestIndex)
            m_highestIndex = index;
    }
    void RebuildOffsets();

    QVector<uint> m_stream;
    QVector<uint> m_offsets;
    uint m_highestIndex = 0;
};

} // namespace ka
