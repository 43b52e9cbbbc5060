#include "document/commands/MoveKeyFrameCmd.h"

#include "document/Document.h"
#include "scene/TimeLineElement.h"

namespace ka {

MoveKeyFrameCmd::MoveKeyFrameCmd(const QSharedPointer<Document>& document, uint objectId, float timeBefore, int type,
                                 float timeAfter, bool merge)
    : DocCmd(document, nullptr), m_objectId(KeyObjectId(*document, objectId, type)), m_timeBefore(timeBefore),
      m_type(type), m_timeAfter(timeAfter), m_merge(merge)
{
    setText(UndoText("Move Key Frame"));
}

uint MoveKeyFrameCmd::KeyObjectId(const Document& document, uint objectId, int type)
{
    // Hinge and fold key frames name their model by its root node.
    if (type != TimeLineElement::HingeAngle && type != TimeLineElement::CartonFold)
        return objectId;
    int modelIndex = -1;
    uint modelId = 0;
    document.FindOwningModel(objectId, &modelIndex, &modelId);
    const uint root = modelIndex >= 0 ? document.RootNodeIdOfModel(modelId) : 0u;
    return root != 0 ? root : objectId;
}

void MoveKeyFrameCmd::redo()
{
    Run([this] {
        m_timeLineBefore = document->timeLine.Elements();
        document->timeLine.MoveElementTime(m_type, int(m_objectId), m_timeBefore, m_timeAfter);
    });
}

void MoveKeyFrameCmd::undo()
{
    Run([this] {
        document->timeLine.MoveElementTime(m_type, int(m_objectId), m_timeAfter, m_timeBefore);
        // A key frame moved onto another of the same object and type would otherwise take that
        // one back along with it.
        document->RestoreTimeLineElements(m_timeLineBefore);
    });
}

int MoveKeyFrameCmd::id() const
{
    return int(m_objectId);
}

bool MoveKeyFrameCmd::mergeWith(const QUndoCommand* other)
{
    const MoveKeyFrameCmd* newer = NewerOfSameClass<MoveKeyFrameCmd>(other);
    // Only the next step of the same key's drag: a move of another key of the object would
    // otherwise be lost on redo, which moves the first key alone.
    if (!newer || newer->m_type != m_type || !newer->m_merge || newer->m_objectId != m_objectId ||
        newer->m_timeBefore != m_timeAfter)
        return false;
    m_timeAfter = newer->m_timeAfter;
    return true;
}

} // namespace ka
