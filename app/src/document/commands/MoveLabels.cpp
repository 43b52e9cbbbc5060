#include "document/commands/MoveLabels.h"

#include "document/commands/CommandIds.h"
#include "document/Document.h"

namespace ka {

MoveLabels::MoveLabels(const QSharedPointer<Document>& document, const LabelPlacement& placement, bool merge)
    : DocCmd(document, nullptr), m_merge(merge), m_newPlacements{placement}
{
    setText(UndoText("Move Label"));
    RecordOldPlacements();
}

MoveLabels::MoveLabels(const QSharedPointer<Document>& document, const QVector<LabelPlacement>& placements,
                       bool merge)
    : DocCmd(document, nullptr), m_merge(merge), m_newPlacements(placements)
{
    setText(UndoText("Move Labels"));
    RecordOldPlacements();
}

void MoveLabels::RecordOldPlacements()
{
    m_oldPlacements.clear();
    m_oldUps.clear();
    for (const LabelPlacement& placement : m_newPlacements) {
        int labelIndex = -1;
        int modelIndex = -1;
        document->LabelIndexById(placement.labelId, &labelIndex, &modelIndex);
        // Builders name existing labels; one that is gone has no place to go back to.
        if (labelIndex < 0)
            continue;
        const Model& model = document->models[modelIndex];
        const Label& label = model.labels[labelIndex];
        m_oldPlacements.append({placement.labelId, label.origin, model.LabelWorldUp(label)});
        m_oldUps.append(label.up);
    }
}

void MoveLabels::Place(const QVector<LabelPlacement>& placements, const QVector<QVector3D>* localUps)
{
    for (int i = 0; i < placements.size(); ++i) {
        const LabelPlacement& placement = placements[i];
        document->SetLabelOrigin(placement.labelId, placement.origin, placement.worldUp,
                                 localUps ? &localUps->at(i) : nullptr);
    }
}

void MoveLabels::redo()
{
    Run([this] { Place(m_newPlacements, nullptr); });
}

void MoveLabels::undo()
{
    Run([this] { Place(m_oldPlacements, &m_oldUps); });
}

int MoveLabels::id() const
{
    return CommandId::MoveLabels;
}

bool MoveLabels::mergeWith(const QUndoCommand* other)
{
    const auto* newer = NewerOfSameClass<MoveLabels>(other);
    if (!newer || !newer->m_merge || newer->m_newPlacements.size() != m_newPlacements.size())
        return false;
    for (int i = 0; i < m_newPlacements.size(); ++i) {
        if (newer->m_newPlacements[i].labelId != m_newPlacements[i].labelId)
            return false;
    }
    m_newPlacements = newer->m_newPlacements;
    return true;
}

} // namespace ka
