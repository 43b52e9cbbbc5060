#include "document/commands/ReplaceModelAndLabel.h"

namespace ka {

ReplaceModelAndLabel::ReplaceModelAndLabel(const QSharedPointer<Document>& document, int modelIndex,
                                           const Model& model, const Document::LabelValues& values)
    : DocCmd(document, nullptr), m_modelIndex(modelIndex), m_model(model), m_values(values)
{
    setText(UndoText("Add Label"));
    if (modelIndex >= 0 && modelIndex < document->models.size())
        m_saved = document->models[modelIndex];
}

void ReplaceModelAndLabel::redo()
{
    Run([this] { document->ReplaceModelAndLabel(m_modelIndex, m_model, m_values); });
}

void ReplaceModelAndLabel::undo()
{
    Run([this] { document->SetModel(m_saved, m_modelIndex); });
}

} // namespace ka
