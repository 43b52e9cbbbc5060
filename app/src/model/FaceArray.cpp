/*
 * Keeps a mesh's faces in one flat run of numbers, each face as its vertex count followed by that
 * many vertex indices, so triangles and larger polygons mix freely. A second array holds where
 * each face starts, which makes lookup by face number direct, and a running highest index is kept
 * beside them. Both are derived from the stream: adding and removing faces updates them in step,
 * while reading a document rebuilds them from the stream alone.
 */
#include "model/FaceArray.h"

#include "model/core/ArchiveFormat.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Exception.h"


#include <algorithm>

namespace ka {

void FaceArray::Read(DocumentReader& reader)
{
    // The offsets must be rebuilt before the highest index, which is found by walking them.
    reader.ReadValue(QStringLiteral("indices"), m_stream);
    RebuildOffsets();
    RecomputeHighestIndex();
}

void FaceArray::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("indices"), m_stream);
}

// Hops from count to count: the stream 3,0,1,2,4,0,1,2,3 gives offsets 0 and 4 and ends exactly at
// 9. A face reaching past the end empties the whole list and throws, so no half-read list remains.
void FaceArray::RebuildOffsets()
{
    m_offsets.resize(0); // keeps the capacity
    const qint64 size = m_stream.size();
    qint64 position = 0;
    while (position < size) {
        const qint64 next = position + 1 + qint64(m_stream[int(position)]);
        if (next > size) {
            // Built before the clearing below, because the message reads the offsets and the
            // stream.
            const Exception failure = archive::CorruptData(
                archive::Tr("face %1 of a face list claims %2 vertices, but only %3 indices remain")
                    .arg(m_offsets.size())
                    .arg(m_stream[int(position)])
                    .arg(size - position - 1));
            m_stream.clear();
            m_offsets.clear();
            m_highestIndex = 0;
            throw failure;
        }
        m_offsets.append(uint(position));
        position = next;
    }
}

bool FaceArray::operator==(const FaceArray& other) const
{
    return m_stream == other.m_stream && m_offsets == other.m_offsets;
}

int FaceArray::FaceCount(int vertexCount) const
{
    if (vertexCount == -1)
        return m_offsets.size();
    int count = 0;
    for (uint offset : m_offsets) {
        if (m_stream[int(offset)] == uint(vertexCount))
            ++count;
    }
    return count;
}

const uint* FaceArray::Face(int faceIndex) const
{
    // As unsigned, a negative index becomes huge, so one comparison rejects both ends.
    if (uint(faceIndex) >= uint(m_offsets.size()))
        return nullptr;
    // Skips the count word. The pointer goes into the stream itself, so adding or removing faces
    // can invalidate it.
    return m_stream.constData() + m_offsets[faceIndex] + 1;
}

int FaceArray::FaceVertexCount(int faceIndex) const
{
    if (uint(faceIndex) >= uint(m_offsets.size()))
        return -1;
    return int(m_stream[int(m_offsets[faceIndex])]);
}

void FaceArray::BeginFace(int count)
{
    // The offset is taken before the count is appended, so it points at the count word. Callers
    // must then append exactly that many indices.
    m_offsets.append(uint(m_stream.size()));
    m_stream.append(uint(count));
}

void FaceArray::AddFace(const QVector<int>& indices)
{
    if (indices.isEmpty())
        return;
    BeginFace(indices.size());
    for (int index : indices) {
        m_stream.append(uint(index));
        Raise(uint(index));
    }
}

void FaceArray::AddTriangle(uint a, uint b, uint c)
{
    BeginFace(3);
    m_stream.append(a);
    m_stream.append(b);
    m_stream.append(c);
    Raise(a);
    Raise(b);
    Raise(c);
}

void FaceArray::AddTriangles(const uint* indices, int triangleCount, int vertexOffset)
{
    if (triangleCount <= 0)
        return;
    m_offsets.reserve(m_offsets.size() + triangleCount);
    m_stream.reserve(m_stream.size() + 4 * triangleCount);
    for (int t = 0; t < triangleCount; ++t) {
        BeginFace(3);
        for (int k = 0; k < 3; ++k) {
            // Unsigned wrap-around lets a negative offset work: index 5 with offset -2 gives 3.
            const uint index = indices[3 * t + k] + uint(vertexOffset);
            m_stream.append(index);
            Raise(index);
        }
    }
}

