#include "document/commands/ChangeLabel.h"

#include "document/Document.h"

namespace ka {

ChangeLabel::Properties ChangeLabel::PropertiesOf(const Label* label)
{
    if (!label)
        return {};
    return {label->name,       label->GetWidth(),
            label->GetHeight(), label->validNodes,
            bool(label->flags & Label::DoubleSided), bool(label->flags & Label::ShrinkSleeve),
            label->gapJumpingDistance, label->overlapRight};
}

ChangeLabel::ChangeLabel(const QSharedPointer<Document>& document, uint labelId, const QString& name, float width,
                         float height, const QVector<uint>& validNodes, bool doubleSided, bool flag32,
                         float gapJumpingDistance, bool overlapRight)
    : DocCmd(document, nullptr), m_labelId(labelId),
      m_new{name, width, height, validNodes, doubleSided, flag32, gapJumpingDistance, overlapRight},
      m_old(PropertiesOf(document->LabelById(labelId)))
{
    setText(UndoText("Edit Label"));
}

void ChangeLabel::Apply(const Properties& p)
{
    document->ChangeLabel(m_labelId, p.name, p.width, p.height, p.validNodes, p.doubleSided, p.flag32,
                          p.gapJumpingDistance, p.overlapRight);
}

void ChangeLabel::redo()
{
    Run([this] {
        m_backKept = false;
        m_backLayers.clear();
        const Label* label = document->LabelById(m_labelId);
        if (label && (label->flags & Label::DoubleSided) && !m_new.doubleSided) {
            // The user's back artwork is not lost to an edit that can be undone.
            m_backKept = true;
            m_backFile = label->backAIFile;
            m_fileVersion = label->aiFileVersion;
            m_artSource = label->artSource;
            for (const Layer& layer : label->layers) {
                if (!layer.backLayerArt.isEmpty())
                    m_backLayers.append({layer.id, layer.backLayerArt});
            }
        }
        Apply(m_new);
    });
}

void ChangeLabel::undo()
{
    Run([this] {
        Apply(m_old);
        if (!m_backKept)
            return;
        document->SetLabelArtworkFile(m_fileVersion, m_labelId, m_backFile, 1, m_artSource);
        for (const BackLayer& layer : m_backLayers)
            document->SetLayerArtwork(m_labelId, layer.layerId, layer.artwork, false);
    });
}

} // namespace ka
