#include "document/commands/ResetModelXForm.h"

#include "document/Document.h"

namespace ka {

ResetModelXForm::ResetModelXForm(const QSharedPointer<Document>& document, uint modelId, bool centre)
    : DocCmd(document, nullptr), m_modelId(modelId), m_centre(centre)
{
    setText(UndoText(centre ? "Reset and Centre XForm" : "Reset XForm"));
}

void ResetModelXForm::redo()
{
    Run([this] {
        const Model* model = document->ModelById(m_modelId);
        m_kept = model != nullptr;
        if (!m_kept)
            return;
        m_before = *model;
        if (m_centre)
            document->CentreModel(m_modelId);
        else
            document->ResetModelTransform(m_modelId);
        Q_EMIT document->modelChanged();
    });
}

void ResetModelXForm::undo()
{
    Run([this] {
        if (!m_kept)
            return;
        int modelIndex = -1;
        document->ModelIndexById(m_modelId, &modelIndex);
        document->RestoreModel(modelIndex, m_before);
        Q_EMIT document->modelChanged();
        Q_EMIT document->updateView();
    });
}

} // namespace ka