void FaceArray::AppendFace(const uint* indices, int count, int vertexOffset)
{
    BeginFace(count);
    for (int k = 0; k < count; ++k) {
        const uint index = indices[k] + uint(vertexOffset);
        m_stream.append(index);
        Raise(index);
    }
}

void FaceArray::Append(const FaceArray& other, int vertexOffset)
{
    Reserve(m_offsets.size() + other.m_offsets.size(), IndexCount() + other.IndexCount());
    for (int f = 0; f < other.m_offsets.size(); ++f)
        AppendFace(other.Face(f), other.FaceVertexCount(f), vertexOffset);
}

void FaceArray::SetTriangles(const uint* indices, int triangleCount)
{
    const int count = std::max(triangleCount, 0);
    m_offsets.resize(count);
    m_stream.resize(4 * count);
    m_highestIndex = 0;
    for (int t = 0; t < count; ++t) {
        // Every triangle takes four words, so triangle 2 has its count at 8 and its corners at 9
        // to 11.
        m_offsets[t] = uint(4 * t);
        m_stream[4 * t] = 3;
        for (int k = 0; k < 3; ++k) {
            m_stream[4 * t + 1 + k] = indices[3 * t + k];
            Raise(indices[3 * t + k]);
        }
    }
}

void FaceArray::Reserve(int faceCount, int indexCount)
{
    if (faceCount > m_offsets.capacity())
        m_offsets.reserve(faceCount);
    // The stream needs one count word a face besides the indices: two triangles take 2 + 6 = 8.
    if (faceCount + indexCount > m_stream.capacity())
        m_stream.reserve(faceCount + indexCount);
}

void FaceArray::RemoveFace(int faceIndex)
{
    if (uint(faceIndex) >= uint(m_offsets.size()))
        return;
    const int offset = int(m_offsets[faceIndex]);
    const int words = 1 + int(m_stream[offset]);
    bool heldHighest = false;
    // Must be checked before the words are removed. If the face did not hold the highest index,
    // another face still does and the full rescan is skipped.
    for (int k = 1; k < words; ++k)
        heldHighest = heldHighest || m_stream[offset + k] >= m_highestIndex;
    m_stream.remove(offset, words);
    m_offsets.remove(faceIndex);
    for (int f = faceIndex; f < m_offsets.size(); ++f)
        m_offsets[f] -= uint(words);
    if (heldHighest)
        RecomputeHighestIndex();
}

FaceArray FaceArray::Reversed() const
{
    FaceArray reversed(*this);
    uint* words = reversed.m_stream.data();
    for (uint offset : m_offsets) {
        uint* first = words + offset + 1;
        // Only the indices turn round (0,1,2 becomes 2,1,0), flipping the winding. Counts stay
        // put, so the offsets and highest index remain valid.
        std::reverse(first, first + words[offset]);
    }
    return reversed;
}

void FaceArray::Reverse()
{
    *this = Reversed();
}

void FaceArray::AssignRemapped(const FaceArray& other, const QVector<int>& vertexMap)
{
    *this = other;
    for (uint offset : m_offsets) {
        const int count = int(m_stream[int(offset)]);
        for (int k = 1; k <= count; ++k) {
            uint& index = m_stream[int(offset) + k];
            // The map is indexed by old vertex and must cover every index used: with 4,7,9 the
            // face 0,2,1 becomes 4,9,7.
            index = uint(vertexMap.at(int(index)));
        }
    }
    RecomputeHighestIndex();
}

QSet<int> FaceArray::VertexSet() const
{
    QSet<int> set;
    for (uint offset : m_offsets) {
        const int count = int(m_stream[int(offset)]);
        for (int k = 1; k <= count; ++k)
            set.insert(int(m_stream[int(offset) + k]));
    }
    return set;
}

void FaceArray::RecomputeHighestIndex()
{
    // An empty list also ends at 0, the same as one using only vertex 0.
    m_highestIndex = 0;
    for (uint offset : m_offsets) {
        const int count = int(m_stream[int(offset)]);
        for (int k = 1; k <= count; ++k)
            Raise(m_stream[int(offset) + k]);
    }
}

} // namespace ka
