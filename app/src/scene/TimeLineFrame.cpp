/*
 * Works out what the animation shows at one moment. Evaluate sorts the key frames into tracks, one
 * per animated quantity, finds the two key frames around the time for each and blends them into
 * camera values, node offsets, hinge angles and fold angles. Node offsets are turned into matrices
 * last, once both of their channels are known. The free functions at the end derive the view
 * matrix, axes and eye position from a camera. Tracks point into the time line's own list, which
 * must not change during the call.
 */
#include "scene/TimeLineFrame.h"

#include "geometry/primitives/VectorHelpers.h"
#include "model/Model.h"
#include "scene/TimeLine.h"
#include "scene/TimeLineFrameSource.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

namespace ka {

namespace {

// Translation and rotation of a node run on separate tracks, as a key frame may set one without
// the other.
enum FrameTrackChannel { WholeChannel = 0, TranslationChannel = 1, RotationChannel = 2 };

// (type, channel, node id): the quantity one run of key frames animates.
using FrameTrackKey = std::tuple<int, int, int>;

// Types without a case of their own, None included, count as node transforms for the mask.
uint FrameGroupOfType(int type)
{
    switch (type) {
    case TimeLineElement::Camera:
        return TimeLineFrame::CameraGroup;
    case TimeLineElement::HingeAngle:
        return TimeLineFrame::HingeGroup;
    case TimeLineElement::CartonFold:
        return TimeLineFrame::CartonFoldGroup;
    default:
        return TimeLineFrame::NodeTransformGroup;
    }
}

// The neighbouring key frames of a track around t, and how far t lies from a towards b (0..1).
// atEnd: t is at or past b, whose values then hold as they are.
struct FrameSpan
{
    const TimeLineElement* a = nullptr;
    const TimeLineElement* b = nullptr;
    float s = 0.0f;
    bool atEnd = false;
};

// Expects a non-empty track in time order. With keys at 0, 2 and 5 s, t = 3 gives a = 2 s, b = 5 s
// and s = 1/3. At t = 2 the loop stops early with b = 2 s and atEnd set, so atEnd also occurs at
// key frames in the middle. Before the first key s stays 0 and its values hold.
FrameSpan SpanOfTrack(const std::vector<const TimeLineElement*>& track, float t)
{
    FrameSpan span;
    span.a = track.front();
    span.b = track.size() > 1 ? track[1] : track.front();
    for (size_t i = 2; i < track.size() && t > span.b->time; ++i) {
        span.a = span.b;
        span.b = track[i];
    }
    span.atEnd = t >= span.b->time;
    // A single key frame, or two at one moment, has no length to divide by: the earlier values hold.
    if (!span.atEnd && t >= span.a->time && span.b->time > span.a->time)
        span.s = std::clamp((t - span.a->time) / (span.b->time - span.a->time), 0.0f, 1.0f);
    return span;
}

float FrameLinear(float a, float b, const FrameSpan& span)
{
    // Returning b directly gives the keyed value exactly, without rounding from the blend.
    return span.atEnd ? b : a + span.s * (b - a);
}

QVector3D FrameLinear(const QVector3D& a, const QVector3D& b, const FrameSpan& span)
{
    return span.atEnd ? b : a + span.s * (b - a);
}

// Turns the short way from a to b; wrapped into 0..360 between key frames.
float FrameAngle(float a, float b, const FrameSpan& span)
{
    // From 350 to 10 degrees the short way is +20, so s = 0.75 gives 365, wrapped to 5. A plain
    // blend would turn back through 180.
    return span.atEnd ? b : WrapAngle360(a + span.s * ShortestAngleDelta(a, b));
}

bool FindFrameNode(const TimeLineFrameSource& source, int id, int* nodeIndex, int* modelIndex)
{
    source.NodeIndexById(uint(id), nodeIndex, modelIndex);
    return *nodeIndex >= 0 && *modelIndex >= 0;
}

} // namespace

TimeLineFrame::TimeLineFrame(const TimeLineFrameSource& source, float time, uint mask)
{
    Evaluate(source, time, mask);
}

void TimeLineFrame::SetCamera(float yaw, float pitch, const QVector3D& position, const QVector3D& pivot)
{
    camera.yaw = yaw;
    camera.pitch = pitch;
    camera.position = position;
    camera.pivot = pivot;
    // A camera set by hand counts as a valid frame without Evaluate having run.
    valid = true;
}

void TimeLineFrame::Evaluate(const TimeLineFrameSource& source, float t, uint mask)
{
    std::map<FrameTrackKey, std::vector<const TimeLineElement*>> tracks;
    for (const TimeLineElement& e : source.AnimationTimeLine().Elements()) {
        if (!(FrameGroupOfType(e.type) & mask))
            continue;
        // Camera key frames name no nodes, so they share one track under id 0.
        if (e.nodeIDs.isEmpty()) {
            tracks[{e.type, WholeChannel, 0}].push_back(&e);
            continue;
        }
        for (int id : e.nodeIDs) {
            if (e.type != TimeLineElement::NodeTransform) {
                tracks[{e.type, WholeChannel, id}].push_back(&e);
                continue;
            }
            // A key frame at 0 s starts both channels whatever its bits say. Otherwise a
            // translation keyed at 0 s and a rotation keyed at 2 s would leave the rotation track
            // without a start.
            if (e.time == 0.0f || (e.validtransforms & TimeLineElement::ValidTranslation))
                tracks[{e.type, TranslationChannel, id}].push_back(&e);
            if (e.time == 0.0f || (e.validtransforms & TimeLineElement::ValidRotation))
                tracks[{e.type, RotationChannel, id}].push_back(&e);
        }
    }

    if (mask & NodeTransformGroup) {
        // Hinge matrices live in this map too, so a pass with the transform bit but not the hinge
        // bit drops them.
        nodeMatrices.clear();
        nodeOffsets.clear();
    }
    if (mask & HingeGroup) {
        hingeAngles.clear();
        foldAngles.clear();
    }
    if (mask & CameraGroup) {
        // Camera key frames are offsets from the base camera. Starting from it on each pass keeps
        // repeated calls from adding up.
        const CameraDesc base = source.BaseCamera();
        camera.yaw = base.yaw;
        camera.pitch = base.pitch;
        camera.position = base.position;
        camera.pivot = base.pivot;
    }

    int nodeIndex = -1;
    int modelIndex = -1;
    for (const auto& [key, track] : tracks) {
        const auto [type, channel, id] = key;
        const FrameSpan span = SpanOfTrack(track, t);
        const TimeLineElement& a = *span.a;
        const TimeLineElement& b = *span.b;
        switch (type) {
        case TimeLineElement::NodeTransform:
            // A key frame may name a node that no longer resolves; its track is then skipped and
            // the others go on.
            if (!FindFrameNode(source, id, &nodeIndex, &modelIndex))
                break;
            if (channel == TranslationChannel) {
                // Creates the entry with defaults if needed and sets one field, so the rotation
                // track can fill in the rest of the same entry.
                nodeOffsets[id].translation = FrameLinear(a.translation, b.translation, span);
            } else if (channel == RotationChannel) {
                NodeOffset& offset = nodeOffsets[id];
                for (int k = 0; k < 3; ++k)
                    offset.rotation[k] = FrameAngle(a.rotation[k], b.rotation[k], span);
                // The centre is taken from the later key frame and not blended. The base key frame
                // has a zero offset, and blending from it would make the centre wander during the
                // turn.
                offset.rotationOffset = b.rotationOffset;
            } else {
                nodeOffsets[id] = NodeOffset{FrameLinear(a.translation, b.translation, span),
                                             FrameLinear(a.rotation, b.rotation, span), b.rotationOffset};
            }
            break;
        case TimeLineElement::HingeAngle: {
            // The lookup uses the model's node to get modelIndex; the hinge itself is addressed by
            // id below.
            if (!FindFrameNode(source, a.modelID, &nodeIndex, &modelIndex))
                break;
            const float angle = FrameLinear(a.angle, b.angle, span);
            hingeAngles[id] = angle;
            nodeMatrices[id] = source.HingeMatrix(modelIndex, id, angle);
            break;
        }
        case TimeLineElement::CartonFold:
            // A fold key frame without an edge drives nothing.
            if (a.edgeIDs.isEmpty() || !FindFrameNode(source, a.modelID, &nodeIndex, &modelIndex))
                break;
            // The result is filed under the edge id, not the node id, so several nodes in one key
            // frame write the same entry.
            foldAngles[int(a.edgeIDs.first())] = FrameLinear(a.angle, b.angle, span);
            break;
        case TimeLineElement::Camera:
            if (span.atEnd) {
                camera.yaw += b.yaw;
                camera.pitch += b.pitch;
            } else {
                // With a base yaw of 30 and keys of 0 at 0 s and 90 at 2 s, t = 1 gives 30 + 0 +
                // 0.5 * 90 = 75. From 2 s on the branch above gives 120.
                camera.yaw = WrapAngle360(camera.yaw + a.yaw + span.s * ShortestAngleDelta(a.yaw, b.yaw));
                camera.pitch = WrapAngle360(camera.pitch + a.pitch + span.s * ShortestAngleDelta(a.pitch, b.pitch));
            }
            camera.position += FrameLinear(a.position, b.position, span);
            camera.pivot += FrameLinear(a.pivot, b.pivot, span);
            break;
        default:
            break; // kinds the time line never produces
        }
    }

    // The node matrices replace the hinge matrices of nodes that also carry transform offsets.
    if (mask & (NodeTransformGroup | HingeGroup)) {
        // Runs for a hinge pass as well: node offsets kept from an earlier pass must again
        // override the hinge matrices just written for the same nodes.
        for (auto it = nodeOffsets.cbegin(); it != nodeOffsets.cend(); ++it) {
            if (!FindFrameNode(source, it.key(), &nodeIndex, &modelIndex))
                continue;
            const Model& model = source.ModelAt(modelIndex);
            if (nodeIndex >= model.nodes.size())
                continue;
            const Node& node = model.nodes[nodeIndex];
            const NodeOffset& offset = it.value();
            // The animated offsets are added to the node's own translation and rotation, while its
            // scaling is not animated.
            const QMatrix4x4 local =
                source.ComposeNodeTransform(modelIndex, nodeIndex, node.m_translation + offset.translation,
                                            node.rotation + offset.rotation, node.scaling, offset.rotationOffset);
            // The bracket is what the current transformation adds to the original one, and its
            // inverse cancels that before the animated transform applies. If the two are equal,
            // the bracket is the identity and the result is just local.
            nodeMatrices[it.key()] = (node.transformation * node.origTransformation.inverted()).inverted() * local;
        }
    }
    valid = true;
}

QMatrix4x4 CameraViewMatrix(const TimeLineFrame::CameraDesc& camera)
{
    // QMatrix4x4 multiplies each step on the right, so a point meets them in reverse: pivot shift,
    // yaw, pitch, then the shift by -position. Changing the order of the calls changes the view.
    QMatrix4x4 view;
    view.translate(-camera.position);
    view.rotate(camera.pitch, 1.0f, 0.0f, 0.0f);
    view.rotate(camera.yaw, 0.0f, 1.0f, 0.0f);
    view.translate(camera.pivot);
    return view;
}

QVector<QVector3D> CameraAxes(const TimeLineFrame::CameraDesc& camera)
{
    const QMatrix4x4 view = CameraViewMatrix(camera);
    // Starts as the identity and takes over the upper 3x3 part, so the camera's shift cannot
    // affect the directions.
    QMatrix4x4 rotation;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            rotation(row, column) = view(row, column);
    }
    const QMatrix4x4 inverse = rotation.inverted();
    // The order is right, up and forward; forward is -z because the view looks along negative z.
    // With both angles zero the result is (1, 0, 0), (0, 1, 0), (0, 0, -1).
    return {inverse.map(QVector3D(1.0f, 0.0f, 0.0f)), inverse.map(QVector3D(0.0f, 1.0f, 0.0f)),
            inverse.map(QVector3D(0.0f, 0.0f, -1.0f))};
}

QVector3D CameraEyePosition(const TimeLineFrame::CameraDesc& camera)
{
    // The eye is the point that the view matrix moves to the origin. With zero angles it is
    // position - pivot, so (0, 0, 10) and a zero pivot give (0, 0, 10).
    return CameraViewMatrix(camera).inverted().map(QVector3D());
}

} // namespace ka
