/*
 * Camera yaw, pitch, position and pivot exist here as base fields and as the evaluated frame from
 * CurrentFrame(), which carries the time line's contribution on top. Their setters read the
 * evaluated frame first, then either store a key frame as an offset from the base while recording,
 * or shift the base until the evaluated frame meets the request. Node key frames are likewise
 * offsets, taken from the node's own translation and rotation. Recording and removal hand the
 * affected elements back through reference parameters, so a caller can restore them. Signals go
 * out after the state has changed.
 */
#include "document/Document.h"
#include "document/DocumentHelpers.h"

#include <algorithm>
#include <cmath>

// The camera setters, key-frame recording and the object centres of the document.

namespace ka {

namespace {

// The zoom limits apply to the z coordinate of the evaluated camera position, the field of view
// limits to degrees.
constexpr float kMinCameraZoom = 2.0f;
constexpr float kMaxCameraZoom = 10000.0f;
constexpr float kMinCameraFov = 1.0f;
constexpr float kMaxCameraFov = 179.0f;

// Whole turns come off first, so a huge angle cannot keep the wrap loops busy.
float WrapLockedPitch(float a)
{
    // fmod keeps the sign, so both loops are needed: 190 becomes -170 and -190 becomes 170, while
    // 180 and -180 stay as they are. NaN fails both comparisons and comes back unchanged.
    a = std::fmod(a, 360.0f);
    while (a > 180.0f)
        a -= 360.0f;
    while (a < -180.0f)
        a += 360.0f;
    return a;
}

float WrapLockedYaw(float a)
{
    // A negative angle stays negative after fmod and is lifted by the first loop: -450 becomes
    // -90, then 270.
    a = std::fmod(a, 360.0f);
    while (a < 0.0f)
        a += 360.0f;
    while (a > 359.0f)
        a -= 360.0f;
    return a;
}

} // namespace

// Camera.

void Document::AddCameraKeyFrame(float yaw, float pitch, const QVector3D& position, const QVector3D& pivot)
{
    // Does nothing unless the camera is being recorded, so the base camera has to be changed by
    // the caller in that case.
    if (!RecordingCamera())
        return;
    // The element takes pitch before yaw, the reverse of this method's parameters. With a base
    // pitch of 10, a requested pitch of 40 is stored as 30, so a later change of the base moves
    // the recorded path with it.
    timeLine.AddElement(TimeLineElement(timeLine.Time(), pitch - cameraPitch, yaw - cameraYaw,
                                        position - cameraPosition, pivot - cameraPivot));
}

void Document::TurnLockedEnvironment(float pitchChange, float yawChange)
{
    // With the lock on, both signals go out even when both changes are zero; a zero change only
    // leaves its own angle unwritten and unwrapped.
    if (!lockLightingToRotation)
        return;
    if (pitchChange != 0.0f)
        environment.SetPitch(WrapLockedPitch(pitchChange + environment.pitch));
    if (yawChange != 0.0f)
        environment.SetYaw(WrapLockedYaw(yawChange + environment.yaw));
    Q_EMIT interactiveEnvironmentRotated();
    Q_EMIT envRotationChanged();
}

void Document::SetCameraPitch(float pitch)
{
    const float old = cameraPitch;
    // A copy of the evaluated camera, taken before anything changes, supplies the three values
    // that a key frame needs besides the new pitch.
    const TimeLineFrame::CameraDesc frame = CurrentFrame().camera;
    if (RecordingCamera()) {
        AddCameraKeyFrame(frame.yaw, pitch, frame.position, frame.pivot);
    } else {
        // Subtracts the time line's share so that the evaluated pitch, not the base, ends at the
        // request. With base 10 and evaluated 25 the share is 15; asking for 40 sets the base to
        // 25, and 25 + 15 gives 40.
        cameraPitch = pitch - (frame.pitch - old);
        m_frameDirty |= FrameDirtyCamera;
        Q_EMIT timeLineElementContentsChanged();
    }
    // The environment follows the base pitch. Recording leaves the base alone, so the change is
    // then zero and the environment keeps its angle.
    TurnLockedEnvironment(cameraPitch - old, 0.0f);
}

void Document::SetCameraYaw(float yaw)
{
    const float old = cameraYaw;
    const TimeLineFrame::CameraDesc frame = CurrentFrame().camera;
    if (RecordingCamera()) {
        AddCameraKeyFrame(yaw, frame.pitch, frame.position, frame.pivot);
    } else {
        // The same correction as for pitch: the base yaw absorbs the difference and the key
        // frames' share stays untouched.
        cameraYaw = yaw - (frame.yaw - old);
        m_frameDirty |= FrameDirtyCamera;
        Q_EMIT timeLineElementContentsChanged();
    }
    TurnLockedEnvironment(0.0f, cameraYaw - old);
}

void Document::SetCameraPosition(const QVector3D& position)
{
    const TimeLineFrame::CameraDesc frame = CurrentFrame().camera;
    if (RecordingCamera()) {
        AddCameraKeyFrame(frame.yaw, frame.pitch, position, frame.pivot);
        return;
    }
    // Works per component: the bracket is the time line's offset from the base position, which has
    // to come off the request before it becomes the new base.
    cameraPosition = position - (frame.position - cameraPosition);
    m_frameDirty |= FrameDirtyCamera;
    Q_EMIT timeLineElementContentsChanged();
}

void Document::SetCameraPivot(const QVector3D& pivot)
{
    const TimeLineFrame::CameraDesc frame = CurrentFrame().camera;
    if (RecordingCamera()) {
        AddCameraKeyFrame(frame.yaw, frame.pitch, frame.position, pivot);
        return;
    }
    cameraPivot = pivot - (frame.pivot - cameraPivot);
    m_frameDirty |= FrameDirtyCamera;
    Q_EMIT timeLineElementContentsChanged();
}

void Document::SetCameraZoom(float zoom)
{
    // NaN is caught first because std::clamp would let it through. Infinite values end at the
    // nearer limit.
    zoom = std::isnan(zoom) ? kMinCameraZoom : std::clamp(zoom, kMinCameraZoom, kMaxCameraZoom);
    const TimeLineFrame::CameraDesc frame = CurrentFrame().camera;
    const QVector3D wanted(frame.position.x(), frame.position.y(), zoom);
    if (!RecordingCamera()) {
        // Only z differs between the two vectors, so x and y of the base stay put. An evaluated z
        // of 50 and a zoom of 20 lower the base z by 30.
        cameraPosition += wanted - frame.position;
        m_frameDirty |= FrameDirtyCamera;
        Q_EMIT timeLineElementContentsChanged();
    } else {
        AddCameraKeyFrame(frame.yaw, frame.pitch, wanted, frame.pivot);
    }
    Q_EMIT updateView();
}

float Document::CameraZoom()
{
    // Reads the evaluated frame, so the result includes key frames and can differ from the z of
    // cameraPosition.
    return CurrentFrame().camera.position.z();
}

// Writes the field directly, with no key frame and no recording branch. NaN keeps the present
// value.
void Document::SetCameraFov(float fov)
{
    // A field of view of 0 or 180 degrees and beyond makes the projection degenerate.
    cameraFov = std::isnan(fov) ? cameraFov : std::clamp(fov, kMinCameraFov, kMaxCameraFov);
    Q_EMIT updateView();
}

Document::CameraState Document::CurrentCameraState() const
{
    // Stores base values rather than the evaluated frame, together with the key frames, since the
    // two are only meaningful as a pair. The values are matched by position, so their order must
    // follow CameraState.
    return {cameraYaw,          cameraPitch,      cameraPosition, cameraPivot, environment.pitch,
            environment.yaw, timeLine.Elements()};
}

void Document::RestoreCameraState(const CameraState& state)
{
    // Assigns the fields directly: the setters would record key frames while recording, and would
    // turn a locked environment a second time.
    cameraYaw = state.yaw;
    cameraPitch = state.pitch;
    cameraPosition = state.position;
    cameraPivot = state.pivot;
    // The environment signals are sent only if an angle really differs.
    if (environment.pitch != state.environmentPitch || environment.yaw != state.environmentYaw) {
        environment.SetPitch(state.environmentPitch);
        environment.SetYaw(state.environmentYaw);
        Q_EMIT interactiveEnvironmentRotated();
        Q_EMIT envRotationChanged();
    }
    RestoreTimeLineElements(state.keyFrames);
    Q_EMIT updateView();
}

void Document::RestoreTimeLineElements(const QVector<TimeLineElement>& elements)
{
    timeLine.ReplaceElements(elements);
    // The replaced elements may concern nodes as well as the camera, so both flags are raised.
    m_frameDirty |= FrameDirtyAll | FrameDirtyCamera;
}

// Centres, translation and selection.

QVector3D Document::NodeCentre(uint id)
{
    int nodeIndex = -1;
    int modelIndex = -1;
    NodeIndexById(id, &nodeIndex, &modelIndex);
    // An unknown id gives the zero vector, as does an invalid box further down; callers cannot
    // tell either from a centre at the origin.
    if (modelIndex < 0 || nodeIndex < 0)
        return QVector3D();
    Model& model = models[modelIndex];
    // The node's own id goes in first, then its descendants, so the box spans the whole subtree as
    // posed in the current frame.
    QVector<int> ids{model.nodes[nodeIndex].Id()};
    model.CollectDescendantIds(nodeIndex, ids);
    const Model::Overrides& transforms = CurrentFrame().nodeMatrices;
    const AABoundingBox box =
        IsDocumentCarton(model) ? model.BoundingBox(ids, transforms) : model.TreeBoundingBox(ids, transforms);
    if (!box.valid)
        return QVector3D();
    return (box.minima + box.maxima) / 2.0f;
}

QVector3D Document::NodeCentres(const QVector<uint>& ids)
{
    if (ids.isEmpty())
        return QVector3D();
    AABoundingBox box;
    for (uint id : ids)
        box.AddPoint(NodeCentre(id));
    // This is the middle of the box around the centres, not their average: centres at x 0, 1 and
    // 10 give 5.
    return (box.minima + box.maxima) / 2.0f;
}

void Document::TranslateNode(uint id, const QVector3D& offset)
{
    int nodeIndex = -1;
    int modelIndex = -1;
    NodeIndexById(id, &nodeIndex, &modelIndex);
    if (modelIndex >= 0 && nodeIndex >= 0)
        models[modelIndex].nodes[nodeIndex].transformation.translate(offset);
    Q_EMIT updateView();
}

void Document::SelectAll()
{
    QVector<uint> first;
    QVector<uint> second;
    // qAsConst keeps the loop from detaching the shared container. Model ids and the ids below
    // them go into separate lists.
    for (const Model& model : qAsConst(models)) {
        first.append(uint(model.Id()));
        second += IdsBelow(uint(model.Id()));
    }
    SetSelection(first, second);
}

void Document::UpdateViews()
{
    Q_EMIT updateView();
}

void Document::NotifyUnitsUpdated()
{
    Q_EMIT unitsUpdated();
}

void Document::DropMaterial(const QVector<uint>& first, const QVector<uint>& second, const QString& path)
{
    Q_EMIT materialDrop(first, second, path);
}

// Key frames.

uint Document::RootNodeIdOfModel(uint modelId) const
{
    const Model* model = ModelById(modelId);
    // Returns 0 when the model is unknown or its root index is out of range.
    if (model == nullptr || model->rootNode < 0 || model->rootNode >= model->nodes.size())
        return 0;
    return uint(model->nodes[model->rootNode].Id());
}

bool Document::KeyFramedNode(uint objectId, int* modelIndex, int* nodeIndex) const
{
    // Both outputs are written even when the result is false, so they may be used only after a
    // true result.
    NodeIndexById(objectId, nodeIndex, modelIndex);
    if (*modelIndex < 0 || *nodeIndex < 0)
        return false;
    const Model& model = models[*modelIndex];
    if (model.rootNode < 0 || model.rootNode >= model.nodes.size())
        return false;
    // A carton's key frames belong to its root, whichever of its nodes was asked for.
    // RemoveKeyFrame makes the same switch for node transforms and has to stay in step.
    if (IsDocumentCarton(model))
        *nodeIndex = model.rootNode;
    return true;
}

void Document::RecordNodeKeyFrame(uint objectId, bool translation, const QVector3D& value,
                                  const QVector3D& rotationOffset, TimeLineElement& previous, bool& replaced)
{
    int modelIndex = -1;
    int nodeIndex = -1;
    // On this early return previous and replaced keep whatever the caller put in them.
    if (!animationMode || !KeyFramedNode(objectId, &modelIndex, &nodeIndex))
        return;
    const Model& model = models[modelIndex];
    const Node& node = model.nodes[nodeIndex];
    const QVector<int> ids{node.Id()};
    const int owner = int(RootNodeIdOfModel(uint(model.Id())));
    const float time = timeLine.Time();
    const TimeLineElement* existing = timeLine.FindElement(TimeLineElement::NodeTransform, ids, time);
    replaced = existing != nullptr;

    // The constructor is chosen by argument order: ids first takes translation and rotation
    // together, time first takes just one of them. An element already at this time passes on its
    // other half, so recording a rotation does not lose a translation recorded there.
    TimeLineElement added;
    if (translation) {
        // Stored relative to the node's own translation: a node at x 2 recorded at x 5 gets an
        // offset of 3.
        const QVector3D offset = value - node.m_translation;
        if (existing != nullptr && (existing->validtransforms & TimeLineElement::ValidRotation) != 0)
            added = TimeLineElement(ids, owner, time, offset, existing->rotation, existing->rotationOffset);
        else
            added = TimeLineElement(time, ids, owner, offset);
    } else {
        const QVector3D offset = value - node.rotation;
        if (existing != nullptr && (existing->validtransforms & TimeLineElement::ValidTranslation) != 0)
            added = TimeLineElement(ids, owner, time, existing->translation, offset, rotationOffset);
        else
            added = TimeLineElement(time, ids, owner, offset, rotationOffset);
    }
    // Copied before AddElement, since changing the time line may affect what existing points to.
    // With nothing replaced, previous holds the new element itself.
    previous = existing != nullptr ? *existing : added;
    timeLine.AddElement(added);
}

void Document::RecordTranslateKeyFrame(const QVector3D& translation, uint objectId, TimeLineElement& previous,
                                       bool& replaced)
{
    // The empty rotation offset is never read on the translation path; a merged element keeps the
    // offset it already had.
    RecordNodeKeyFrame(objectId, true, translation, QVector3D(), previous, replaced);
}

void Document::RecordRotateKeyFrame(const QVector3D& rotation, uint objectId, TimeLineElement& previous,
                                    bool& replaced, const QVector3D& rotationOffset)
{
    RecordNodeKeyFrame(objectId, false, rotation, rotationOffset, previous, replaced);
}

void Document::AddTimeLineElement(const TimeLineElement& e)
{
    timeLine.AddElement(e);
}

void Document::RemoveKeyFrame(float time, uint objectId, int type, TimeLineElement& removed)
{
    if (type == TimeLineElement::Camera) {
        // Camera key frames name no node: the camera's own at that time is meant.
        for (const TimeLineElement& e : timeLine.Elements()) {
            // Times are compared exactly, so the caller must pass the stored time. If none
            // matches, removed stays untouched.
            if (e.type == TimeLineElement::Camera && e.time == time) {
                removed = e;
                break;
            }
        }
        timeLine.RemoveElement(time, objectId, type);
        return;
    }
    if (type != TimeLineElement::NodeTransform && type != TimeLineElement::HingeAngle
        && type != TimeLineElement::CartonFold)
        return;
    int modelIndex = -1;
    int nodeIndex = -1;
    NodeIndexById(objectId, &nodeIndex, &modelIndex);
    if (modelIndex < 0 || nodeIndex < 0)
        return;
    const Model& model = models[modelIndex];
    uint id = objectId;
    // A carton moves as a whole through its root; its hinge and fold key frames name their node.
    if (type == TimeLineElement::NodeTransform && IsDocumentCarton(model) && model.rootNode >= 0 &&
        model.rootNode < model.nodes.size())
        id = uint(model.nodes[model.rootNode].Id());
    const TimeLineElement* found = timeLine.FindElement(type, QVector<int>{int(id)}, time);
    if (found == nullptr)
        return;
    // The copy must come before the removal, because found points to the element about to go.
    removed = *found;
    timeLine.RemoveElement(time, id, type);
}

void Document::TakeAnimation(uint objectId, QVector<TimeLineElement>& removed)
{
    // Zero is handled before the node lookup and takes the elements filed under model 0.
    if (objectId == 0) {
        removed = timeLine.ElementsForModel(0);
        timeLine.RemoveModel(0);
        return;
    }
    int modelIndex = -1;
    int nodeIndex = -1;
    NodeIndexById(objectId, &nodeIndex, &modelIndex);
    if (modelIndex < 0)
        return;
    removed = timeLine.ElementsForModel(int(objectId));
    timeLine.RemoveModel(int(objectId));
    const Model& model = models[modelIndex];
    // A curved carton can also have elements filed under its model id, which are appended to the
    // first batch. The id comparison avoids taking the same set twice when the model itself was
    // named.
    if (model.metadata.modelType == ModelMetaData::CurvedCarton && uint(model.Id()) != objectId) {
        removed += timeLine.ElementsForModel(model.Id());
        timeLine.RemoveModel(model.Id());
    }
}

void Document::SetPlaybackFlags(AnimPlaybackFlags flags)
{
    // Stored before the signal, so a directly connected slot already reads the new flags.
    playbackFlags = flags;
    Q_EMIT playbackFlagsChanged(flags);
}

} // namespace ka
