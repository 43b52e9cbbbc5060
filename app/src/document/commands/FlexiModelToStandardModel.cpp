#include "document/commands/FlexiModelToStandardModel.h"

namespace ka {

FlexiModelToStandardModel::FlexiModelToStandardModel(const QSharedPointer<Document>& document, uint modelId)
    : DocCmd(document, nullptr), m_modelId(modelId)
{
    setText(UndoText("Convert flexible model"));
}

void FlexiModelToStandardModel::redo()
{
    Run([this] {
        int index = -1;
        document->ModelIndexById(m_modelId, &index);
        document->FlexiModelToStandardModel(index, &m_saved);
    });
}

void FlexiModelToStandardModel::undo()
{
    Run([this] { document->RestoreFlexiModel(m_saved); });
}

} // namespace ka
