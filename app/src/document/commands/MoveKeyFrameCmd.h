#pragma once

#include "document/commands/DocCmd.h"
#include "scene/TimeLineElement.h"

#include <QVector>

namespace ka {

/// Moves one key frame of an object to another time. The steps of a drag (merge flag set) are
/// one undo step, which moves the key frame back to where the drag began. Hinge and fold key
/// frames are addressed through the root node of their model, whichever of its objects is given.
class MoveKeyFrameCmd : public DocCmd
{
public:
    MoveKeyFrameCmd(const QSharedPointer<Document>& document, uint objectId, float timeBefore, int type,
                    float timeAfter, bool merge);
    void redo() override;
    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

    /// The object a key frame of that type is moved by: for hinges and folds the root node of the
    /// model that owns objectId (objectId itself when no model does), else objectId.
    static uint KeyObjectId(const Document& document, uint objectId, int type);

private:
    uint m_objectId;
    float m_timeBefore;
    int m_type;
    float m_timeAfter;
    bool m_merge;
    // The key frames before the first step, as undo puts them back.
    QVector<TimeLineElement> m_timeLineBefore;
};

} // namespace ka
