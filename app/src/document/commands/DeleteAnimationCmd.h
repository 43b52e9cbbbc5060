#pragma once

#include "document/commands/DocCmd.h"
#include "scene/TimeLineElement.h"

#include <QVector>

namespace ka {

/// Removes every key frame of one object (0: the camera); undo puts them all back.
class DeleteAnimationCmd : public DocCmd
{
public:
    DeleteAnimationCmd(const QSharedPointer<Document>& document, uint objectId);
    void redo() override;
    void undo() override;

private:
    uint m_objectId;
    QVector<TimeLineElement> m_removed;
    QVector<TimeLineElement> m_before;
};

} // namespace ka
