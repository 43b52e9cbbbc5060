#pragma once

#include "document/commands/DocCmd.h"
#include "model/Label.h"

#include <QString>
#include <QVector>

#include <utility>

namespace ka {

/// Adds a label to a model, built from values (templates, the object tree) or from a record. The
/// first redo makes the label; every later redo puts that same label back with the same
/// identifier, so later commands on the stack still find it.
class AddLabel : public DocCmd
{
public:
    AddLabel(const QSharedPointer<Document>& document, int modelIndex, const QString& name, const int& flags,
             const QVector<uint>& validNodes, bool overlapRight, float width, float height,
             float gapJumpingDistance, float rearFlapSize, int rearFlapType, float rearFlapOffset,
             float artworkHeightOffset, float templateWidth, float templateHeight, float templateDepth,
             float longLapSize, const QVector<float>& horizGuides, const QVector<float>& vertGuides,
             const QVector<float>& cartonGuides, const QVector<float>& shrinkGuides);
    AddLabel(const QSharedPointer<Document>& document, int modelIndex, const Label& label);
    void redo() override;
    void undo() override;

private:
    int m_modelIndex;
    float m_width = 0.0f;
    float m_height = 0.0f;
    uint m_labelId = 0;
    QString m_name;
    QVector<uint> m_validNodes;
    float m_gapJumpingDistance = 0.0f;
    bool m_overlapRight = true;
    float m_rearFlapSize = 0.0f;
    int m_rearFlapType = 0;
    float m_rearFlapOffset = 0.0f;
    float m_artworkHeightOffset = 0.0f;
    float m_templateWidth = 0.0f;
    float m_templateHeight = 0.0f;
    float m_templateDepth = 0.0f;
    float m_longLapSize = 0.0f;
    int m_flags = 0;
    QVector<float> m_horizGuides;
    QVector<float> m_vertGuides;
    QVector<float> m_cartonGuides;
    QVector<float> m_shrinkGuides;
    Label m_label;
    /// The label record is what redo adds: given to the constructor, or made by the first redo.
    bool m_useRecord;
    /// A base-artwork label takes its valid nodes from the labels they showed: each such node
    /// with the label it showed, for the undo.
    QVector<std::pair<uint, uint>> m_formerLinks;
};

} // namespace ka
