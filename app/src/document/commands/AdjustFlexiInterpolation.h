#pragma once

#include "document/commands/DocCmd.h"

namespace ka {

/// Moves a flexible model's blend from the old value (the slider's start) to the new one.
class AdjustFlexiInterpolation : public DocCmd
{
public:
    AdjustFlexiInterpolation(const QSharedPointer<Document>& document, uint modelId, float newValue,
                             float oldValue);
    void redo() override;
    void undo() override;

private:
    uint m_modelId;
    float m_new;
    float m_old;
};

} // namespace ka
