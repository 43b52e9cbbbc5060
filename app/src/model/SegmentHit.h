#pragma once

#include <QVector3D>

namespace ka {

/// One hit of a model's segment or box query. Queries hand out heap records in a list of pointers
/// that the caller deletes.
struct SegmentHit
{
    qint32 nodeId = 0;
    qint32 meshId = 0;
    qint32 faceIndex = 0;
    /// World space.
    QVector3D point;
    /// Unit face normal in world space, facing the segment's start.
    QVector3D normal;
    /// Distance from the segment start divided by the segment length.
    float t = 0.0f;
    /// 1 a front face, 2 a back face.
    qint32 side = 1;
    float weights[3] = {0.0f, 0.0f, 0.0f};
};

} // namespace ka
