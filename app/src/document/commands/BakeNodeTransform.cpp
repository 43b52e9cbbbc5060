#include "document/commands/BakeNodeTransform.h"

namespace ka {

BakeNodeTransform::BakeNodeTransform(const QSharedPointer<Document>& document, uint objectId, bool allModels)
    : DocCmd(document, nullptr), m_objectId(objectId), m_allModels(allModels)
{
    setText(UndoText("Bake Node Transform(s)"));
}

void BakeNodeTransform::redo()
{
    Run([this] { document->BakeNodeTransforms(m_objectId, m_records, false, m_allModels); });
}

void BakeNodeTransform::undo()
{
    Run([this] { document->BakeNodeTransforms(m_objectId, m_records, true, m_allModels); });
}

} // namespace ka
