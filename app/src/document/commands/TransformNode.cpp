#include "document/commands/TransformNode.h"

#include "document/commands/AnimateSwitchOn.h"
#include "document/commands/CommandIds.h"
#include "document/Document.h"

#include <algorithm>

namespace ka {

TransformNode::TransformNode(const QSharedPointer<Document>& document, int mode, const QVector<uint>& nodeIds,
                             const QVector<QVector3D>& newValues, const QVector<QVector3D>& rotationOffsets,
                             bool merge)
    : DocCmd(document, nullptr),
      m_nodeIds(nodeIds),
      m_mode(mode),
      m_newValues(newValues),
      m_merge(merge),
      m_keyFrameMode(document->animationMode),
      m_rotationOffsets(rotationOffsets)
{
    setText(UndoText("Transform Node(s)"));
    document->PruneNodeSelection(m_nodeIds);
    for (uint id : qAsConst(m_nodeIds)) {
        int nodeIndex = -1;
        int modelIndex = -1;
        document->NodeIndexById(id, &nodeIndex, &modelIndex);
        QVector3D value;
        if (modelIndex >= 0 && nodeIndex >= 0 && nodeIndex < document->models[modelIndex].nodes.size()) {
            const Node& node = document->models[modelIndex].nodes[nodeIndex];
            value = mode == Translation ? node.m_translation : mode == Scaling ? node.scaling : node.rotation;
            if (mode == Rotation) {
                m_startTranslations.append(node.m_translation);
                m_startTransformations.append(node.transformation);
            }
        } else if (mode == Rotation) {
            m_startTranslations.append(QVector3D());
            m_startTransformations.append(QMatrix4x4());
        }
        m_oldValues.append(value);
    }
    if (m_rotationOffsets.isEmpty())
        m_rotationOffsets = QVector<QVector3D>(m_nodeIds.size());
}

int TransformNode::Count() const
{
    return std::min({m_nodeIds.size(), m_newValues.size(), m_rotationOffsets.size()});
}

void TransformNode::Apply(const QVector<QVector3D>& values, bool undoing)
{
    for (int i = 0; i < Count(); ++i) {
        const QVector3D& v = values[i];
        const uint id = m_nodeIds[i];
        if (m_mode == Translation) {
            document->SetNodeTranslation(id, v.x(), v.y(), v.z());
        } else if (m_mode == Scaling) {
            document->SetNodeScaling(id, v.x(), v.y(), v.z());
        } else if (undoing) {
            document->RestoreNodePlacement(id, m_startTranslations[i], v, m_startTransformations[i]);
        } else if (m_rotationOffsets[i].isNull()) {
            document->SetNodeRotation(id, v.x(), v.y(), v.z(), QVector3D(), false);
        } else {
            document->TurnNodeAbout(id, m_startTranslations[i], m_oldValues[i], v, m_rotationOffsets[i]);
        }
    }
}

void TransformNode::RecordKeyFrames()
{
    m_replaced = QVector<TimeLineElement>(m_nodeIds.size());
    m_overwritten = QVector<bool>(m_nodeIds.size(), false);
    m_timeLineBefore = document->timeLine.Elements();
    // The switch was sampled at construction; a redo after it was turned off still keys.
    const AnimateSwitchOn animate(document->animationMode);
    for (int i = 0; i < Count(); ++i) {
        bool replaced = false;
        if (m_mode == Translation)
            document->RecordTranslateKeyFrame(m_newValues[i], m_nodeIds[i], m_replaced[i], replaced);
        else if (m_mode == Rotation)
            document->RecordRotateKeyFrame(m_newValues[i], m_nodeIds[i], m_replaced[i], replaced,
                                           m_rotationOffsets[i]);
        m_overwritten[i] = replaced;
    }
}

void TransformNode::redo()
{
    Run([this] {
        if (!m_keyFrameMode)
            Apply(m_newValues, false);
        else
            RecordKeyFrames();
        Q_EMIT document->transformChanged();
    });
}

void TransformNode::undo()
{
    Run([this] {
        if (!m_keyFrameMode)
            Apply(m_oldValues, true);
        else if (m_mode != Scaling)
            // The key frames as they were before the first step of the drag: an overwritten key
            // frame comes back, and an added one goes with the base key frame it brought at 0 s.
            document->RestoreTimeLineElements(m_timeLineBefore);
        Q_EMIT document->transformChanged();
    });
}

int TransformNode::id() const
{
    return CommandId::TransformNode;
}

bool TransformNode::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<TransformNode>(other);
    // A drag that crossed a change of the animate switch keeps its two halves apart: one moved the
    // nodes, the other keyed them.
    if (!newer || newer->m_mode != m_mode || !newer->m_merge || newer->m_nodeIds != m_nodeIds ||
        newer->m_keyFrameMode != m_keyFrameMode)
        return false;
    for (int i = 0; i < std::min(m_newValues.size(), newer->m_newValues.size()); ++i)
        m_newValues[i] = newer->m_newValues[i];
    // The newer step turned the nodes from where the step before left them, and turns do not add
    // up as their angles do: the nodes are placed again from where the drag began, which only this
    // command knows, as its undo and redo place them, so that a redo gives back the drag's end.
    if (m_mode == Rotation && !m_keyFrameMode)
        Run([this] {
            Apply(m_oldValues, true);
            Apply(m_newValues, false);
        });
    return true;
}

} // namespace ka
