#pragma once

#include "document/commands/DocCmd.h"
#include "document/LabelPlacement.h"

#include <QVector>

namespace ka {

/// Moves labels over the meshes of their models: one from the label dock, the dragged ones from
/// the render view. A newer move of the same labels built with the merge flag merges into this
/// one, so one undo puts the labels back where the drag began.
class MoveLabels : public DocCmd
{
public:
    MoveLabels(const QSharedPointer<Document>& document, const LabelPlacement& placement, bool merge);
    MoveLabels(const QSharedPointer<Document>& document, const QVector<LabelPlacement>& placements, bool merge);
    void redo() override;
    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

protected:
    /// Reads where each label of the new placements is now.
    void RecordOldPlacements();

private:
    void Place(const QVector<LabelPlacement>& placements, const QVector<QVector3D>* localUps);

    bool m_merge;
    QVector<LabelPlacement> m_newPlacements;
    QVector<LabelPlacement> m_oldPlacements;
    /// The labels' own up directions before the move: carried to world space and back, a
    /// direction would come back rounded.
    QVector<QVector3D> m_oldUps;
};

} // namespace ka
