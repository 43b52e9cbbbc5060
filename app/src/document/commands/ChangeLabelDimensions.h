#pragma once

#include "document/commands/DocCmd.h"

namespace ka {

/// Resizes a label (a bent label's unbent size, its bend made again); undo gives back the size the
/// label had just before the redo.
class ChangeLabelDimensions : public DocCmd
{
public:
    ChangeLabelDimensions(const QSharedPointer<Document>& document, uint labelId, float width, float height);
    void redo() override;
    void undo() override;

private:
    uint m_labelId;
    float m_width;
    float m_height;
    float m_oldWidth = 0.0f;
    float m_oldHeight = 0.0f;
};

} // namespace ka
