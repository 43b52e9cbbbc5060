#include "document/commands/AddLabel.h"

#include "document/Document.h"

namespace ka {

AddLabel::AddLabel(const QSharedPointer<Document>& document, int modelIndex, const QString& name, const int& flags,
                   const QVector<uint>& validNodes, bool overlapRight, float width, float height,
                   float gapJumpingDistance, float rearFlapSize, int rearFlapType, float rearFlapOffset,
                   float artworkHeightOffset, float templateWidth, float templateHeight, float templateDepth,
                   float longLapSize, const QVector<float>& horizGuides, const QVector<float>& vertGuides,
                   const QVector<float>& cartonGuides, const QVector<float>& shrinkGuides)
    : DocCmd(document, nullptr), m_modelIndex(modelIndex), m_width(width), m_height(height), m_name(name),
      m_validNodes(validNodes), m_gapJumpingDistance(gapJumpingDistance), m_overlapRight(overlapRight),
      m_rearFlapSize(rearFlapSize), m_rearFlapType(rearFlapType), m_rearFlapOffset(rearFlapOffset),
      m_artworkHeightOffset(artworkHeightOffset), m_templateWidth(templateWidth), m_templateHeight(templateHeight),
      m_templateDepth(templateDepth), m_longLapSize(longLapSize), m_flags(flags), m_horizGuides(horizGuides),
      m_vertGuides(vertGuides), m_cartonGuides(cartonGuides), m_shrinkGuides(shrinkGuides), m_useRecord(false)
{
    setText(UndoText("Add Label"));
}

AddLabel::AddLabel(const QSharedPointer<Document>& document, int modelIndex, const Label& label)
    : DocCmd(document, nullptr), m_modelIndex(modelIndex), m_label(label), m_useRecord(true)
{
    setText(UndoText("Add Label"));
}

void AddLabel::redo()
{
    Run([this] {
        m_formerLinks.clear();
        const bool base = (m_useRecord ? m_label.flags : m_flags) & Label::BaseArtwork;
        for (uint nodeId : m_useRecord ? m_label.validNodes : m_validNodes) {
            const uint shown = base ? document->LabelShownByNode(nodeId) : 0;
            if (shown != 0)
                m_formerLinks.append({nodeId, shown});
        }
        if (m_useRecord) {
            Label label = m_label;
            m_labelId = document->InsertLabel(m_modelIndex, label);
            return;
        }
        m_labelId = document->AddLabel(m_modelIndex, m_name, m_flags, m_validNodes, m_overlapRight, m_width, m_height,
                                       m_gapJumpingDistance, m_rearFlapSize, m_rearFlapType, m_rearFlapOffset,
                                       m_artworkHeightOffset, m_templateWidth, m_templateHeight, m_templateDepth,
                                       m_longLapSize, m_horizGuides, m_vertGuides, m_cartonGuides, m_shrinkGuides);
        // A fresh identifier at every redo would leave later commands naming a label that is gone.
        if (const Label* added = document->LabelById(m_labelId)) {
            m_label = *added;
            m_useRecord = true;
        }
    });
}

void AddLabel::undo()
{
    Run([this] {
        if (m_labelId != 0)
            document->RemoveLabel(m_labelId, m_modelIndex);
        for (const auto& [nodeId, labelId] : m_formerLinks)
            document->ShowLabelOnNodes(labelId, {nodeId});
    });
}

} // namespace ka
