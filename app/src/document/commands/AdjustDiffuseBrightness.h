#pragma once

#include "document/commands/DocCmd.h"

namespace ka {

/// Changes the environment's diffuse brightness by a step; steps pushed with the same caller key (0 or 1)
/// add up to one undo step.
class AdjustDiffuseBrightness : public DocCmd
{
public:
    AdjustDiffuseBrightness(const QSharedPointer<Document>& document, int key, float change);
    void redo() override;
    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;

private:
    float m_change;
    // The value before the first change, which undo puts back.
    float m_before = 0.0f;
    int m_id;
};

} // namespace ka
