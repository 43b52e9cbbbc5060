#include "document/commands/ChangeLayerMaterial.h"

#include "document/Document.h"

namespace ka {

ChangeLayerMaterial::ChangeLayerMaterial(const QSharedPointer<Document>& document, uint layerId,
                                         const Material& material)
    : DocCmd(document, nullptr), m_layerId(layerId), m_newMaterial(material)
{
    setText(UndoText("Change Layer Material"));
}

void ChangeLayerMaterial::redo()
{
    Run([this] {
        m_oldMaterial = document->LayerEffectMaterial(m_layerId);
        document->SetLayerEffectMaterial(m_layerId, m_newMaterial);
        Changed();
    });
}

void ChangeLayerMaterial::undo()
{
    Run([this] {
        document->SetLayerEffectMaterial(m_layerId, m_oldMaterial);
        Changed();
    });
}

// The views redraw the label's materials only when told.
void ChangeLayerMaterial::Changed()
{
    uint labelId = 0;
    document->LabelIdOfLayer(m_layerId, &labelId);
    if (labelId != 0)
        Q_EMIT document->labelMaterialChanged(labelId);
}

} // namespace ka
