#include "document/commands/ModifyLabelFlags.h"

#include "document/Document.h"

namespace ka {

ModifyLabelFlags::ModifyLabelFlags(const QSharedPointer<Document>& document, uint labelId, uint mask, bool set)
    : DocCmd(document, nullptr), m_labelId(labelId), m_mask(mask), m_set(set)
{
}

void ModifyLabelFlags::redo()
{
    Run([this] {
        int labelIndex = -1;
        int modelIndex = -1;
        document->LabelIndexById(m_labelId, &labelIndex, &modelIndex);
        m_applied = false;
        if (labelIndex < 0 || modelIndex < 0)
            return;
        m_before = uint(document->models[modelIndex].labels[labelIndex].flags);
        document->ModifyLabelFlags(modelIndex, labelIndex, m_mask, m_set);
        m_applied = true;
    });
}

void ModifyLabelFlags::undo()
{
    Run([this] {
        int labelIndex = -1;
        int modelIndex = -1;
        document->LabelIndexById(m_labelId, &labelIndex, &modelIndex);
        if (!m_applied || labelIndex < 0 || modelIndex < 0)
            return;
        document->ModifyLabelFlags(modelIndex, labelIndex, m_mask & m_before, true);
        document->ModifyLabelFlags(modelIndex, labelIndex, m_mask & ~m_before, false);
    });
}

} // namespace ka
