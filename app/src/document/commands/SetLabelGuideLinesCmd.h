#pragma once

#include "document/commands/DocCmd.h"

#include <QLineF>
#include <QVector>

namespace ka {

/// Replaces a label's carton guides by lines given in UV units (an empty list clears them) and
/// marks its artwork file as stale. Undo gives back the guides and the file version it found.
class SetLabelGuideLinesCmd : public DocCmd
{
public:
    SetLabelGuideLinesCmd(const QSharedPointer<Document>& document, uint labelId, const QVector<QLineF>& lines);
    void redo() override;
    void undo() override;

private:
    uint m_labelId;
    QVector<QLineF> m_lines;
    QVector<float> m_oldGuides;
    float m_oldFileVersion = 0.0f;
};

} // namespace ka
