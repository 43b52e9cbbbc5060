/*
 * Supplies the three texture coordinates that place a mesh triangle on the height image, either
 * from a mesh channel or from per-vertex label coordinates. Both sources answer with an empty list
 * when a coordinate is lacking. The channel source needs Setup before FaceUVs, since its
 * coordinates and the majority winding come from there.
 */
#include "templates/displacement/DisplacementUVSources.h"

#include "formats/exporter/ExporterUtils.h"
#include "model/FaceArray.h"

namespace ka {

DisplacementUVSourceBaseLabel::DisplacementUVSourceBaseLabel(bool seamCorrection, bool mirror)
    : m_seamCorrection(seamCorrection), m_mirror(mirror)
{
}

// The value is minus twice the signed area in (u, v): the corners (0, 0), (1, 0), (0, 1) give 0 -
// 1 + 0 = -1, so a counter-clockwise triangle is negative.
float DisplacementUVSourceBaseLabel::WindingSign(const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    return (c.y() - a.y()) * (c.x() + a.x()) + (b.y() - c.y()) * (b.x() + c.x()) + (a.y() - b.y()) * (a.x() + b.x());
}

void DisplacementUVSourceBaseLabel::Setup(const FaceArray& faces, const QVector<QVector3D>& channel)
{
    m_uvs = channel;
    m_orientation = 0;
    const int count = faces.FaceCount(-1);
    for (int f = 0; f < count; ++f) {
        const uint* face = faces.Face(f);
        if (!face || faces.FaceVertexCount(f) < 3)
            continue;
        const uint size = uint(m_uvs.size());
        if (face[0] >= size || face[1] >= size || face[2] >= size)
            continue;
        // Faces vote with 1 or -1, and one without area counts as 1; the sign of the sum is the
        // majority that FaceUVs compares with.
        m_orientation += WindingSign(m_uvs[int(face[0])], m_uvs[int(face[1])], m_uvs[int(face[2])]) < 0.0f ? -1 : 1;
    }
}

QVector<QVector3D> DisplacementUVSourceBaseLabel::FaceUVs(int faceIndex, const int* faceVertices) const
{
    Q_UNUSED(faceIndex);
    if (!faceVertices)
        return {};
    QVector<QVector3D> result;
    for (int i = 0; i < 3; ++i) {
        const int v = faceVertices[i];
        if (v < 0 || v >= m_uvs.size())
            return {};
        result.append(m_uvs[v]);
    }
    if (m_seamCorrection) {
        const float s = WindingSign(result[0], result[1], result[2]);
        if ((s > 0.0f && m_orientation < 0) || (s < 0.0f && m_orientation > 0)) {
            // Corners on the seam move to the opposite edge: u values of 0, 0.9 and 0.95 become 1,
            // 0.9 and 0.95.
            for (QVector3D& uv : result) {
                if (uv.x() >= 0.0f && uv.x() < 1e-7f)
                    uv.setX(1.0f);
                else if (uv.x() > 0.999999f && uv.x() <= 1.0f)
                    uv.setX(0.0f);
            }
        }
    }
    // Mirroring reverses the winding, so it has to follow the comparison with the unmirrored
    // majority.
    if (m_mirror) {
        for (QVector3D& uv : result)
            uv.setX(1.0f - uv.x());
    }
    return result;
}

DisplacementUVSourceLabelUVs::DisplacementUVSourceLabelUVs(const QHash<int, LabelCoordinateEntry>& vertexUVs,
                                                           bool reverse)
    : m_vertexUVs(vertexUVs), m_reverse(reverse)
{
}

QVector<QVector3D> DisplacementUVSourceLabelUVs::FaceUVs(int faceIndex, const int* faceVertices) const
{
    Q_UNUSED(faceIndex);
    if (!faceVertices || faceVertices[0] < 0 || faceVertices[1] < 0 || faceVertices[2] < 0)
        return {};
    const QVector<QVector2D> coords = ExporterUtils::LabelFaceCoords(m_vertexUVs, uint(faceVertices[0]),
                                                                     uint(faceVertices[1]), uint(faceVertices[2]));
    if (coords.size() < 3)
        return {};
    QVector<QVector3D> result;
    for (int i = 0; i < 3; ++i)
        result.append(QVector3D(m_reverse ? -coords[i].x() : coords[i].x(), coords[i].y(), 0.0f));
    return result;
}

} // namespace ka
