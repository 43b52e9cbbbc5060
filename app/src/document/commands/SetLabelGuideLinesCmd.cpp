#include "document/commands/SetLabelGuideLinesCmd.h"

#include "document/Document.h"

namespace ka {

SetLabelGuideLinesCmd::SetLabelGuideLinesCmd(const QSharedPointer<Document>& document, uint labelId,
                                             const QVector<QLineF>& lines)
    : DocCmd(document, nullptr), m_labelId(labelId), m_lines(lines)
{
    setText(UndoText("Set Label Guides"));
}

void SetLabelGuideLinesCmd::redo()
{
    Run([this] {
        int labelIndex = -1;
        int modelIndex = -1;
        document->LabelIndexById(m_labelId, &labelIndex, &modelIndex);
        const Label* label = document->LabelById(m_labelId);
        if (!label || labelIndex < 0 || modelIndex < 0)
            return;
        m_oldGuides = label->cartonGuides;
        m_oldFileVersion = label->aiFileVersion;
        document->SetLabelCartonGuideLines(modelIndex, labelIndex, m_lines);
        Q_EMIT document->modelChanged();
    });
}

void SetLabelGuideLinesCmd::undo()
{
    Run([this] {
        if (Label* label = document->LabelById(m_labelId)) {
            label->cartonGuides = m_oldGuides;
            label->aiFileVersion = m_oldFileVersion;
            Q_EMIT document->modelChanged();
        }
    });
}

} // namespace ka
