#include "document/commands/ChangeLayer.h"

#include "document/Document.h"

namespace ka {

ChangeLayer::ChangeLayer(const QSharedPointer<Document>& document, uint layerId, const QString& name,
                         const QString& spotMaskName, const QColor& spotMaskColor, const Material& effectMaterial,
                         uint flags, float effectOpacity)
    : DocCmd(document, nullptr), m_layerId(layerId), m_name(name), m_spotMaskName(spotMaskName),
      m_spotMaskColor(spotMaskColor), m_effectMaterial(effectMaterial), m_flags(flags), m_effectOpacity(effectOpacity)
{
    setText(UndoText("Change Layer Data"));
}

void ChangeLayer::Exchange()
{
    Run([this] {
        document->ExchangeLayerData(m_layerId, m_name, m_spotMaskName, m_spotMaskColor, m_effectMaterial, m_flags,
                                    m_effectOpacity);
    });
}

void ChangeLayer::redo()
{
    Exchange();
}

void ChangeLayer::undo()
{
    Exchange();
}

} // namespace ka
