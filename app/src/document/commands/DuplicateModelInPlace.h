#pragma once

#include "document/commands/DocCmd.h"
#include "model/Model.h"
#include "scene/ShelfData.h"
#include "scene/TimeLineElement.h"

#include <QVector3D>
#include <QVector>

namespace ka {

/// Adds a copy of one model, moved by an offset. The first redo makes the copy; undo takes it
/// out and later redos put that same copy back, so its identifiers, which later edits on the
/// undo stack name, stay valid. A source that got a new root node for the copy gets its former
/// tree back on undo.
class DuplicateModelInPlace : public DocCmd
{
public:
    /// id is a model's or its root node's identifier.
    DuplicateModelInPlace(const QSharedPointer<Document>& document, uint id, const QVector3D& offset);
    void redo() override;
    void undo() override;

private:
    uint m_id;
    int m_copyIndex = -1;
    QVector3D m_offset;

    bool m_made = false;
    uint m_copyId = 0;
    Model m_copy;
    QVector<TimeLineElement> m_copyKeyFrames;
    QVector<ShelfData> m_shelves;
    // The source model before and after the first redo, kept only when the redo changed it.
    int m_sourceIndex = -1;
    Model m_sourceBefore;
    Model m_sourceAfter;
};

} // namespace ka
