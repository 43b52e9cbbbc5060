#pragma once

#include "document/commands/DocCmd.h"
#include "scene/TimeLineElement.h"

#include <QVector>

namespace ka {

/// Unlinks a node from its model's tree with its key frames; undo links it back where it was.
class DeleteNode : public DocCmd
{
public:
    DeleteNode(const QSharedPointer<Document>& document, uint nodeId);
    void redo() override;
    void undo() override;

private:
    uint m_nodeId;
    int m_childPosition = -1;
    // Told apart from a position of -1, which a node missing from its parent's list also gets.
    bool m_wasRoot = false;
    QVector<TimeLineElement> m_keyFrames;
    QVector<TimeLineElement> m_timeLineBefore;
};

} // namespace ka
