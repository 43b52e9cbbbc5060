#pragma once

#include "document/commands/DocCmd.h"
#include "model/Material.h"

#include <QColor>
#include <QString>

namespace ka {

/// Changes a layer's name, spot mask, effect material, flags and opacity. Redo and undo are the
/// same exchange: the command always holds the values the other direction needs.
class ChangeLayer : public DocCmd
{
public:
    ChangeLayer(const QSharedPointer<Document>& document, uint layerId, const QString& name,
                const QString& spotMaskName, const QColor& spotMaskColor, const Material& effectMaterial, uint flags,
                float effectOpacity);
    void redo() override;
    void undo() override;

private:
    void Exchange();

    uint m_layerId;
    QString m_name;
    QString m_spotMaskName;
    QColor m_spotMaskColor;
    Material m_effectMaterial;
    uint m_flags;
    float m_effectOpacity;
};

} // namespace ka
