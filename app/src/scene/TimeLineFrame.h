#pragma once

#include <QHash>
#include <QMatrix4x4>
#include <QVector>
#include <QVector3D>

namespace ka {

class TimeLineFrameSource;

/// \brief The state of the animation at one moment: the camera, the matrices and keyed transform
/// offsets of the animated nodes, and the hinge and carton fold angles.
///
/// The document keeps one and re-evaluates it when the time line or the camera changes; the
/// renderer, the ray tracer, the 3D exports and the movie exporter read it.
class TimeLineFrame
{
public:
    /// Evaluation groups, as bits of the mask given to Evaluate.
    enum Group : uint {
        CameraGroup = 1,
        NodeTransformGroup = 2,
        HingeGroup = 4,
        CartonFoldGroup = 8,
        AllGroups = 15,
    };

    struct CameraDesc
    {
        /// Degrees.
        float yaw = 0.0f;
        float pitch = 0.0f;
        /// Carried along with the camera; evaluation leaves it alone.
        float fov = 0.0f;
        QVector3D position;
        QVector3D pivot;
    };

    /// The keyed offsets of one node; channels that are not keyed stay zero.
    struct NodeOffset
    {
        QVector3D translation;
        /// Degrees about x, y and z.
        QVector3D rotation;
        QVector3D rotationOffset;
    };

    TimeLineFrame() = default;
    /// A frame evaluated at once for time and the groups of mask.
    TimeLineFrame(const TimeLineFrameSource& source, float time, uint mask);

    /// Recomputes the groups named in mask from the source's time line at time; tables of the other
    /// groups keep what they hold.
    void Evaluate(const TimeLineFrameSource& source, float time, uint mask);
    /// Sets the camera (all but its fov), for exports that frame a recorded camera.
    void SetCamera(float yaw, float pitch, const QVector3D& position, const QVector3D& pivot);

    bool valid = false;
    /// By node id: the matrix that animates the node.
    QHash<int, QMatrix4x4> nodeMatrices;
    QHash<int, NodeOffset> nodeOffsets;
    /// By node id, degrees.
    QHash<int, float> hingeAngles;
    /// By carton edge id, degrees.
    QHash<int, float> foldAngles;
    CameraDesc camera;
};

/// The view matrix of a camera: back by the position, pitch about x, yaw about y, then the pivot.
QMatrix4x4 CameraViewMatrix(const TimeLineFrame::CameraDesc& camera);
/// The camera's right, up and viewing directions in world space.
QVector<QVector3D> CameraAxes(const TimeLineFrame::CameraDesc& camera);
/// Where the camera's eye is in world space.
QVector3D CameraEyePosition(const TimeLineFrame::CameraDesc& camera);

} // namespace ka
