#include "document/commands/ResetNodeTransform.h"

namespace ka {

ResetNodeTransform::ResetNodeTransform(const QSharedPointer<Document>& document, uint objectId, bool allModels)
    : DocCmd(document, nullptr), m_objectId(objectId), m_allModels(allModels)
{
    setText(UndoText("Reset Node Transform(s)"));
}

void ResetNodeTransform::redo()
{
    Run([this] { document->ResetNodeTransforms(m_objectId, m_records, false, m_allModels); });
}

void ResetNodeTransform::undo()
{
    Run([this] { document->ResetNodeTransforms(m_objectId, m_records, true, m_allModels); });
}

} // namespace ka
