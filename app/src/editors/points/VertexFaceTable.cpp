#include "editors/points/VertexFaceTable.h"

#include "model/FaceArray.h"

namespace ka {

void VertexFaceTable::Build(const FaceArray& faces, int vertexCount)
{
    const int faceCount = faces.FaceCount(-1);
    m_faceCount = faceCount;
    m_vertexCount = vertexCount;
    m_offsets = QVector<int>(vertexCount + 1, 0);
    m_corners = QVector<int>(3 * faceCount, -1);
    auto usable = [&](int f, const uint*& corners) {
        corners = faces.Face(f);
        if (!corners || faces.FaceVertexCount(f) < 3)
            return false;
        return corners[0] < uint(vertexCount) && corners[1] < uint(vertexCount) && corners[2] < uint(vertexCount);
    };
    const uint* corners = nullptr;
    for (int f = 0; f < faceCount; ++f)
        if (usable(f, corners))
            for (int k = 0; k < 3; ++k) {
                m_corners[3 * f + k] = int(corners[k]);
                // A corner repeated inside one triangle lists the triangle once.
                if (k == 0 || (corners[k] != corners[0] && (k == 1 || corners[k] != corners[1])))
                    ++m_offsets[int(corners[k]) + 1];
            }
    for (int v = 0; v < vertexCount; ++v)
        m_offsets[v + 1] += m_offsets[v];
    m_faces = QVector<int>(m_offsets[vertexCount]);
    QVector<int> fill = m_offsets;
    for (int f = 0; f < faceCount; ++f)
        if (usable(f, corners))
            for (int k = 0; k < 3; ++k)
                if (k == 0 || (corners[k] != corners[0] && (k == 1 || corners[k] != corners[1])))
                    m_faces[fill[int(corners[k])]++] = f;
}

template <typename Index>
void VertexFaceTable::IndexCorners(const QVector<Index>& corners, int vertexCount)
{
    m_faceCount = -1;
    m_vertexCount = -1;
    m_corners.clear();
    const auto valid = [vertexCount](Index v) { return qint64(v) >= 0 && qint64(v) < qint64(vertexCount); };
    m_offsets = QVector<int>(vertexCount + 1, 0);
    for (Index v : corners)
        if (valid(v))
            ++m_offsets[int(v) + 1];
    for (int v = 0; v < vertexCount; ++v)
        m_offsets[v + 1] += m_offsets[v];
    m_faces = QVector<int>(m_offsets[vertexCount]);
    QVector<int> fill = m_offsets;
    for (int e = 0; e < corners.size(); ++e)
        if (valid(corners[e]))
            m_faces[fill[int(corners[e])]++] = e;
}

void VertexFaceTable::BuildCorners(const QVector<uint>& corners, int vertexCount)
{
    IndexCorners(corners, vertexCount);
}

void VertexFaceTable::BuildCorners(const QVector<int>& corners, int vertexCount)
{
    IndexCorners(corners, vertexCount);
}

int VertexFaceTable::FaceCountOf(int vertex) const
{
    if (vertex < 0 || vertex + 1 >= m_offsets.size())
        return 0;
    return m_offsets[vertex + 1] - m_offsets[vertex];
}

const int* VertexFaceTable::FacesOf(int vertex) const
{
    if (vertex < 0 || vertex + 1 >= m_offsets.size())
        return nullptr;
    return m_faces.constData() + m_offsets[vertex];
}

} // namespace ka
