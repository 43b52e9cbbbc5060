#include "document/commands/DeleteKeyFrameCmd.h"

#include "document/Document.h"

namespace ka {

DeleteKeyFrameCmd::DeleteKeyFrameCmd(const QSharedPointer<Document>& document, uint objectId, float time, int type)
    : DocCmd(document, nullptr), m_objectId(objectId), m_time(time), m_type(type)
{
    setText(UndoText("Delete Key Frame"));
}

void DeleteKeyFrameCmd::redo()
{
    Run([this] {
        m_removed = TimeLineElement();
        m_before = document->timeLine.Elements();
        document->RemoveKeyFrame(m_time, m_objectId, m_type, m_removed);
    });
}

void DeleteKeyFrameCmd::undo()
{
    Run([this] {
        // Nothing to put back when no key frame lay there. The list as it was: adding the key
        // frame again would put it behind others of the same time.
        if (m_removed.type != TimeLineElement::None)
            document->RestoreTimeLineElements(m_before);
    });
}

} // namespace ka
