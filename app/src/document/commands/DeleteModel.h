#pragma once

#include "document/commands/DocCmd.h"
#include "model/Model.h"
#include "scene/ShelfData.h"
#include "scene/TimeLineElement.h"

#include <QVector>

namespace ka {

/// Takes a model out of the list with its key frames; undo puts both back at the former index.
class DeleteModel : public DocCmd
{
public:
    DeleteModel(const QSharedPointer<Document>& document, uint modelId);
    void redo() override;
    void undo() override;

private:
    uint m_modelId;
    Model m_removed;
    int m_index = -1;
    QVector<TimeLineElement> m_keyFrames;
    QVector<TimeLineElement> m_timeLineBefore;
    QVector<ShelfData> m_shelves;
};

} // namespace ka
