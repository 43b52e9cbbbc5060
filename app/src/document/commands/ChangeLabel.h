#pragma once

#include "document/commands/DocCmd.h"
#include "model/LayerArtwork.h"

#include <QString>
#include <QVector>

namespace ka {

class Label;

/// Edits a label's name, size, valid nodes, double-sided and shrink-sleeve flags, gap-jumping
/// distance and overlap. Turning double-sided off drops the back artwork; undo gives it back.
class ChangeLabel : public DocCmd
{
public:
    /// What the edit changes, in the order the document's ChangeLabel takes it.
    struct Properties
    {
        QString name;
        float width = 0.0f;
        float height = 0.0f;
        QVector<uint> validNodes;
        bool doubleSided = false;
        bool flag32 = false;
        float gapJumpingDistance = 0.0f;
        bool overlapRight = false;
    };
    /// An empty record for a missing label.
    static Properties PropertiesOf(const Label* label);

    ChangeLabel(const QSharedPointer<Document>& document, uint labelId, const QString& name, float width,
                float height, const QVector<uint>& validNodes, bool doubleSided, bool flag32,
                float gapJumpingDistance, bool overlapRight);
    void redo() override;
    void undo() override;

private:
    void Apply(const Properties& properties);

    uint m_labelId;
    Properties m_new;
    Properties m_old;
    // The back artwork a redo that turned double-sided off dropped.
    struct BackLayer
    {
        uint layerId = 0;
        QVector<LayerArtwork> artwork;
    };
    bool m_backKept = false;
    QVector<unsigned char> m_backFile;
    float m_fileVersion = 0.0f;
    int m_artSource = 0;
    QVector<BackLayer> m_backLayers;
};

} // namespace ka
