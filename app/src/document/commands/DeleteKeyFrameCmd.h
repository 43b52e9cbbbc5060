#pragma once

#include "document/commands/DocCmd.h"
#include "scene/TimeLineElement.h"

#include <QVector>

namespace ka {

/// Removes the key frame of one type of an object at a time; undo puts it back.
class DeleteKeyFrameCmd : public DocCmd
{
public:
    DeleteKeyFrameCmd(const QSharedPointer<Document>& document, uint objectId, float time, int type);
    void redo() override;
    void undo() override;

private:
    uint m_objectId;
    float m_time;
    int m_type;
    TimeLineElement m_removed;
    QVector<TimeLineElement> m_before;
};

} // namespace ka
