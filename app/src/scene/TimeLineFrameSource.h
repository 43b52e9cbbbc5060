#pragma once

#include "scene/TimeLineFrame.h"

#include <QMatrix4x4>
#include <QVector3D>

namespace ka {

class Model;
class TimeLine;

/// \brief What the evaluation of an animation frame needs of the document: its time line, its
/// base camera, its models and the lookup of nodes by id.
///
/// The document implements it, so the scene records stay below the document in the build. The
/// two matrix calls are the model's own node composition and the carton engine's hinge rotation.
class TimeLineFrameSource
{
public:
    virtual ~TimeLineFrameSource() = default;

    virtual const TimeLine& AnimationTimeLine() const = 0;
    /// The camera the user set ("yaw", "pitch", "campos", "campivot"), to which key frames add.
    virtual TimeLineFrame::CameraDesc BaseCamera() const = 0;
    /// For a node id the node's and its model's positions; for a model id its root node and its
    /// position; both -1 for an unknown id.
    virtual void NodeIndexById(uint id, int* nodeIndex, int* modelIndex) const = 0;
    /// The model at a position NodeIndexById gave.
    virtual const Model& ModelAt(int modelIndex) const = 0;
    /// The node's local matrix for the given translation, rotation (degrees), scaling and centre
    /// of rotation offset.
    virtual QMatrix4x4 ComposeNodeTransform(int modelIndex, int nodeIndex, const QVector3D& translation,
                                            const QVector3D& rotation, const QVector3D& scaling,
                                            const QVector3D& rotationOffset) const = 0;
    /// The rotation of the node about the axis of its fold modifier for angle degrees added to its
    /// fold angle.
    virtual QMatrix4x4 HingeMatrix(int modelIndex, int nodeId, float angle) const = 0;

protected:
    TimeLineFrameSource() = default;
    TimeLineFrameSource(const TimeLineFrameSource&) = default;
    TimeLineFrameSource& operator=(const TimeLineFrameSource&) = default;
};

} // namespace ka
