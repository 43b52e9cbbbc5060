#pragma once

#include "document/commands/DocCmd.h"

namespace ka {

/// Changes one label's brightness by a step; steps for the same label pushed with the same caller key
/// (0 or 1) add up to one undo step.
class AdjustLabelBrightness : public DocCmd
{
public:
    AdjustLabelBrightness(const QSharedPointer<Document>& document, uint labelId, int key, float change);
    void redo() override;
    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

private:
    float m_change;
    // The label's value before the first change, which undo puts back.
    float m_before = 0.0f;
    int m_id;
    uint m_labelId;
};

} // namespace ka
