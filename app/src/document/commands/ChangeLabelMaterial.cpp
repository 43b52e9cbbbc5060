#include "document/commands/ChangeLabelMaterial.h"

#include "document/Document.h"

namespace ka {

ChangeLabelMaterial::ChangeLabelMaterial(const QSharedPointer<Document>& document, uint labelId,
                                         const Material& material, bool front)
    : DocCmd(document, nullptr), m_labelId(labelId), m_newMaterial(material), m_front(front)
{
    setText(UndoText("Change Label Material"));
}

void ChangeLabelMaterial::redo()
{
    Run([this] { document->SetLabelMaterial(m_labelId, Material(m_newMaterial), m_oldMaterial, m_front); });
}

void ChangeLabelMaterial::undo()
{
    Run([this] { document->SetLabelMaterial(m_labelId, Material(m_oldMaterial), m_oldMaterial, m_front); });
}

} // namespace ka
